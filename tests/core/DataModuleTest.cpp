/*
 * Exercises the data module that holds the connections and datasets of one upgrade: the source and
 * target company databases and the company registry. The fixture builds the three databases from
 * SQL scripts and opens a connection and a transaction for each one a test needs. For the two
 * company databases it also reopens that group's datasets. The tests then check how a post fills
 * keys from generators and copies parent keys into child rows, how values are cut and converted to
 * column types, how a narrowed dataset puts off its select, and how database errors are reported.
 */
#include <gtest/gtest.h>

#include "FbTestDb.h"
#include "db/DataModule.h"
#include "db/fb/Firebird.h"

using namespace testsupport;

namespace {

// Fresh databases for each test. The target company, the source company and the registry each come
// from their own script in a temporary folder, so generators start from the script's values.
class DataModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = tmp / "target/MIRKADO.FDB";
        source = tmp / "source/MIRKADO.GDB";
        registry = tmp / "target/Sirket.FDB";
        createDatabase(target, "target_company.sql");
        createDatabase(source, "source_company.sql");
        createDatabase(registry, "target_registry.sql");
    }
    // The target connection and transaction, plus the datasets of the target company group.
    void openTarget() { open(dm.Mirkado5_DB, dm.Mirkado5_Tr, target, db::DatasetGroup::TargetCompany); }
    // The source connection and transaction, plus the datasets of the source company group.
    void openSource() { open(dm.Mirkado4_DB, dm.Mirkado4_Tr, source, db::DatasetGroup::SourceCompany); }
    // DatasetGroup::None opens no datasets, so registry tests open Sirket5_Ds and Yans2_Ds
    // themselves.
    void openRegistry() { open(dm.Sirket5_DB, dm.Sirket5_Tr, registry, db::DatasetGroup::None); }
    // Sets the name and parameters before the connection opens, then starts the transaction. Only
    // after both does it reopen the group's datasets.
    void open(db::Connection& c, db::Transaction& tr, const std::string& path, db::DatasetGroup group) {
        c.DatabaseName = path;
        c.Params = testParams();
        c.open();
        tr.start();
        if (group != db::DatasetGroup::None) dm.reopenGroup(group);
    }

    TempDir tmp;
    std::string target, source, registry;
    db::TDM dm;
};

}  // namespace

// On a fresh target the first card posted gets key 1 and the second key 2. Each bank row posted
// right after its card carries that card's BLCRKODU.
TEST_F(DataModuleTest, PostedRowsTakeKeysFromTheirGenerators) {
    openTarget();
    for (const char* code : {"A1", "A2"}) {
        dm.Cari5_Ds.append();
        dm.Cari5_Ds.set("CARIKODU", code);
        dm.Cari5_Ds.post();
        // The posted card is the current row; its children take its key.
        dm.CariBk5_Ds.append();
        dm.CariBk5_Ds.set("DOVIZ_SIMGE", "USD");
        dm.CariBk5_Ds.post();
        EXPECT_EQ(dm.CariBk5_Ds.asFloat("BLCRKODU"), dm.Cari5_Ds.asFloat("BLCRKODU"));
    }
    // After the loop the current card is A2 with key 2, and the second bank row also drew key 2
    // from its own generator.
    EXPECT_EQ(dm.Cari5_Ds.asFloat("BLCRKODU"), 2.0);
    EXPECT_EQ(dm.CariBk5_Ds.asFloat("BLBKKODU"), 2.0);
    dm.Mirkado5_DB.close();  // closing commits
    auto rows = query(target, "SELECT BLCRKODU, CARIKODU FROM CARI ORDER BY BLCRKODU");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(db::asString(rows[1][1]), "A2");
    // The second bank row, drawn while A2 was current, points to card 2.
    EXPECT_EQ(count(target, "CARIBK", "BLCRKODU = 2"), 1);
}

