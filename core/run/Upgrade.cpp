#include "core/run/Upgrade.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <typeinfo>

#include "core/run/TargetLock.h"
#include "db/Codepage.h"
#include "db/FileSystem.h"
#include "db/Login.h"
#include "db/gdb/Database.h"
#include "transfer/Preflight.h"
#include "transfer/Rules.h"
#include "transfer/Transfers.h"

namespace core {

std::int32_t GecenSaniye = 0;

std::string SaatCevir(std::int32_t n) {
    if (n >= 3600)
        return std::to_string(n / 3600) + " Saat " + std::to_string((n % 3600) / 60) + " Dakika " +
               std::to_string((n % 3600) % 60) + " Saniye";
    if (n >= 60) return std::to_string(n / 60) + " Dakika " + std::to_string(n % 60) + " Saniye";
    return std::to_string(n) + " Saniye";
}

std::string Timer1Timer() {
    ++GecenSaniye;
    return SaatCevir(GecenSaniye);
}

namespace {

const char* const kNoCardOption = "Cari veya Stok Kartlarından birini işaretlemelisiniz...";
const char* const kRegistryNotEmpty =
    "Selvanto 5 Şirket sistemine daha önceden şirket kaydı yapılmış.\r\nLütfen kontrol ediniz...";
const char* const kNoStaff = "Personel in kullanıcı adını girmediniz.";
const char* const kFileMissing = " dosyası bulunamadı.\r\nLütfen kontrol ediniz.";
const char* const kParadoxFolderMissing = "ZKT Kobaltin uın kullandığı veri tabani klasörü bulunamadı...";
const char* const kCompleted = "Aktarma İşlemi Tamamlandı";
const char* const kBusyTarget =
    "Bu Selvanto 5 \"DATA\" klasöründe şu anda başka bir Upgrade işlemi çalışıyor.\r\n"
    "Lütfen o işlemin bitmesini bekleyiniz.";

// Text from the database may be Windows-1254 (values quoted in an error) or plain ASCII.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += len;
    }
    return true;
}

std::string messageText(const std::string& raw) { return validUtf8(raw) ? raw : db::codepage::toUtf8(raw); }

// The target's databases are opened by the embedded engine itself; one written in another on-disk version
// (an older Selvanto 5 template, a registry restored by another server) is refused before anything is written.
std::string targetVersionProblem(const std::string& path) {
    const std::string file = db::fsys::resolve(path);
    if (!db::fsys::fileExists(file)) return {};
    db::gdb::FileInfo info;
    try {
        info = db::gdb::probe(file);
    } catch (const db::gdb::NotADatabase&) {
        return {};  // not a database at all: opening it says so in the engine's words
    } catch (const db::gdb::Error& e) {
        return e.what();
    }
    if (db::gdb::engineOpens(info)) return {};
    return path + " veritabanı bu programın veritabanı motorunun (Firebird 3) açamadığı bir sürümde (ODS " +
           info.version() + ").\r\nLütfen Selvanto 5 kurulumunun kendi boş veritabanlarını kullanınız ya da dosyayı "
           "gbak ile yedekleyip Firebird 3 ile geri yükleyiniz.";
}

// Ends the connections of `roles` without committing, whatever state they are in.
void abandon(db::TDM& dm, std::initializer_list<db::Role> roles) {
    for (db::Role role : roles) {
        try {
            dm.connection(role).abandon();
        } catch (...) {
        }
    }
}

}  // namespace

Upgrade::Upgrade(db::TDM& dm, Operator& op) : dm_(dm), op_(op) {}

Upgrade::~Upgrade() = default;

Upgrade::RunScope::RunScope(Upgrade& up)
    : copies(up.op_), context(up.dm_, up.op_, up.options, up.companies), up_(up) {
    if (up.scope_) throw std::logic_error("Upgrade: a run is already under way");
    up.notes_.clear();
    up.scope_ = this;
}

Upgrade::RunScope::~RunScope() {
    // Nothing may stay attached to a copy that is about to go.
    abandon(up_.dm_, {db::Role::SourceCompany, db::Role::SourceRegistry});
    up_.notes_ = copies.notes();
    up_.scope_ = nullptr;
}

