// The batch command as an administrator runs it: arguments, password on standard input, exit status, output.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

#include "FbTestDb.h"
#include "Programs.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

using Result = ProgramResult;

Result runBatch(const std::vector<std::string>& args, const std::string& input, const std::string& tmp) {
    return runProgram(std::string(SELVANTO_BINARY_DIR) + "/app/batch/selvanto-upgrade-batch", args, input, tmp);
}

// The batch command on a terminal of its own (a pseudo-terminal), as an administrator starts it by hand:
// what it writes there, and the keys typed into it.
class Terminal {
public:
    // Opens a pseudo-terminal pair and forks. The child runs the command with the slave end as its
    // controlling terminal and as its standard input, output and error. If openpty fails, no child
    // is forked, pid_ stays -1 and started() reports false.
    explicit Terminal(const std::vector<std::string>& args) {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        const std::string exe = std::string(SELVANTO_BINARY_DIR) + "/app/batch/selvanto-upgrade-batch";
        pid_ = ::fork();
        // Only a session leader without a controlling terminal can take one, so setsid must come
        // before TIOCSCTTY; otherwise the child would keep the test's terminal and the prompt
        // would not come here.
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            // All three descriptors go to the slave end, so the prompt, the progress lines and the
            // summary all reach the master end, where readSome collects them.
            for (int fd : {0, 1, 2}) ::dup2(slave_, fd);
            ::close(master_);
            ::close(slave_);
            // argv[0] is the executable path and the list ends with nullptr, as execv requires;
            // the const_casts are needed because execv takes char* pointers, and the strings stay
            // alive until execv replaces the process image.
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
    }
    // A child that finish() has not reaped is still running, for example after a failed assertion;
    // it is killed with SIGKILL and reaped so that no process outlives the test. Only descriptors
    // that were opened get closed.
    ~Terminal() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, slave_})
            if (fd >= 0) ::close(fd);
    }
    bool started() const { return pid_ > 0; }

    // Reads what the command writes until `text` has appeared; false when it did not within 30 seconds.
    bool waitFor(const std::string& text) {
        // Output is read in polls of up to 100 ms and accumulates in seen, so text split across
        // several reads still matches.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (seen.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            readSome(100);
        }
        return true;
    }
    // The bytes pass through the terminal's line discipline, so with the default terminal settings
    // \x03 sends SIGINT, \x1a sends SIGTSTP and \x04 ends input at the start of a line. The cases
    // below rely on this. `(void)!` only discards the result of write.
    void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
    void signal(int s) { ::kill(pid_, s); }

    // Reads until the command has ended; its wait status.
    int finish() {
        // Keeps reading while it waits, because a child blocked on a full terminal buffer would
        // never exit. The status stays -1 when the child has not ended within 60 seconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = -1;
        while (!ended_ && std::chrono::steady_clock::now() < until) {
            readSome(50);
            if (::waitpid(pid_, &status, WNOHANG) == pid_) ended_ = true;
        }
        // After the child is reaped, drains whatever it wrote last until a 50 ms poll finds
        // nothing more.
        while (readSome(50)) {
        }
        return status;
    }
    // Whether the terminal echoes what is typed, as it did before the command started.
    bool echoes() const {
        // Reads the mode of the slave end, which the parent keeps open, so this works after the
        // child has ended and shows whether the command restored echo.
        termios t{};
        return ::tcgetattr(slave_, &t) == 0 && (t.c_lflag & ECHO);
    }

    // Everything read so far, never cleared, so waitFor also matches text that appeared before
    // earlier waits.
    std::string seen;

private:
    // Returns true after appending up to 4096 bytes. Returns false when the poll times out or
    // reports no readable data, or when read yields nothing.
    bool readSome(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN)) return false;
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        seen.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    // -1 until openpty succeeds; the destructor closes only descriptors that are not negative.
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    // Set once waitpid has reaped the child, so the destructor neither kills nor waits on a
    // process that is already gone.
    bool ended_ = false;
};

// waitFor matches this prompt byte for byte, so any change to the command's wording must be made
// here too.
const char* const kPrompt = "Selvanto 5 veritabanı yöneticisinin (SYSDBA) parolası: ";

