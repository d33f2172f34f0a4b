// The company list's rules and the registration of InterBase-source companies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FbTestDb.h"
#include "RunSetup.h"
#include "ScriptedOperator.h"
#include "core/run/Upgrade.h"
#include "transfer/Transfers.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Each test gets a source folder M4 and a target folder S5 under tmp, filled with data, and runs
// with CheckSTOK and CheckCARI off unless the test turns them on.
class CompanyTest : public ::testing::Test, protected testsupport::RunSetup {
protected:
    void SetUp() override {
        src = tmp / "M4";
        dst = tmp / "S5";
        makeSelvantoData(dst);
        makeMirkadoData(src, {});
        up.options.DKaynak = src;
        up.options.DrHedef = dst;
        up.options.CheckSTOK = false;
        up.options.CheckCARI = false;
    }
    // Registry rows: key, code, short name, working year (empty text for NULL).
    void registry(const std::string& rows) { execSql(src + "/Sirket.GDB", rows); }
    // Inserts one registry row. The year goes into the SQL unquoted, and an empty year becomes the
    // NULL literal.
    void row(int key, const std::string& code, const std::string& name, const std::string& year) {
        registry("INSERT INTO SIRKET (BLSIRKETKODU, SIRKETKODU, KISAAD, CALISMAYILI) VALUES (" +
                 std::to_string(key) + ", " + lit(w(code)) + ", " + lit(w(name)) + ", " +
                 (year.empty() ? "NULL" : year) + ")");
    }
};

}  // namespace

// Years of -3, 0 and NULL all come back as the current year, while 2004 stays. A 30-character
// short name is kept whole, and the folder is target/code/year.
TEST_F(CompanyTest, TheListDefaultsYearsAndRefusesInsertsAndDeletes) {
    row(1, "A", "Eksi", "-3");
    row(2, "B", "Sifir", "0");
    row(3, "C", "Bos", "");
    row(4, "D", std::string(30, 'x'), "2004");
    up.options.CheckCARI = true;  // the run goes as far as the list; the transfer stops it later
    transfer::CompanyList* shown = nullptr;
    op.onCompanyList = [&](transfer::CompanyList& list) { shown = &list; };
    up.options.DrHedef = dst;
    up.Button1Click();
    ASSERT_NE(shown, nullptr);
    auto& list = up.companies;
    const int thisYear = db::today().year;
    ASSERT_EQ(list.size(), 4u);
    // Rows 0 to 2 are the -3, 0 and NULL cases.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(list.year(i), thisYear) << i;
    EXPECT_EQ(list.year(3), 2004);
    EXPECT_EQ(list.row(3).KISAAD, std::string(30, 'x'));
    EXPECT_EQ(list.row(3).DBYOLU, dst + "/D/2004");
    EXPECT_TRUE(list.ListeYuklendi);
    // The list refuses inserts and deletes, and its size stays at four.
    EXPECT_FALSE(list.insertRow({}));
    EXPECT_FALSE(list.deleteRow(0));
    EXPECT_EQ(list.size(), 4u);
    // Enter after an edit refreshes the folder; an emptied year is refused and the row keeps its year (its
    // folder would end in an empty segment no database could be opened from).
    EXPECT_TRUE(list.setYear(3, 2005));
    EXPECT_EQ(list.row(3).DBYOLU, dst + "/D/2004") << "the folder follows only on Enter";
    list.refreshPath(3);
    EXPECT_EQ(list.row(3).DBYOLU, dst + "/D/2005");
    // Clearing a year returns false, so the following refreshPath still uses the current year.
    EXPECT_FALSE(list.setYear(0, std::nullopt));
    list.refreshPath(0);
    EXPECT_EQ(list.row(0).DBYOLU, dst + "/A/" + std::to_string(thisYear));
    EXPECT_EQ(list.year(0), thisYear);
}

