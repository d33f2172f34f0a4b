// The upgrade run as the operator meets it: refusals, login, the company walk, errors and recovery.
#include <gtest/gtest.h>

#include <filesystem>

#include "FbTestDb.h"
#include "RunSetup.h"
#include "ScriptedOperator.h"
#include "core/run/Upgrade.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Fixture that points the run's options at a source tree and a target tree under tmp. The target
// data is built once in SetUp, while the source is built by company() or by the test itself.
class RunTest : public ::testing::Test, protected testsupport::RunSetup {
protected:
    // SetUp creates only the target data. The source registry is left absent until company() or a
    // test creates it, which is what lets the missing-source-registry case provoke its refusal.
    void SetUp() override {
        src = tmp / "MIRKADO4/DATA";
        dst = tmp / "SELVANTO5/DATA";
        makeSelvantoData(dst);
        up.options.DKaynak = src;
        up.options.DrHedef = dst;
    }
    // Adds one source company: a registry row plus a company database built from
    // source_company.sql under src/code. BLSIRKETKODU is 100 plus the running count, so the first
    // company gets 101 and the third 103. The stored path is the literal C:\ESKI\code, which the
    // walk test expects to find unchanged in the target.
    void company(const std::string& code, const std::string& shortName, int year) {
        // The registry is created only when it is absent, so a second or third call keeps the rows
        // that earlier calls inserted.
        if (!fs::exists(src + "/Sirket.GDB")) makeMirkadoData(src, {});
        createDatabase(src + "/" + code + "/MIRKADO.GDB", "source_company.sql");
        execSql(src + "/Sirket.GDB",
                "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI, VERITABANIYOLU) "
                "VALUES (" + std::to_string(100 + ++companies) + ", " + lit(w(shortName)) + ", " +
                    lit(w(shortName + " Ticaret A.Ş.")) + ", " + lit(code) + ", " + std::to_string(year) +
                    ", 'C:\\ESKI\\" + code + "')");
    }
    // Where the run is expected to place a company's year database. For example, ("ABC", 2006)
    // gives dst/ABC/2006 followed by the database file name.
    std::string targetDb(const std::string& code, int year) {
        return dst + "/" + code + "/" + std::to_string(year) + "/Mirkado.FDB";
    }

    // Count of companies added so far; it drives the key offset in company().
    int companies = 0;
};

}  // namespace

// The cases show that units are written from the largest nonzero one downward, with zero lower
// units kept. So 59 gives seconds alone, 60 gives "1 Dakika 0 Saniye", and 3600 writes all three
// units.
TEST(ElapsedTime, SaatCevirWritesTheTimeInWords) {
    struct Case {
        int n;
        const char* text;
    } cases[] = {{1, "1 Saniye"},
                 {59, "59 Saniye"},
                 {60, "1 Dakika 0 Saniye"},
                 {125, "2 Dakika 5 Saniye"},
                 {3600, "1 Saat 0 Dakika 0 Saniye"},
                 {3725, "1 Saat 2 Dakika 5 Saniye"}};
    for (const auto& c : cases) EXPECT_EQ(core::SaatCevir(c.n), c.text);
    // Timer1Timer is expected to count one more second before formatting: 3724 becomes 3725, which
    // is 1 hour, 2 minutes and 5 seconds.
    core::GecenSaniye = 3724;
    EXPECT_EQ(core::Timer1Timer(), "1 Saat 2 Dakika 5 Saniye");
}

