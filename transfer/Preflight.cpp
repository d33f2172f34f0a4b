/*
 * Checks, before anything is written, that an upgrade run can go through: the options, the target
 * databases and template, each company's old data and the free disk space. preflightCompanies
 * reads the company registry, either an old database or a Paradox sirket.DB, fills the company
 * list and pairs each company with its working year through applyYears. preflight then checks
 * every company through a Check, which adds each problem to one PreflightReport under the
 * company's code. Old databases are read with the file reader through Rows; the target's company
 * template is read through Template for widths, required columns, unique indexes and codes it
 * already holds. Last, spaceProblems adds what the target and temporary folders lack in free
 * space.
 */
#include "transfer/Preflight.h"

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "db/Codepage.h"
#include "db/Conversions.h"
#include "db/DataModule.h"
#include "db/FileSystem.h"
#include "db/Layouts.h"
#include "db/gdb/Database.h"
#include "db/paradox/Table.h"
#include "transfer/ParadoxFields.h"
#include "transfer/Rules.h"
#include "transfer/Transfers.h"

namespace transfer {

// An empty company marks a problem of the whole run; problems are kept in the order they are
// added.
void PreflightReport::add(const std::string& company, const std::string& text) {
    problems_.emplace_back(company, text);
}

std::string PreflightReport::text() const {
    // With no problem the report is one line; otherwise a count and what to do come first, then
    // the problems.
    if (problems_.empty()) return "Ön Kontrol: sorun bulunmadı.\n";
    std::string out = "Ön Kontrol: " + std::to_string(problems_.size()) +
                      " sorun bulundu. Hiçbir şey yazılmadı.\n"
                      "Sorunları eski programınızda düzeltip Upgrade işlemini yeniden başlatınız.\n";
    // What concerns the whole run first, then each company's problems together, companies in the order they
    // were checked (the registry's).
    std::vector<std::string> order{""};
    // order starts with the whole run's empty company, so its problems come first even when added
    // last; each company joins at its first problem, so problems added for B, the run, A, B print
    // as the run, then B twice, then A.
    for (const auto& [company, text] : problems_)
        if (std::find(order.begin(), order.end(), company) == order.end()) order.push_back(company);
    for (const auto& company : order) {
        bool first = true;
        for (const auto& [c, text] : problems_) {
            if (c != company) continue;
            // A blank line opens each group; the run's own entry adds nothing when it has no
            // problem.
            if (first) out += "\n";
            first = false;
            // Company problems carry the company code as a prefix; the run's have none.
            out += (company.empty() ? std::string() : company + ": ") + text + "\n";
        }
    }
    return out;
}

namespace {

// On glibc this gives freed heap pages back to the system; elsewhere it does nothing.
void releaseFreedMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

const char* const kNoCardOption = "Cari veya Stok Kartlarından birini işaretlemelisiniz...";
const char* const kNoStaff = "Personel in kullanıcı adını girmediniz.";
const char* const kParadoxFolderMissing = "ZKT Kobaltin uın kullandığı veri tabani klasörü bulunamadı...";

// u turns the old data's Windows-1254 text into the report's UTF-8; quoted also puts it in double
// quotes.
std::string u(const std::string& cp1254) { return db::codepage::toUtf8(cp1254); }
std::string quoted(const std::string& cp1254) { return "\"" + u(cp1254) + "\""; }
// A card as the operator finds it in the old program: its code, and its name when it has one.
std::string card(const std::string& code, const std::string& name) {
    // For code C01 and name Ali Veli this gives "C01" (Ali Veli); with no name, only "C01".
    return quoted(code) + (name.empty() ? std::string() : " (" + u(name) + ")");
}

// Messages break their lines with CR LF; a problem is one line.
std::string oneLine(std::string s) {
    // CR LF pairs become a single space first, so each gives one blank rather than two; a lone CR
    // or LF then becomes a space of its own.
    for (std::size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at)) s.replace(at, 2, " ");
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\r', ' ');
    return s;
}

using db::trimRight;

// 0 when the path cannot be read or is not a regular file, so a missing file adds nothing to a
// size sum.
std::uint64_t fileSize(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Text of an old database as the run receives it over its Windows-1254 connection: the engine converts each
// column's own character set.
std::string text1254(const db::gdb::Column& c, const db::gdb::Cell& cell) {
    // A NULL cell gives an empty text, the same as an empty value.
    if (cell.null) return {};
    std::string s = db::asString(db::gdb::toValue(c, cell));
    // The column's character set decides: UTF-8 is turned back into Windows-1254, 1254 is kept as
    // it is, and any other code page is converted from that page.
    const int page = db::gdb::charsetCodePage(c.charset);
    if (page == db::gdb::kUtf8) return db::codepage::fromUtf8(s);
    return page == 1254 ? s : db::codepage::toCp1254(s, page);
}

// The rows of one old table, read column by name.
class Rows {
public:
    // t_ refers to a table of db, and the cursor is made here, so db must outlive the Rows.
    Rows(db::gdb::Database& db, const db::gdb::Table& t) : t_(t), cursor_(db.rows(t)) {}
    const db::gdb::Table& table() const { return t_; }
    // Exact-name linear search; -1 when the old table lacks the column, which the accessors below
    // accept: isNull and empty treat it as NULL, text gives an empty text and value gives NULL.
    int index(const std::string& column) const {
        for (std::size_t i = 0; i < t_.columns.size(); ++i)
            if (t_.columns[i].name == column) return static_cast<int>(i);
        return -1;
    }
    bool next() {
        // Counted before the read, so after the first successful next() the number is 1.
        ++number_;
        return cursor_.next(row_);
    }
    std::size_t number() const { return number_; }  // 1 for the first row
    bool isNull(int i) const { return i < 0 || row_[static_cast<std::size_t>(i)].null; }
    std::string text(int i) const {
        return i < 0 ? std::string() : text1254(t_.columns[static_cast<std::size_t>(i)], row_[static_cast<std::size_t>(i)]);
    }
    db::Value value(int i) const {
        return i < 0 ? db::kNull : db::gdb::toValue(t_.columns[static_cast<std::size_t>(i)], row_[static_cast<std::size_t>(i)]);
    }
    // Empty as the target stores it: NULL, or a text that is empty (an empty text is written as NULL).
    bool empty(int i) const {
        if (isNull(i)) return true;
        // Besides NULL only a text can be empty: a number 0 or a date is not.
        const db::Value v = value(i);
        const auto* s = std::get_if<std::string>(&v);
        return s && s->empty();
    }
    // A flag compared with "1" as the transfers' statements compare it (blanks after it do not count).
    bool isOne(int i) const { return !isNull(i) && trimRight(text(i)) == "1"; }
    // Not "1", and not empty (a comparison with NULL is never true).
    bool isNotOne(int i) const { return !isNull(i) && trimRight(text(i)) != "1"; }
    std::string shown(int i) const {
        const db::Value v = value(i);
        // Numbers print in formatNumber's form, so a key read on two sides, such as a card's
        // BLCRKODU and an instalment's, compares as the same text; other values go through their
        // text, in UTF-8.
        if (const auto* d = std::get_if<double>(&v)) return db::formatNumber(*d);
        return u(db::asString(v));
    }

private:
    const db::gdb::Table& t_;
    db::gdb::Cursor cursor_;
    std::vector<db::gdb::Cell> row_;
    std::size_t number_ = 0;
};

// The target's company template, read for what it declares: widths, required columns, unique indexes and the
// rows it already holds.
class Template {
public:
    // A missing template leaves db_ empty, and so does one the reader cannot open. Every query
    // then answers as unknown: no table, no column, width 0, not required, no indexes and no
    // texts.
    explicit Template(const std::string& path) {
        try {
            if (db::fsys::fileExists(path)) db_ = std::make_unique<db::gdb::Database>(path);
        } catch (const std::exception&) {
            db_.reset();  // the run's own check of the template reports it
        }
    }
    bool read() const { return db_ != nullptr; }
    const db::gdb::Table* table(const std::string& name) const { return db_ ? db_->table(name) : nullptr; }
    const db::gdb::Column* column(const std::string& table, const std::string& column) const {
        const auto* t = this->table(table);
        return t ? t->column(column) : nullptr;
    }
    // Characters a text column holds; 0 when unknown (nothing is cut then).
    unsigned width(const std::string& table, const std::string& column) const {
        const auto* c = this->column(table, column);
        if (!c) return 0;
        // The column's character length when it is positive, otherwise its length.
        return static_cast<unsigned>(c->charLength > 0 ? c->charLength : c->length);
    }
    bool required(const std::string& table, const std::string& column) const {
        const auto* c = this->column(table, column);
        // A column the template lacks is not required, so nothing is reported against it.
        return c && c->notNull;
    }
    std::vector<const db::gdb::Index*> uniqueIndexes(const std::string& table) const {
        std::vector<const db::gdb::Index*> out;
        if (!db_) return out;
        for (const auto& i : db_->indexes())
            if (i.table == table && i.unique && i.active && !i.expression && !i.columns.empty()) out.push_back(&i);
        return out;
    }
    // The texts of a column over the rows the template already holds.
    std::vector<std::string> texts(const std::string& table, const std::string& column) const {
        std::vector<std::string> out;
        const auto* t = this->table(table);
        if (!t) return out;
        // Each row of the template's table adds one text; a column the table lacks gives one empty
        // text per row.
        Rows rows(*db_, *t);
        const int i = rows.index(column);
        while (rows.next()) out.push_back(rows.text(i));
        return out;
    }

private:
    std::unique_ptr<db::gdb::Database> db_;
};

// What the target will hold under one code, and whose old code that is.
struct CodeOwner {
    std::string code;  // as the old data holds it
    std::string name;  // shown beside it
    // Set for codes the template already holds: an empty one is not reported, and a duplicate list
    // marks it as the template's.
    bool inTemplate = false;
};

// The checks of one company.
struct Check {
    const core::Options& options;
    const db::TDM& dm;
    const Template& tmpl;
    PreflightReport& report;
    std::string company;  // its code, UTF-8

    // Each problem goes into the report under this company's code.
    void problem(const std::string& text) { report.add(company, text); }

    // Codes of cards as the target stores them: upper-cased and cut to the column; compared without trailing
    // blanks, as the database compares texts. An empty code cannot be stored; equal ones cannot both be.
    void codes(const char* what, const std::string& table, const std::string& column,
               const std::vector<CodeOwner>& owners) {
        // 0 when the template does not say, and then no code is cut.
        const unsigned width = tmpl.width(table, column);
        // byKey gathers owners by their stored key; order keeps keys in first-seen order so the
        // messages follow the data, not the map's sorting.
        std::map<std::string, std::vector<const CodeOwner*>> byKey;
        std::vector<std::string> order;
        for (const CodeOwner& o : owners) {
            std::string stored = db::BuyukHarfCevir(o.code);
            // For example, with width 4, ab-12 is stored as AB-1, and AB-10 would collide with it.
            if (width && stored.size() > width) stored.resize(width);
            if (stored.empty()) {  // stored as NULL
                // An empty code of a template row is not the old data's problem.
                if (!o.inTemplate)
                    problem(std::string(what) + " kartında " + column + " boş; " + table + " tablosunda zorunlu" +
                            (o.name.empty() ? std::string(".") : ": " + quoted(o.name)));
                continue;
            }
            // ABC and ABC with trailing blanks give the one key ABC, and so collide.
            const std::string key = trimRight(stored);
            auto& list = byKey[key];
            if (list.empty()) order.push_back(key);
            list.push_back(&o);
        }
        for (const auto& key : order) {
            const auto& list = byKey[key];
            // A key held by a single owner can be stored.
            if (list.size() < 2) continue;
            std::string text = std::string(what) + " kodları hedefte aynı olur: ";
            for (std::size_t i = 0; i < list.size(); ++i) {
                // Owners are joined with commas and " ve " before the last: a, b ve c.
                if (i) text += i + 1 == list.size() ? " ve " : ", ";
                text += quoted(list[i]->code);
                if (list[i]->inTemplate) text += " (hedef şablonda)";
                else if (!list[i]->name.empty()) text += " (" + u(list[i]->name) + ")";
            }
            // The message ends with the code the owners collide on.
            problem(text + " → " + quoted(key));
        }
    }
};

// Target columns a copy by name fills from an old table: every row must bring a value for those the target
// requires. `setByTransfer` are the columns the transfer fills itself (keys from generators, fixed codes).
struct RequiredCopies {
    std::vector<std::pair<std::string, int>> columns;  // target column, its index in the old table

    // For each copied column that the transfer does not fill itself and the template marks NOT
    // NULL: when the old table lacks it the problem is reported once here, since every row would
    // fail; otherwise the column is kept with its index for row().
    RequiredCopies(Check& c, const std::string& target, const Rows& rows, const std::set<std::string>& setByTransfer,
                   const std::vector<std::string>& copied) {
        for (const auto& column : copied) {
            if (setByTransfer.count(column) || !c.tmpl.required(target, column)) continue;
            const int i = rows.index(column);
            if (i < 0)
                c.problem(target + " tablosunun zorunlu " + column + " sütunu eski " + rows.table().name +
                          " tablosunda yok: hiçbir kayıt yazılamaz.");
            else
                columns.emplace_back(column, i);
        }
    }
    // Problems of the current row; `who` names it.
    void row(Check& c, const std::string& target, const Rows& rows, const std::string& who) const {
        // Each kept column that is empty in the current row is one problem, named by `who`.
        for (const auto& [column, i] : columns)
            if (rows.empty(i)) c.problem(target + " tablosunda zorunlu " + column + " boş: " + who);
    }
};

// The insert columns of a target table that a copy by name fills (those the template has).
std::vector<std::string> copiedColumns(const Template& tmpl, const std::string& table) {
    // Without a readable template every insert column counts.
    std::vector<std::string> out;
    for (const auto& c : db::insertColumns(table))
        if (!tmpl.read() || tmpl.column(table, c)) out.push_back(c);
    return out;
}

// The key column and each fixed-code column are filled by the transfer, so RequiredCopies skips
// them; the fixed codes themselves are not needed here.
std::set<std::string> keysAndCodes(const char* key, const std::vector<std::pair<const char*, const char*>>& fixed) {
    std::set<std::string> out{key};
    for (const auto& [column, code] : fixed) out.insert(column);
    return out;
}

// Ali and Veli give Ali Veli; with no first or last name the trimmed title is used; only blanks
// after a name are trimmed.
std::string personName(const std::string& first, const std::string& last, const std::string& title) {
    std::string name = trimRight(first);
    const std::string l = trimRight(last);
    if (!l.empty()) name += (name.empty() ? "" : " ") + l;
    return name.empty() ? trimRight(title) : name;
}

// --- Mirkado 4 -------------------------------------------------------------------------------------------------

struct Reads {
    std::string table;
    std::vector<std::string> columns;
};

// The tables and columns of an old company database the run reads with these options. The run opens every
// source company dataset of the data module whatever the options; the rest follows the ticked options.
std::vector<Reads> mirkadoReads(const core::Options& o, const db::TDM& dm) {
    // Each source-company dataset's table is listed with no columns, so a missing table is
    // reported whatever is ticked.
    std::vector<Reads> r;
    for (const db::Dataset* ds : dm.datasets())
        if (ds->group() == db::DatasetGroup::SourceCompany) r.push_back({ds->table(), {}});
    // add puts columns on a table that is already listed, or lists a new one; a column may be
    // listed twice, and the check reports a missing one once.
    auto add = [&](const std::string& table, std::vector<std::string> columns) {
        for (auto& x : r)
            if (x.table == table) {
                x.columns.insert(x.columns.end(), columns.begin(), columns.end());
                return;
            }
        r.push_back({table, std::move(columns)});
    };
    if (o.CheckCARI || o.CheckSTOK) add("AYAR", {"DVZKUL"});
    if (o.CheckCARI) {
        add("CARI", {"BLCRKODU"});
        if (o.CheckCRBK) {
            add("CARI", {"DVZKUL"});
            // The CARIHR and STOKHR column lists come from the rules the transfers use.
            add("CARIHR", rules::cariHrToplamSutunlari());
            add("CARIBK", {"BLCRKODU", "DOVIZ_SIMGE", "DEVIR_BRC", "DEVIR_ALC"});
            add("DOVIZ", {"SIMGE", "ALIS", "SATIS"});
        }
        if (o.CheckTAKSIT) add("CARIHR", rules::cariHrTaksitSutunlari());
        if (o.CheckCRGR) {
            add("CARIGRUP", {"BLCGKODU", "GRUP_ADI", "ACIKLAMA"});
            add("CARIGRUP2", {"BLCGKODU", "GRUP_ADI", "ACIKLAMA"});
        }
    }
    if (o.CheckSTOK) {
        add("STOK", {"BLSTKODU"});
        if (o.CheckSTBK) {
            add("STOK", {"MIKTAR_DEVIRKPB", "TUTAR_DEVIRKPB", "DVZKUL"});
            add("STOKHR", rules::stokHrSutunlari());
            add("STOKDVZ", {"BLSTKODU", "SIMGE", "FIYAT_ALIS", "FIYAT_SATIS1", "FIYAT_SATIS2", "FIYAT_SATIS3",
                            "FIYAT_SATIS4", "MIKTAR_DEVIR", "TUTAR_DEVIR"});
            add("DOVIZ", {"SIMGE", "ALIS", "SATIS"});
        }
        if (o.CheckSTGR) {
            add("STOKGRUP", {"BLSGKODU", "GRUP_ADI", "ACIKLAMA"});
            add("STOKGRUP2", {"BLSGKODU", "GRUP_ADI", "ACIKLAMA"});
        }
    }
    return r;
}

// Groups and their sub-groups (CARIGRUP/CARIGRUP2, STOKGRUP/STOKGRUP2): a first-level name the target
// requires must not be empty; sub-groups are read per first-level group.
void mirkadoGroups(Check& c, db::gdb::Database& db, const char* table, const char* subTable, const char* key) {
    // No first-level table, nothing to check: the table is in the reads of the same option and was
    // reported there.
    const auto* t = db.table(table);
    if (!t) return;
    std::set<std::string> keys;
    {
        Rows rows(db, *t);
        const int k = rows.index(key);
        // The key is filled by the transfer, so only GRUP_ADI and ACIKLAMA are checked, and only
        // where the template requires them.
        RequiredCopies required(c, table, rows, {key}, {"GRUP_ADI", "ACIKLAMA"});
        while (rows.next()) {
            // Keys are kept in shown form, matching the sub-groups' keys read the same way.
            keys.insert(rows.shown(k));
            required.row(c, table, rows, std::string(key) + " " + rows.shown(k));
        }
    }
    const auto* s = db.table(subTable);
    if (!s) return;
    Rows rows(db, *s);
    const int k = rows.index(key);
    RequiredCopies required(c, subTable, rows, {}, {"GRUP_ADI", "ACIKLAMA"});
    // When the template requires neither column the sub-groups are not read at all.
    if (required.columns.empty()) return;
    while (rows.next())
        if (keys.count(rows.shown(k))) required.row(c, subTable, rows, "kayıt " + std::to_string(rows.number()));
}

void checkMirkadoData(Check& c, db::gdb::Database& db, const std::string& file);

void checkMirkadoCompany(Check& c, const std::string& file) {
    if (!db::fsys::fileExists(file)) {
        c.problem("Şirket veritabanı bulunamadı: " + file);
        return;
    }
    const std::string path = db::fsys::resolve(file);
    // engineReads is set when readByReader says this file is not read with the reader in the run.
    bool engineReads = false;
    try {
        const db::gdb::FileInfo info = db::gdb::probe(path);
        // A non-empty refusal is the operator's message for a file the run cannot use; the company
        // is not checked further.
        const std::string refused = db::gdb::refusal(info, file);
        if (!refused.empty()) {
            c.problem(oneLine(refused));
            return;
        }
        engineReads = !db::gdb::readByReader(info);
    } catch (const db::gdb::Error& e) {
        c.problem("Eski veritabanı okunamıyor: " + oneLine(e.what()));
        return;
    }
    // Another program's engine holds the file while it works on it; it cannot be read half-written.
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        if (!held) ::flock(fd, LOCK_UN);
        ::close(fd);
        if (held) {
            c.problem(file + " veritabanı başka bir program tarafından kullanılıyor; eski programı kapatınız.");
            return;
        }
    }
    // The engine reads a database of its own version itself; what the reader cannot read of such a file stops
    // nothing when the run reads it through the engine.
    try {
        db::gdb::Database database(path);
        // A read error anywhere in the data check ends the check of this company.
        checkMirkadoData(c, database, file);
    } catch (const db::gdb::Error& e) {
        if (!engineReads) c.problem("Eski veritabanı okunamıyor: " + oneLine(e.what()));
    }
}

void checkMirkadoData(Check& c, db::gdb::Database& database, const std::string& file) {
    const core::Options& o = c.options;
    db::gdb::Database* db = &database;

    // Tables, columns and generators the ticked options read.
    for (const auto& r : mirkadoReads(o, c.dm)) {
        // A table missing from the old database is one problem, and its columns are not checked.
        const auto* t = db->table(r.table);
        if (!t) {
            c.problem(file + " veritabanında " + r.table + " tablosu yok.");
            continue;
        }
        std::set<std::string> reported;
        // reported keeps a column listed twice from being reported twice.
        for (const auto& column : r.columns)
            if (!t->column(column) && reported.insert(column).second)
                c.problem(file + " veritabanının " + r.table + " tablosunda " + column + " sütunu yok.");
    }
    // A hotel table must hold each insert column that the template has, or every insert column
    // when the template was not read.
    if (o.CheckOTEL) {
        for (const HotelTable& h : hotelTables()) {
            const std::string& name = (c.dm.*h.source).table();
            const auto* t = db->table(name);
            if (!t) continue;  // reported with the tables above
            for (const auto& column : db::insertColumns(name))
                if ((!c.tmpl.read() || c.tmpl.column(name, column)) && !t->column(column))
                    c.problem(file + " veritabanının " + name + " tablosunda " + column + " sütunu yok.");
        }
    }
    // The generators the transfers draw keys from; each missing name is one problem.
    std::vector<std::string> generators;
    if (o.CheckCARI) generators.push_back("CARIKODU_GEN");
    if (o.CheckSTOK) generators.push_back("STOKKODU_GEN");
    if (o.CheckOTEL)
        for (const HotelTable& h : hotelTables()) generators.push_back(h.generator);
    if (!generators.empty()) {
        std::set<std::string> present;
        for (const auto& g : db->generators()) present.insert(g.name);
        for (const auto& g : generators)
            if (!present.count(g)) c.problem(file + " veritabanında " + g + " üreteci (generator) yok.");
    }

    // Customer cards: codes, required columns; their keys select the instalments.
    std::set<std::string> cardKeys;
    if (o.CheckCARI) {
        if (const auto* t = db->table("CARI")) {
            Rows rows(*db, *t);
            // Any of these may be -1; its text() is then empty.
            const int key = rows.index("BLCRKODU"), code = rows.index("CARIKODU");
            const int first = rows.index("ADI"), last = rows.index("SOYADI"), title = rows.index("UNVANI");
            // BLCRKODU and the accounting-code columns are filled by the transfer, so their
            // emptiness is not reported.
            RequiredCopies required(c, "CARI", rows, keysAndCodes("BLCRKODU", rules::cariMuhasebeKodlari()),
                                    copiedColumns(c.tmpl, "CARI"));
            // The code is checked with the upper-casing it gets, together with the others.
            required.columns.erase(std::remove_if(required.columns.begin(), required.columns.end(),
                                                  [](const auto& x) { return x.first == "CARIKODU"; }),
                                   required.columns.end());
            std::vector<CodeOwner> owners;
            // Template codes come first, so a duplicate message lists the template's code before
            // the old cards.
            for (const auto& existing : c.tmpl.texts("CARI", "CARIKODU")) owners.push_back({existing, {}, true});
            while (rows.next()) {
                const std::string name = personName(rows.text(first), rows.text(last), rows.text(title));
                if (code >= 0) owners.push_back({rows.text(code), name, false});
                // The shown key of each card, for picking the instalments below.
                if (key >= 0) cardKeys.insert(rows.shown(key));
                // A missing CARIKODU column leaves the code empty in the row's name.
                required.row(c, "CARI", rows, card(rows.text(code), name));
            }
            // Without a CARIKODU column there are no codes to compare.
            if (code >= 0) c.codes("Cari", "CARI", "CARIKODU", owners);
        }
        if (o.CheckTAKSIT) {
            if (const auto* t = db->table("CARIHR")) {
                Rows rows(*db, *t);
                // Rows are read only when the template requires some copied column and TAKSIT,
                // ODEDI and BLCRKODU all exist. A row is checked when TAKSIT is "1" after
                // trimming, ODEDI is set and not "1", and its card was read above: ODEDI "0" is
                // checked, ODEDI NULL is not.
                const int card = rows.index("BLCRKODU"), taksit = rows.index("TAKSIT"), odedi = rows.index("ODEDI");
                const int key = rows.index("BLCHKODU");
                RequiredCopies required(c, "CARIHR", rows, {"BLCHKODU", "BLCRKODU"}, copiedColumns(c.tmpl, "CARIHR"));
                if (!required.columns.empty() && card >= 0 && taksit >= 0 && odedi >= 0)
                    while (rows.next())
                        if (rows.isOne(taksit) && rows.isNotOne(odedi) && cardKeys.count(rows.shown(card)))
                            required.row(c, "CARIHR", rows, "ödenmemiş taksit BLCHKODU " + rows.shown(key));
            }
        }
        // Customer groups and their sub-groups, when groups are ticked.
        if (o.CheckCRGR) mirkadoGroups(c, *db, "CARIGRUP", "CARIGRUP2", "BLCGKODU");
    }

    if (o.CheckSTOK) {
        if (const auto* t = db->table("STOK")) {
            Rows rows(*db, *t);
            // CINSI names the card beside its code; a missing column gives an empty name.
            const int code = rows.index("STOKKODU"), name = rows.index("CINSI");
            // BLSTKODU and the accounting-code columns are filled by the transfer; STOKKODU is
            // checked with the codes below.
            RequiredCopies required(c, "STOK", rows, keysAndCodes("BLSTKODU", rules::stokMuhasebeKodlari()),
                                    copiedColumns(c.tmpl, "STOK"));
            required.columns.erase(std::remove_if(required.columns.begin(), required.columns.end(),
                                                  [](const auto& x) { return x.first == "STOKKODU"; }),
                                   required.columns.end());
            std::vector<CodeOwner> owners;
            // Template codes first, as for the customer cards.
            for (const auto& existing : c.tmpl.texts("STOK", "STOKKODU")) owners.push_back({existing, {}, true});
            while (rows.next()) {
                const std::string cinsi = trimRight(rows.text(name));
                if (code >= 0) owners.push_back({rows.text(code), cinsi, false});
                required.row(c, "STOK", rows, card(rows.text(code), cinsi));
            }
            if (code >= 0) c.codes("Stok", "STOK", "STOKKODU", owners);
        }
        if (o.CheckSTGR) mirkadoGroups(c, *db, "STOKGRUP", "STOKGRUP2", "BLSGKODU");
    }

    if (o.CheckCARI || o.CheckSTOK) {
        // Currencies are checked when either card kind is ticked; BLDVKODU is filled by the
        // transfer.
        if (const auto* t = db->table("DOVIZ")) {
            Rows rows(*db, *t);
            const int key = rows.index("BLDVKODU");
            RequiredCopies required(c, "DOVIZ", rows, {"BLDVKODU"}, copiedColumns(c.tmpl, "DOVIZ"));
            if (!required.columns.empty())
                while (rows.next()) required.row(c, "DOVIZ", rows, "BLDVKODU " + rows.shown(key));
        }
    }

    // Hotel rows keep their keys: every value the target requires, and no two rows with one key.
    if (o.CheckOTEL) {
        for (const HotelTable& h : hotelTables()) {
            const std::string& name = (c.dm.*h.source).table();
            const auto* t = db->table(name);
            if (!t) continue;
            Rows rows(*db, *t);
            // The counted column names a row when present and not NULL; otherwise its row number
            // does.
            const int key = rows.index(h.counted);
            RequiredCopies required(c, name, rows, {}, copiedColumns(c.tmpl, name));
            std::vector<std::pair<std::vector<int>, std::string>> unique;
            // Only unique indexes whose columns all exist in the old table; an index with a
            // missing column cannot be checked and is skipped.
            for (const db::gdb::Index* index : c.tmpl.uniqueIndexes(name)) {
                std::vector<int> columns;
                std::string shown;
                for (const auto& column : index->columns) {
                    columns.push_back(rows.index(column));
                    shown += (shown.empty() ? "" : ", ") + column;
                }
                if (std::find(columns.begin(), columns.end(), -1) == columns.end()) unique.emplace_back(columns, shown);
            }
            // seen counts each value per index; repeated takes a value once, when its count
            // reaches 2, in order of first repeat.
            std::vector<std::unordered_map<std::string, std::size_t>> seen(unique.size());
            std::vector<std::vector<std::string>> repeated(unique.size());
            while (rows.next()) {
                const std::string who = key >= 0 && !rows.isNull(key) ? h.counted + std::string(" ") + rows.shown(key)
                                                                      : "kayıt " + std::to_string(rows.number());
                required.row(c, name, rows, who);
                for (std::size_t k = 0; k < unique.size(); ++k) {
                    std::string value;
                    bool hasNull = false;
                    for (int i : unique[k].first) {
                        hasNull = hasNull || rows.isNull(i);
                        // The index's columns are joined with commas, so columns 5 and A give the
                        // value 5, A.
                        value += (value.empty() ? "" : ", ") + rows.shown(i);
                    }
                    if (hasNull) continue;  // NULLs never collide
                    // Three rows with value 7 count 1, 2, 3; 7 joins repeated at 2 only, and the
                    // message then reports 3 rows.
                    if (++seen[k][value] == 2) repeated[k].push_back(value);
                }
            }
            for (std::size_t k = 0; k < unique.size(); ++k)
                for (const auto& value : repeated[k])
                    c.problem(name + " tablosunda " + unique[k].second + " = " + value + " olan " +
                              std::to_string(seen[k][value]) + " kayıt var; hedefte bu değer bir kez olabilir.");
        }
    }
}

// --- Kobaltin --------------------------------------------------------------------------------------------------

// The fields of each Paradox table the run reads with these options.
std::vector<Reads> kobaltinReads(const core::Options& o) {
    // All six tables are opened whatever is ticked, so a missing one is always reported; add below
    // only extends tables listed here.
    std::vector<Reads> r = {{"Cari.DB", {}}, {"Stok.DB", {}}, {"doviz.DB", {}},
                            {"c_grup.DB", {}}, {"s_grup.DB", {}}, {"ayar.DB", {}}};
    auto add = [&](const std::string& table, std::vector<std::string> fields) {
        for (auto& x : r)
            if (x.table == table) x.columns.insert(x.columns.end(), fields.begin(), fields.end());
    };
    if (o.CheckCARI) {
        // The fields the mappings read come from the mappings, so the copy and this check read one
        // list.
        add("Cari.DB", fields::sourceFields(fields::cari()));
        add("ayar.DB", {"CRNO"});
        if (o.CheckCRBK) {
            add("Cari.DB", {"KTBRC", "KTALC", "DTBRC", "DTALC"});
            add("ayar.DB", {"DVZKUL"});
            add("doviz.DB", {"SIMGE", "ALIS", "SATIS"});
        }
        if (o.CheckCRGR) add("c_grup.DB", {"GRUPADI", "ACIKLAMA"});
    }
    if (o.CheckSTOK) {
        add("Stok.DB", fields::sourceFields(fields::stok()));
        add("Stok.DB", fields::sourceFields(fields::stokDoviz()));
        add("Stok.DB", {"CINS", "UYARI"});
        add("ayar.DB", {"DVZKUL", "STNO"});
        if (o.CheckSTBK) add("Stok.DB", {"MIKKAL", "TUTDEV", "TUTGIR"});
        if (o.CheckSTGR) add("s_grup.DB", {"GRUPADI", "ACIKLAMA"});
    }
    // The currency table's mapped fields are needed for either card kind.
    if (o.CheckCARI || o.CheckSTOK)
        add("doviz.DB", fields::sourceFields(fields::doviz()));
    return r;
}

// Adds the regular files directly in the folder, not those in its sub-folders; a folder that
// cannot be read gives 0.
std::uint64_t folderSize(const std::string& folder) {
    std::uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) total += fileSize(entry.path().string());
    return total;
}