Upgrade::RunScope& Upgrade::scope() {
    if (!scope_) throw std::logic_error("Upgrade: no run is under way");
    return *scope_;
}

const std::vector<std::string>& Upgrade::notes() const { return scope_ ? scope_->copies.notes() : notes_; }

namespace {

// What the transfers read from an old company database when it is staged through the reader.
db::StagingRequest companyStaging(db::TDM& dm) {
    db::StagingRequest r;
    for (db::Dataset* ds : dm.datasetsOn(db::Role::SourceCompany))
        if (std::find(r.tables.begin(), r.tables.end(), ds->table()) == r.tables.end()) r.tables.push_back(ds->table());
    r.tables.push_back("STOKHR");
    r.lookups = transfer::IBLookups();
    // STOKHR, the largest table of a company, is read only by the stock balance sums (IBStokAktar and the
    // reconciliation report), which name these columns; a statement reading another of its columns must add it
    // to that list.
    r.onlyColumns["STOKHR"] = transfer::rules::stokHrSutunlari();
    // CARIHR, as large, is read whole only for its instalments (IBCariAktar copies the unpaid ones); the
    // balance sums and the reconciliation read a few columns of every row.
    std::vector<std::string> columns = transfer::rules::cariHrToplamSutunlari();
    for (const auto& c : transfer::rules::cariHrTaksitSutunlari())
        if (std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
    r.someRowsWhole["CARIHR"] = {columns, "TAKSIT", "1"};
    return r;
}

}  // namespace

bool Upgrade::sourceVersionAccepted(const std::string& file) {
    const std::string refused = SourceCopies::refusal(file);
    if (refused.empty()) return true;
    op_.plainMessage(refused);
    return false;
}

std::string Upgrade::sourceCopy(const std::string& original, bool registry) {
    SourceCopies& copies = scope().copies;
    copies.params = dm_.connection(db::Role::TargetRegistry).Params;
    if (!registry) return copies.make(original, companyStaging(dm_));
    db::StagingRequest r;
    r.tables = {"SIRKET"};
    return copies.make(original, r);
}

RunResult Upgrade::Button1Click() {
    lastError_.clear();
    summary_.clear();
    company_.clear();
    reconciliation_.clear();
    reportText_.clear();
    reportFile_.clear();
    reportProblem_.clear();
    TargetLock lock(options.DrHedef);
    if (lock.busy()) {
        op_.messageBox(kBusyTarget, "Dikkat", Icon::Information);
        return RunResult::Refused;
    }
    RunScope scope(*this);
    try {
        return run();
    } catch (const std::exception& e) {
        AppEventsException(e);
    } catch (...) {
        AppEventsException(unexpected());
    }
    rollbackAfterFailure();
    return RunResult::Failed;
}

transfer::PreflightReport Upgrade::check() {
    transfer::CompanyList list;
    transfer::PreflightReport registry;
    auto found = transfer::preflightCompanies(options, list, registry, db::today().year);
    op_.editCompanyYears(list);
    transfer::applyYears(found, list);
    transfer::PreflightReport report = transfer::preflight(options, found, dm_, &op_);
    for (const auto& [company, text] : registry.problems()) report.add(company, text);
    return report;
}

RunResult Upgrade::run() {
    if (!options.CheckCARI && !options.CheckSTOK) {
        op_.messageBox(kNoCardOption, "Bilgi", Icon::Information);
        return RunResult::Refused;
    }
    login.GirisTamam = false;

    if (!IBSirketAc(db::Role::TargetRegistry, options.DrHedef)) return RunResult::Refused;
    if (!dm_.Sirket5_Ds.eof()) {
        op_.messageBox(kRegistryNotEmpty, "Bilgi", Icon::Information);
        return RunResult::Refused;
    }

    // Everything that would stop the run half-way is checked before the first company is registered.
    for (const char* name : {"DBBackup/Mirkado.Fdb", "DBBackup/Resim.Fdb"}) {
        std::string path = db::fsys::join(options.DrHedef, name);
        if (!db::fsys::fileExists(path)) {
            op_.plainMessage(path + kFileMissing);
            return RunResult::Refused;
        }
        if (const std::string problem = targetVersionProblem(path); !problem.empty()) {
            op_.plainMessage(problem);
            return RunResult::Refused;
        }
    }

    transfer::Context& ctx = scope().context;
    // Once the operator has confirmed the company list, every company is checked before the first write: all
    // that would stop or spoil the run is listed at once, and nothing is written.
    bool refusedByCheck = false;
    ctx.beforeWriting = [&] {
        std::vector<transfer::PreflightCompany> list;
        if (options.interBase()) {
            for (dm_.Sirket4_Ds.first(); !dm_.Sirket4_Ds.eof(); dm_.Sirket4_Ds.next())
                list.push_back({dm_.Sirket4_Ds.asString("SIRKETKODU"), dm_.Sirket4_Ds.asString("KISAAD"), 0});
        } else {
            for (dm_.Sirket_T.first(); !dm_.Sirket_T.eof(); dm_.Sirket_T.next())
                list.push_back({dm_.Sirket_T.asString("SIRKET_KOD"), dm_.Sirket_T.asString("KISA_AD"), 0});
        }
        transfer::applyYears(list, companies);
        const transfer::PreflightReport report = transfer::preflight(options, list, dm_, &op_);
        if (report.empty()) return true;
        refusedByCheck = true;
        op_.showPreflightReport(report.text());
        return false;
    };
    // After the list, the run is over: nothing was written, and no database stays attached (another program,
    // or the next attempt from the console, may want them).
    auto refused = [&] {
        abandon(dm_, {db::Role::TargetRegistry, db::Role::SourceRegistry});
        dm_.Sirket_T.close();
        scope().copies.clear();
        return RunResult::Refused;
    };
    if (options.interBase()) {
        // A company whose code names no folder, or whose database nothing here reads, is listed by the check
        // with every other problem once the company list is confirmed.
        if (!IBSirketAc(db::Role::SourceRegistry, options.DKaynak)) return RunResult::Refused;
        if (!transfer::IBSirketAktar(ctx)) {
            if (refusedByCheck) return refused();
            op_.closeMainWindow();
            return RunResult::NoCompanies;
        }
    } else {
        if (!BDESirketAc()) return RunResult::Refused;
        if (!transfer::BDESirketAktar(ctx)) {
            if (refusedByCheck) return refused();
            op_.closeMainWindow();
            return RunResult::NoCompanies;
        }
    }
    summary_.push_back(CompanySummary{"Şirket kayıtları",
                                      {{"SIRKET", dm_.Sirket5_Ds.postedCount()},
                                       {"SIRKET_YIL", dm_.SYili_Ds.postedCount()},
                                       {"MUH_YANSITMA2", dm_.Yans2_Ds.postedCount()}}});

    op_.setRunning(true);
    if (options.interBase()) perCompanyInterBase();
    else perCompanyParadox();

    // The company databases are committed first; the registry last, so that a target lists companies only
    // when every one of them has been transferred.
    if (dm_.Mirkado5_Tr.active()) dm_.Mirkado5_Tr.commitRetaining();
    dm_.Mirkado5_DB.close();
    dm_.Sirket5_DB.close();
    dm_.Mirkado4_DB.close();
    dm_.Sirket4_DB.close();
    scope().copies.clear();
    saveReport();
    op_.setRunning(false);
    std::string details = summaryText() + "\n" + reportText_;
    details += reportFile_.empty() ? "\n" + reportProblem_ + "\n" : "\nMutabakat Raporu kaydedildi: " + reportFile_ + "\n";
    op_.completed(kCompleted, details);
    op_.closeMainWindow();
    return RunResult::Completed;
}

void Upgrade::perCompanyInterBase() {
    auto& dm = dm_;
    transfer::Context& ctx = scope().context;
    dm.Sirket4_Ds.first();
    dm.Sirket5_Ds.first();
    while (!dm.Sirket4_Ds.eof()) {
        const std::string text = db::codepage::toUtf8(dm.Sirket4_Ds.asString("KISAAD") + " / " +
                                                      dm.Sirket4_Ds.asString("TICARIUNVAN"));
        op_.setCompanyText(company_ = text);
        IBAc(db::Role::SourceCompany,
             db::fsys::join(options.DKaynak, db::codepage::toUtf8(dm.Sirket4_Ds.asString("SIRKETKODU"))));
        IBAc(db::Role::TargetCompany,
             db::fsys::join(db::fsys::join(options.DrHedef, db::codepage::toUtf8(dm.Sirket5_Ds.asString("SIRKETKODU"))),
                            dm.Sirket5_Ds.asString("CALISMAYILI")));
        reconciliation_.begin(ctx);
        if (options.CheckCARI) {
            transfer::IBCariAktar(ctx);
            dm.NewKodu(dm.Mirkado4GenValue("CARIKODU_GEN"), "CARIKODU_GEN");
            if (options.CheckCRGR) transfer::IBCariGrupAktar(ctx);
        }
        if (options.CheckSTOK) {
            transfer::IBStokAktar(ctx);
            dm.NewKodu(dm.Mirkado4GenValue("STOKKODU_GEN"), "STOKKODU_GEN");
            if (options.CheckSTGR) transfer::IBStokGrupAktar(ctx);
        }
        if (options.CheckCARI || options.CheckSTOK) transfer::IBDovizAktar(ctx);
        if (options.CheckOTEL) transfer::IBOtelBilgiAktar(ctx);
        if (afterCompanyTransfers) afterCompanyTransfers(dm);
        reconciliation_.end(ctx, db::codepage::toUtf8(dm.Sirket4_Ds.asString("SIRKETKODU")) + " — " + text);
        collectSummary(text);
        dm.Sirket4_Ds.next();
        dm.Sirket5_Ds.next();
    }
}

void Upgrade::perCompanyParadox() {
    auto& dm = dm_;
    transfer::Context& ctx = scope().context;
    // The settings counters are floating-point; the generators take whole numbers, ties to even. A counter
    // beyond a 32-bit generator step stops the run rather than move the generator somewhere arbitrary.
    auto counter = [&](const char* field) {
        dm.Ayar_T.first();
        const double raw = dm.Ayar_T.eof() ? 0.0 : dm.Ayar_T.asFloat(field);
        const auto n = transfer::rules::ayarSayaci(raw);
        if (!n) {
            char shown[32];
            std::snprintf(shown, sizeof shown, "%.15g", std::nearbyint(raw));
            throw std::runtime_error("\"" + db::codepage::toUtf8(dm.Sirket_T.asString("KISA_AD")) +
                                     "\" şirketinin (Şirket Kodu = " +
                                     db::codepage::toUtf8(dm.Sirket_T.asString("SIRKET_KOD")) +
                                     ") ayar.DB tablosundaki " + field + " sayacı (" + shown +
                                     ") tam sayı sınırlarının dışında.\r\nLütfen Eski Programınızdan düzeltiniz.");
        }
        return *n;
    };
    dm.Sirket_T.first();
    dm.Sirket5_Ds.first();
    while (!dm.Sirket_T.eof()) {
        const std::string text =
            db::codepage::toUtf8(dm.Sirket_T.asString("KISA_AD") + " / " + dm.Sirket_T.asString("UNVAN"));
        op_.setCompanyText(company_ = text);
        IBAc(db::Role::TargetCompany,
             db::fsys::join(db::fsys::join(options.DrHedef, db::codepage::toUtf8(dm.Sirket5_Ds.asString("SIRKETKODU"))),
                            dm.Sirket5_Ds.asString("CALISMAYILI")));
        BDEAc();
        reconciliation_.begin(ctx);
        if (options.CheckCARI) {
            transfer::BDECariAktar(ctx);
            dm.NewKodu(counter("CRNO"), "CARIKODU_GEN");
            if (options.CheckCRGR) transfer::BDECariGrupAktar(ctx);
        }
        if (options.CheckSTOK) {
            transfer::BDEStokAktar(ctx);
            dm.NewKodu(counter("STNO"), "STOKKODU_GEN");
            if (options.CheckSTGR) transfer::BDEStokGrupAktar(ctx);
        }
        if (options.CheckCARI || options.CheckSTOK) transfer::BDEDovizAktar(ctx);
        if (afterCompanyTransfers) afterCompanyTransfers(dm);
        reconciliation_.end(ctx, db::codepage::toUtf8(dm.Sirket_T.asString("SIRKET_KOD")) + " — " + text);
        collectSummary(text);
        dm.Sirket_T.next();
        dm.Sirket5_Ds.next();
    }
}

void Upgrade::collectSummary(const std::string& company) {
    CompanySummary s{company, {}};
    for (db::Dataset* ds : dm_.datasetsOn(db::Role::TargetCompany)) {
        if (ds->postedCount()) s.tables.push_back({ds->table(), ds->postedCount()});
        ds->resetPostedCount();
    }
    summary_.push_back(std::move(s));
}

std::string Upgrade::summaryText() const {
    std::string out;
    for (const auto& c : summary_) {
        out += c.company + "\n";
        if (c.tables.empty()) out += "    (kayıt yok)\n";
        for (const auto& t : c.tables) {
            char line[128];
            std::snprintf(line, sizeof line, "    %-14s %zu\n", t.table.c_str(), t.rows);
            out += line;
        }
    }
    if (!notes().empty()) {
        out += "Notlar\n";
        for (const auto& n : notes()) out += "    " + n + "\n";
    }
    return out;
}

void Upgrade::saveReport() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32], shown[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::strftime(shown, sizeof shown, "%Y-%m-%d %H:%M:%S", &local);
    reportText_ = reconciliation_.text({std::string("Tarih: ") + shown,
                                        std::string("Kaynak (") + (options.interBase() ? "Mirkado 4" : "Kobaltin") +
                                            "): " + options.DKaynak,
                                        "Hedef (Selvanto 5): " + options.DrHedef});
    const std::string path = db::fsys::join(db::fsys::resolve(db::fsys::normalizeTyped(options.DrHedef)),
                                            std::string("Upgrade-Raporu-") + stamp + ".txt");
    // The run is complete whatever happens here; a report that cannot be saved is said in the details.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << reportText_;
    out.close();
    if (out) reportFile_ = path;
    else reportProblem_ = "Mutabakat Raporu " + path + " dosyasına yazılamadı.";
}