// loginShown in each case shows on which side of the login a check sits. The card options, the
// staff name and the target registry are refused with no prompt. The source registry, a cancelled
// login and the Paradox folder are refused after one prompt.
TEST_F(RunTest, RefusalsLeaveTheWindowIdleAndWriteNothing) {
    company("ABC", "Firma", 2004);
    struct Case {
        const char* name;
        std::function<void(core::Options&, ScriptedOperator&)> setup;
        std::string kind, text;
        // An empty kind means the refusal must show no message at all, as with the cancelled
        // login.
        int loginShown;
    } cases[] = {
        {"no card option",
         [](core::Options& o, ScriptedOperator&) { o.CheckCARI = o.CheckSTOK = false; }, "box",
         "Cari veya Stok Kartlarından birini işaretlemelisiniz...", 0},
        {"empty staff name", [](core::Options& o, ScriptedOperator&) { o.Edit1.clear(); }, "plain",
         "Personel in kullanıcı adını girmediniz.", 0},
        {"missing registry", [this](core::Options& o, ScriptedOperator&) { o.DrHedef = tmp / "YOK"; }, "plain",
         tmp / "YOK" + "/Sirket.FDB dosyası bulunamadı.\r\nLütfen kontrol ediniz.", 0},
        {"missing source registry", [this](core::Options& o, ScriptedOperator&) { o.DKaynak = tmp / "YOK"; },
         "plain", tmp / "YOK" + "/Sirket.GDB dosyası bulunamadı.\r\nLütfen kontrol ediniz.", 1},
        {"cancelled login", [](core::Options&, ScriptedOperator& s) { s.passwords = {std::nullopt}; }, "", "", 1},
        {"missing Paradox folder",
         [this](core::Options& o, ScriptedOperator&) {
             o.sourceKind = core::SourceKind::Paradox;
             o.DKaynak = tmp / "ZKT3";
         },
         "box", "ZKT Kobaltin uın kullandığı veri tabani klasörü bulunamadı...", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own TDM, operator and Upgrade, so message lists and prompt counts
        // start from zero.
        db::TDM d;
        ScriptedOperator s;
        core::Upgrade u(d, s);
        u.options = up.options;
        // The case edits the copy taken from the fixture, so one case's change never reaches the
        // next case.
        c.setup(u.options, s);
        EXPECT_EQ(u.Button1Click(), core::RunResult::Refused);
        EXPECT_EQ(s.loginShown, c.loginShown);
        if (c.kind.empty()) {
            EXPECT_TRUE(s.messages.empty()) << s.allMessages();
        } else {
            ASSERT_EQ(s.messages.size(), 1u) << s.allMessages();
            EXPECT_EQ(s.messages[0].kind, c.kind);
            EXPECT_EQ(s.messages[0].text, c.text);
        }
        // A refusal must leave the window neither in its running state nor closed.
        EXPECT_FALSE(s.running);
        EXPECT_FALSE(s.closed);
        // The absence of dst/ABC shows that no company folder was created in the target.
        EXPECT_FALSE(fs::exists(dst + "/ABC")) << "nothing may be written";
    }
}

// The first click's login is cancelled by the null entry, so GirisTamam stays false. The second
// click is refused by the card-option check before any login, so the prompt count stays at 1 and
// the queued password is never used.
TEST_F(RunTest, ACancelledLoginAsksAgainNextTime) {
    company("ABC", "Firma", 2004);
    op.passwords = {std::nullopt, std::string("masterkey")};
    EXPECT_EQ(up.Button1Click(), core::RunResult::Refused);
    EXPECT_FALSE(up.login.GirisTamam);
    up.options.CheckCARI = up.options.CheckSTOK = false;  // refused again, before any login
    EXPECT_EQ(up.Button1Click(), core::RunResult::Refused);
    EXPECT_EQ(op.loginShown, 1);
}

// A target registry that already holds a row is checked only after the login, as the single prompt
// shows. The refusal carries the title "Bilgi" and creates no company folder.
TEST_F(RunTest, ARegistryThatListsACompanyIsRefusedAfterTheLogin) {
    company("ABC", "Firma", 2004);
    execSql(dst + "/Sirket.FDB", "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, SIRKETKODU) VALUES (1, 'Eski', 'X')");
    EXPECT_EQ(up.Button1Click(), core::RunResult::Refused);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text,
              "Selvanto 5 Şirket sistemine daha önceden şirket kaydı yapılmış.\r\nLütfen kontrol ediniz...");
    EXPECT_EQ(op.messages[0].title, "Bilgi");
    EXPECT_EQ(op.loginShown, 1);
    EXPECT_FALSE(fs::exists(dst + "/ABC"));
}

// Deleting the template from DBBackup makes the run refuse before the company list dialog opens
// and before any SIRKET row is written.
TEST_F(RunTest, AMissingTemplateIsReportedBeforeAnythingIsRegistered) {
    company("ABC", "Firma", 2004);
    fs::remove(dst + "/DBBackup/Resim.Fdb");
    EXPECT_EQ(up.Button1Click(), core::RunResult::Refused);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, dst + "/DBBackup/Resim.Fdb dosyası bulunamadı.\r\nLütfen kontrol ediniz.");
    EXPECT_EQ(op.companyListShown, 0);
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
}