void checkKobaltinCompany(Check& c, const std::string& folder) {
    const core::Options& o = c.options;
    if (!db::fsys::folderExists(folder)) {
        c.problem("Şirket klasörü bulunamadı: " + folder);
        return;
    }
    // Tables that opened with every field they are read by, keyed by file name; a table missing a
    // field is reported and left out, so the checks below skip it.
    std::map<std::string, std::unique_ptr<db::paradox::Table>> open;
    for (const auto& r : kobaltinReads(o)) {
        auto t = std::make_unique<db::paradox::Table>(r.table, r.table);
        t->setFolder(folder);
        try {
            rules::openWhole(*t);
        } catch (const std::exception& e) {
            c.problem(oneLine(e.what()));
            continue;
        }
        bool complete = true;
        std::set<std::string> reported;
        for (const auto& f : r.columns)
            if (!t->hasField(f) && reported.insert(f).second) {
                // Each missing field is reported once per table.
                c.problem(t->path() + " tablosunda " + f + " alanı yok.");
                complete = false;
            }
        if (complete) open[r.table] = std::move(t);
    }
    auto table = [&](const char* name) -> db::paradox::Table* {
        auto it = open.find(name);
        return it == open.end() ? nullptr : it->second.get();
    };
    // An error while reading records becomes one problem of this company, and no check after it
    // runs.
    try {
        if (o.CheckCARI)
            if (auto* t = table("Cari.DB")) {
                std::vector<CodeOwner> owners;
                for (const auto& existing : c.tmpl.texts("CARI", "CARIKODU")) owners.push_back({existing, {}, true});
                // Cards are named by AD and SOYAD, or by UNVAN when both are empty.
                for (t->first(); !t->eof(); t->next())
                    owners.push_back({t->asString("CARIKODU"),
                                      personName(t->asString("AD"), t->asString("SOYAD"), t->asString("UNVAN")), false});
                c.codes("Cari", "CARI", "CARIKODU", owners);
            }
        if (o.CheckSTOK)
            if (auto* t = table("Stok.DB")) {
                std::vector<CodeOwner> owners;
                for (const auto& existing : c.tmpl.texts("STOK", "STOKKODU")) owners.push_back({existing, {}, true});
                for (t->first(); !t->eof(); t->next())
                    owners.push_back({t->asString("STOKKODU"), trimRight(t->asString("CINS")), false});
                c.codes("Stok", "STOK", "STOKKODU", owners);
            }
        // Group names and currency symbols the target requires.
        const std::tuple<bool, const char*, const char*, const char*, const char*> named[] = {
            {o.CheckCARI && o.CheckCRGR, "c_grup.DB", "GRUPADI", "CARIGRUP", "GRUP_ADI"},
            {o.CheckSTOK && o.CheckSTGR, "s_grup.DB", "GRUPADI", "STOKGRUP", "GRUP_ADI"},
            {o.CheckCARI || o.CheckSTOK, "doviz.DB", "SIMGE", "DOVIZ", "SIMGE"},
        };
        // Each entry says whether it is ticked, the old table and field, and the target table and
        // column. It is checked only when the template requires the column; each record with an
        // empty field is reported with its position, counting from 1.
        for (const auto& [ticked, file, field, target, column] : named) {
            if (!ticked || !c.tmpl.required(target, column)) continue;
            auto* t = table(file);
            if (!t) continue;
            std::int32_t n = 0;
            for (t->first(); !t->eof(); t->next()) {
                ++n;
                if (t->asString(field).empty())
                    c.problem(t->path() + " tablosunun " + std::to_string(n) + ". kaydında " + field + " boş; " +
                              target + " tablosunda " + column + " zorunlu.");
            }
        }
        // Only the first record holds the counters; an empty table checks nothing.
        if (auto* t = table("ayar.DB")) {
            t->first();
            // CRNO is checked when customer cards are ticked, STNO when stock cards are.
            for (const auto& [ticked, field] : {std::pair{o.CheckCARI, "CRNO"}, std::pair{o.CheckSTOK, "STNO"}}) {
                if (!ticked || t->eof()) continue;
                // rules::ayarSayaci decides whether the stored number can serve as the counter; a
                // refused one is reported in formatNumber's form.
                if (!rules::ayarSayaci(t->asFloat(field)))
                    c.problem(t->path() + " tablosundaki " + field + " sayacı (" + db::formatNumber(t->asFloat(field)) +
                              ") tam sayı sınırlarının dışında.");
            }
        }
    } catch (const std::exception& e) {
        c.problem(oneLine(e.what()));
    }
}