void Upgrade::rollbackAfterFailure() {
    // Nothing of the failing company and nothing of the registry stays: the target accepts a new attempt.
    abandon(dm_, {db::Role::TargetCompany, db::Role::TargetRegistry, db::Role::SourceCompany, db::Role::SourceRegistry});
    for (db::paradox::Table* t : dm_.tables()) t->close();
    for (db::Dataset* ds : dm_.datasets()) ds->resetPostedCount();
    scope().copies.clear();
    op_.setRunning(false);
}

void Upgrade::AppEventsException(const std::exception& error) {
    // This program's own errors and its readers' begin with a Turkish sentence saying what failed where; any
    // other (an engine error nothing placed, the system's own) is given one saying what was under way.
    const bool placed = dynamic_cast<const db::PlacedError*>(&error) || dynamic_cast<const db::paradox::Error*>(&error) ||
                        dynamic_cast<const db::gdb::Error*>(&error) || typeid(error) == typeid(std::runtime_error);
    if (placed) AppEventsException(std::string(error.what()));
    else AppEventsException(unexpected() + "\r\n" + error.what());
}

std::string Upgrade::unexpected() const {
    if (company_.empty()) return "Beklenmeyen bir hata oluştu.";
    return "\"" + company_ + "\" şirketi aktarılırken beklenmeyen bir hata oluştu.";
}