TEST_F(RunTest, UnsafeCompanyCodesAreListedBeforeAnythingIsWritten) {
    makeMirkadoData(src, {});
    // Each code would lead outside its company folder if it were used as a path. The run must list
    // it in a preflight report instead of a message, leave the registry empty, and create no
    // folder beside or above the target tree.
    for (const char* code : {"../disari", "a/b", "a\\b", "C:", "..", "/kok"}) {
        SCOPED_TRACE(code);
        // The registry is emptied each round, so the report names only the current code.
        execSql(src + "/Sirket.GDB", "DELETE FROM SIRKET");
        execSql(src + "/Sirket.GDB",
                "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, SIRKETKODU, CALISMAYILI) VALUES (1, 'Firma', " +
                    lit(code) + ", 2004)");
        db::TDM d;
        ScriptedOperator s;
        core::Upgrade u(d, s);
        u.options = up.options;
        EXPECT_EQ(u.Button1Click(), core::RunResult::Refused);
        EXPECT_TRUE(s.messages.empty()) << s.allMessages();
        ASSERT_EQ(s.preflightReports.size(), 1u);
        EXPECT_NE(s.preflightReports[0].find(std::string("Şirket Kodu = ") + code), std::string::npos)
            << s.preflightReports[0];
        EXPECT_NE(s.preflightReports[0].find("Firma"), std::string::npos);
    }
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
    EXPECT_FALSE(fs::exists(tmp / "SELVANTO5/disari"));
    EXPECT_FALSE(fs::exists(tmp / "kok"));
}

// A source registry with no companies is not a refusal: the result is NoCompanies, and the window
// closes after its one message.
TEST_F(RunTest, AnEmptyCompanyListEndsTheProgramWithItsMessage) {
    makeMirkadoData(src, {});
    EXPECT_EQ(up.Button1Click(), core::RunResult::NoCompanies);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Aktarılacak Şirket kaydı bulunamadı...");
    EXPECT_TRUE(op.closed);
    EXPECT_FALSE(op.running);
}

// GHI's year 0 is expected to become the current year, taken from db::today(). The DOVIZ row
// exists only in DEF's source, so finding it only in DEF's target shows that each company is
// copied into its own database.
TEST_F(RunTest, ThreeCompaniesAreWalkedEachIntoItsOwnDatabase) {
    company("ABC", "Birinci", 2004);
    company("DEF", "İkinci", 2005);
    company("GHI", "Üçüncü", 0);
    execSql(src + "/DEF/MIRKADO.GDB", "INSERT INTO DOVIZ (BLDVKODU, SIMGE) VALUES (1, 'USD')");
    // The callback runs while the list dialog is open. After the year change the path is
    // refreshed, and the expected listing has both ABC's year and its path at 2006 instead of
    // 2004.
    op.onCompanyList = [](transfer::CompanyList& list) {
        list.setYear(0, 2006);  // the operator changes the first company's year
        list.refreshPath(0);
    };
    ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    const int thisYear = db::today().year;
    EXPECT_EQ(op.listed, (std::vector<std::string>{"ABC|2006|" + dst + "/ABC/2006", "DEF|2005|" + dst + "/DEF/2005",
                                                   "GHI|" + std::to_string(thisYear) + "|" + dst + "/GHI/" +
                                                       std::to_string(thisYear)}));
    EXPECT_EQ(op.companyTexts, (std::vector<std::string>{"Birinci / Birinci Ticaret A.Ş.",
                                                         "İkinci / İkinci Ticaret A.Ş.",
                                                         "Üçüncü / Üçüncü Ticaret A.Ş."}));
    EXPECT_EQ(count(targetDb("DEF", 2005), "DOVIZ"), 1);
    EXPECT_EQ(count(targetDb("ABC", 2006), "DOVIZ"), 0);
    EXPECT_TRUE(fs::exists(dst + "/ABC/2006/Resim.FDB"));
    EXPECT_TRUE(fs::exists(targetDb("GHI", thisYear)));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Aktarma İşlemi Tamamlandı");
    EXPECT_EQ(op.messages[0].title, "Bilgi");
    EXPECT_TRUE(op.closed);

    // The registry: companies with their years, year rows, each company's copy of the rules.
    auto rows = query(dst + "/Sirket.FDB",
                      "SELECT SIRKETKODU, CALISMAYILI, VERITABANIYOLU, BLSIRKETKODU FROM SIRKET ORDER BY BLSIRKETKODU");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(db::asString(rows[0][0]), "ABC");
    EXPECT_EQ(db::asInteger(rows[0][1]), 2006);
    EXPECT_EQ(db::asString(rows[0][2]), "C:\\ESKI\\ABC") << "the old path is stored unchanged";
    // The source key was 101, yet the target stores 1, so the run takes registry keys from the
    // target and does not copy them.
    EXPECT_EQ(db::asFloat(rows[0][3]), 1.0) << "keys come from the target's generator";
    auto years = query(dst + "/Sirket.FDB", "SELECT BLSRKODU, CYILI, YOL FROM SIRKET_YIL ORDER BY BLSYKODU");
    ASSERT_EQ(years.size(), 3u);
    EXPECT_EQ(db::asString(years[0][2]), dst + "/ABC/2006");
    EXPECT_EQ(db::asInteger(years[1][1]), 2005);
    // Nine rows: each of the three companies gets its own three rule rows.
    EXPECT_EQ(count(dst + "/Sirket.FDB", "MUH_YANSITMA2"), 9) << "3 companies x 3 rules";
    auto keys = query(dst + "/Sirket.FDB", "SELECT BLMYKODU, BLSRKODU FROM MUH_YANSITMA2 ORDER BY BLMYKODU");
    EXPECT_EQ(db::asFloat(keys[1][0]) - db::asFloat(keys[0][0]), 2.0);
    // The last rule row points to registry key 3, the third company, which matches the keys 1 to 3
    // given out above.
    EXPECT_EQ(db::asFloat(keys[8][1]), 3.0);
    EXPECT_NE(op.completionDetails.find("DOVIZ"), std::string::npos) << op.completionDetails;
}