class BatchTest : public ::testing::Test {
protected:
    // The target data is created under tmp/S5, and the source under tmp/M4 gets an empty company
    // list; each test adds its own registry rows and company databases.
    void SetUp() override {
        src = tmp / "M4";
        dst = tmp / "S5";
        makeSelvantoData(dst);
        makeMirkadoData(src, {});
    }
    // Names only the source kind, source and target; tests append further options to this list.
    std::vector<std::string> base() { return {"--source-kind", "mirkado4", "--source", src, "--target", dst}; }
    TempDir tmp;
    std::string src, dst;
};

}  // namespace

// Status 64 is expected when the arguments are rejected; status 1 is expected when the arguments
// parse but the run refuses to start. Each case also names a fragment that standard error must
// contain.
TEST_F(BatchTest, ExitStatusTellsUsageRefusalAndCompletion) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string said;
    } cases[] = {
        {"no arguments", {}, 64, "--source-kind"},
        {"unknown option", {"--kaynak", "x"}, 64, "Bilinmeyen seçenek"},
        {"unknown kind", {"--source-kind", "dbase", "--source", "a", "--target", "b"}, 64, "dbase"},
        {"unknown without", {}, 64, "bilinmeyen seçenek hesap"},
        {"bad year", {}, 64, "yıl tam sayı"},
        {"no card option", {}, 1, "Cari veya Stok Kartlarından birini işaretlemelisiniz..."},
        {"empty staff", {}, 1, "Personel in kullanıcı adını girmediniz."},
        {"missing registry", {}, 1, "/YOK/Sirket.FDB dosyası bulunamadı.\nLütfen kontrol ediniz."},
        {"no company", {}, 1, "Aktarılacak Şirket kaydı bulunamadı..."},
        {"missing Paradox folder", {}, 1, "ZKT Kobaltin uın kullandığı veri tabani klasörü bulunamadı..."},
    };
    // Cases whose arguments need the fixture's paths are listed with empty arguments and filled in
    // here by name, so a case name must match these strings exactly.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = c.name;
        if (name == "unknown without") c.args = base(), c.args.insert(c.args.end(), {"--without", "cari,hesap"});
        if (name == "bad year") c.args = base(), c.args.insert(c.args.end(), {"--year", "ABC=iki"});
        if (name == "no card option") c.args = base(), c.args.insert(c.args.end(), {"--without", "cari,stok"});
        if (name == "empty staff") c.args = base(), c.args.insert(c.args.end(), {"--staff", ""});
        // The target folder tmp/YOK is never created, so the registry file under it is missing and
        // the message quotes that path.
        if (name == "missing registry") c.args = {"--source-kind", "mirkado4", "--source", src, "--target", tmp / "YOK"};
        // The source registry has no rows (see SetUp), so there is no company to move.
        if (name == "no company") c.args = base();
        // The source tmp/ZKT3 is never created, so the other source kind finds no folder.
        if (name == "missing Paradox folder")
            c.args = {"--source-kind", "kobaltin", "--source", tmp / "ZKT3", "--target", dst};
        // Every case gets a password line on standard input, in case the command reads one.
        auto r = runBatch(c.args, "gizli parola\n", tmp.path());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ((r.out + r.err).find("gizliparola"), std::string::npos) << "the password is never printed";
    }
}