// --- The whole run ---------------------------------------------------------------------------------------------

// A database of the target the embedded engine must open.
void checkTargetDatabase(PreflightReport& report, const std::string& path, bool registry) {
    const std::string file = db::fsys::resolve(path);
    if (!db::fsys::fileExists(file)) {
        report.add("", path + " dosyası bulunamadı.");
        return;
    }
    try {
        const db::gdb::FileInfo info = db::gdb::probe(file);
        // A file the engine cannot open is reported with its on-disk structure version, and
        // nothing more is checked.
        if (!db::gdb::engineOpens(info)) {
            report.add("", path + " veritabanı bu programın veritabanı motorunun (Firebird 3) açamadığı bir sürümde (ODS " +
                               info.version() + ").");
            return;
        }
        // Only the registry is also read: a SIRKET table with any row means companies were
        // registered before.
        if (!registry) return;
        db::gdb::Database db(file);
        if (const auto* t = db.table("SIRKET"); t && db.count(*t) > 0)
            report.add("", "Selvanto 5 Şirket sistemine daha önceden şirket kaydı yapılmış: " + path);
    } catch (const db::gdb::Error&) {
        // not a database this reader knows: opening it says so in the engine's words
    }
}

std::uint64_t deviceOf(const std::string& folder) {
    struct stat st{};
    // 0 when the folder cannot be read.
    return ::stat(folder.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_dev) : 0;
}