// The same constraint text on CARI and on CARIHR gives a "box" in one case and an "error" in the
// other, so the table name decides which message is shown. Every case, including the login error,
// must clear GirisTamam.
TEST_F(RunTest, ErrorInterceptionTurnsDuplicateCodesIntoTurkishMessages) {
    struct Case {
        std::string message, kind, text;
    } cases[] = {
        {"violation of PRIMARY or UNIQUE KEY constraint \"INTEG_13\" on table \"CARI\"", "box",
         "Bu Cari Kodu daha önceden kaydedilmiş!..\r\nEski Programınızdan kontrol ediniz. Cari Kodu = "},
        {"violation of PRIMARY or UNIQUE KEY constraint \"INTEG_216\" on table \"STOK\"", "box",
         "Bu Cari Kodu daha önceden kaydedilmiş!..\r\nEski Programınızdan kontrol ediniz. Stok Kodu = "},
        {"violation of PRIMARY or UNIQUE KEY constraint \"INTEG_13\" on table \"CARIHR\"", "error",
         "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_13\" on table \"CARIHR\""},
        {"Your user name and password are not defined.", "error", "Your user name and password are not defined."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        op.messages.clear();
        // GirisTamam is set true before each call, so the false afterwards proves that this
        // message cleared it.
        up.login.GirisTamam = true;
        up.AppEventsException(c.message);
        ASSERT_EQ(op.messages.size(), 1u);
        EXPECT_EQ(op.messages[0].kind, c.kind);
        EXPECT_EQ(op.messages[0].text, c.text);
        if (c.kind == "box") {
            EXPECT_EQ(op.messages[0].title, "Dikkat");
        }
        EXPECT_FALSE(up.login.GirisTamam);
    }
}

TEST_F(RunTest, ASecondRunOnTheSameTargetIsRefusedWhileOneIsRunning) {
    company("ABC", "Firma", 2004);
    // The first run is stopped inside its company list dialog; a second run starts meanwhile.
    db::TDM d2;
    ScriptedOperator s2;
    core::Upgrade second(d2, s2);
    second.options = up.options;
    core::RunResult secondResult{};
    // The second run is started from inside the first run's company list callback. It must be
    // refused with a message before any login prompt, while the first run still completes and
    // registers its single company.
    op.onCompanyList = [&](transfer::CompanyList&) { secondResult = second.Button1Click(); };
    EXPECT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    EXPECT_EQ(secondResult, core::RunResult::Refused);
    ASSERT_EQ(s2.messages.size(), 1u);
    EXPECT_NE(s2.messages[0].text.find("başka bir Upgrade işlemi çalışıyor"), std::string::npos);
    EXPECT_EQ(s2.loginShown, 0);
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 1);
}