// A key set before the post is kept as it is. The parent key and the parent's group name are still
// copied from the current CARIGRUP row into BLCGKODU and GRUP_ADI2.
TEST_F(DataModuleTest, AFilledKeyIsKeptAndParentsAreStillSet) {
    openTarget();
    dm.CGrup5_Ds.append();
    dm.CGrup5_Ds.set("GRUP_ADI", "A");
    dm.CGrup5_Ds.post();
    dm.CGrup25_Ds.append();
    dm.CGrup25_Ds.set("BLC2KODU", 77.0);
    dm.CGrup25_Ds.set("GRUP_ADI", "alt");
    dm.CGrup25_Ds.post();
    EXPECT_EQ(dm.CGrup25_Ds.asFloat("BLC2KODU"), 77.0);
    EXPECT_EQ(dm.CGrup25_Ds.asFloat("BLCGKODU"), dm.CGrup5_Ds.asFloat("BLCGKODU"));
    EXPECT_EQ(dm.CGrup25_Ds.asString("GRUP_ADI2"), "A");
    // NewKodu with 0 returns the generator's current value, so 0 here shows that the post with key
    // 77 drew nothing from CARIGRUP2_GEN.
    EXPECT_EQ(dm.NewKodu(0, "CARIGRUP2_GEN"), 0) << "the generator must not move for a filled key";
}

// The registry's rule rows draw keys two apart, so three posts give 2, 4 and 6. Each post also
// copies the current company's BLSIRKETKODU into BLSRKODU.
TEST_F(DataModuleTest, RegistryRulesStepTheirGeneratorByTwo) {
    openRegistry();
    dm.Sirket5_Ds.open();
    dm.Sirket5_Ds.append();
    dm.Sirket5_Ds.set("KISAAD", "Firma");
    dm.Sirket5_Ds.post();
    dm.Yans2_Ds.open();
    std::vector<double> keys;
    for (int i = 0; i < 3; ++i) {
        dm.Yans2_Ds.append();
        dm.Yans2_Ds.set("BLMSKODU", 1.0);
        dm.Yans2_Ds.post();
        keys.push_back(dm.Yans2_Ds.asFloat("BLMYKODU"));
        EXPECT_EQ(dm.Yans2_Ds.asFloat("BLSRKODU"), dm.Sirket5_Ds.asFloat("BLSIRKETKODU"));
    }
    EXPECT_EQ(keys, (std::vector<double>{2, 4, 6}));
}

// Target CARIGRUP_GEN is dropped, and source CARIKODU_GEN is set to 250 while target CARIKODU_GEN
// stays at its script value.
TEST_F(DataModuleTest, GeneratorRoutinesReadMoveAndFailQuietly) {
    execSql(target, "DROP GENERATOR CARIGRUP_GEN");
    execSql(source, "SET GENERATOR CARIKODU_GEN TO 250");
    openTarget();
    openSource();
    EXPECT_EQ(dm.NewKodu(0, "CARIKODU_GEN"), 0);
    // Mirkado4GenValue reads 250 from the source, and NewKodu applies it to the target's
    // generator, which then reads 250.
    EXPECT_EQ(dm.NewKodu(dm.Mirkado4GenValue("CARIKODU_GEN"), "CARIKODU_GEN"), 250);
    EXPECT_EQ(dm.Mirkado4GenValue("CARIKODU_GEN"), 250) << "reading the source moves nothing";
    // On the target a missing generator gives -1 from NewKodu, while reading a missing source
    // generator throws.
    EXPECT_EQ(dm.NewKodu(1, "YOK_GEN"), -1);
    EXPECT_THROW(dm.Mirkado4GenValue("YOK_GEN"), db::fb::Error);
    // A missing generator stores -1 in the key, without a message.
    dm.CGrup5_Ds.append();
    dm.CGrup5_Ds.set("GRUP_ADI", "G");
    dm.CGrup5_Ds.post();
    EXPECT_EQ(dm.CGrup5_Ds.asFloat("BLCGKODU"), -1.0);

    execSql(source, "INSERT INTO DOVIZ (BLDVKODU, SIMGE) VALUES (1, 'USD'); INSERT INTO DOVIZ (BLDVKODU, SIMGE) VALUES (2, 'EUR')");
    // KayitSayisiAl counts the non-NULL values of one column. TARIH was never filled, so it counts
    // 0, and a missing table gives -1.
    EXPECT_EQ(dm.KayitSayisiAl("DOVIZ", "BLDVKODU"), 2);
    EXPECT_EQ(dm.KayitSayisiAl("DOVIZ", "TARIH"), 0) << "only values are counted";
    EXPECT_EQ(dm.KayitSayisiAl("YOKTABLO", "X"), -1);
}

