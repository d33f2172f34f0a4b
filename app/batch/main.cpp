// selvanto-upgrade-batch: the upgrade run from the console, for administrators who move many sites.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "BatchOperator.h"
#include "Console.h"
#include "core/run/Upgrade.h"
#include "db/DataModule.h"
#include "db/Login.h"

namespace {

// Exit status for a wrong command line. It matches the last entry of the status table in the help
// text.
constexpr int kUsage = 64;

const char* const kSynopsis =
    "Kullanım: selvanto-upgrade-batch --source-kind mirkado4|kobaltin --source KLASÖR --target KLASÖR\n"
    "                                 [--staff AD] [--year KOD=YIL]... [--without LİSTE]\n"
    "       selvanto-upgrade-batch --check --source-kind mirkado4|kobaltin --source KLASÖR --target KLASÖR\n"
    "                                 [--year KOD=YIL]... [--without LİSTE]\n";

const char* const kHelp =
    "\n"
    "Eski kurulumun (Mirkado 4 ya da Kobaltin) verilerini Selvanto 5'in veritabanlarına aktarır.\n"
    "\n"
    "Seçenekler:\n"
    "  --source-kind TÜR  eski kurulum: mirkado4 (InterBase) ya da kobaltin (Paradox)\n"
    "                     (zorunlu; varsayılanı yok)\n"
    "  --source KLASÖR    eski kurulumun \"DATA\" klasörü (zorunlu; varsayılanı yok)\n"
    "  --target KLASÖR    Selvanto 5'in \"DATA\" klasörü (zorunlu; varsayılanı yok)\n"
    "  --staff AD         kayıtlara yazılan \"Kaydeden Personel\" (varsayılan: Yetkili)\n"
    "  --year KOD=YIL     KOD kodlu şirketin çalışma yılı; birden çok şirket için tekrarlanabilir\n"
    "                     (varsayılan: eski şirket kaydındaki yıl, o yoksa bu yıl)\n"
    "  --without LİSTE    aktarılmayacaklar, virgülle ayrılmış: cari, cari-bakiye, cari-grup,\n"
    "                     stok, stok-bakiye, stok-grup, otel, taksit; cari ile cari-bakiye ve\n"
    "                     cari-grup, stok ile stok-bakiye ve stok-grup da aktarılmaz\n"
    "                     (varsayılan: boş, hepsi aktarılır)\n"
    "  --check            yalnız Ön Kontrol: eski verileri ve hedefin boş veritabanlarını okuyup\n"
    "                     aktarmayı durduracak ya da bozacak sorunları listeler; parola sormaz,\n"
    "                     hiçbir şey yazmaz (varsayılan: kapalı, aktarma yapılır)\n"
    "  -h, --help         bu yardımı gösterir\n"
    "\n"
    "Parola hiçbir zaman komut satırında verilmez. Standart girdi bir terminalse gerektiğinde\n"
    "ekrana yansıtılmadan sorulur; değilse standart girdinin ilk satırıdır.\n"
    "İlerleme ve iletiler standart hataya, şirket ve tablo başına yazılan kayıt sayıları\n"
    "ve Mutabakat Raporu standart çıktıya yazılır.\n"
    "\n"
    "Çıkış durumu:\n"
    "  0   aktarma tamamlandı\n"
    "  1   bir ön koşul ya da Ön Kontrol işlemi başlatmadı (ileti nedenini söyler) ya da parola\n"
    "      girilmedi; --check ile: Ön Kontrol sorun listeledi (0: sorun yok)\n"
    "  2   bir hata işlemi durdurdu; hedef yeni bir denemeye hazır\n"
    "  64  hatalı kullanım\n";

// Prints the reason, when there is one, and the synopsis to standard error, then returns kUsage so
// that callers can write "return usage(...)".
int usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
    std::fputs(kSynopsis, stderr);
    std::fputs("Ayrıntılar için: selvanto-upgrade-batch --help\n", stderr);
    return kUsage;
}

