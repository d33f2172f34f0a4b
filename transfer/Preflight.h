// The pre-flight check ("Ön Kontrol"). Once the company list is confirmed and before anything is written, it
// reads every company of the source and lists, all at once, every problem that would stop or spoil the run:
// codes that collide in the target, empty values in columns the target requires, companies whose code cannot
// name a folder, missing folders, databases, tables, columns and generators that a ticked option reads, old
// files that cannot be read, and too little free space. It reads old databases and the target's templates with
// the engine-free reader and Paradox tables with the Paradox reader: nothing is attached, locked or written.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Operator.h"
#include "core/Options.h"
#include "transfer/company/CompanyList.h"

namespace db {
class TDM;
}

namespace transfer {

// A company of the source registry, in registry order, with the working year of the company list.
struct PreflightCompany {
    std::string code;  // SIRKETKODU / SIRKET_KOD, Windows-1254
    std::string name;  // KISAAD / KISA_AD, Windows-1254
    int year = 0;
};

class PreflightReport {
public:
    // One problem, one line. `company` is the company code (UTF-8), empty for what concerns the whole run.
    void add(const std::string& company, const std::string& text);
    std::size_t count() const { return problems_.size(); }
    bool empty() const { return problems_.empty(); }
    const std::vector<std::pair<std::string, std::string>>& problems() const { return problems_; }
    // The report as the operator reads it (UTF-8): the count at the top, then one problem a line, what
    // concerns the whole run first, then company by company in registry order.
    std::string text() const;

private:
    std::vector<std::pair<std::string, std::string>> problems_;
};

// The source registry's companies as the company list dialog would list them (filled into `list`, so the
// operator's years can be applied to it), read without an engine. A registry that cannot be read is a problem
// of `report`.
std::vector<PreflightCompany> preflightCompanies(const core::Options& options, CompanyList& list,
                                                 PreflightReport& report, int currentYear);
// The same companies with the years `list` holds now.
void applyYears(std::vector<PreflightCompany>& companies, const CompanyList& list);

// The check. `dm` names the tables the run opens; `op`, when given, shows the progress per company.
PreflightReport preflight(const core::Options& options, const std::vector<PreflightCompany>& companies,
                          const db::TDM& dm, core::Operator* op = nullptr);

// Free space, apart so that it can be tried without filling a disk: what a folder must take and what it has.
struct SpaceNeed {
    std::string what;    // "Hedef klasör", "Geçici klasör"
    std::string folder;  // as shown (UTF-8)
    std::uint64_t need = 0, free = 0;
    std::uint64_t device = 0;  // folders on one device share its free space
};
std::vector<std::string> spaceProblems(const std::vector<SpaceNeed>& needs);

}  // namespace transfer