void Upgrade::AppEventsException(const std::string& message) {
    auto current = [](db::Dataset& ds, const char* column) {
        try {
            return db::codepage::toUtf8(ds.asString(column));
        } catch (...) {
            return std::string();
        }
    };
    if (message.find("INTEG_13") != std::string::npos && message.find("\"CARI\"") != std::string::npos) {
        lastError_ = "Bu Cari Kodu daha önceden kaydedilmiş!..\r\nEski Programınızdan kontrol ediniz. Cari Kodu = " +
                     current(dm_.Cari5_Ds, "CARIKODU");
        op_.messageBox(lastError_, "Dikkat", Icon::Information);
    } else if (message.find("INTEG_216") != std::string::npos) {
        lastError_ = "Bu Cari Kodu daha önceden kaydedilmiş!..\r\nEski Programınızdan kontrol ediniz. Stok Kodu = " +
                     current(dm_.Stok5_Ds, "STOKKODU");
        op_.messageBox(lastError_, "Dikkat", Icon::Information);
    } else {
        // An error outside a run names no copy.
        lastError_ = messageText(scope_ ? scope_->copies.originals(message) : message);
        op_.showError(lastError_);
    }
    login.GirisTamam = false;
}

bool Upgrade::IBSirketAc(db::Role registry, const std::string& folder) {
    const bool target = registry == db::Role::TargetRegistry;
    const std::string file = db::fsys::join(folder, target ? "Sirket.FDB" : "Sirket.GDB");
    if (options.Edit1.empty()) {
        op_.plainMessage(kNoStaff);
        return false;
    }
    if (!db::fsys::fileExists(file)) {
        op_.plainMessage(file + kFileMissing);
        return false;
    }
    if (target) {
        if (const std::string problem = targetVersionProblem(file); !problem.empty()) {
            op_.plainMessage(problem);
            return false;
        }
    }
    if (!login.GirisTamam) {
        auto typed = op_.askPassword();
        login.GirisTamam = typed.has_value();
        if (typed) password_ = db::filterPassword(*typed);
    }
    if (!login.GirisTamam) return false;
    if (!target && !sourceVersionAccepted(file)) return false;
    db::Connection& connection = dm_.connection(registry);
    if (connection.connected()) connection.close();
    connection.DatabaseName = target ? file : sourceCopy(file, true);
    connection.Params = db::connectionParams(password_);
    for (const auto& extra : extraConnectionParams) connection.Params.push_back(extra);
    connection.open();
    dm_.transaction(registry).start();
    (target ? dm_.Sirket5_Ds : dm_.Sirket4_Ds).open();
    return true;
}

