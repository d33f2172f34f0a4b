// Tables written by real Paradox tools, read exactly as an independent reader decoded them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FbTestDb.h"
#include "db/Codepage.h"
#include "db/paradox/Dump.h"
#include "db/paradox/Table.h"

namespace {

namespace fs = std::filesystem;
using db::paradox::Error;
using db::paradox::FieldType;
using db::paradox::Table;

const std::string kFixtures = SELVANTO_SHARED_DIR "/fixtures/paradox";

std::vector<std::string> expectedLines(const std::string& table) {
    std::ifstream in(kFixtures + "/expected/" + table + ".txt", std::ios::binary);
    EXPECT_TRUE(in) << table;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The fixtures live outside the repository; a clone without them skips these tests, saying which folder is missing.
void skipWithoutFixtures() {
    if (!fs::is_directory(kFixtures)) GTEST_SKIP() << "the folder " << kFixtures << " is missing";
}

class FixtureTable : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { skipWithoutFixtures(); }
};

class Fixtures : public ::testing::Test {
protected:
    void SetUp() override { skipWithoutFixtures(); }
};

TEST_P(FixtureTable, ReadsAsTheExpectedDump) {
    const std::string name = GetParam();
    std::vector<std::string> expected = expectedLines(name);
    ASSERT_FALSE(expected.empty());
    // A table without a code page is shown as the program reads it, and its header line says so.
    std::string header = expected[0];
    if (name == "AREACODE.DB") header.insert(header.find(" fields "), " (shown as 1254)");
    EXPECT_EQ(db::paradox::dump::headerLine(db::paradox::readHeader(kFixtures + "/" + name)), header);

    Table t("T", name);
    t.setFolder(kFixtures);
    t.open();
    ASSERT_TRUE(t.active());
    EXPECT_EQ(t.recordCount(), static_cast<std::int32_t>(expected.size() - 1));
    EXPECT_EQ(t.recordCount(), t.info().recordCount);
    std::size_t line = 1;
    for (t.first(); !t.eof(); t.next(), ++line) {
        ASSERT_LT(line, expected.size()) << "more records than expected";
        EXPECT_EQ(db::paradox::dump::recordLine(t), expected[line]) << name << " record " << line;
    }
    EXPECT_EQ(line, expected.size());

    // A second pass reads the same again.
    t.first();
    ASSERT_FALSE(t.eof());
    EXPECT_EQ(db::paradox::dump::recordLine(t), expected[1]);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureTable,
                         ::testing::Values("AREACODE.DB", "CUSTOMER.DB", "DECIMAL.DB", "ORDERS.DB", "date4.db",
                                           "date7.db", "fmemo.db", "logical.db", "long.db", "memo.db", "time.db",
                                           "timestamp.db"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return n;
                         });

TEST_F(Fixtures, EncryptedTableIsRefusedNamingTheFile) {
    Table t("T", "encrypted.db");
    t.setFolder(kFixtures);
    try {
        t.open();
        FAIL() << "an encrypted table was opened";
    } catch (const Error& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find("encrypted.db"), std::string::npos) << msg;
        EXPECT_NE(msg.find("password"), std::string::npos) << msg;
    }
    EXPECT_FALSE(t.active());
    EXPECT_TRUE(t.eof());
    auto h = db::paradox::readHeader(kFixtures + "/encrypted.db");
    EXPECT_TRUE(h.info.encrypted);
    EXPECT_EQ(h.fields.size(), 2u);
}

