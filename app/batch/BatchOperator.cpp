/*
 * Implements the operator callbacks of the run for the console: messages and progress go to the
 * two streams given at construction, and the pre-flight report goes to the third. Progress is kept
 * as one open step. setProgressText opens it and prints its name, setProgressPosition only records
 * the count, and flushProgress prints the step's closing line once. Every other kind of output
 * calls flushProgress first, so a step's result line always comes before any later text. The
 * password comes from the line stored at start or, when terminal is set, from a hidden prompt.
 */
#include "BatchOperator.h"

#include <unistd.h>

#include <algorithm>

#include "Console.h"
#include "db/Login.h"
#include "transfer/company/CompanyList.h"

namespace batch {

std::optional<std::string> BatchOperator::askPassword() {
    // Without a terminal the line stored at start is returned unchanged, even when it is empty,
    // and nothing is prompted.
    if (!terminal) return password;
    flushProgress();
    auto typed = console::readHidden(STDIN_FILENO, "Selvanto 5 veritabanı yöneticisinin (SYSDBA) parolası: ", messages_);
    if (!typed) {
        print(messages_, "Parola girilmedi; işlem yapılmadı.");
        return std::nullopt;
    }
    std::string kept = db::filterPassword(*typed);
    // The raw typed text is overwritten with NULs once the filtered copy exists.
    std::fill(typed->begin(), typed->end(), '\0');
    return kept;
}

void BatchOperator::print(std::FILE* to, const std::string& text) {
    // Message texts use CR LF line breaks, as the windows show them; the console wants plain lines.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly followed by LF is dropped; a lone CR is kept in the output.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    std::fprintf(to, "%s\n", out.c_str());
    std::fflush(to);
}

void BatchOperator::editCompanyYears(transfer::CompanyList& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto it = years.find(list.row(i).SIRKETKODU);
        if (it == years.end()) continue;
        // Rows whose code has no --year entry keep their year. The row's path is refreshed only
        // after its year changes.
        list.setYear(i, it->second);
        list.refreshPath(i);
    }
    for (const auto& [code, year] : years) {
        bool found = false;
        for (const auto& r : list.rows()) found = found || r.SIRKETKODU == code;
        // A code that matches no row only warns; the run goes on with the remaining entries.
        if (!found) print(messages_, "Uyarı: --year " + code + "=" + std::to_string(year) + " için şirket bulunamadı.");
    }
    for (const auto& r : list.rows())
        print(progress_, "Şirket " + r.SIRKETKODU + " / " + r.KISAAD + " : Çalışma Yılı " +
                             (r.CYILI ? std::to_string(*r.CYILI) : std::string()) + " -> " + r.DBYOLU);
}

void BatchOperator::messageBox(const std::string& text, const std::string& title, core::Icon) {
    flushProgress();
    print(messages_, title + ": " + text);
}

void BatchOperator::completed(const std::string& message, const std::string&) {
    messageBox(message, "Bilgi", core::Icon::Information);
}

void BatchOperator::plainMessage(const std::string& text) {
    flushProgress();
    print(messages_, text);
}

void BatchOperator::showError(const std::string& text) {
    flushProgress();
    print(messages_, "Hata: " + text);
}

void BatchOperator::showPreflightReport(const std::string& text) {
    flushProgress();
    std::fputs(text.c_str(), report_);
    std::fflush(report_);
}

void BatchOperator::setProgressMax(int maximum) {
    // A new maximum starts the next transfer: the one before it is done.
    flushProgress();
    maximum_ = maximum;
}

void BatchOperator::setProgressText(const std::string& text) {
    flushProgress();
    text_ = text;
    position_ = 0;
    open_ = true;
    // A step whose size is not known beforehand (the busy bar of the window) is named without a count.
    print(progress_, "  " + text_ + (maximum_ < 0 ? std::string() : " (" + std::to_string(maximum_) + " " + unit_ + ")"));
}

void BatchOperator::flushProgress() {
    if (!open_) return;
    open_ = false;
    // A negative maximum marks a step with no known count, so it closes as done instead of as a
    // count such as "120/500".
    if (maximum_ < 0)
        print(progress_, "  " + text_ + ": tamamlandı");
    else
        print(progress_, "  " + text_ + " " + std::to_string(position_) + "/" + std::to_string(maximum_));
}

void BatchOperator::setCompanyText(const std::string& text) {
    flushProgress();
    print(progress_, "Aktarılan Şirket : " + text);
}

}  // namespace batch
