/*
 * Table is a thin front for a Reader. open resolves the table's path, works out where its .MB memo
 * file would be, opens the .DB and builds a Reader that opens the memo only when asked. Accessors
 * that need a reader throw Error through notOpen when the table is closed, while active, eof and
 * hasField answer false or true instead. open closes first, so a failed open leaves the table
 * closed. The as* helpers apply the transfers' conversions to value(field).
 */
#include "db/paradox/Table.h"

#include "db/Codepage.h"
#include "db/FileSystem.h"
#include "db/paradox/Reader.h"
#include "db/paradox/Source.h"

namespace db::paradox {

namespace {

// The memo file sits beside the table under the same name with the extension .MB, in whatever case.
std::string memoPathFor(const std::string& dbPath) {
    // Only '/' counts as a separator. A dot inside a folder name is ignored, so "/a.b/Cari" keeps
    // its whole path as the stem. "/data/Cari.DB" gives "/data/Cari.MB".
    std::size_t slash = dbPath.find_last_of('/');
    std::size_t dot = dbPath.find_last_of('.');
    std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? dbPath.substr(0, dot)
                                                                                                   : dbPath;
    return fsys::resolve(stem + ".MB");
}

}  // namespace

Header readHeader(const std::string& pathUtf8) {
    std::string path = fsys::resolve(pathUtf8);
    auto src = openFile(path);
    return parseHeader(*src);
}

Table::Table(std::string name, std::string fileName) : name_(std::move(name)), fileName_(std::move(fileName)) {}

Table::~Table() = default;

void Table::setFolder(const std::string& folderUtf8) { folder_ = folderUtf8; }

void Table::open() {
    // Dropping the old reader first means any throw below leaves reader_ null, so active() is
    // false.
    close();
    std::string path = fsys::resolve(folder_.empty() ? fileName_ : fsys::join(folder_, fileName_));
    if (!fsys::fileExists(path)) throw Error(path + " tablosu bulunamadı.\r\n" + path + ": table not found");
    std::string memoPath = memoPathFor(path);
    auto db = openFile(path);
    // The lambda captures memoPath by value, so it stays valid after open returns. It returns
    // nullptr when no memo file exists, but openFile can still throw for one that exists and
    // cannot be opened.
    auto openMemo = [memoPath]() -> std::unique_ptr<Source> {
        if (!fsys::fileExists(memoPath)) return nullptr;
        return openFile(memoPath);
    };
    // The Reader constructor can throw, for example on an encrypted table or a damaged chain.
    // path_ is then left unchanged and no reader is kept.
    reader_ = std::make_unique<Reader>(std::move(db), openMemo, memoPath);
    path_ = path;
}

void Table::close() { reader_.reset(); }

bool Table::active() const { return reader_ != nullptr; }

namespace {
[[noreturn]] void notOpen(const std::string& name, const std::string& fileName) {
    throw Error(fileName + " tablosu okunamadı: " + name + " açık değil.\r\n" + fileName + ": table " + name +
                " is not open");
}
}  // namespace

void Table::first() {
    if (!reader_) notOpen(name_, fileName_);
    reader_->first();
}

void Table::next() {
    if (!reader_) notOpen(name_, fileName_);
    reader_->next();
}

// A closed table reports end of table instead of throwing, so a read loop on it simply does
// nothing.
bool Table::eof() const { return !reader_ || reader_->eof(); }

std::int32_t Table::recordCount() const {
    if (!reader_) notOpen(name_, fileName_);
    return reader_->recordCount();
}

const TableInfo& Table::info() const {
    if (!reader_) notOpen(name_, fileName_);
    return reader_->info();
}

const std::vector<Field>& Table::fields() const {
    if (!reader_) notOpen(name_, fileName_);
    return reader_->fields();
}

// Unlike value, a closed table answers false here rather than throwing.
bool Table::hasField(const std::string& field) const { return reader_ && reader_->fieldIndex(field).has_value(); }

Value Table::value(const std::string& field) const {
    if (!reader_) notOpen(name_, fileName_);
    auto index = reader_->fieldIndex(field);
    if (!index) {
        // The field name is converted to UTF-8 only for the message, which is UTF-8 like the rest
        // of Error's text.
        const std::string shown = codepage::toUtf8(field);
        throw Error(path_ + " tablosunda " + shown + " alanı bulunamadı.\r\n" + path_ + ": no field " + shown);
    }
    // Lookup by name always converts text; callers who want stored bytes use the index overload.
    return reader_->value(*index, true);
}

Value Table::value(std::size_t fieldIndex, bool convertText) const {
    if (!reader_) notOpen(name_, fileName_);
    return reader_->value(fieldIndex, convertText);
}

std::string Table::asString(const std::string& field) const { return db::asString(value(field)); }

double Table::asFloat(const std::string& field) const { return db::asFloat(value(field)); }

bool Table::asBoolean(const std::string& field) const {
    Value v = value(field);
    // Numbers are true when nonzero. Only the strings "T", "t", "True", "TRUE" and "1" are true,
    // so "true" or "Y" reads false. NULL and any other kind of value read false.
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i != 0;
    if (auto* d = std::get_if<double>(&v)) return *d != 0;
    if (auto* s = std::get_if<std::string>(&v)) return *s == "T" || *s == "t" || *s == "True" || *s == "TRUE" || *s == "1";
    return false;
}

std::optional<Date> Table::asDate(const std::string& field) const { return db::asDate(value(field)); }

}  // namespace db::paradox