std::uint64_t freeBytes(const std::string& folder) {
    struct statvfs s{};
    if (::statvfs(folder.c_str(), &s) != 0) return UINT64_MAX;  // unknown: nothing to report
    // The space an unprivileged process may use: available blocks times the fragment size.
    return static_cast<std::uint64_t>(s.f_bavail) * s.f_frsize;
}

// Rounded up to whole megabytes: 1 byte gives 1 MB, 1048576 bytes give 1 MB, 1048577 bytes give 2
// MB.
std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

}  // namespace

std::vector<std::string> spaceProblems(const std::vector<SpaceNeed>& needs) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < needs.size(); ++i) {
        const SpaceNeed& n = needs[i];
        // Folders on one device draw on the same free space: each is measured against everything that device
        // must take.
        std::uint64_t total = 0;
        // With the target needing 300 MB and the temporary folder 200 MB on one device with 400 MB
        // free, each total is 500 MB and both are reported, each citing the 500 MB.
        for (const SpaceNeed& m : needs)
            if (m.device == n.device) total += m.need;
        // A need of 0 is never reported, and a folder whose free space is unknown (UINT64_MAX) is
        // never short.
        if (n.need == 0 || total <= n.free) continue;
        std::string text = n.what + " (" + n.folder + ") için yeterli boş yer yok: yaklaşık " + megabytes(n.need) +
                           " gerekli";
        // The device total is shown only when other folders add to this one's need.
        if (total != n.need) text += " (aynı diskteki diğer klasörlerle " + megabytes(total) + ")";
        out.push_back(text + ", boş " + megabytes(n.free) + ".");
    }
    return out;
}