// One company, BIR, with two currency rows. `--year BIR=2006` places it in a 2006 folder instead
// of its registry year 2004. Progress goes to standard error and the summary table to standard
// output.
TEST_F(BatchTest, ACompletedRunPrintsProgressAndTheSummaryTable) {
    execSql(src + "/Sirket.GDB",
            "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI) VALUES "
            "(1, 'Bir', " + lit(w("Bir Ticaret")) + ", 'BIR', 2004)");
    createDatabase(src + "/BIR/MIRKADO.GDB", "source_company.sql");
    execSql(src + "/BIR/MIRKADO.GDB",
            "INSERT INTO DOVIZ (BLDVKODU, SIMGE) VALUES (1, 'USD'); INSERT INTO DOVIZ (BLDVKODU, SIMGE) VALUES (2, 'EUR')");
    auto args = base();
    args.insert(args.end(), {"--year", "BIR=2006", "--without", "otel"});
    auto r = runBatch(args, "masterkey\n", tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Aktarılan Şirket : Bir / Bir Ticaret"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Döviz Birimleri Aktarılıyor 2/2"), std::string::npos) << r.err;
    // A step of no known size is named without a count, not with a question mark.
    EXPECT_NE(r.err.find("  Mutabakat: eski veri ile yazılanlar karşılaştırılıyor\n"), std::string::npos) << r.err;
    // A step of unknown size must not show a question mark anywhere in the progress output.
    EXPECT_EQ(r.err.find("?"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Aktarma İşlemi Tamamlandı"), std::string::npos);
    EXPECT_NE(r.out.find("DOVIZ"), std::string::npos) << r.out;
    // The target path is built from the company code and the overridden year.
    EXPECT_TRUE(fs::exists(dst + "/BIR/2006/Mirkado.FDB"));
    EXPECT_EQ(count(dst + "/BIR/2006/Mirkado.FDB", "DOVIZ"), 2);
    EXPECT_EQ(r.out.find("masterkey"), std::string::npos);
}

// Help must exit with status 0, write to standard output only, and list the exit statuses.
TEST(BatchHelp, ListsEveryOptionWithItsDefaultAndTheExitStatuses) {
    TempDir tmp;
    auto r = runBatch({"--help"}, "", tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    // Each option, and on its own line or the lines that follow it before the next option, what it is when not given.
    const char* options[] = {"--source-kind", "--source ", "--target", "--staff", "--year", "--without"};
    for (std::size_t i = 0; i < std::size(options); ++i) {
        SCOPED_TRACE(options[i]);
        const auto at = r.out.find(std::string("  ") + options[i]);
        ASSERT_NE(at, std::string::npos) << r.out;
        // Assumes help lists the options in this order; for the last option, the section ends at
        // the help option's own line.
        const auto next = i + 1 < std::size(options) ? r.out.find(std::string("  ") + options[i + 1]) : r.out.find("  -h, --help");
        ASSERT_NE(next, std::string::npos);
        EXPECT_NE(r.out.substr(at, next - at).find("varsayılan"), std::string::npos) << r.out.substr(at, next - at);
    }
    EXPECT_NE(r.out.find("varsayılan: Yetkili"), std::string::npos);
    EXPECT_NE(r.out.find("-h, --help"), std::string::npos);
    // Each status must start its own line, indented by two spaces and padded out to the
    // description column.
    for (const char* status : {"\n  0   ", "\n  1   ", "\n  2   ", "\n  64  "})
        EXPECT_NE(r.out.find(status), std::string::npos) << "exit status" << status << "\n" << r.out;
}

// The summary rows must line up in characters, not bytes. Header lines marked "Not: " are left out
// of the check.
TEST_F(BatchTest, TheSummaryColumnsLineUpAsTheTerminalShowsThem) {
    // Company texts of different lengths, one with Turkish letters (two bytes each in UTF-8).
    execSql(src + "/Sirket.GDB",
            "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI) VALUES (1, " +
                lit(w("Çiçekçi Şükrü")) + ", " + lit(w("Çiğdem Ğ Ü İ Ş Ö Ç ı")) + ", 'CIC', 2004);"
                "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI) VALUES (2, 'Bir', "
                "'Bir Ticaret Anonim Sirketi', 'BIR', 2004)");
    for (const char* code : {"CIC", "BIR"}) {
        createDatabase(src + "/" + code + "/MIRKADO.GDB", "source_company.sql");
        execSql(src + "/" + code + "/MIRKADO.GDB", "INSERT INTO DOVIZ (BLDVKODU, SIMGE) VALUES (1, 'USD')");
    }
    auto r = runBatch(base(), "masterkey\n", tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> rows;
    std::stringstream ss(r.out);
    // The summary ends at the first empty line; the reconciliation report follows it.
    for (std::string line; std::getline(ss, line) && !line.empty();)
        if (line.rfind("Not: ", 0) != 0) rows.push_back(line);
    ASSERT_GE(rows.size(), 3u) << r.out;
    EXPECT_EQ(rows[0].rfind("Şirket", 0), 0u) << r.out;
    // Columns counted in characters: the table names start in one column, the counts end in one column.
    auto columns = [](const std::string& s, std::size_t bytes) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < bytes && i < s.size(); ++i) n += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
        return n;
    };
    // tableAt is the character column where the "Tablo" header begins. end is the header's width,
    // at which every row's right-aligned count must also end.
    const std::size_t tableAt = columns(rows[0], rows[0].find("Tablo")), end = columns(rows[0], rows[0].size());
    // The company column of each row: the registry row, then "short name / title" for each
    // company.
    const std::string companies[] = {"Şirket kayıtları", "Çiçekçi Şükrü / Çiğdem Ğ Ü İ Ş Ö Ç ı",
                                     "Bir / Bir Ticaret Anonim Sirketi"};
    bool sawTurkish = false, sawPlain = false;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string& row = rows[i];
        SCOPED_TRACE(row);
        EXPECT_EQ(columns(row, row.size()), end) << "the counts end in one column\n" << r.out;
        const std::string* company = nullptr;
        for (const auto& c : companies)
            if (row.rfind(c + " ", 0) == 0) company = &c;
        ASSERT_NE(company, nullptr) << r.out;
        // Skips the padding after the company text; the first character that is not a space must
        // sit in the table column.
        EXPECT_EQ(columns(row, row.find_first_not_of(' ', company->size())), tableAt)
            << "the table names start in one column\n" << r.out;
        // Comparing the pointer with array elements tells which company matched, so the test
        // proves it checked both a Turkish-lettered row and a plain row.
        sawTurkish = sawTurkish || company == &companies[1];
        sawPlain = sawPlain || company == &companies[2];
    }
    EXPECT_TRUE(sawTurkish && sawPlain) << r.out;
}