// Filling twice leaves one row, so a second fill replaces the list rather than appending to it.
// Backslashes in the given folder come out as '/', giving "C:/TORVANEX/SELVANTO5/DATA/A/2004".
TEST_F(CompanyTest, ASecondShowingFillsTheListAgain) {
    row(1, "A", "Bir", "2004");
    transfer::CompanyList list;
    dm.Sirket4_DB.DatabaseName = src + "/Sirket.GDB";
    dm.Sirket4_DB.Params = testParams();
    dm.Sirket4_DB.open();
    dm.Sirket4_Tr.start();
    list.fillFromInterBase(dm.Sirket4_Ds, "C:\\TORVANEX\\SELVANTO5\\DATA", 2026);
    list.fillFromInterBase(dm.Sirket4_Ds, "C:\\TORVANEX\\SELVANTO5\\DATA", 2026);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.row(0).DBYOLU, "C:/TORVANEX/SELVANTO5/DATA/A/2004");
}

namespace {

// Registers the companies as the run does before its per-company loop, and commits the registry.
bool registerCompanies(core::Upgrade& up, db::TDM& dm, const std::string& src, const std::string& dst) {
    // The target registry is opened before the source; because of the short-circuit, the source is
    // never opened if the target fails. Sirket5_DB is closed whether or not the transfer
    // succeeded.
    core::Upgrade::RunScope run(up);
    if (!up.IBSirketAc(db::Role::TargetRegistry, dst) || !up.IBSirketAc(db::Role::SourceRegistry, src))
        return false;
    bool ok = transfer::IBSirketAktar(run.context);
    dm.Sirket5_DB.close();
    return ok;
}

}  // namespace

// The target generator is set to 40, so the new company's key must be 41 rather than the source's
// 500. The source's stored path is copied as text, TCKIMLIK stays NULL and MUH_TIPI keeps its
// default "T".
TEST_F(CompanyTest, RegistrationCopiesTheRegistryRowWithTheChosenYear) {
    registry("INSERT INTO SIRKET (BLSIRKETKODU, KURULUSTARIH, KISAAD, TICARIUNVAN, ADRES1, NOT3, CALISMAYILI, "
             "VERITABANIYOLU, AKTIF, SIRKETKODU, BLRSKODU) VALUES (500, '1999-01-02', " + lit(w("Çiçek")) + ", " +
             lit(w("Çiçek Ticaret Ltd. Şti.")) + ", 'Adres', 'Not', 2004, 'C:\\M4\\DATA\\CCK', '1', 'CCK', 9)");
    execSql(dst + "/Sirket.FDB", "SET GENERATOR SIRKET_GEN TO 40");
    op.onCompanyList = [](transfer::CompanyList& l) {
        // The folder follows a year change only after refreshPath, so both calls are needed for
        // the 2005 folder to be used.
        l.setYear(0, 2005);
        l.refreshPath(0);
    };
    ASSERT_TRUE(registerCompanies(up, dm, src, dst)) << op.allMessages();
    EXPECT_TRUE(fs::exists(dst + "/CCK/2005/Mirkado.FDB"));
    EXPECT_TRUE(fs::exists(dst + "/CCK/2005/Resim.FDB"));
    auto r = query(dst + "/Sirket.FDB",
                   "SELECT BLSIRKETKODU, KURULUSTARIH, KISAAD, TICARIUNVAN, ADRES1, NOT3, CALISMAYILI, "
                   "VERITABANIYOLU, AKTIF, SIRKETKODU, BLRSKODU, TCKIMLIK, MUH_TIPI FROM SIRKET");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(db::asFloat(r[0][0]), 41.0) << "the key comes from the target generator, never the source";
    EXPECT_EQ(*db::asDate(r[0][1]), (db::Date{1999, 1, 2}));
    EXPECT_EQ(db::asString(r[0][2]), w("Çiçek"));
    EXPECT_EQ(db::asString(r[0][3]), w("Çiçek Ticaret Ltd. Şti."));
    EXPECT_EQ(db::asString(r[0][4]), "Adres");
    EXPECT_EQ(db::asString(r[0][5]), "Not");
    EXPECT_EQ(db::asInteger(r[0][6]), 2005);
    EXPECT_EQ(db::asString(r[0][7]), "C:\\M4\\DATA\\CCK");
    EXPECT_EQ(db::asString(r[0][8]), "1");
    EXPECT_EQ(db::asString(r[0][9]), "CCK");
    EXPECT_EQ(db::asFloat(r[0][10]), 9.0);
    EXPECT_TRUE(db::isNull(r[0][11]));
    EXPECT_EQ(db::asString(r[0][12]), "T") << "columns the insert does not name keep their defaults";
    // One SIRKET_YIL row links key 41 and year 2005 to the folder actually made.
    auto y = query(dst + "/Sirket.FDB", "SELECT BLSRKODU, CYILI, YOL FROM SIRKET_YIL");
    ASSERT_EQ(y.size(), 1u);
    EXPECT_EQ(db::asFloat(y[0][0]), 41.0);
    EXPECT_EQ(db::asInteger(y[0][1]), 2005);
    EXPECT_EQ(db::asString(y[0][2]), dst + "/CCK/2005");
    auto m = query(dst + "/Sirket.FDB",
                   "SELECT BLMYKODU, BLMSKODU, MUHKODU, BLSRKODU, MASTER FROM MUH_YANSITMA2 ORDER BY BLMYKODU");
    // Three MUH_YANSITMA2 copies are expected in key order 2 to 6, each pointing at company 41
    // with MASTER NULL.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(db::asFloat(m[0][0]), 2.0);
    EXPECT_EQ(db::asFloat(m[2][0]), 6.0);
    EXPECT_EQ(db::asString(m[1][2]), "320");
    EXPECT_EQ(db::asFloat(m[2][1]), 2.0);
    EXPECT_EQ(db::asFloat(m[2][3]), 41.0);
    EXPECT_TRUE(db::isNull(m[2][4]));
}