std::vector<PreflightCompany> preflightCompanies(const core::Options& options, CompanyList& list,
                                                 PreflightReport& report, int currentYear) {
    std::vector<PreflightCompany> companies;
    try {
        // The registry is the old database Sirket.GDB in the source folder.
        if (options.interBase()) {
            const std::string path = db::fsys::join(options.DKaynak, "Sirket.GDB");
            if (!db::fsys::fileExists(path)) {
                report.add("", path + " dosyası bulunamadı.");
                return companies;
            }
            db::gdb::Database db(db::fsys::resolve(path));
            const auto* t = db.table("SIRKET");
            if (!t) {
                report.add("", path + " veritabanında SIRKET tablosu yok.");
                return companies;
            }
            Rows rows(db, *t);
            // Missing name or code columns give empty texts; a missing CALISMAYILI gives year 0.
            const int name = rows.index("KISAAD"), code = rows.index("SIRKETKODU"), year = rows.index("CALISMAYILI");
            std::vector<RegistryRow> read;
            while (rows.next())
                read.push_back({rows.text(name), rows.text(code),
                                year < 0 ? 0 : db::asInteger(rows.value(year))});
            // The company list is filled from the rows read, with the target folder and the
            // current year.
            list.fillFromRegistry(read, options.DrHedef, currentYear);
            // Year 0 for now; applyYears sets it from the list below.
            for (const auto& r : read) companies.push_back({r.SIRKETKODU, r.KISAAD, 0});
        } else {
            if (!db::fsys::folderExists(options.DKaynak)) {
                report.add("", kParadoxFolderMissing + std::string(" (") + options.DKaynak + ")");
                return companies;
            }
            // Otherwise the registry is sirket.DB in the source folder, read whole.
            db::paradox::Table t("Sirket_T", "sirket.DB");
            t.setFolder(db::fsys::normalizeTyped(options.DKaynak));
            rules::openWhole(t);
            list.fillFromParadox(t, options.DrHedef, currentYear);
            for (t.first(); !t.eof(); t.next()) companies.push_back({t.asString("SIRKET_KOD"), t.asString("KISA_AD"), 0});
        }
    } catch (const std::exception& e) {
        // Any failure leaves no companies, so preflight checks none; the failure is the only
        // problem added here.
        report.add("", oneLine(e.what()));
        companies.clear();
        return companies;
    }
    applyYears(companies, list);
    return companies;
}

