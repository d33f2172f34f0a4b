// The upgrade run (Button1Click) with its preconditions, the per-company loop, the commit and rollback policy,
// the opening routines, elapsed time and the error interception. One run core for every front end.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "core/Operator.h"
#include "core/Options.h"
#include "core/run/Login.h"
#include "core/run/SourceCopies.h"
#include "db/DataModule.h"
#include "transfer/Context.h"
#include "transfer/Preflight.h"
#include "transfer/Reconciliation.h"
#include "transfer/company/CompanyList.h"

namespace core {

// Ticks of Timer1 since program start.
extern std::int32_t GecenSaniye;
// "1 Saat 2 Dakika 5 Saniye".
std::string SaatCevir(std::int32_t seconds);
// One tick: counts it and returns the text for LabelGecen.
std::string Timer1Timer();

enum class RunResult {
    Refused,      // a precondition refused the run (or the login was cancelled); the window stays idle
    NoCompanies,  // the company list was empty: the program ends after the message
    Completed,    // "Aktarma İşlemi Tamamlandı": the program ends
    Failed,       // an error ended the run; it was shown, the target was rolled back, the window is idle again
};

struct TableCount {
    std::string table;
    std::size_t rows = 0;
};

struct CompanySummary {
    std::string company;  // the company text shown during the run (UTF-8)
    std::vector<TableCount> tables;
};

class Upgrade {
public:
    Upgrade(db::TDM& dm, Operator& op);
    ~Upgrade();
    Upgrade(const Upgrade&) = delete;
    Upgrade& operator=(const Upgrade&) = delete;

    class RunScope;

    // The main window's controls, written by the front end before each run.
    Options options;
    // The company list of the company list dialog.
    transfer::CompanyList companies;
    // The login flag, lent to the window's login dialog.
    Login login;

    RunResult Button1Click();

    // The pre-flight check alone (the batch command's --check): it reads the old data and the target's
    // templates without an engine, asks no password and writes nothing. The company list is shown as the run
    // shows it, so the operator's years count; the registry's own problems come last.
    transfer::PreflightReport check();

    // The application-wide handler: the two duplicate-code messages or the standard display, and a new login
    // next time.
    void AppEventsException(const std::exception& error);
    void AppEventsException(const std::string& message);

    // Rows written per company and target table by the last run.
    const std::vector<CompanySummary>& summary() const { return summary_; }
    // The same as lines, followed by what the reader of old databases met that the operator should know.
    std::string summaryText() const;
    // That alone (UTF-8), one line each: of the run under way, or else of the last one.
    const std::vector<std::string>& notes() const;

    // The reconciliation report of the last completed run (UTF-8), and the file it was saved in (empty when it
    // could not be saved; reportProblem() says why).
    const std::string& reconciliationText() const { return reportText_; }
    const std::string& reportFile() const { return reportFile_; }
    const std::string& reportProblem() const { return reportProblem_; }
    const transfer::Reconciliation& reconciliation() const { return reconciliation_; }

    // Called after each company's transfers, before its reconciliation; empty in the program. A test changes
    // what the run wrote here, in the run's own transaction.
    std::function<void(db::TDM&)> afterCompanyTransfers;

    // The message the last failed run showed (UTF-8), empty after a completed one.
    const std::string& lastError() const { return lastError_; }

    // Opening routines. IBSirketAc opens a registry (TargetRegistry, SourceRegistry) with its dataset;
    // IBAc a company database (TargetCompany, SourceCompany) and reopens the datasets of its group.
    bool IBSirketAc(db::Role registry, const std::string& folder);
    bool IBAc(db::Role company, const std::string& folder);
    bool BDESirketAc();
    bool BDEAc();

    // Further parameter lines for every connection. Empty in the program; a test reaching a local server
    // through the loopback provider adds "config=Providers=Loopback" here.
    std::vector<std::string> extraConnectionParams;

    db::TDM& dm() { return dm_; }
    Operator& op() { return op_; }

private:
    RunResult run();
    void perCompanyInterBase();
    void perCompanyParadox();
    void collectSummary(const std::string& company);
    // Writes the reconciliation report into the target DATA folder.
    void saveReport();
    void rollbackAfterFailure();
    // False, after telling the operator, for an old database of a version neither the engine nor the reader
    // reads.
    bool sourceVersionAccepted(const std::string& file);
    // A private copy of an old database (the registry or a company's) that the embedded engine opens.
    std::string sourceCopy(const std::string& original, bool registry);

    db::TDM& dm_;
    Operator& op_;
    // The first line of an error that does not say where it arose.
    std::string unexpected() const;

    std::string password_;  // the password field's text; never shown, never written anywhere
    std::string company_;   // the company being transferred, as shown (UTF-8)
    std::vector<CompanySummary> summary_;
    std::string lastError_;
    transfer::Reconciliation reconciliation_;
    std::string reportText_, reportFile_, reportProblem_;
    // The run under way; none between runs.
    RunScope* scope_ = nullptr;
    RunScope& scope();
    std::vector<std::string> notes_;  // of the last run, once it has ended
};

// What one run holds from its start to its end, and no longer: the private copies of the old databases (with
// their folder in the temporary folder), and the one transfer context all of the run's transfers share. The
// old databases are read from private copies because attaching a database writes to its file, and the source
// must stay exactly as it was. Button1Click makes one for each run; a test that drives the opening routines
// and the transfers itself makes its own. When it ends, the source connections that read the copies are
// abandoned and the copies removed; what the reader noted stays with the Upgrade (notes()).
class Upgrade::RunScope {
public:
    explicit RunScope(Upgrade& up);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

    SourceCopies copies;
    transfer::Context context;

private:
    Upgrade& up_;
};

}  // namespace core