// Two companies with the same code and year both register and share one folder. MUH_YANSITMA is
// emptied first, so no rule copies are made.
TEST_F(CompanyTest, SameCodeAndYearShareAFolderAndBothAreRegistered) {
    row(1, "AYNI", "Bir", "2004");
    row(2, "AYNI", "Iki", "2004");
    execSql(dst + "/Sirket.FDB", "DELETE FROM MUH_YANSITMA");
    up.options.DrHedef = dst + "/";  // a trailing separator is used as typed
    ASSERT_TRUE(registerCompanies(up, dm, src, dst + "/"));
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 2);
    EXPECT_EQ(count(dst + "/Sirket.FDB", "MUH_YANSITMA2"), 0) << "no rules, no copies";
    auto y = query(dst + "/Sirket.FDB", "SELECT YOL FROM SIRKET_YIL ORDER BY BLSYKODU");
    ASSERT_EQ(y.size(), 2u);
    // The trailing separator is stored as typed, giving "//" in YOL, while the folder on disk is
    // the same dst/AYNI/2004.
    EXPECT_EQ(db::asString(y[1][0]), dst + "//AYNI/2004");
    EXPECT_TRUE(fs::exists(dst + "/AYNI/2004/Mirkado.FDB"));
}

TEST_F(CompanyTest, AFolderThatCannotBeMadeStopsTheRunWithNothingRegistered) {
    row(1, "ENGEL", "Bir", "2004");
    createDatabase(src + "/ENGEL/MIRKADO.GDB", "source_company.sql");
    // A regular file named ENGEL stands where the company folder must go, so dst/ENGEL/2004 cannot
    // be created.
    std::ofstream(dst + "/ENGEL") << "bir dosya, klasör değil";
    up.options.CheckCARI = true;
    // The run ends Failed with exactly one message naming the folder, no SIRKET row written, and
    // running false.
    EXPECT_EQ(up.Button1Click(), core::RunResult::Failed);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, dst + "/ENGEL/2004 klasörü oluşturulamadı.\r\n"
                                         "Lütfen hedef klasörün yazılabilir olduğunu kontrol ediniz.");
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
    EXPECT_FALSE(op.running);
}