void applyYears(std::vector<PreflightCompany>& companies, const CompanyList& list) {
    // Paired by position, up to the shorter of the two.
    for (std::size_t i = 0; i < companies.size() && i < list.size(); ++i) companies[i].year = list.year(i);
}

PreflightReport preflight(const core::Options& options, const std::vector<PreflightCompany>& companies,
                          const db::TDM& dm, core::Operator* op) {
    PreflightReport report;
    // At least one of customer or stock cards must be ticked, and the staff name must be given.
    if (!options.CheckCARI && !options.CheckSTOK) report.add("", kNoCardOption);
    if (options.Edit1.empty()) report.add("", kNoStaff);
    // Sirket.FDB is the registry: it must open and hold no company yet; the two templates need
    // only open.
    checkTargetDatabase(report, db::fsys::join(options.DrHedef, "Sirket.FDB"), true);
    const std::string mirkadoTemplate = db::fsys::join(options.DrHedef, "DBBackup/Mirkado.Fdb");
    const std::string resimTemplate = db::fsys::join(options.DrHedef, "DBBackup/Resim.Fdb");
    checkTargetDatabase(report, mirkadoTemplate, false);
    checkTargetDatabase(report, resimTemplate, false);
    // The company template the company checks measure their data against.
    const Template tmpl(db::fsys::resolve(mirkadoTemplate));
    // Only for a Paradox source whose folder exists; a missing folder is not reported here.
    if (options.paradox() && db::fsys::folderExists(options.DKaynak)) {
        // The company transfer reads these fields of each registry row after the company's folder is made.
        db::paradox::Table sirket("Sirket_T", "sirket.DB");
        sirket.setFolder(db::fsys::normalizeTyped(options.DKaynak));
        try {
            sirket.open();
            std::vector<std::string> read = {"NUMBER1"};  // the working year of the company list
            for (const auto& f : fields::sourceFields(fields::sirket())) read.push_back(f);
            // Each registry field the company transfer reads must be in sirket.DB.
            for (const auto& f : read)
                if (!sirket.hasField(f)) report.add("", sirket.path() + " tablosunda " + f + " alanı yok.");
        } catch (const std::exception&) {
            // reading the registry reports it
        }
    }

    // One progress step per company.
    if (op) {
        op->setProgressMax(static_cast<int>(companies.size()));
        op->setProgressPosition(0);
        op->setProgressText("Ön Kontrol: eski veriler denetleniyor");
    }
    // Each company gets fresh copies of both templates in the target, so their sizes count once
    // per company.
    const std::uint64_t templates = fileSize(db::fsys::resolve(mirkadoTemplate)) + fileSize(db::fsys::resolve(resimTemplate));
    std::uint64_t targetNeed = 0, largestCompany = 0;
    // Year folders by their name as the file system finds it (without regard to case).
    std::map<std::string, std::string> folders;
    int position = 0;
    for (const PreflightCompany& company : companies) {
        // The Check carries the company's code in UTF-8 for the report.
        Check c{options, dm, tmpl, report, u(company.code)};
        const std::string code = u(company.code);
        bool usable = true;
        // An empty code, or one rules::safeFolderName refuses, cannot name a folder; the company's
        // data is then not checked, but its templates still count in the space needed.
        if (code.empty() || !rules::safeFolderName(code)) {
            c.problem("\"" + u(company.name) + "\" şirketinin kodu klasör adı olarak kullanılamaz. Şirket Kodu = " + code);
            usable = false;
        } else {
            const std::string yearFolder = db::fsys::join(db::fsys::join(options.DrHedef, code), std::to_string(company.year));
            // Two companies meet in one year folder when foldName gives their codes one name: A1
            // and a1 with year 2023 would, and the second is reported naming A1.
            auto [it, added] = folders.emplace(db::fsys::foldName(code) + "/" + std::to_string(company.year), code);
            if (!added)
                c.problem("\"" + it->second + "\" şirketiyle aynı klasöre yazılır (" + yearFolder +
                          "); iki şirketin kodu ya da çalışma yılı farklı olmalı.");
        }
        const std::string folder = db::fsys::join(options.DKaynak, code);
        std::uint64_t size = 0;
        if (usable) {
            // Size is the old company database file, or every file of the Paradox company folder.
            if (options.interBase()) {
                const std::string file = db::fsys::join(folder, "MIRKADO.GDB");
                size = fileSize(db::fsys::resolve(file));
                checkMirkadoCompany(c, file);
            } else {
                size = folderSize(db::fsys::resolve(folder));
                checkKobaltinCompany(c, folder);
            }
        }
        // A company's codes are held only while it is checked; what they took goes back to the system now, so
        // that it does not stay on top of what the transfers need later.
        releaseFreedMemory();
        // The target grows by the templates and roughly the company's old data; the temporary
        // folder only ever holds the largest company at once.
        targetNeed += templates + size;
        largestCompany = std::max(largestCompany, size);
        if (op) {
            // Advances and lets the window process messages after each company.
            op->setProgressPosition(++position);
            op->processMessages();
        }
    }

    // The target takes fresh templates and the rows per company; the old databases are read from private
    // copies in the temporary folder, the registry and one company at a time.
    std::vector<SpaceNeed> needs;
    const std::string target = db::fsys::resolve(options.DrHedef);
    // A missing target folder is not measured.
    if (db::fsys::folderExists(target))
        needs.push_back({"Hedef klasör", options.DrHedef, targetNeed, freeBytes(target), deviceOf(target)});
    if (options.interBase() && !companies.empty()) {
        // The temporary folder is TMPDIR when set and not empty, otherwise /tmp.
        const char* tmp = std::getenv("TMPDIR");
        const std::string temp = tmp && *tmp ? tmp : "/tmp";
        // The registry's copy plus the largest company, since companies are read one at a time.
        const std::uint64_t registry = fileSize(db::fsys::resolve(db::fsys::join(options.DKaynak, "Sirket.GDB")));
        if (db::fsys::folderExists(temp))
            needs.push_back({"Geçici klasör", temp, registry + largestCompany, freeBytes(temp), deviceOf(temp)});
    }
    // Space problems belong to the whole run, not to a company.
    for (const auto& text : spaceProblems(needs)) report.add("", text);
    return report;
}

}  // namespace transfer
