/*
 * Reconciles each company after its transfer: what the old source held against what the run wrote
 * into the target, with every difference either covered by a named rule or shown as unexplained.
 * begin() reads the target's opening totals, group names and instalment count before the run into
 * before_, and end() reads them again, so "written" is always after minus before. end() then walks
 * the old tables: mirkadoCounts, mirkadoCustomers and mirkadoStock through the Mirkado4
 * connection, or kobaltin through fresh Paradox tables. Each fills ReconciliationLines with an old
 * amount, a written amount and per-rule explained amounts, and appends the company to companies_.
 * text() renders every company gathered so far, and unexplained() counts the lines whose remainder
 * is not within half a unit of their last decimal.
 */
#include "transfer/Reconciliation.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

#include "db/Codepage.h"
#include "db/DataModule.h"
#include "db/paradox/Table.h"
#include "transfer/Rules.h"
#include "transfer/Transfers.h"

namespace transfer {

namespace {

// The rules that leave an amount out on purpose, by the names the report gives them.
const char* const kFlagsEmpty = "Kural: döviz işaretleri (DVZKUL, DVZ_HSISLE) boş hareket hiçbir bakiyeye girmez";
// explain() adds amounts that arrive under identical rule text into one entry, so each rule's
// wording must stay distinct from the others, or their amounts merge into one line of the report.
const char* const kNoCard = "Kural: kartı bulunmayan hareket aktarılmaz";
const char* const kNotPositive = "Kural: sıfır ya da eksi toplam devir kaydı olmaz";
const char* const kCardNoCurrency = "Kural: döviz kullanmayan kartın döviz kaydı olmaz";
const char* const kEmptySymbol = "Kural: döviz simgesi boş CARIBK kaydı atlanır";
const char* const kSettingOff = "Kural: eski ayarlarda döviz kullanılmıyor (DVZKUL), döviz tutarı yazılmaz";
const char* const kStockSettingOff = "Kural: eski ayarlarda döviz kullanılmıyor (DVZKUL), döviz kaydı olmaz";
const char* const kResidue = "Kural: yuvarlama artığı sıfır sayılır";
const char* const kKobaltinCurrency = "Kural: Kobaltin kartlarının döviz bakiyeleri aktarılmaz";
// Used by groupLine for the second and later occurrences of a group name. The first occurrence is
// judged by kAlreadyThere or not at all.
const char* const kSameName = "Kural: aynı adlı grup bir kez yazılır";
const char* const kAlreadyThere = "Kural: hedefte zaten olan grup yeniden yazılmaz";
const char* const kNoParent = "Kural: üst grubu olmayan alt grup aktarılmaz";
const char* const kNoSymbol = "Kural: döviz simgesi boş fiyat satırı yazılmaz";
const char* const kInstalmentNoCard = "Kural: kartı bulunmayan taksit aktarılmaz";

using Row = std::vector<db::Value>;

using db::trimRight;

// A key as the database compares it: its number, NULL apart from every number.
struct Key {
    // Defaults to NULL, so Key{} is the NULL key. Equality compares both fields, so a number 0
    // never equals NULL.
    bool null = true;
    double value = 0;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    // Every NULL key lands in the same bucket, and numbers hash by their double value, consistent
    // with the defaulted equality.
    std::size_t operator()(const Key& k) const { return k.null ? 0x9E3779B9u : std::hash<double>{}(k.value); }
};
using KeySet = std::unordered_set<Key, KeyHash>;

// Every non-NULL value goes through asFloat, so a key read as an integer in one table matches the
// same key read as a decimal in another.
Key keyOf(const db::Value& v) { return db::isNull(v) ? Key{} : Key{false, db::asFloat(v)}; }

// A currency symbol as the target keeps it: cut to its column, blanks after it not counted (the database
// groups and compares without them), empty and NULL alike.
std::string symbolOf(const std::string& text, unsigned width) {
    // A width of 0 means no cut, as kobaltin passes for DOVKAL. For example, "USD  " with width 3
    // becomes "USD", and a longer symbol is cut to its first three bytes before trailing blanks
    // are trimmed.
    std::string s = text;
    if (width && s.size() > width) s.resize(width);
    return trimRight(s);
}

// Symbols are held in the source code page, so only the shown label is converted to UTF-8. An
// empty key gets a visible placeholder instead of a blank label.
std::string shownSymbol(const std::string& key) { return key.empty() ? "(simgesiz)" : db::codepage::toUtf8(key); }

// Runs one statement in `tr` and hands each row to `each`. The same Row object is refilled on
// every fetch, so a callback must copy whatever it keeps. `columns`, when given, receives the
// result columns; readTarget uses it for the symbol column's width.
void query(db::Connection& c, db::Transaction& tr, const std::string& sql, const std::function<void(const Row&)>& each,
           std::vector<db::fb::Column>* columns = nullptr) {
    auto st = c.prepare(sql, tr);
    if (columns) *columns = st->columns();
    auto cursor = st->openCursor(tr.handle());
    Row row;
    while (cursor->fetch(row)) each(row);
    cursor->close();
}

// Widened to long double so that totals over many rows accumulate with more precision, though each
// value still arrives through a double.
long double num(const Row& r, std::size_t i) { return static_cast<long double>(db::asFloat(r[i])); }

// Sums per card and currency symbol of the rows `sql` selects (card key, symbol, then the amounts), in the
// card's index order: the engine walks the index instead of sorting every row first, as a GROUP BY on both
// columns would, so its sort space does not grow with the movements. `each` gets the card key, the symbol
// (as the database groups it: blanks after it not counted, NULL apart from empty) and the sums, per card in
// the order of the symbols.
void sumsPerCardAndSymbol(db::Connection& c, db::Transaction& tr, const std::string& sql, std::size_t amounts,
                          const std::function<void(const db::Value&, const db::Value&, const std::vector<double>&)>& each) {
    // `any` makes the first row always start a card, even when its key happens to equal the
    // default-constructed `card`.
    bool any = false;
    db::Value card;
    // Keyed by (not NULL, trimmed text), so "USD" and "USD " share sums while NULL and "" stay
    // apart. The map's order emits the NULL group first, then symbols by byte order.
    std::map<std::pair<bool, std::string>, std::pair<db::Value, std::vector<double>>> symbols;
    auto flush = [&] {
        for (const auto& [k, v] : symbols) each(card, v.first, v.second);
        symbols.clear();
    };
    query(c, tr, sql, [&](const Row& r) {
        // Rows must arrive ordered by card key. If one card's rows are interleaved with another's,
        // the card is emitted more than once with partial sums. Example: rows (7,"USD",10,0),
        // (7,"USD ",5,0), (8,NULL,…) emit card 7 with USD 15 and 0, then card 8 once its rows end.
        if (!any || keyOf(r[0]) != keyOf(card)) {
            flush();
            card = r[0];
            any = true;
        }
        // A freshly inserted entry has empty sums. That is when the first raw symbol value is kept
        // and the sums are sized to `amounts` zeros.
        auto& [symbol, sums] = symbols[{!db::isNull(r[1]), trimRight(db::asString(r[1]))}];
        if (sums.empty()) {
            symbol = r[1];
            sums.assign(amounts, 0.0);
        }
        for (std::size_t i = 0; i < amounts; ++i) sums[i] += db::asFloat(r[2 + i]);
    });
    // Emits the last card. When no row was read the map is empty and nothing is emitted.
    flush();
}

// Keys in the order the database sorts them: NULL first, then the numbers.
bool before(const Key& a, const Key& b) { return a.null ? !b.null : !b.null && a.value < b.value; }

// The rows of a statement ordered by its first column (a card key), looked up by keys that do not decrease:
// the report walks two tables in the card index's order side by side instead of holding every card of a
// company in memory.
class Ordered {
public:
    // statement_ is declared before cursor_, so the statement exists when the cursor opens and
    // outlives it on destruction. The first row is read at once so find() can compare straight
    // away.
    Ordered(db::Connection& c, db::Transaction& tr, const std::string& sql)
        : statement_(c.prepare(sql, tr)), cursor_(statement_->openCursor(tr.handle())) {
        advance();
    }
    // The row of key `k`, or nothing. Rows before it that no key asked for go to `passed`.
    const Row* find(const Key& k, const std::function<void(const Row&)>& passed = {}) {
        while (has_ && before(keyOf(row_[0]), k)) step(passed);
        // The current row is not consumed, so repeated calls with the same key return the same
        // card. This is how many instalments or movements of one card all find it.
        if (!has_ || keyOf(row_[0]) != k) return nullptr;
        // Marks the current row so that step() does not later report it as passed.
        matched_ = true;
        return &row_;
    }
    // The rows after the last one found that no key asked for.
    void rest(const std::function<void(const Row&)>& passed) {
        while (has_) step(passed);
    }

private:
    void step(const std::function<void(const Row&)>& passed) {
        // Only rows that no key matched are reported, and only when a callback was given.
        if (!matched_ && passed) passed(row_);
        advance();
    }
    void advance() {
        // has_ turns false at the end of the rows, after which find() always returns nothing.
        has_ = cursor_->fetch(row_);
        matched_ = false;
    }
    std::shared_ptr<db::fb::Statement> statement_;
    std::unique_ptr<db::fb::Cursor> cursor_;
    Row row_;
    bool has_ = false, matched_ = false;
};

// Old, written and explained start at zero. `decimals` sets both the shown precision and the
// tolerance clean() uses.
ReconciliationLine line(std::string label, int decimals) {
    ReconciliationLine l;
    l.label = std::move(label);
    l.decimals = decimals;
    return l;
}

void explain(ReconciliationLine& l, const std::string& rule, long double amount) {
    // Zero amounts add no entry, so a rule that explains nothing never appears under a line.
    if (amount == 0) return;
    // Entries with the same rule text add up in the order of first mention. For example, kNoCard 5
    // then kNoCard 3 gives one entry of 8.
    for (auto& [r, a] : l.explained)
        if (r == rule) {
            a += amount;
            return;
        }
    l.explained.emplace_back(rule, amount);
}

// Lines of one kind, per currency symbol, in the order first met.
class PerSymbol {
public:
    // The label and decimals are used only when the key is first seen. Later calls with the same
    // key return the existing line unchanged.
    ReconciliationLine& at(const std::string& key, const std::string& label, int decimals) {
        auto it = index_.find(key);
        if (it != index_.end()) return lines_[it->second];
        index_.emplace(key, lines_.size());
        // A deque keeps earlier references valid across push_back. entry() in mirkadoStock holds
        // the quantity line while at() adds the amount line.
        lines_.push_back(line(label, decimals));
        return lines_.back();
    }
    std::vector<ReconciliationLine> sorted() const {
        // Copying from the map orders lines by the bytes of their keys, not by first use. A
        // symbol's "|1" and "|2" lines always end up next to each other.
        std::vector<std::pair<std::string, std::size_t>> keys(index_.begin(), index_.end());
        std::vector<ReconciliationLine> out;
        for (const auto& [k, i] : keys) out.push_back(lines_[i]);
        return out;
    }

private:
    std::map<std::string, std::size_t> index_;
    std::deque<ReconciliationLine> lines_;  // lines stay where they are while others are added
};

// Keeps only lines that hold something.
void keep(ReconciliationSection& s, const std::vector<ReconciliationLine>& lines) {
    for (const auto& l : lines) {
        // Lines whose old, written and explained amounts are all zero are dropped, which hides
        // symbols that only appear with zero sums.
        bool any = l.old != 0 || l.written != 0;
        for (const auto& [r, a] : l.explained) any = any || a != 0;
        if (any) s.lines.push_back(l);
    }
}

// --- the target --------------------------------------------------------------------------------------------

Reconciliation::Totals readTarget(db::TDM& dm, unsigned* cariWidth, unsigned* stokWidth) {
    // Totals are keyed "0|" for local rows and "1|SYMBOL" for currency rows, with the symbol
    // trimmed. CARIHR keeps four sums (local debit, local credit, currency debit, currency
    // credit), and STOKHR keeps three (quantity, local amount, currency amount).
    Reconciliation::Totals t;
    db::Connection& c = dm.Mirkado5_DB;
    db::Transaction& tr = dm.Mirkado5_Tr;
    std::vector<db::fb::Column> columns;
    // Summed here row by row rather than grouped by the engine: a GROUP BY sorts every opening entry first, and
    // the engine's sort space grows with them.
    query(c, tr,
          "SELECT DVZKUL, DVZBRM, KPB_BTUT, KPB_ATUT, DVZ_BTUT, DVZ_ATUT FROM CARIHR "
          "WHERE IS_TURU='Devir' AND TAKSIT='0'",
          [&](const Row& r) {
              // Only the text "1" marks a currency row. Any other DVZKUL, NULL included, puts the
              // row under "0|" whatever its DVZBRM holds.
              const bool currency = db::asString(r[0]) == "1";
              auto& v = t.cari[currency ? "1|" + trimRight(db::asString(r[1])) : "0|"];
              // Sizes a new entry to zeros and leaves an existing one unchanged.
              v.resize(4);
              for (std::size_t i = 0; i < 4; ++i) v[i] += num(r, i + 2);
          },
          &columns);
    // Column 1 is DVZBRM. Its width is later used to cut old symbols, so both sides meet under one
    // key. `columns` is overwritten by the next query.
    if (cariWidth && columns.size() > 1) *cariWidth = columns[1].width;
    query(c, tr,
          "SELECT DVZKUL, DVZBRM, MIKTARI, KPB_TUTAR, DOVIZ_TUTAR FROM STOKHR WHERE DEVIR='1'",
          [&](const Row& r) {
              const bool currency = db::asString(r[0]) == "1";
              auto& v = t.stok[currency ? "1|" + trimRight(db::asString(r[1])) : "0|"];
              v.resize(3);
              for (std::size_t i = 0; i < 3; ++i) v[i] += num(r, i + 2);
          },
          &columns);
    if (stokWidth && columns.size() > 1) *stokWidth = columns[1].width;
    // COUNT(*) gives one row, so the count is whatever that row holds.
    query(c, tr, "SELECT COUNT(*) FROM CARIHR WHERE TAKSIT='1'", [&](const Row& r) { t.instalments = num(r, 0); });
    // Group names are stored as read, untrimmed, and groupLine compares them byte for byte.
    query(c, tr, "SELECT GRUP_ADI FROM CARIGRUP", [&](const Row& r) { t.cariGruplari.push_back(db::asString(r[0])); });
    query(c, tr, "SELECT GRUP_ADI FROM STOKGRUP", [&](const Row& r) { t.stokGruplari.push_back(db::asString(r[0])); });
    return t;
}

// What the run wrote: after less before.
long double written(const Reconciliation::Totals& after, const Reconciliation::Totals& before, bool cari,
                    const std::string& key, std::size_t i) {
    // A key or index the totals lack counts as 0.
    auto get = [&](const Reconciliation::Totals& t) -> long double {
        const auto& m = cari ? t.cari : t.stok;
        auto it = m.find(key);
        return it == m.end() || it->second.size() <= i ? 0 : it->second[i];
    };
    // Example: a local debit of 100 before the run and 350 after gives 250 written. If begin()
    // could not read the target, `before` is empty and the whole current total counts as written.
    return get(after) - get(before);
}

// Sums postedCount over every dataset bound to the target company whose table has this name, so
// two datasets writing one table add up.
std::size_t posted(const db::TDM& dm, const std::string& table) {
    std::size_t n = 0;
    for (const db::Dataset* ds : dm.datasetsOn(db::Role::TargetCompany))
        if (ds->table() == table) n += ds->postedCount();
    return n;
}

std::vector<std::string> keysOfTotals(const Reconciliation::Totals& a, const Reconciliation::Totals& b, bool cari) {
    // The set gives every key from either side once, in sorted order.
    std::set<std::string> keys;
    for (const auto* t : {&a, &b})
        for (const auto& [k, v] : cari ? t->cari : t->stok) keys.insert(k);
    return {keys.begin(), keys.end()};
}

// First-level groups: read, written, and what merging by name leaves out.
ReconciliationLine groupLine(const std::string& label, const std::vector<std::string>& names,
                             const std::vector<std::string>& before, std::size_t written, bool ticked,
                             const std::string& notTicked) {
    ReconciliationLine l = line(label, 0);
    l.old = static_cast<long double>(names.size());
    l.written = static_cast<long double>(written);
    // When the option is off, the whole old count is explained by that fact and no name checks
    // run.
    if (!ticked) {
        explain(l, notTicked, l.old);
        return l;
    }
    std::set<std::string> seen, there(before.begin(), before.end());
    long double same = 0, existing = 0;
    // Example: names A, B, A with B already in the target give `same` 1 (the second A) and
    // `existing` 1 (B), so of 3 read only 1 should be written.
    for (const auto& n : names) {
        if (!seen.insert(n).second) ++same;
        else if (there.count(n)) ++existing;
    }
    if (same) explain(l, kSameName, same);
    if (existing) explain(l, kAlreadyThere, existing);
    return l;
}

// The quoted option caption becomes the rule text, so the same caption always merges into one
// explained entry.
std::string notTicked(const char* option) { return std::string("Kural: \"") + option + "\" seçilmedi"; }

// --- Mirkado 4 ---------------------------------------------------------------------------------------------

void mirkadoCounts(Context& ctx, ReconciliationCompany& out, const Reconciliation::Totals& after,
                   const Reconciliation::Totals& before) {
    // Builds the "Kayıtlar" section: counts read from the old database beside the rows the target
    // datasets posted, per table the ticked options touch.
    db::TDM& dm = ctx.dm;
    const core::Options& o = ctx.options;
    db::Connection& c = dm.Mirkado4_DB;
    db::Transaction& tr = dm.Mirkado4_Tr;
    ReconciliationSection s{"Kayıtlar", "Okunan", "Yazılan", {}, {}};
    // Yields the value of the last row; COUNT(*) has exactly one.
    auto count = [&](const std::string& sql) {
        long double n = 0;
        query(c, tr, sql, [&](const Row& r) { n = num(r, 0); });
        return n;
    };
    auto simple = [&](const std::string& label, const std::string& table, bool ticked, const char* option) {
        ReconciliationLine l = line(label + " (" + table + ")", 0);
        l.old = count("SELECT COUNT(*) FROM " + table);
        // Written comes from the datasets' posted counts, not from the target tables, so rows
        // present before the run are not counted.
        l.written = static_cast<long double>(posted(dm, table));
        if (!ticked) explain(l, notTicked(option), l.old);
        s.lines.push_back(l);
    };
    auto groups = [&](const char* label, const char* subLabel, const char* table, const char* subTable,
                      const char* key, const std::vector<std::string>& targetBefore, bool ticked, const char* option) {
        std::vector<std::string> names;
        KeySet keys;
        // Parent group keys are collected so each sub group row can be checked against them. A
        // NULL sub key matches a NULL parent key.
        query(c, tr, std::string("SELECT ") + key + ", GRUP_ADI FROM " + table, [&](const Row& r) {
            keys.insert(keyOf(r[0]));
            names.push_back(db::asString(r[1]));
        });
        s.lines.push_back(groupLine(std::string(label) + " (" + table + ")", names, targetBefore, posted(dm, table),
                                    ticked, notTicked(option)));
        ReconciliationLine sub = line(std::string(subLabel) + " (" + subTable + ")", 0);
        long double orphans = 0;
        query(c, tr, std::string("SELECT ") + key + " FROM " + subTable, [&](const Row& r) {
            ++sub.old;
            if (!keys.count(keyOf(r[0]))) ++orphans;
        });
        sub.written = static_cast<long double>(posted(dm, subTable));
        // With the option off, every sub group row is explained by that fact and orphans are not
        // reported separately.
        if (!ticked) explain(sub, notTicked(option), sub.old);
        else if (orphans) explain(sub, kNoParent, orphans);
        s.lines.push_back(sub);
    };

    if (o.CheckCARI) {
        simple("Cari kartları", "CARI", true, "");
        if (o.CheckTAKSIT) {
            // Instalments are read per card: one whose card is gone is never read.
            Ordered cards(c, tr, "SELECT BLCRKODU FROM CARI ORDER BY BLCRKODU");
            ReconciliationLine l = line("Ödenmemiş taksitler (CARIHR)", 0);
            long double orphans = 0;
            // rules::kOdenmemisTaksit is a SQL condition spliced into the WHERE clause, so it
            // selects the same instalments as the transfer's rule.
            query(c, tr, std::string("SELECT BLCRKODU FROM CARIHR WHERE ") + rules::kOdenmemisTaksit + " ORDER BY BLCRKODU",
                  [&](const Row& r) {
                      ++l.old;
                      if (!cards.find(keyOf(r[0]))) ++orphans;
                  });
            // Written is the growth of the target's TAKSIT='1' count, not a posted count.
            l.written = after.instalments - before.instalments;
            if (orphans) explain(l, kInstalmentNoCard, orphans);
            s.lines.push_back(l);
        }
        groups("Cari grupları", "Cari alt grupları", "CARIGRUP", "CARIGRUP2", "BLCGKODU", before.cariGruplari,
               o.CheckCRGR, "Cari Gruplarını Aktar");
    }
    if (o.CheckSTOK) {
        simple("Stok kartları", "STOK", true, "");
        groups("Stok grupları", "Stok alt grupları", "STOKGRUP", "STOKGRUP2", "BLSGKODU", before.stokGruplari,
               o.CheckSTGR, "Stok Gruplarını Aktar");
        // Currency prices: only those of cards kept in a currency, with a symbol, when the old installation
        // keeps currencies at all.
        ReconciliationLine l = line("Döviz fiyatları (STOKDVZ)", 0);
        bool setting = false;
        // Only the first AYAR row's DVZKUL counts. With no AYAR row the setting stays off.
        query(c, tr, "SELECT DVZKUL FROM AYAR", [&, first = true](const Row& r) mutable {
            if (first) setting = db::asString(r[0]) == "1";
            first = false;
        });
        Ordered cards(c, tr, "SELECT BLSTKODU, DVZKUL FROM STOK ORDER BY BLSTKODU");
        query(c, tr, "SELECT BLSTKODU, SIMGE FROM STOKDVZ ORDER BY BLSTKODU", [&](const Row& r) {
            ++l.old;
            const Row* card = cards.find(keyOf(r[0]));
            // The checks run in order and the first that holds takes the row, so each price row is
            // explained at most once, with amount 1.
            if (!o.CheckSTBK) explain(l, notTicked("Stok Bakiyelerini Aktar"), 1);
            else if (!card) explain(l, kNoCard, 1);
            else if (!setting) explain(l, kStockSettingOff, 1);
            else if (db::asString((*card)[1]) != "1") explain(l, kCardNoCurrency, 1);
            else if (db::asString(r[1]).empty()) explain(l, kNoSymbol, 1);
        });
        l.written = static_cast<long double>(posted(dm, "STOKDVZ"));
        s.lines.push_back(l);
    }
    if (o.CheckCARI || o.CheckSTOK) simple("Döviz birimleri", "DOVIZ", true, "");
    if (o.CheckOTEL)
        for (const HotelTable& h : hotelTables()) simple("Otel tablosu", (dm.*h.target).table(), true, "");
    out.sections.push_back(std::move(s));
}

void mirkadoCustomers(Context& ctx, ReconciliationCompany& out, const Reconciliation::Totals& after,
                      const Reconciliation::Totals& before, unsigned width) {
    db::TDM& dm = ctx.dm;
    db::Connection& c = dm.Mirkado4_DB;
    db::Transaction& tr = dm.Mirkado4_Tr;
    // Builds the customer balances section: local debit and credit, then each currency symbol's
    // debit and credit, each with its target figure.
    ReconciliationSection s{"Cari bakiyeleri", "Eski veri", "Devir kaydı", {}, {}};

    // Each pass walks the cards beside the rows it reads, both in the card index's order.
    const std::string cardsSql = "SELECT BLCRKODU, DVZKUL FROM CARI ORDER BY BLCRKODU";
    bool setting = false;
    query(c, tr, "SELECT DVZKUL FROM AYAR", [&, first = true](const Row& r) mutable {
        if (first) setting = db::asString(r[0]) == "1";
        first = false;
    });

    // Local balance: the movements the rule counts, and those whose empty flags keep them out of both.
    const std::string neither = std::string("(") + rules::kCariYerel + ") IS NOT TRUE AND (" + rules::kCariDoviz +
                                ") IS NOT TRUE";
    ReconciliationLine debit = line("Yerel para, borç", 2), credit = line("Yerel para, alacak", 2);
    {
    // Each pass needs a fresh Ordered because its cursor only moves forward. The block closes this
    // one before the next opens.
    Ordered cards(c, tr, cardsSql);
    query(c, tr,
          std::string("SELECT BLCRKODU, SUM(CASE WHEN ") + rules::kCariYerel + " THEN KPB_BTUT END), SUM(CASE WHEN " +
              rules::kCariYerel + " THEN KPB_ATUT END), SUM(CASE WHEN " + neither +
              " THEN KPB_BTUT END), SUM(CASE WHEN " + neither +
              " THEN KPB_ATUT END) FROM CARIHR GROUP BY BLCRKODU ORDER BY BLCRKODU",
          [&](const Row& r) {
              // A card gone from CARI sends both its counted and its outside sums to kNoCard, and
              // no other rule applies to them.
              const bool card = cards.find(keyOf(r[0])) != nullptr;
              for (int side = 0; side < 2; ++side) {
                  ReconciliationLine& l = side ? credit : debit;
                  // Column 1 or 2 is the sum the rule counts for this side, and 3 or 4 is the sum
                  // of movements outside both rules.
                  const long double counted = num(r, 1 + side), outside = num(r, 3 + side);
                  l.old += counted + outside;
                  if (!card) {
                      explain(l, kNoCard, counted + outside);
                      continue;
                  }
                  explain(l, kFlagsEmpty, outside);
                  // The card's total by the rule, as the transfer sums it.
                  if (!rules::devredilir(static_cast<double>(counted))) explain(l, kNotPositive, counted);
              }
          });
    }
    // Local debit and credit are target indices 0 and 1 under "0|".
    debit.written = written(after, before, true, "0|", 0);
    credit.written = written(after, before, true, "0|", 1);
    keep(s, {debit, credit});

    // Currency balances: the movements counted in a currency, and the opening figures of CARIBK.
    PerSymbol lines;
    // `card`: the card's row (key, DVZKUL), or nothing when the card is gone.
    auto currency = [&](const Row* card, const std::string& symbol, long double dr, long double cr,
                        bool emptySymbolSkipped) {
        // The symbol is cut to the target column's width and trimmed, so an old symbol longer than
        // the column meets its shortened form in the target.
        const std::string k = symbolOf(symbol, width);
        for (int side = 0; side < 2; ++side) {
            ReconciliationLine& l =
                lines.at(k + (side ? "|2" : "|1"), shownSymbol(k) + (side ? ", alacak" : ", borç"), 2);
            const long double amount = side ? cr : dr;
            l.old += amount;
            // The checks run in order and the first one that holds takes the amount: card gone,
            // card not kept in a currency, empty CARIBK symbol, total rejected by
            // rules::devredilir, currencies off in the old settings.
            if (!card) explain(l, kNoCard, amount);
            else if (db::asString((*card)[1]) != "1") explain(l, kCardNoCurrency, amount);
            else if (emptySymbolSkipped) explain(l, kEmptySymbol, amount);
            else if (!rules::devredilir(static_cast<double>(amount))) explain(l, kNotPositive, amount);
            else if (!setting) explain(l, kSettingOff, amount);
        }
    };
    {
        Ordered cards(c, tr, cardsSql);
        query(c, tr, "SELECT BLCRKODU, DOVIZ_SIMGE, DEVIR_BRC, DEVIR_ALC FROM CARIBK ORDER BY BLCRKODU", [&](const Row& r) {
            // `emptySymbolSkipped` looks at the raw symbol before trimming, so a symbol of blanks
            // only is not caught here.
            currency(cards.find(keyOf(r[0])), db::asString(r[1]), num(r, 2), num(r, 3), db::asString(r[1]).empty());
        });
    }
    {
        Ordered cards(c, tr, cardsSql);
        sumsPerCardAndSymbol(c, tr,
                             std::string("SELECT BLCRKODU, DVZBRM, DVZ_BTUT, DVZ_ATUT FROM CARIHR WHERE ") +
                                 rules::kCariDoviz + " ORDER BY BLCRKODU",
                             2, [&](const db::Value& card, const db::Value& symbol, const std::vector<double>& sums) {
                                 // Movement sums never take the empty-symbol rule, since only
                                 // CARIBK rows are skipped for it.
                                 currency(cards.find(keyOf(card)), db::asString(symbol), sums[0], sums[1], false);
                             });
    }
    // Currency keys start with "1|". Target symbols with no old line create one with old 0, so
    // money written under an unknown symbol still shows as a difference.
    for (const auto& key : keysOfTotals(after, before, true))
        if (key.rfind("1|", 0) == 0) {
            const std::string k = key.substr(2);
            // Currency debit and credit are target indices 2 and 3.
            lines.at(k + "|1", shownSymbol(k) + ", borç", 2).written += written(after, before, true, key, 2);
            lines.at(k + "|2", shownSymbol(k) + ", alacak", 2).written += written(after, before, true, key, 3);
        }
    keep(s, lines.sorted());
    out.sections.push_back(std::move(s));
}

void mirkadoStock(Context& ctx, ReconciliationCompany& out, const Reconciliation::Totals& after,
                  const Reconciliation::Totals& before, unsigned width) {
    db::TDM& dm = ctx.dm;
    db::Connection& c = dm.Mirkado4_DB;
    db::Transaction& tr = dm.Mirkado4_Tr;
    ReconciliationSection s{"Stok bakiyeleri", "Eski veri", "Devir kaydı", {}, {}};

    bool setting = false;
    query(c, tr, "SELECT DVZKUL FROM AYAR", [&, first = true](const Row& r) mutable {
        if (first) setting = db::asString(r[0]) == "1";
        first = false;
    });

    // Local: each card's carried-over quantity and the movements the rule counts; its amount is the quantity
    // at the entry's price.
    ReconciliationLine quantity = line("Yerel para, miktar", 3);
    // The amount is carried quantity times the price rules::devirFiyati derives, so it is only
    // compared, never explained by a rule.
    ReconciliationLine amount = line("Yerel para, tutar (miktar × devir fiyatı)", 2);
    const std::string neither = std::string("(") + rules::kStokYerel + ") IS NOT TRUE AND " + rules::kStokDoviz +
                                " IS NOT TRUE";
    {
        // The cards and their movements' sums side by side, in the card index's order.
        Ordered sums(c, tr,
                     std::string("SELECT BLSTKODU, SUM(CASE WHEN ") + rules::kStokYerel +
                         " THEN KPB_GMIK END), SUM(CASE WHEN " + rules::kStokYerel +
                         " THEN KPB_CMIK END), SUM(CASE WHEN " + rules::kStokYerel +
                         " THEN KPB_GTUT END), SUM(CASE WHEN " + neither + " THEN KPB_GMIK END), SUM(CASE WHEN " +
                         neither + " THEN KPB_CMIK END) FROM STOKHR GROUP BY BLSTKODU ORDER BY BLSTKODU");
        // Movement groups whose card is gone: counted and outside quantities, in less out, all go
        // to kNoCard.
        auto withoutCard = [&](const Row& r) {
            const long double all = num(r, 1) - num(r, 2) + num(r, 4) - num(r, 5);
            quantity.old += all;
            explain(quantity, kNoCard, all);
        };
        // Walks every card in key order. sums.find() hands movement groups with no card in between
        // to withoutCard.
        query(c, tr, "SELECT BLSTKODU, MIKTAR_DEVIRKPB, TUTAR_DEVIRKPB, FIYAT_ALIS FROM STOK ORDER BY BLSTKODU",
              [&](const Row& card) {
                  // A card without movements finds nothing and keeps g, cmik and gtut at 0.
                  const Row* r = sums.find(keyOf(card[0]), withoutCard);
                  double g = 0, cmik = 0, gtut = 0;
                  if (r) {
                      g = db::asFloat((*r)[1]), cmik = db::asFloat((*r)[2]), gtut = db::asFloat((*r)[3]);
                      const long double outside = num(*r, 4) - num(*r, 5);
                      quantity.old += outside;
                      explain(quantity, kFlagsEmpty, outside);
                  }
                  const double devir = db::asFloat(card[1]);
                  // Example: 10 in, 5 carried over and 3 out give raw 12, which
                  // rules::stokBakiyesi turns into the quantity the transfer would write.
                  const double raw = (g + devir) - cmik;
                  const double q = rules::stokBakiyesi({g, devir, cmik}, raw);
                  quantity.old += raw;
                  // When the rules give 0, the whole raw quantity counts as a rounding residue and
                  // the card adds nothing to the amount.
                  if (q == 0) {
                      explain(quantity, kResidue, raw);
                      return;
                  }
                  // Price from the carried local amount plus the counted inflow amount, with
                  // FIYAT_ALIS as the card's other price, as passed to rules::devirFiyati.
                  amount.old += q * rules::devirFiyati(db::asFloat(card[2]) + gtut, q, db::asFloat(card[3]));
              });
        // Reports the movement groups after the last card, which no card will ever ask for.
        sums.rest(withoutCard);
    }
    // Target stock totals under "0|": index 0 quantity, 1 local amount.
    quantity.written = written(after, before, false, "0|", 0);
    amount.written = written(after, before, false, "0|", 1);
    keep(s, {quantity, amount});

    // Currency: carried-over quantities of the price rows and the movements counted in a currency.
    PerSymbol lines;
    // `card`: the card's row (key, DVZKUL), or nothing when the card is gone.
    auto entry = [&](const Row* card, const std::string& symbol, double raw, double q, long double value) {
        const std::string k = symbolOf(symbol, width);
        // Both lines are fetched before either is changed. The deque in PerSymbol keeps `ql` valid
        // while `al` is added.
        ReconciliationLine& ql = lines.at(k + "|1", shownSymbol(k) + ", miktar", 3);
        ReconciliationLine& al = lines.at(k + "|2", shownSymbol(k) + ", tutar (döviz)", 2);
        ql.old += raw;
        al.old += value;
        const char* rule = nullptr;
        // The checks run in order: card gone, currencies off, card not kept in a currency. Any of
        // them explains both quantity and value.
        if (!card) rule = kNoCard;
        else if (!setting) rule = kStockSettingOff;
        else if (db::asString((*card)[1]) != "1") rule = kCardNoCurrency;
        if (rule) {
            explain(ql, rule, raw);
            explain(al, rule, value);
        } else if (q == 0) {
            explain(ql, kResidue, raw);
        }
    };
    const std::string cardsSql = "SELECT BLSTKODU, DVZKUL FROM STOK ORDER BY BLSTKODU";
    {
        Ordered cards(c, tr, cardsSql);
        query(c, tr, "SELECT BLSTKODU, SIMGE, MIKTAR_DEVIR, TUTAR_DEVIR, FIYAT_ALIS FROM STOKDVZ ORDER BY BLSTKODU",
              [&](const Row& r) {
                  // Price rows pass their carried quantity as both raw and q, so only an exact 0
                  // counts as residue.
                  const double q = db::asFloat(r[2]);
                  const long double value =
                      q == 0 ? 0 : q * rules::devirFiyati(db::asFloat(r[3]), q, db::asFloat(r[4]));
                  entry(cards.find(keyOf(r[0])), db::asString(r[1]), q, q, value);
              });
    }
    // A new Ordered, because the previous one has already passed the last card. This one lives
    // until the function returns.
    Ordered cards(c, tr, cardsSql);
    sumsPerCardAndSymbol(c, tr,
                         std::string("SELECT BLSTKODU, DVZBRM, DVZ_GMIK, DVZ_CMIK, DVZ_GTUT FROM STOKHR WHERE ") +
                             rules::kStokDoviz + " ORDER BY BLSTKODU",
                         3, [&](const db::Value& card, const db::Value& symbol, const std::vector<double>& sums) {
                             const double in = sums[0], outq = sums[1];
                             const double raw = in - outq;
                             // The two-value form of the rule, since movements have no
                             // carried-over quantity. The price comes from DVZ_GTUT alone, with 0
                             // as the other price.
                             const double q = rules::stokBakiyesi({in, outq}, raw);
                             const long double value = q == 0 ? 0 : q * rules::devirFiyati(sums[2], q, 0);
                             entry(cards.find(keyOf(card)), db::asString(symbol), raw, q, value);
                         });
    for (const auto& key : keysOfTotals(after, before, false))
        if (key.rfind("1|", 0) == 0) {
            const std::string k = key.substr(2);
            // Stock currency lines take target index 0 for quantity and index 2 for the currency
            // amount. Index 1 is the local amount.
            lines.at(k + "|1", shownSymbol(k) + ", miktar", 3).written += written(after, before, false, key, 0);
            lines.at(k + "|2", shownSymbol(k) + ", tutar (döviz)", 2).written += written(after, before, false, key, 2);
        }
    keep(s, lines.sorted());
    out.sections.push_back(std::move(s));
}

// --- Kobaltin ----------------------------------------------------------------------------------------------

// A company table read again, apart from the data module's (whose cursors the transfers used).
std::unique_ptr<db::paradox::Table> paradoxTable(const db::paradox::Table& like) {
    // A second table over the same file and folder, with its own cursor, so reading it leaves the
    // data module's table where the transfers left it. The caller owns it.
    auto t = std::make_unique<db::paradox::Table>(like.name() + "_Mutabakat", like.fileName());
    t->setFolder(like.folder());
    t->open();
    return t;
}

void kobaltin(Context& ctx, ReconciliationCompany& out, const Reconciliation::Totals& after,
              const Reconciliation::Totals& before, unsigned cariWidth) {
    db::TDM& dm = ctx.dm;
    const core::Options& o = ctx.options;
    bool setting = false;
    {
        // Scoped so the settings table is released as soon as the flag is read. An empty table
        // leaves currencies off.
        auto ayar = paradoxTable(dm.Ayar_T);
        ayar->first();
        setting = !ayar->eof() && ayar->asBoolean("DVZKUL");
    }
    ReconciliationSection counts{"Kayıtlar", "Okunan", "Yazılan", {}, {}};
    auto simple = [&](const std::string& label, const db::paradox::Table& like, const std::string& target) {
        ReconciliationLine l = line(label + " (" + like.fileName() + " → " + target + ")", 0);
        // The temporary table lives only for this expression and is released once its record count
        // is read.
        l.old = paradoxTable(like)->recordCount();
        l.written = static_cast<long double>(posted(dm, target));
        counts.lines.push_back(l);
    };
    auto groups = [&](const std::string& label, const db::paradox::Table& like, const std::string& target,
                      const std::vector<std::string>& targetBefore, bool ticked, const char* option) {
        auto t = paradoxTable(like);
        std::vector<std::string> names;
        // Every record's GRUPADI is collected and compared with the target's names as read.
        for (t->first(); !t->eof(); t->next()) names.push_back(t->asString("GRUPADI"));
        counts.lines.push_back(groupLine(label + " (" + like.fileName() + " → " + target + ")", names, targetBefore,
                                         posted(dm, target), ticked, notTicked(option)));
    };
    if (o.CheckCARI) {
        simple("Cari kartları", dm.Cari_T, "CARI");
        groups("Cari grupları", dm.CGrup_T, "CARIGRUP", before.cariGruplari, o.CheckCRGR, "Cari Gruplarını Aktar");
    }
    if (o.CheckSTOK) {
        simple("Stok kartları", dm.Stok_T, "STOK");
        groups("Stok grupları", dm.SGrup_T, "STOKGRUP", before.stokGruplari, o.CheckSTGR, "Stok Gruplarını Aktar");
        ReconciliationLine l = line("Döviz fiyatlı stok kartları (Stok.DB → STOKDVZ)", 0);
        auto t = paradoxTable(dm.Stok_T);
        for (t->first(); !t->eof(); t->next()) {
            // Only cards flagged for a currency are counted. The checks then run in order:
            // settings off, then an empty DVZBRM.
            if (!t->asBoolean("DVZKUL")) continue;
            ++l.old;
            if (!setting) explain(l, kStockSettingOff, 1);
            else if (t->asString("DVZBRM").empty()) explain(l, kNoSymbol, 1);
        }
        l.written = static_cast<long double>(posted(dm, "STOKDVZ"));
        counts.lines.push_back(l);
    }
    if (o.CheckCARI || o.CheckSTOK) simple("Döviz birimleri", dm.Doviz_T, "DOVIZ");
    out.sections.push_back(std::move(counts));

    // The balances section is built only when both options are ticked. Otherwise end() adds a
    // section holding only a note.
    if (o.CheckCARI && o.CheckCRBK) {
        ReconciliationSection s{"Cari bakiyeleri", "Eski veri", "Devir kaydı", {}, {}};
        ReconciliationLine debit = line("Yerel para, borç (KTBRC)", 2), credit = line("Yerel para, alacak (KTALC)", 2);
        PerSymbol lines;
        auto t = paradoxTable(dm.Cari_T);
        for (t->first(); !t->eof(); t->next()) {
            for (int side = 0; side < 2; ++side) {
                ReconciliationLine& l = side ? credit : debit;
                const double total = t->asFloat(side ? "KTALC" : "KTBRC");
                l.old += total;
                if (!rules::devredilir(total)) explain(l, kNotPositive, total);
            }
            // Every card, including those not kept in a currency, adds its DTBRC and DTALC under
            // its symbol. The non-currency ones are then explained in full by kCardNoCurrency.
            const std::string k = symbolOf(t->asString("DVZBRM"), cariWidth);
            for (int side = 0; side < 2; ++side) {
                ReconciliationLine& l = lines.at(k + (side ? "|2" : "|1"),
                                                 shownSymbol(k) + (side ? ", alacak (DTALC)" : ", borç (DTBRC)"), 2);
                const double total = t->asFloat(side ? "DTALC" : "DTBRC");
                l.old += total;
                if (!t->asBoolean("DVZKUL")) explain(l, kCardNoCurrency, total);
                else if (!rules::devredilir(total)) explain(l, kNotPositive, total);
                else if (!setting) explain(l, kSettingOff, total);
            }
        }
        debit.written = written(after, before, true, "0|", 0);
        credit.written = written(after, before, true, "0|", 1);
        for (const auto& key : keysOfTotals(after, before, true))
            if (key.rfind("1|", 0) == 0) {
                const std::string k = key.substr(2);
                lines.at(k + "|1", shownSymbol(k) + ", borç (DTBRC)", 2).written += written(after, before, true, key, 2);
                lines.at(k + "|2", shownSymbol(k) + ", alacak (DTALC)", 2).written += written(after, before, true, key, 3);
            }
        // Local lines come first, then the currency lines in key order.
        keep(s, {debit, credit});
        keep(s, lines.sorted());
        out.sections.push_back(std::move(s));
    }

    if (o.CheckSTOK && o.CheckSTBK) {
        ReconciliationSection s{"Stok bakiyeleri", "Eski veri", "Devir kaydı", {}, {}};
        ReconciliationLine quantity = line("Yerel para, miktar (MIKKAL)", 3);
        ReconciliationLine amount = line("Yerel para, tutar (miktar × devir fiyatı)", 2);
        PerSymbol lines;
        auto t = paradoxTable(dm.Stok_T);
        for (t->first(); !t->eof(); t->next()) {
            const double q = t->asFloat("MIKKAL");
            quantity.old += q;
            // A zero quantity adds no amount, and rules::devirFiyati is not called for it.
            if (q != 0)
                amount.old += q * rules::devirFiyati(t->asFloat("TUTDEV") + t->asFloat("TUTGIR"), q, t->asFloat("KALF"));
            // What a Kobaltin card keeps in its currency stays behind: there are no movements to carry it.
            if (t->asBoolean("DVZKUL") && t->hasField("DOVKAL")) {
                // Width 0: the symbol is only trimmed, not cut.
                const std::string k = symbolOf(t->asString("DVZBRM"), 0);
                // One line per symbol, not per side. No written amount is added to it, so the
                // explained DOVKAL balances its old figure.
                ReconciliationLine& l = lines.at(k, shownSymbol(k) + ", döviz bakiyesi (DOVKAL)", 2);
                l.old += t->asFloat("DOVKAL");
                explain(l, kKobaltinCurrency, t->asFloat("DOVKAL"));
            }
        }
        quantity.written = written(after, before, false, "0|", 0);
        amount.written = written(after, before, false, "0|", 1);
        keep(s, {quantity, amount});
        keep(s, lines.sorted());
        out.sections.push_back(std::move(s));
    }
}

// --- the text ----------------------------------------------------------------------------------------------

std::size_t width(const std::string& utf8) {
    // Counts every byte that is not a UTF-8 continuation byte. For example, "Döviz" is 6 bytes and
    // 5 columns, so Turkish letters do not skew the alignment.
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string pad(const std::string& text, std::size_t columns) {
    const std::size_t w = width(text);
    // Text as wide as the column or wider still gets one space, so adjacent columns never touch.
    return w >= columns ? text + " " : text + std::string(columns - w, ' ');
}

std::string right(const std::string& text, std::size_t columns) {
    const std::size_t w = width(text);
    return w >= columns ? " " + text : std::string(columns - w, ' ') + text;
}

// Width of the label column and of each number column. Explained rules are indented to the fourth
// column by kLabel + 2 × kNumber.
constexpr std::size_t kLabel = 56, kNumber = 17;

}  // namespace

long double ReconciliationLine::unexplained() const {
    // Example: old 120, written 100 and 20 explained by kFlagsEmpty leave 0.
    long double rest = old - written;
    for (const auto& [rule, amount] : explained) rest -= amount;
    return rest;
}

bool ReconciliationLine::clean() const {
    // Tolerance is half a unit of the last shown decimal: below 0.005 for two decimals, below 0.5
    // for counts.
    return std::fabs(static_cast<double>(unexplained())) < 0.5 * std::pow(10.0, -decimals);
}

std::string formatAmount(long double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    // Rounds through double at the line's decimals, so the shown figure and the zero test below
    // use the same rounding.
    long double rounded = std::nearbyint(static_cast<double>(value * scale)) / scale;
    // Assigning 0 replaces a negative zero, so e.g. -0.004 at two decimals shows as "0,00".
    if (rounded == 0) rounded = 0;  // no "-0,00"
    char buf[64];
    // Formats the absolute value and adds the sign back at the end, so the grouping loop sees only
    // digits.
    std::snprintf(buf, sizeof buf, "%.*Lf", decimals, rounded < 0 ? -rounded : rounded);
    std::string digits = buf, fraction;
    // With 0 decimals there is no point and the fraction stays empty.
    if (const auto dot = digits.find('.'); dot != std::string::npos) {
        fraction = "," + digits.substr(dot + 1);
        digits.resize(dot);
    }
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes before each position that leaves a multiple of three digits, never at the
        // start. For example, 1234567.891 with 2 decimals gives "1.234.567,89".
        if (i && (digits.size() - i) % 3 == 0) grouped += '.';
        grouped += digits[i];
    }
    return (rounded < 0 ? "-" : "") + grouped + fraction;
}

void Reconciliation::begin(Context& ctx) {
    try {
        // Must run before the company's writes, since end() subtracts these totals.
        before_ = readTarget(ctx.dm, nullptr, nullptr);
    } catch (const std::exception&) {
        before_ = {};  // end() reads the target again and notes what it could not
    }
}

void Reconciliation::end(Context& ctx, const std::string& title) {
    ReconciliationCompany company{title, {}};
    unsigned cariWidth = 0, stokWidth = 0;
    Totals after;
    // If the target cannot be read afterwards, the company gets one note section and no comparison
    // runs.
    try {
        after = readTarget(ctx.dm, &cariWidth, &stokWidth);
    } catch (const std::exception& e) {
        ReconciliationSection s{"Mutabakat yapılamadı", "", "", {}, {}};
        s.notes.push_back(std::string("Hedef veritabanı okunamadı: ") + e.what());
        company.sections.push_back(std::move(s));
        companies_.push_back(std::move(company));
        return;
    }
    const core::Options& o = ctx.options;
    ctx.op.setProgressMax(-1);
    ctx.op.setProgressText("Mutabakat: eski veri ile yazılanlar karşılaştırılıyor");
    ctx.op.processMessages();
    // A step that throws leaves its message in a section of its own. Sections it pushed before
    // failing stay, and the later steps still run.
    auto guarded = [&](const char* what, const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            ReconciliationSection s{what, "", "", {}, {}};
            // The message is converted from the code page, unlike the target failure in the note
            // above.
            s.notes.push_back(std::string("Karşılaştırılamadı: ") + db::codepage::toUtf8(e.what()));
            company.sections.push_back(std::move(s));
        }
    };
    // The database source checks counts always and balances per ticked option. The Paradox path
    // decides everything inside kobaltin().
    if (o.interBase()) {
        guarded("Kayıtlar", [&] { mirkadoCounts(ctx, company, after, before_); });
        if (o.CheckCARI && o.CheckCRBK)
            guarded("Cari bakiyeleri", [&] { mirkadoCustomers(ctx, company, after, before_, cariWidth); });
        if (o.CheckSTOK && o.CheckSTBK)
            guarded("Stok bakiyeleri", [&] { mirkadoStock(ctx, company, after, before_, stokWidth); });
    } else {
        guarded("Kayıtlar ve bakiyeler", [&] { kobaltin(ctx, company, after, before_, cariWidth); });
    }
    // A ticked entity whose balances were not transferred gets a note instead of lines, so its
    // absence is explained in the report.
    if (o.CheckCARI && !o.CheckCRBK) {
        ReconciliationSection s{"Cari bakiyeleri", "", "", {}, {"Aktarılmadı: \"Cari Bakiyelerini Aktar\" seçilmedi."}};
        company.sections.push_back(std::move(s));
    }
    if (o.CheckSTOK && !o.CheckSTBK) {
        ReconciliationSection s{"Stok bakiyeleri", "", "", {}, {"Aktarılmadı: \"Stok Bakiyelerini Aktar\" seçilmedi."}};
        company.sections.push_back(std::move(s));
    }
    companies_.push_back(std::move(company));
}