TEST_F(Fixtures, TypedReadingRules) {
    Table t("Cust", "customer.db");  // the file is CUSTOMER.DB: found without regard to case
    t.setFolder(kFixtures);
    t.open();
    EXPECT_EQ(t.info().fileVersion, 12);
    EXPECT_EQ(t.info().codePage, 1252);
    EXPECT_TRUE(t.info().indexed);
    EXPECT_TRUE(t.hasField("custno"));
    EXPECT_FALSE(t.hasField("NoSuchField"));
    EXPECT_EQ(t.asFloat("CustNo"), 1);
    EXPECT_EQ(t.asString("FirstName"), "Luke");
    EXPECT_EQ(t.asString("Comments"), "Small comment (less 100 symbols)");
    ASSERT_TRUE(t.asDate("DateEntered").has_value());
    EXPECT_EQ(*t.asDate("DateEntered"), (db::Date{1996, 2, 2}));
    EXPECT_THROW(t.value("NoSuchField"), Error);

    // The memo kept in a block of its own reads whole; CR LF stay as they are.
    t.next();
    t.next();
    t.next();
    std::string memo = t.asString("Comments");
    EXPECT_EQ(memo.size(), 56864u);
    EXPECT_EQ(memo.rfind(" The PARADOX File Structure", 0), 0u);
    EXPECT_NE(memo.find("\r\n"), std::string::npos);

    Table l("L", "LONG.DB");
    l.setFolder(kFixtures);
    l.open();
    l.next();
    l.next();
    EXPECT_TRUE(db::isNull(l.value("LONG")));
    EXPECT_EQ(l.asFloat("LONG"), 0);  // NULL number reads 0
    EXPECT_EQ(l.asString("LONG"), "");
    EXPECT_EQ(std::get<std::int64_t>(l.value("Id")), 3);

    Table d("D", "date7.db");
    d.setFolder(kFixtures);
    d.open();
    for (int i = 0; i < 3; ++i) d.next();
    EXPECT_FALSE(d.asDate("DATE").has_value());  // NULL dates stay NULL
    EXPECT_EQ(std::get<db::Time>(d.value("TIME")), (db::Time{10, 0, 0, 0}));

    Table b("B", "logical.db");
    b.setFolder(kFixtures);
    b.open();
    EXPECT_TRUE(b.asBoolean("BOOL"));
    b.next();
    EXPECT_FALSE(b.asBoolean("BOOL"));

    Table ts("TS", "timestamp.db");
    ts.setFolder(kFixtures);
    ts.open();
    EXPECT_TRUE(db::isNull(ts.value("Timestamp")));
    EXPECT_FALSE(ts.asDate("Timestamp").has_value());
    ts.next();
    EXPECT_EQ(std::get<db::Timestamp>(ts.value("Timestamp")), (db::Timestamp{{2020, 2, 1}, {1, 0, 1, 0}}));
}

// Real tables of each kind of code page with Turkish text put into them as the old programs stored it: the
// raw Windows-1254 bytes under a Windows label (1252) or none (3.x), translated bytes under a DOS one (850).
// The dump shows each as stored, in its own code page, the blank padding of the 3.x table included.
TEST_F(Fixtures, TurkishLettersArriveFromTablesOfEveryKindOfCodePage) {
    struct Patch {
        const char* table;
        const char* field;
        int record;
        std::string find, put;  // bytes of the file replaced in place
        std::string read;       // the value the program reads, Windows-1254
        std::string shown;      // the field as paradox-dump prints it (UTF-8, the table's own code page)
    };
    const Patch patches[] = {
        {"CUSTOMER.DB", "FirstName", 1, "Luke", "\xDE\xFE\xF0\xFD", "\xDE\xFE\xF0\xFD", "Þþðý"},
        {"memo.db", "MEMO", 2, std::string("01234567890\n\0", 13), "\x80\x87\x99\x9A\xC9", "\xC7\xE7\xD6\xDC?567890\n",
         "ÇçÖÜ╔567890\\n"},
        {"AREACODE.DB", "Country", 1, "Egypt", "M\xFDs\xFDr", "M\xFDs\xFDr", "Mısır               |"},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.table);
        testsupport::TempDir dir;
        std::string bytes;
        {
            std::ifstream in(kFixtures + "/" + p.table, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            bytes = ss.str();
        }
        const auto at = bytes.find(p.find);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, p.put.size(), p.put);
        std::ofstream(dir / p.table, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

        Table t("T", p.table);
        t.setFolder(dir.path());
        t.open();
        for (int i = 1; i < p.record; ++i) t.next();
        EXPECT_EQ(t.asString(p.field), p.read) << "the blanks that pad a 3.x field are no part of its value";
        EXPECT_NE(db::paradox::dump::recordLine(t).find(p.shown), std::string::npos) << db::paradox::dump::recordLine(t);
    }
}

TEST_F(Fixtures, MemoFileFoundWithoutRegardToCase) {
    testsupport::TempDir dir;
    fs::copy_file(kFixtures + "/memo.db", dir / "MEMO.DB");
    fs::copy_file(kFixtures + "/memo.mb", dir / "Memo.Mb");
    Table t("M", "memo.DB");
    t.setFolder(dir.path());
    t.open();
    EXPECT_EQ(t.asString("MEMO").size(), 555u);
    t.next();
    EXPECT_EQ(t.asString("MEMO"), "01234567890\n");
}

TEST_F(Fixtures, MissingTablesAndFieldsAreErrorsNamingThemInTurkish) {
    Table t("X", "Stok.DB");
    t.setFolder(kFixtures);
    try {
        t.open();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(kFixtures + "/Stok.DB tablosu bulunamadı.\r\n", 0), 0u) << e.what();
    }
    EXPECT_FALSE(t.active());
    try {
        t.value("KOD");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Stok.DB tablosu okunamadı: X açık değil.\r\n", 0), 0u) << e.what();
    }

    Table c("C", "CUSTOMER.DB");
    c.setFolder(kFixtures);
    c.open();
    try {
        c.value(db::codepage::fromUtf8("ŞEHİR"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(kFixtures + "/CUSTOMER.DB tablosunda ŞEHİR alanı bulunamadı.\r\n", 0), 0u)
            << e.what();
    }
}

}  // namespace