// The run is started on its own terminal and must turn echo off while the password is typed, and
// turn it back on afterwards.
TEST_F(BatchTest, OnATerminalThePasswordIsAskedWithoutEcho) {
    execSql(src + "/Sirket.GDB", "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI) "
                                 "VALUES (1, 'Bir', 'Bir Ticaret', 'BIR', 2004)");
    createDatabase(src + "/BIR/MIRKADO.GDB", "source_company.sql");
    execSql(src + "/BIR/MIRKADO.GDB", "INSERT INTO DOVIZ (BLDVKODU, SIMGE) VALUES (1, 'USD')");
    Terminal term(base());
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.waitFor(kPrompt)) << term.seen;
    EXPECT_FALSE(term.echoes()) << "echo is off while the password is typed";
    // Ctrl-Z halfway (a command without job control goes on at once): the prompt comes again, echo off again.
    term.type("giz\x1a");
    ASSERT_TRUE(term.waitFor(std::string(kPrompt) + "\r\n" + kPrompt)) << term.seen;
    EXPECT_FALSE(term.echoes());
    term.type("gizliparola\n");
    const int status = term.finish();
    ASSERT_TRUE(WIFEXITED(status)) << term.seen;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run got the password and completed:\n" << term.seen;
    // None of the typed text may appear anywhere the terminal displayed, neither as echo nor in
    // later output.
    EXPECT_EQ(term.seen.find("giz"), std::string::npos) << "the password is never shown:\n" << term.seen;
    EXPECT_NE(term.seen.find("Aktarma İşlemi Tamamlandı"), std::string::npos) << term.seen;
    // Without --year, the company keeps its registry year 2004.
    EXPECT_EQ(count(dst + "/BIR/2004/Mirkado.FDB", "DOVIZ"), 1);
    EXPECT_TRUE(term.echoes()) << "the terminal is as it was";
}