// Text longer than its column is cut to the column's length: 40 K become 30, and eight letters
// become six in DVZBRM. Empty text is stored as NULL.
TEST_F(DataModuleTest, TextIsCutToItsColumnAndEmptyTextIsNull) {
    openTarget();
    dm.Cari5_Ds.append();
    dm.Cari5_Ds.set("CARIKODU", std::string(40, 'K'));
    dm.Cari5_Ds.set("GRUBU", "");
    dm.Cari5_Ds.set("DVZBRM", "ABCDEFGH");
    dm.Cari5_Ds.set("ISK_ORAN", 12.5);
    dm.Cari5_Ds.set("ISKONTO", std::int64_t{1});  // a number into a flag column arrives as its text
    dm.Cari5_Ds.post();
    dm.Mirkado5_DB.close();
    auto row = query(target, "SELECT CARIKODU, GRUBU, DVZBRM, ISK_ORAN, ISKONTO, KLIM_CEKSEN FROM CARI")[0];
    EXPECT_EQ(db::asString(row[0]), std::string(30, 'K'));
    EXPECT_TRUE(db::isNull(row[1]));
    EXPECT_EQ(db::asString(row[2]), "ABCDEF");
    EXPECT_EQ(db::asFloat(row[3]), 12.5);
    EXPECT_EQ(db::asString(row[4]), "1");
    EXPECT_EQ(db::asString(row[5]), "0") << "columns outside the insert take the database's default";
}

// The source row mixes numeric, fixed-char, timestamp and Turkish text columns, so copying by name
// has to convert between the column types.
TEST_F(DataModuleTest, CopyByNameConvertsBetweenSqlTypes) {
    execSql(source,
            "INSERT INTO CARI (BLCRKODU, CARIKODU, ISKONTO, ISK_ORAN, KAYIT_TARIHI, DVZKUL, ADRES1, DEVIR_BRC) "
            "VALUES (125, 'c1', '1', 12.25, '2004-05-06 13:14:15', '0', " + lit(w("Çarşı")) + ", 99)");
    openTarget();
    openSource();
    ASSERT_FALSE(dm.Cari4_Ds.eof());
    EXPECT_EQ(dm.Cari4_Ds.column("ISK_ORAN").kind, db::fb::Kind::Numeric);
    EXPECT_TRUE(dm.Cari4_Ds.column("ISKONTO").fixedChar);
    dm.Cari5_Ds.append();
    // Every column with the same name is copied except those listed, so the target draws its own
    // key, 1, instead of the source's 125.
    dm.Cari5_Ds.copyByName(dm.Cari4_Ds, {"BLCRKODU"});
    dm.Cari5_Ds.post();
    EXPECT_EQ(dm.Cari5_Ds.asFloat("BLCRKODU"), 1.0) << "the source key is not carried";
    dm.Mirkado5_DB.close();
    auto row = query(target, "SELECT CARIKODU, ISKONTO, ISK_ORAN, KAYIT_TARIHI, DVZKUL, ADRES1 FROM CARI")[0];
    EXPECT_EQ(db::asString(row[0]), "c1");
    EXPECT_EQ(db::asString(row[1]), "1");
    EXPECT_DOUBLE_EQ(db::asFloat(row[2]), 12.25);
    // A timestamp copied into the target's date column reads back as its date.
    EXPECT_EQ(*db::asDate(row[3]), (db::Date{2004, 5, 6}));
    EXPECT_EQ(db::asString(row[4]), "0");
    EXPECT_EQ(db::asString(row[5]), w("Çarşı"));
}

// Locate sees a row inserted before the dataset opened and a row posted in this session. It
// matches only the whole value, with case counting.
TEST_F(DataModuleTest, LocateFindsExactNamesIncludingRowsPostedThisSession) {
    execSql(target, "INSERT INTO CARIGRUP (BLCGKODU, GRUP_ADI, ACIKLAMA) VALUES (100, 'Toptan', 'şablon')");
    openTarget();
    dm.CGrup5_Ds.append();
    dm.CGrup5_Ds.set("GRUP_ADI", "Perakende");
    dm.CGrup5_Ds.post();
    EXPECT_TRUE(dm.CGrup5_Ds.locate("GRUP_ADI", std::string("Toptan")));
    EXPECT_EQ(dm.CGrup5_Ds.asFloat("BLCGKODU"), 100.0);
    EXPECT_TRUE(dm.CGrup5_Ds.locate("GRUP_ADI", std::string("Perakende")));
    EXPECT_EQ(dm.CGrup5_Ds.asFloat("BLCGKODU"), 1.0);
    EXPECT_FALSE(dm.CGrup5_Ds.locate("GRUP_ADI", std::string("toptan"))) << "case counts";
    EXPECT_FALSE(dm.CGrup5_Ds.locate("GRUP_ADI", std::string("Top")));
}