bool Upgrade::IBAc(db::Role company, const std::string& folder) {
    const bool target = company == db::Role::TargetCompany;
    db::Connection& connection = dm_.connection(company);
    connection.close();
    connection.Params = dm_.connection(db::Role::TargetRegistry).Params;
    if (target) {
        connection.DatabaseName = db::fsys::join(folder, "MIRKADO.FDB");
    } else {
        // The previous company's copy is no longer needed once its connection is closed.
        scope().copies.release(connection.DatabaseName);
        connection.DatabaseName = sourceCopy(db::fsys::join(folder, "MIRKADO.GDB"), false);
    }
    connection.open();
    dm_.transaction(company).start();
    dm_.reopenGroup(target ? db::DatasetGroup::TargetCompany : db::DatasetGroup::SourceCompany);
    return true;
}

bool Upgrade::BDESirketAc() {
    if (!db::fsys::folderExists(options.DKaynak)) {
        op_.messageBox(kParadoxFolderMissing, "Dikkat", Icon::Information);
        return false;
    }
    dm_.Sirket_T.close();
    dm_.Sirket_T.setFolder(db::fsys::normalizeTyped(options.DKaynak));
    transfer::rules::openWhole(dm_.Sirket_T);
    return true;
}

bool Upgrade::BDEAc() {
    const std::string folder =
        db::fsys::join(options.DKaynak, db::codepage::toUtf8(dm_.Sirket_T.asString("SIRKET_KOD")));
    for (db::paradox::Table* t : dm_.companyTables()) {
        t->close();
        t->setFolder(folder);
        transfer::rules::openWhole(*t);
    }
    return true;
}

}  // namespace core