// Rows written per company and target table, in columns as the terminal shows them (a Turkish letter takes
// one column, however many bytes it has).
void printSummary(const core::Upgrade& up) {
    using batch::console::padLeft;
    using batch::console::padRight;
    using batch::console::width;
    // The headings set the minimum width of each column. For example, if the longest company name
    // is 12 characters, the first column is 12 wide, not 6.
    const std::string company = "Şirket", table = "Tablo", rows = "Kayıt";
    std::size_t wc = width(company), wt = width(table), wr = width(rows);
    for (const auto& c : up.summary())
        for (const auto& t : c.tables) {
            // Widths are counted in characters rather than bytes, so multi-byte letters in a name
            // do not widen its column.
            wc = std::max(wc, width(c.company));
            wt = std::max(wt, width(t.table));
            // The row count is plain ASCII digits, so its byte length is its width.
            wr = std::max(wr, std::to_string(t.rows).size());
        }
    // Two blanks separate the columns; the count column is right-aligned so the digits line up.
    auto line = [&](const std::string& a, const std::string& b, const std::string& n) {
        std::printf("%s  %s  %s\n", padRight(a, wc).c_str(), padRight(b, wt).c_str(), padLeft(n, wr).c_str());
    };
    line(company, table, rows);
    for (const auto& c : up.summary())
        for (const auto& t : c.tables) line(c.company, t.table, std::to_string(t.rows));
    for (const auto& n : up.notes()) std::printf("Not: %s\n", n.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    core::Options options;
    // Progress and messages both go to standard error, leaving standard output for the result: the
    // summary, the reconciliation text and the report.
    batch::BatchOperator op(stderr, stderr);
    bool kind = false, source = false, target = false, checkOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument as the option's value and advances i past it. It returns
        // false when the option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::fputs(kSynopsis, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--check") {
            checkOnly = true;
        } else if (a == "--source-kind") {
            if (!value(v)) return usage("--source-kind bir değer ister.");
            if (v == "mirkado4") options.sourceKind = core::SourceKind::InterBase;
            else if (v == "kobaltin") options.sourceKind = core::SourceKind::Paradox;
            else return usage("Bilinmeyen kaynak türü: " + v);
            kind = true;
        } else if (a == "--source") {
            if (!value(options.DKaynak)) return usage("--source bir klasör ister.");
            source = true;
        } else if (a == "--target") {
            if (!value(options.DrHedef)) return usage("--target bir klasör ister.");
            target = true;
        } else if (a == "--staff") {
            if (!value(options.Edit1)) return usage("--staff bir ad ister.");
        } else if (a == "--year") {
            if (!value(v)) return usage("--year KOD=YIL ister.");
            // The last '=' splits code from year, so a code may itself contain '='. A leading '='
            // leaves an empty code and is rejected.
            auto eq = v.rfind('=');
            if (eq == std::string::npos || eq == 0) return usage("--year KOD=YIL ister: " + v);
            try {
                std::size_t used = 0;
                // For "01=2023", stoi parses "2023" and used is 4, which equals the 4 characters
                // after '='. For "01=2023x", used is still 4 but 5 characters follow, so the entry
                // is rejected. An empty year or one out of int range makes stoi throw, and the
                // same message is printed.
                int year = std::stoi(v.substr(eq + 1), &used);
                if (used != v.size() - eq - 1) throw std::invalid_argument(v);
                // A repeated code keeps the last year given for it.
                op.years[v.substr(0, eq)] = year;
            } catch (const std::exception&) {
                return usage("--year için yıl tam sayı olmalı: " + v);
            }
        } else if (a == "--without") {
            if (!value(v)) return usage("--without bir liste ister.");
            std::stringstream ss(v);
            std::string item;
            // Items are split on commas; empty items such as those in "cari,,stok" are skipped. An
            // option can only be turned off, so the order of items does not matter.
            while (std::getline(ss, item, ',')) {
                // The window's option rules: without cards there are no balances or groups either.
                if (item == "cari") options.CheckCARI = options.CheckCRBK = options.CheckCRGR = false;
                else if (item == "cari-bakiye") options.CheckCRBK = false;
                else if (item == "cari-grup") options.CheckCRGR = false;
                else if (item == "stok") options.CheckSTOK = options.CheckSTBK = options.CheckSTGR = false;
                else if (item == "stok-bakiye") options.CheckSTBK = false;
                else if (item == "stok-grup") options.CheckSTGR = false;
                else if (item == "otel") options.CheckOTEL = false;
                else if (item == "taksit") options.CheckTAKSIT = false;
                else if (!item.empty()) return usage("--without: bilinmeyen seçenek " + item);
            }
        } else {
            return usage("Bilinmeyen seçenek: " + a);
        }
    }
    // The three options are checked only after all arguments are read, so --help anywhere still
    // prints help without them.
    if (!kind || !source || !target) return usage("--source-kind, --source ve --target gerekli.");

    db::TDM dm;
    core::Upgrade up(dm, op);
    up.options = options;
    // The check runs before any password is read, so --check never waits on standard input.
    if (checkOnly) {
        // No password, no writes.
        const transfer::PreflightReport report = up.check();
        std::fputs(report.text().c_str(), stdout);
        // An empty report, meaning no problems, gives 0; any listed problem gives 1.
        return report.empty() ? 0 : 1;
    }

    // On a terminal nothing is read now. askPassword prompts without echo only if the run asks for
    // a password.
    if (::isatty(STDIN_FILENO)) {
        op.terminal = true;  // asked when the run needs it, without echo
    } else {
        std::string line;
        // Empty or closed input yields an empty password rather than a failure; the run decides
        // what an empty one means.
        if (!std::getline(std::cin, line)) line.clear();
        // A trailing CR from a CR LF line is removed before filtering.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        op.password = db::filterPassword(line);
    }

    // The whole run happens here. It calls back into op for the password, the years, messages and
    // progress.
    core::RunResult result = up.Button1Click();

    if (result == core::RunResult::Completed) {
        printSummary(up);
        std::printf("\n%s", up.reconciliationText().c_str());
        // When no report file was saved, the reason given by reportProblem is printed in place of
        // the path.
        if (!up.reportFile().empty()) std::printf("\nMutabakat Raporu kaydedildi: %s\n", up.reportFile().c_str());
        else std::printf("\n%s\n", up.reportProblem().c_str());
        return 0;
    }
    // Failed gives 2; every other result that is not Completed, such as a refused precondition or
    // no password, gives 1.
    return result == core::RunResult::Failed ? 2 : 1;
}