// selectsRun counts the selects a connection has run, so an unchanged count proves that narrowing,
// appending, setting fields and posting ran none.
TEST_F(DataModuleTest, ANarrowedDatasetRunsItsSelectOnlyWhenSomethingReadsIt) {
    // Appending to a dataset narrowed to a new card reads nothing back: on a table without an index on the
    // card's key, that read would be a pass over the whole, growing table for every card.
    execSql(target, "INSERT INTO CARIHR (BLCHKODU, BLCRKODU, IS_TURU) VALUES (100, 7, 'Eski')");
    openTarget();
    db::Dataset& hr = dm.CariHr5_Ds;
    // Narrows CARIHR to one card's rows through a parameter and opens the dataset, which does not
    // yet run the select.
    auto narrow = [&](double card) {
        hr.setSql({"SELECT * FROM CARIHR", "WHERE BLCRKODU=?"}, {card});
        hr.open();
    };
    const std::size_t before = dm.Mirkado5_DB.selectsRun();
    for (double card : {1.0, 2.0, 3.0}) {
        narrow(card);
        for (const char* kind : {"Devir", "Fatura"}) {
            hr.append();
            hr.set("BLCRKODU", card);
            hr.set("IS_TURU", kind);
            EXPECT_EQ(hr.asString("IS_TURU"), kind) << "the appended row is read without the select";
            hr.post();
            EXPECT_EQ(hr.asFloat("BLCRKODU"), card) << "the posted row is the current one";
        }
    }
    EXPECT_EQ(dm.Mirkado5_DB.selectsRun(), before);

    // Whatever reads rows runs the select once and sees the rows it selects, those of the template and those
    // posted this session.
    struct Case {
        const char* first;  // how the rows are first read
        double card;
        std::vector<std::string> kinds;
    } cases[] = {{"eof", 7, {"Eski"}}, {"value", 2, {"Devir", "Fatura"}}, {"next", 3, {"Devir", "Fatura"}},
                 {"after a cancelled append", 2, {"Devir", "Fatura"}}, {"eof", 9, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + std::to_string(c.card));
        narrow(c.card);
        const std::size_t selects = dm.Mirkado5_DB.selectsRun();
        std::vector<std::string> kinds;
        if (std::string(c.first) == "value") {
            kinds.push_back(hr.asString("IS_TURU"));
            hr.next();
        } else if (std::string(c.first) == "next") {
            // The first row is stepped over without being read, so its known kind is pushed by
            // hand before the loop reads the second.
            hr.next();  // from the first row to the second
            kinds.push_back("Devir");
        } else if (std::string(c.first) == "after a cancelled append") {
            hr.append();
            hr.cancel();
        }
        for (; !hr.eof(); hr.next()) kinds.push_back(hr.asString("IS_TURU"));
        EXPECT_EQ(kinds, c.kinds);
        // However the rows are first read, exactly one select runs for that narrowing.
        EXPECT_EQ(dm.Mirkado5_DB.selectsRun(), selects + 1);
    }
}

