/*
 * Drives the login against a Firebird server listening on loopback port 3050, and skips when no
 * password can be read or nothing listens there. The databases sit in a per-process folder under a
 * shared, world-writable base, and openToAll makes every file and folder readable and writable by
 * the server's own user. A wrong password must end in Failed with the server's message and a
 * cleared GirisTamam. The right password gets as far as the empty company list. Neither message
 * may contain the typed text.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "FbTestDb.h"
#include "ScriptedOperator.h"
#include "core/run/Upgrade.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Returns the value of the first line that starts with ISC_PASSWORD=, with surrounding quotes
// optional. For example, ISC_PASSWORD="x" yields x. A missing file or no matching line gives an
// empty string, which makes the test skip.
std::string serverPassword() {
    std::ifstream in("/etc/firebird/3.0/SYSDBA.password");
    std::string line;
    std::regex re("^ISC_PASSWORD=\"?([^\"]*)\"?");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, re)) return m[1];
    return {};
}

bool serverListening() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(3050);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// The server reads and writes the databases as its own user.
std::string serverFolder() {
    std::string base = "/tmp/selvanto-server-db";
    fs::create_directories(base);
    // All permissions plus the sticky bit let any user create a run folder under the base, while
    // only a file's owner can delete that file.
    fs::permissions(base, fs::perms::all | fs::perms::sticky_bit);
    // The process id in the name keeps test processes that run at the same time in separate
    // folders.
    std::string dir = base + "/run-" + std::to_string(::getpid());
    fs::create_directories(dir);
    return dir;
}

// Folders get every permission and files get read and write for owner, group and others, so the
// server, running as another user, can open and write the databases.
void openToAll(const std::string& dir) {
    for (auto& e : fs::recursive_directory_iterator(dir))
        fs::permissions(e.path(), e.is_directory() ? fs::perms::all : (fs::perms::owner_read | fs::perms::owner_write |
                                                                      fs::perms::group_read | fs::perms::group_write |
                                                                      fs::perms::others_read | fs::perms::others_write));
    // The run folder itself is not visited by the iterator, so it is opened separately.
    fs::permissions(dir, fs::perms::all);
}

}  // namespace

TEST(ServerLogin, AWrongPasswordReachesTheOperatorAsTheDatabaseMessage) {
    const std::string password = serverPassword();
    if (password.empty() || !serverListening()) GTEST_SKIP() << "no Firebird server on loopback";
    const std::string dir = serverFolder();
    makeSelvantoData(dir + "/SELVANTO5");
    makeMirkadoData(dir + "/MIRKADO4", {});
    openToAll(dir);

    struct Case {
        std::string typed;
        core::RunResult result;
        std::string kind;
        std::string text;
    } cases[] = {
        {"yanlis", core::RunResult::Failed, "error", "Your user name and password are not defined"},
        {password, core::RunResult::NoCompanies, "box", "Aktarılacak Şirket kaydı bulunamadı..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        db::TDM dm;
        ScriptedOperator op;
        op.passwords = {c.typed};
        core::Upgrade up(dm, op);
        // Limits the client to the Loopback provider, so the connection goes through the server
        // and the password is actually checked by it.
        up.extraConnectionParams = {"config=Providers=Loopback"};
        up.options.DKaynak = dir + "/MIRKADO4";
        ::setenv("TMPDIR", dir.c_str(), 1);  // the server must reach the copies the run reads from
        up.options.DrHedef = dir + "/SELVANTO5";
        EXPECT_EQ(up.Button1Click(), c.result) << op.allMessages();
        ASSERT_EQ(op.messages.size(), 1u) << op.allMessages();
        EXPECT_EQ(op.messages[0].kind, c.kind);
        EXPECT_NE(op.messages[0].text.find(c.text), std::string::npos) << op.messages[0].text;
        EXPECT_EQ(op.messages[0].text.find(password == c.typed ? password : c.typed), std::string::npos)
            << "the password appears in no message";
        // Only the failing case checks that the login flag was cleared by the server error.
        if (c.result == core::RunResult::Failed) {
            EXPECT_FALSE(up.login.GirisTamam);
        }
    }
    fs::remove_all(dir);
}
