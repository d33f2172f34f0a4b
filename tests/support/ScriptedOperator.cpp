/*
 * Answers the run's operator calls from scripted fields and appends what is shown to vectors that
 * tests assert on. Progress texts are sorted into three lists by prefix. Each reading or check
 * text also removes the last recorded maximum, so progressMaxima keeps those of the transfers.
 */
#include "ScriptedOperator.h"

namespace testsupport {

std::optional<std::string> ScriptedOperator::askPassword() {
    ++loginShown;
    // An empty script answers as a cancelled dialog; each call is still counted.
    if (passwords.empty()) return std::nullopt;
    auto answer = passwords.front();
    passwords.erase(passwords.begin());
    return answer;
}

void ScriptedOperator::editCompanyYears(transfer::CompanyList& list) {
    ++companyListShown;
    if (onCompanyList) onCompanyList(list);
    // Rebuilt after the callback, so it shows the rows as edited; a missing year leaves the middle
    // empty, as in "code||path".
    listed.clear();
    for (const auto& r : list.rows())
        listed.push_back(r.SIRKETKODU + "|" + (r.CYILI ? std::to_string(*r.CYILI) : "") + "|" + r.DBYOLU);
}

void ScriptedOperator::messageBox(const std::string& text, const std::string& title, core::Icon icon) {
    messages.push_back({"box", text, title, icon});
}

void ScriptedOperator::plainMessage(const std::string& text) { messages.push_back({"plain", text, "", core::Icon::None}); }

void ScriptedOperator::showError(const std::string& text) { messages.push_back({"error", text, "", core::Icon::Error}); }

void ScriptedOperator::setProgressMax(int maximum) {
    lastMax = maximum;
    progressMaxima.push_back(maximum);
}

void ScriptedOperator::setProgressText(const std::string& text) {
    // Copying and reading the old databases report on the same bar; the transfers' own progress is kept apart.
    if (text.rfind("Eski veritabanı ", 0) == 0) {
        if (readingTexts.empty() || readingTexts.back() != text) readingTexts.push_back(text);
        if (!progressMaxima.empty()) progressMaxima.pop_back();
        return;
    }
    // So are the pre-flight check before the first write and the reconciliation after each company.
    if (text.rfind("Ön Kontrol", 0) == 0 || text.rfind("Mutabakat", 0) == 0) {
        if (checkTexts.empty() || checkTexts.back() != text) checkTexts.push_back(text);
        if (!progressMaxima.empty()) progressMaxima.pop_back();
        return;
    }
    if (progressTexts.empty() || progressTexts.back() != text) progressTexts.push_back(text);
}

std::string ScriptedOperator::allMessages() const {
    std::string out;
    // One line per message, formatted as "[kind|title] text".
    for (const auto& m : messages) out += "[" + m.kind + "|" + m.title + "] " + m.text + "\n";
    return out;
}

}  // namespace testsupport