// Counts lines across every company gathered so far. Sections holding only notes add nothing.
std::size_t Reconciliation::unexplained() const {
    std::size_t n = 0;
    for (const auto& c : companies_)
        for (const auto& s : c.sections)
            for (const auto& l : s.lines) n += l.clean() ? 0 : 1;
    return n;
}

std::string Reconciliation::text(const std::vector<std::string>& heading) const {
    std::string out = "Mutabakat Raporu\n";
    for (const auto& h : heading) out += h + "\n";
    const std::size_t open = unexplained();
    // The verdict is written before the details, from the same clean() test the lines are marked
    // with.
    out += open ? "Sonuç: DİKKAT: " + std::to_string(open) +
                      " satırda hiçbir kuralın açıklamadığı fark var (\"AÇIKLANMAYAN FARK\").\n"
                : std::string("Sonuç: her fark 0 ya da bir kuralla açıklanıyor.\n");
    for (const auto& c : companies_) {
        out += "\n" + c.title + "\n";
        for (const auto& s : c.sections) {
            out += "\n" + pad("  " + s.title, kLabel) + right(s.oldHeading, kNumber) + right(s.writtenHeading, kNumber) +
                   (s.lines.empty() ? "" : right("Fark", kNumber)) + "\n";
            for (const auto& note : s.notes) out += "    " + note + "\n";
            for (const auto& l : s.lines) {
                out += pad("    " + l.label, kLabel) + right(formatAmount(l.old, l.decimals), kNumber) +
                       right(formatAmount(l.written, l.decimals), kNumber) +
                       right(formatAmount(l.old - l.written, l.decimals), kNumber) + "\n";
                for (const auto& [rule, amount] : l.explained)
                    if (formatAmount(amount, l.decimals) != formatAmount(0, l.decimals))
                        out += pad("      " + rule, kLabel + 2 * kNumber) + right(formatAmount(amount, l.decimals), kNumber) +
                               "\n";
                // The unexplained remainder is printed only when it reaches half a unit of the
                // last decimal.
                if (!l.clean())
                    out += pad("      AÇIKLANMAYAN FARK", kLabel + 2 * kNumber) +
                           right(formatAmount(l.unexplained(), l.decimals), kNumber) + "\n";
            }
        }
    }
    return out;
}

}  // namespace transfer
