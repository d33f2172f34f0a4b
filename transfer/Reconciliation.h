// The reconciliation report ("Mutabakat Raporu"): after each company of a run, what the old data holds beside
// what the target now holds — cards read and written, customer balances and stock quantities and amounts,
// local and per currency — with the difference of each line. Where a rule of the transfers leaves an amount
// out on purpose, that amount stands on a line of its own with the rule's name, so every difference is either
// 0 or explained; one that is not is marked.
//
// The old side is read again from the source (its own statements over the old movements, summed by the
// transfers' rules), never taken from what the transfers counted; the target side is read from the target
// company database in the run's own transaction, less what the fresh template held before.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "transfer/Context.h"

namespace transfer {

struct ReconciliationLine {
    std::string label;
    int decimals = 2;  // 0 counts, 2 amounts, 3 quantities
    long double old = 0, written = 0;
    std::vector<std::pair<std::string, long double>> explained;  // rule, amount
    long double unexplained() const;
    // The difference no rule explains is 0 at the precision shown.
    bool clean() const;
};

struct ReconciliationSection {
    std::string title, oldHeading, writtenHeading;
    std::vector<ReconciliationLine> lines;
    std::vector<std::string> notes;  // what the section could not compare, and why
};

struct ReconciliationCompany {
    std::string title;
    std::vector<ReconciliationSection> sections;
};

class Reconciliation {
public:
    // Before the company's transfers, on the fresh target database: what the template already holds.
    void begin(Context& ctx);
    // After them, before the posted counts are reset: reads the old data and the target and compares them.
    // `title` names the company (UTF-8). Never throws: what cannot be read is noted in the report.
    void end(Context& ctx, const std::string& title);

    const std::vector<ReconciliationCompany>& companies() const { return companies_; }
    // Lines with a difference no rule explains.
    std::size_t unexplained() const;
    // The report (UTF-8). `heading` lines (date, folders) go at its top.
    std::string text(const std::vector<std::string>& heading) const;
    void clear() { companies_.clear(); }

    // What the target holds of the kinds compared, keyed by what tells them apart.
    struct Totals {
        std::map<std::string, std::vector<long double>> cari;  // "0|" local, "1|CODE" currency: KPB_BTUT, KPB_ATUT, DVZ_BTUT, DVZ_ATUT
        std::map<std::string, std::vector<long double>> stok;  // the same keys: MIKTARI, KPB_TUTAR, DOVIZ_TUTAR
        long double instalments = 0;
        std::vector<std::string> cariGruplari, stokGruplari;
    };

private:
    Totals before_;
    std::vector<ReconciliationCompany> companies_;
};

// A number as the report shows it: Turkish grouping, `decimals` places ("1.234,50").
std::string formatAmount(long double value, int decimals);

}  // namespace transfer
