#include "db/paradox/Dump.h"

#include "db/Codepage.h"
#include "db/Value.h"

namespace db::paradox::dump {

std::string headerLine(const Header& h) {
    std::string line = "# " + std::to_string(h.info.recordCount) + " records; version " +
                       std::to_string(h.info.fileVersion) + " codepage " + std::to_string(h.info.codePage);
    // A table without a label (or with one this program does not know) is shown as the program reads it.
    const int shown = codepage::shownCodePage(h.info.codePage);
    if (shown != h.info.codePage) line += " (shown as " + std::to_string(shown) + ")";
    line += " fields ";
    for (std::size_t i = 0; i < h.fields.size(); ++i) {
        const Field& f = h.fields[i];
        if (i) line += ',';
        line += codepage::toUtf8(f.name) + ":" + typeLetter(f.type) +
                std::to_string(f.type == FieldType::Bcd ? f.precision : f.size);
    }
    return line;
}

namespace {

std::string show(const Field& f, const Value& v, int codePage) {
    if (isNull(v)) return "NULL";
    if (isBinary(f.type)) {
        const auto* s = std::get_if<std::string>(&v);
        return "<" + std::to_string(s ? s->size() : 0) + " bytes>";
    }
    if (auto* s = std::get_if<std::string>(&v)) return db::escapeDumpText(codepage::codePageToUtf8(*s, codePage));
    if (auto* i = std::get_if<std::int64_t>(&v)) {
        if (f.type == FieldType::Logical) return *i ? "T" : "F";
        return std::to_string(*i);
    }
    return db::asString(v);  // number, date, time, timestamp
}

}  // namespace

std::string recordLine(const Table& t) {
    const auto& fields = t.fields();
    const int cp = codepage::shownCodePage(t.info().codePage);
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '|';
        line += show(fields[i], t.value(i, false), cp);
    }
    return line;
}

}  // namespace db::paradox::dump