// Three ways of leaving the prompt. Each must restore echo and write nothing: the target registry
// keeps no SIRKET rows and no company folder appears.
TEST_F(BatchTest, LeavingThePasswordPromptPutsTheTerminalBackAndWritesNothing) {
    execSql(src + "/Sirket.GDB", "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, SIRKETKODU, CALISMAYILI) "
                                 "VALUES (1, 'Bir', 'BIR', 2004)");
    createDatabase(src + "/BIR/MIRKADO.GDB", "source_company.sql");
    struct Case {
        const char* name;
        std::function<void(Terminal&)> leave;
        // A case with -1 here expects the child to be killed by `signal` instead of exiting.
        int exitStatus;  // -1: ended by the signal below
        int signal;
        const char* said;
    } cases[] = {
        {"Ctrl-D", [](Terminal& t) { t.type("\x04"); }, 1, 0, "Parola girilmedi"},
        {"Ctrl-C halfway", [](Terminal& t) { t.type("gizli\x03"); }, -1, SIGINT, ""},
        {"terminated", [](Terminal& t) { t.signal(SIGTERM); }, -1, SIGTERM, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh terminal for each case, because each case ends the command.
        Terminal term(base());
        ASSERT_TRUE(term.started());
        ASSERT_TRUE(term.waitFor(kPrompt)) << term.seen;
        c.leave(term);
        const int status = term.finish();
        if (c.exitStatus >= 0) {
            ASSERT_TRUE(WIFEXITED(status)) << term.seen;
            EXPECT_EQ(WEXITSTATUS(status), c.exitStatus) << term.seen;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << term.seen;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }
        // For the signal cases `said` is empty, and find of an empty string returns 0, so only the
        // Ctrl-D case checks a message here.
        EXPECT_NE(term.seen.find(c.said), std::string::npos) << term.seen;
        EXPECT_EQ(term.seen.find("gizli"), std::string::npos) << term.seen;
        EXPECT_TRUE(term.echoes()) << "the terminal echoes again";
        EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
        EXPECT_FALSE(fs::exists(dst + "/BIR"));
    }
}

namespace {

// Every file under a folder with its size and modification time.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> listing(const std::string& dir) {
    // Keyed by full path; equal maps mean the same regular files with the same sizes and
    // modification times. Directories are not listed, so an empty new folder would not show.
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[e.path().string()] = {e.file_size(), e.last_write_time()};
    return out;
}

}  // namespace

// With --check, the run reads nothing from standard input, writes one verdict to standard output
// and changes no file.
TEST_F(BatchTest, CheckRunsThePreflightAloneReadingNoPasswordAndWritingNothing) {
    execSql(src + "/Sirket.GDB",
            "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, SIRKETKODU, CALISMAYILI) VALUES (1, 'Bir', 'BIR', 2004)");
    createDatabase(src + "/BIR/MIRKADO.GDB", "source_company.sql");
    execSql(src + "/BIR/MIRKADO.GDB", "INSERT INTO CARI (BLCRKODU, CARIKODU, UNVANI) VALUES (1, 'abc', 'Bir Ltd')");
    auto args = base();
    args.push_back("--check");
    const auto targetBefore = listing(dst), sourceBefore = listing(src);

    auto clean = runBatch(args, "", tmp.path());
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "Ön Kontrol: sorun bulunmadı.\n");

    // A second company whose code names no folder, and a code taken twice after upper-casing: both listed.
    execSql(src + "/Sirket.GDB",
            "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, SIRKETKODU, CALISMAYILI) VALUES (2, 'Iki', 'a/b', 2004)");
    execSql(src + "/BIR/MIRKADO.GDB", "INSERT INTO CARI (BLCRKODU, CARIKODU, UNVANI) VALUES (2, 'ABC', 'Iki Ltd')");
    // Taken after the inserts, so that the later comparison shows the check itself left the source
    // alone.
    const auto sourceChanged = listing(src);
    auto problems = runBatch(args, "", tmp.path());
    EXPECT_EQ(problems.status, 1) << problems.err;
    EXPECT_EQ(problems.out.rfind("Ön Kontrol: 2 sorun bulundu. Hiçbir şey yazılmadı.\n", 0), 0u) << problems.out;
    EXPECT_NE(problems.out.find("\nBIR: Cari kodları hedefte aynı olur: \"abc\" (Bir Ltd) ve \"ABC\" (Iki Ltd) → \"ABC\"\n"),
              std::string::npos)
        << problems.out;
    EXPECT_NE(problems.out.find("\na/b: \"Iki\" şirketinin kodu klasör adı olarak kullanılamaz. Şirket Kodu = a/b\n"),
              std::string::npos)
        << problems.out;

    EXPECT_EQ(listing(dst), targetBefore) << "the check writes nothing into the target";
    EXPECT_EQ(listing(src), sourceChanged) << "nor into the source";
    // Shows that the inserts did change the listing, so the comparison above is not empty.
    EXPECT_NE(sourceChanged, sourceBefore);
}