// Fifty rows are walked from first to end and counted. first() then goes back to the first row,
// where locate can still search the rows.
TEST_F(DataModuleTest, SourceDatasetsStreamAndReopenOnTheNewCompany) {
    std::string script;
    for (int i = 1; i <= 50; ++i)
        script += "INSERT INTO DOVIZ (BLDVKODU, SIMGE, ALIS) VALUES (" + std::to_string(i) + ", 'D" +
                  std::to_string(i) + "', 1.5);";
    execSql(source, script);
    openSource();
    int n = 0;
    for (dm.Doviz4_Ds.first(); !dm.Doviz4_Ds.eof(); dm.Doviz4_Ds.next()) ++n;
    EXPECT_EQ(n, 50);
    dm.Doviz4_Ds.first();
    EXPECT_EQ(dm.Doviz4_Ds.asString("SIMGE"), "D1");
    EXPECT_DOUBLE_EQ(dm.Doviz4_Ds.asFloat("ALIS"), 1.5);
    EXPECT_TRUE(dm.Doviz4_Ds.locate("SIMGE", std::string("D7")));
    EXPECT_TRUE(dm.Doviz4_Ds.active());
    // Datasets of group 0 stay closed after the group is reopened.
    EXPECT_FALSE(dm.CariHr4_Ds.active()) << "group-0 datasets are opened by their users";
    // A narrowed statement runs as given.
    dm.CariBk4_Ds.setSql({"SELECT * FROM CARIBK", "WHERE BLCRKODU=125"});
    dm.CariBk4_Ds.open();
    EXPECT_TRUE(dm.CariBk4_Ds.eof());
    // Closing a connection also closes the datasets opened on it.
    dm.Mirkado4_DB.close();
    EXPECT_FALSE(dm.Doviz4_Ds.active());
}

// The first post of AYNI succeeds and the second breaks the unique code. The exception text must
// carry the constraint name and the table name given by the database.
TEST_F(DataModuleTest, DatabaseErrorsCarryTheDatabaseText) {
    openTarget();
    for (int i = 0; i < 2; ++i) {
        dm.Cari5_Ds.append();
        dm.Cari5_Ds.set("CARIKODU", "AYNI");
        if (i == 0) {
            dm.Cari5_Ds.post();
            continue;
        }
        try {
            dm.Cari5_Ds.post();
            FAIL() << "a duplicate code must be refused";
        } catch (const db::fb::Error& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("INTEG_13"), std::string::npos) << m;
            EXPECT_NE(m.find("\"CARI\""), std::string::npos) << m;
            EXPECT_EQ(dm.Cari5_Ds.asString("CARIKODU"), "AYNI") << "the refused row stays current";
        }
    }
}

// A statement is prepared once and executed for rows whose NULLs sit in different places. The same
// numeric column gets an integer, a double and a numeric string, and the date column gets a date
// and a timestamp.
TEST_F(DataModuleTest, ParametersOfAnyKindReachColumnsOfAnyType) {
    // Rows that differ in which values are empty share prepared messages; a scaled column still gets the
    // value, not its digits.
    db::fb::AttachOptions o;
    o.params = testParams();
    auto att = db::fb::Attachment::open(source, o);
    {
        db::fb::Transaction tr(*att);
        db::fb::Statement ins(*att, tr,
                              "INSERT INTO CARIHR (BLCHKODU, BLCRKODU, IS_TURU, KPB_BTUT, DVZKUL, TARIHI) "
                              "VALUES (?, ?, ?, ?, ?, ?)");
        const std::vector<std::vector<db::Value>> rows = {
            {1.0, 1.0, std::string("a"), db::kNull, db::kNull, db::kNull},
            {2.0, 2.0, std::string("b"), std::int64_t{125}, std::string("1"), db::Date{2004, 2, 29}},
            {3.0, 3.0, std::string("c"), 12.345, db::kNull, db::kNull},
            {4.0, 4.0, std::string("d"), std::string("7.5"), std::string("0"), db::Timestamp{{2004, 3, 1}, {10, 0, 0, 0}}},
        };
        // All four inserts run in one transaction, which is committed before the attachment is
        // detached so that query sees the rows.
        for (const auto& r : rows) ins.execute(tr, r);
        tr.commit();
    }
    att->detach();
    auto got = query(source, "SELECT KPB_BTUT, DVZKUL, TARIHI FROM CARIHR ORDER BY BLCHKODU");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(db::isNull(got[0][0]));
    EXPECT_EQ(db::asFloat(got[1][0]), 125.0);
    EXPECT_EQ(db::asFloat(got[2][0]), 12.35) << "NUMERIC(15,2) rounds";
    EXPECT_EQ(db::asFloat(got[3][0]), 7.5);
    EXPECT_EQ(db::asString(got[1][1]), "1");
    EXPECT_EQ(*db::asDate(got[1][2]), (db::Date{2004, 2, 29}));
    // A timestamp bound to the TARIHI column reads back as its date.
    EXPECT_EQ(*db::asDate(got[3][2]), (db::Date{2004, 3, 1}));
}
