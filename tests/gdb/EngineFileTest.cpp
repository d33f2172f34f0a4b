// Databases the embedded engine writes at test time, read by the engine-free reader: every table, row by row,
// and every generator equal the engine's own reading of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "FbTestDb.h"
#include "GdbTest.h"
#include "db/gdb/Dump.h"

using namespace gdbtest;
namespace fs = std::filesystem;

namespace {

std::string bytesPattern(std::size_t n, unsigned seed) {
    std::string out(n, '\0');
    std::uint64_t s = 0x2545F4914F6CDD1DULL + seed;
    for (auto& c : out) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        c = static_cast<char>(s >> 24);
    }
    return out;
}

void insert(db::fb::Attachment& att, db::fb::Transaction& tr, const std::string& sql,
            const std::vector<std::vector<db::Value>>& rows) {
    db::fb::Statement stmt(att, tr, sql);
    for (const auto& r : rows) stmt.execute(tr, r);
}

// Every column type, NULLs of each, the ends of their ranges, several character sets.
void typesTable(db::fb::Attachment& att) {
    exec(att, {R"(CREATE TABLE TYPES (
        ID INTEGER NOT NULL, S SMALLINT, I INTEGER, B BIGINT,
        N42 NUMERIC(4,2), N92 NUMERIC(9,2), N184 NUMERIC(18,4), D103 DECIMAL(10,3), N30 NUMERIC(3),
        F FLOAT, DP DOUBLE PRECISION, DT DATE, TM TIME, TS TIMESTAMP,
        C CHAR(10), V VARCHAR(40), C54 CHAR(5) CHARACTER SET WIN1254, V54 VARCHAR(30) CHARACTER SET WIN1254,
        V52 VARCHAR(30) CHARACTER SET WIN1252, VU VARCHAR(10) CHARACTER SET UTF8, CU CHAR(4) CHARACTER SET UTF8,
        BT BLOB SUB_TYPE 1 CHARACTER SET WIN1254, BB BLOB SUB_TYPE 0, BN BLOB SUB_TYPE 1, L BOOLEAN,
        TWICE COMPUTED BY (I * 2)))"});
    exec(att, {
        "INSERT INTO TYPES (ID) VALUES (1)",
        "INSERT INTO TYPES VALUES (2, 123, 123456, 1234567890123, 12.34, 1234567.89, 12345678901234.5678, "
        "1234567.891, 12, 1.5, 3.141592653589793, '2004-02-29', '13:45:56.1234', '2004-02-29 23:59:59.9999', "
        "'abc', 'def|g\\h', 'ğüş', 'İstanbul şğü', 'café €', 'ğ€😀', 'ğ', 'Açıklama: ĞÜŞİÖÇ ğüşıöç', "
        "x'00017F80FEFF', 'düz metin', TRUE)",
        "INSERT INTO TYPES VALUES (3, -32768, -2147483648, -9223372036854775808, -99.99, -9999999.99, "
        "-99999999999999.9999, -0.001, -999, -3.4e38, -1.7976931348623157e308, '0001-01-01', '00:00:00', "
        "'1858-11-16 00:00:00.0001', '', '', '', '', '', '', '', '', x'', '', FALSE)",
        "INSERT INTO TYPES VALUES (4, 32767, 2147483647, 9223372036854775807, 99.99, 9999999.99, "
        "99999999999999.9999, 9999999.999, 999, 1.1754944e-38, 1e-300, '9999-12-31', '23:59:59.9999', "
        "'9999-12-31 23:59:59.9999', '  x  ', 'a' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'b' || ASCII_CHAR(9) || 'c', "
        "'Şş   ', '  ', '   ', ' ', '😀', 'x' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'y', x'FF', "
        "'|\\|', NULL)",
        "INSERT INTO TYPES (ID, N42, N92, N184, D103, F, DP, DT, TS) VALUES (5, -0.01, -0.05, -0.0001, 0, "
        "-0.0, 0.1, '1858-11-17', '1858-11-17 00:00:00')",
    });
}

// Records longer than a page, compressed and not.
void fragmentsTable(db::fb::Attachment& att) {
    exec(att, {"CREATE TABLE FRAGMENTS (ID INTEGER, T VARCHAR(32000), T2 VARCHAR(30000), N INTEGER)"});
    db::fb::Transaction tr(att);
    insert(att, tr, "INSERT INTO FRAGMENTS VALUES (?, ?, ?, ?)",
           {
               {std::int64_t{1}, std::string(), db::kNull, std::int64_t{1}},
               {std::int64_t{2}, incompressible(4000, 2), db::kNull, std::int64_t{2}},
               {std::int64_t{3}, incompressible(9000, 3), std::string("z"), db::kNull},
               {std::int64_t{4}, incompressible(31000, 4), incompressible(30000, 40), std::int64_t{4}},
               {std::int64_t{5}, std::string(31000, 'x'), std::string(30000, ' '), std::int64_t{5}},
               {std::int64_t{6}, std::string(300, 'a') + incompressible(7000, 6) + std::string(129, 'b'), db::kNull,
                std::int64_t{6}},
               {std::int64_t{7}, incompressible(3900, 7), incompressible(3900, 70), std::int64_t{7}},
           });
    tr.commit();
}

// Blobs of each level: on the record's page, through a page list, through a list of page lists.
void blobsTable(db::fb::Attachment& att) {
    exec(att, {"CREATE TABLE BLOBS (ID INTEGER, BT BLOB SUB_TYPE 1, BB BLOB SUB_TYPE 0)"});
    db::fb::Transaction tr(att);
    insert(att, tr, "INSERT INTO BLOBS VALUES (?, ?, ?)",
           {
               {std::int64_t{1}, std::string(), std::string()},
               {std::int64_t{2}, std::string("x"), bytesPattern(10, 2)},
               {std::int64_t{3}, incompressible(3000, 3), bytesPattern(3000, 3)},
               {std::int64_t{4}, incompressible(60000, 4), bytesPattern(100000, 4)},
               {std::int64_t{5}, db::kNull, bytesPattern(5'500'000, 5)},
               {std::int64_t{6}, incompressible(4'500'000, 6), db::kNull},
           });
    // Stream blobs, written without segment lengths, of each level as well.
    for (int id = 7; id <= 9; ++id) {
        const std::size_t size = id == 7 ? 1000 : id == 8 ? 200'000 : 5'000'000;
        insertStreamBlob(att, tr, "INSERT INTO BLOBS (ID, BB) VALUES (?, ?)", id, bytesPattern(size, id));
        insertStreamBlob(att, tr, "INSERT INTO BLOBS (ID, BT) VALUES (?, ?)", id + 10, incompressible(size, id));
    }
    tr.commit();
}

// Rows of several pointer pages.
void manyTable(db::fb::Attachment& att) {
    exec(att, {"CREATE TABLE MANY (ID INTEGER, T VARCHAR(1000))"});
    db::fb::Transaction tr(att);
    db::fb::Statement stmt(att, tr, "INSERT INTO MANY VALUES (?, ?)");
    for (int i = 0; i < 6000; ++i) stmt.execute(tr, {std::int64_t{i}, incompressible(900, static_cast<unsigned>(i))});
    exec(att, tr, {"DELETE FROM MANY WHERE MOD(ID, 97) = 0"});
    tr.commit();
}

// Record versions: updates kept as back versions (some of them differences only) while an older snapshot
// needs them, deletions, and the work of a transaction rolled back without undoing it, so that its versions
// stay on the pages and the inventory says dead.
void versionsTable(db::fb::Attachment& att) {
    exec(att, {"CREATE TABLE VERSIONS (ID INTEGER, NAME VARCHAR(20), AMOUNT NUMERIC(15,2), NOTE VARCHAR(3000))"});
    {
        db::fb::Transaction tr(att);
        db::fb::Statement stmt(att, tr, "INSERT INTO VERSIONS VALUES (?, ?, ?, ?)");
        for (int i = 1; i <= 40; ++i)
            stmt.execute(tr, {std::int64_t{i}, "row " + std::to_string(i), i * 1.25,
                              incompressible(2500, static_cast<unsigned>(100 + i))});
        tr.commit();
    }
    db::fb::TransactionOptions snapshot;
    snapshot.readCommitted = false;
    db::fb::Transaction older(att, snapshot);
    exec(att, {"UPDATE VERSIONS SET AMOUNT = AMOUNT + 100 WHERE ID <= 20"});
    exec(att, {"UPDATE VERSIONS SET AMOUNT = AMOUNT + 1000 WHERE ID <= 10"});
    exec(att, {"UPDATE VERSIONS SET NAME = 'renamed' WHERE ID BETWEEN 11 AND 15"});
    exec(att, {"DELETE FROM VERSIONS WHERE ID BETWEEN 16 AND 18"});
    db::fb::TransactionOptions noUndo;
    noUndo.autoUndo = false;
    db::fb::Transaction dead(att, noUndo);
    exec(att, dead,
         {"UPDATE VERSIONS SET AMOUNT = -1 WHERE ID <= 5 OR ID BETWEEN 21 AND 25",
          "DELETE FROM VERSIONS WHERE ID BETWEEN 6 AND 8 OR ID BETWEEN 26 AND 28",
          "UPDATE VERSIONS SET NOTE = 'short' WHERE ID IN (29, 30)",
          "UPDATE VERSIONS SET NAME = 'twice' WHERE ID IN (1, 30)",
          "INSERT INTO VERSIONS (ID, NAME) VALUES (100, 'never')",
          "INSERT INTO VERSIONS (ID, NAME) VALUES (101, 'never')"});
    dead.rollback();
    older.commit();
}

// Record formats: columns added (with and without a default), widened, dropped; rows of every format, and
// rows of old formats changed by a transaction that was rolled back.
void formatsTable(db::fb::Attachment& att) {
    exec(att, {"CREATE TABLE FORMATS (A INTEGER, B VARCHAR(10), X SMALLINT, NUM NUMERIC(9,2))",
               "INSERT INTO FORMATS VALUES (1, 'one', 1, 1.01)",
               "INSERT INTO FORMATS VALUES (2, 'two', NULL, -2.02)",
               "ALTER TABLE FORMATS ADD C INTEGER DEFAULT 7 NOT NULL",
               "ALTER TABLE FORMATS ADD D VARCHAR(5) DEFAULT 'dd'",
               "INSERT INTO FORMATS (A, B, X, NUM) VALUES (3, 'three', 3, 3.03)",
               "INSERT INTO FORMATS VALUES (4, 'four', 4, 4.04, 44, 'four')",
               "ALTER TABLE FORMATS ALTER B TYPE VARCHAR(30)",
               "ALTER TABLE FORMATS ALTER X TYPE INTEGER",
               "ALTER TABLE FORMATS ALTER NUM TYPE NUMERIC(18,4)",
               "INSERT INTO FORMATS VALUES (5, 'five and a longer text', 100000, 5.0505, 55, 'five')",
               "ALTER TABLE FORMATS DROP X",
               "INSERT INTO FORMATS VALUES (6, 'six', 6.0606, 66, 'six')",
               // The dropped column made the old records longer than the new ones: a back version kept as
               // differences from a shorter record has a tail of its own.
               "CREATE TABLE SHRUNK (A INTEGER, X INTEGER, B VARCHAR(2000))",
               "INSERT INTO SHRUNK VALUES (1, 10, LPAD('', 1900, 'a'))",
               "INSERT INTO SHRUNK VALUES (2, 20, LPAD('', 1900, 'a'))",
               "ALTER TABLE SHRUNK DROP X"});
    db::fb::TransactionOptions noUndo;
    noUndo.autoUndo = false;
    db::fb::Transaction dead(att, noUndo);
    exec(att, dead, {"UPDATE FORMATS SET A = A + 100 WHERE A IN (1, 3)", "UPDATE SHRUNK SET A = A + 100"});
    dead.rollback();
}

void generators(db::fb::Attachment& att) {
    // More than one page of them (509 fit on a page of 4096 bytes).
    db::fb::Transaction tr(att);
    for (int i = 0; i < 520; ++i) exec(att, tr, {"CREATE SEQUENCE G" + std::to_string(1000 + i)});
    tr.commit();
    db::fb::Transaction set(att);
    for (int i = 0; i < 520; ++i) {
        const long long value = i == 0 ? 0 : (i % 2 ? 1 : -1) * (static_cast<long long>(i) * 1000003LL << (i % 40));
        exec(att, set, {"SET GENERATOR G" + std::to_string(1000 + i) + " TO " + std::to_string(value)});
    }
    set.commit();
}

}  // namespace

// The page size sets how many data pages a pointer page lists and how many records a data page numbers; at
// 4096 bytes the tables span several pointer pages and the largest blobs need two levels of page lists.
class EngineMadeDatabase : public ::testing::TestWithParam<unsigned> {};

TEST_P(EngineMadeDatabase, EveryTableAndGeneratorReadsAsTheEngineReadsIt) {
    testsupport::TempDir tmp;
    const std::string path = tmp / "engine.fdb";
    {
        NewDatabase how;
        how.pageSize = GetParam();
        auto att = create(path, how);
        typesTable(*att);
        fragmentsTable(*att);
        blobsTable(*att);
        manyTable(*att);
        versionsTable(*att);
        formatsTable(*att);
        generators(*att);
        att->detach();
    }

    // The reader first: the engine's reading below may clean up the versions the reader must pass over.
    std::map<std::string, std::vector<std::string>> read;
    std::vector<std::string> names, readGenerators;
    {
        db::gdb::Database db(path);
        EXPECT_EQ(db.info().odsMajor, 12u);
        EXPECT_EQ(db.info().pageSize, GetParam());
        EXPECT_TRUE(db.info().dialect3);
        EXPECT_TRUE(db.info().firebird);
        for (const auto& t : db.tables()) {
            SCOPED_TRACE(t.name);
            names.push_back(t.name);
            read[t.name] = readerRows(db, t);
            EXPECT_EQ(db.count(t), read[t.name].size());
        }
        readGenerators = readerGenerators(db);
        EXPECT_TRUE(db.notes().empty());
        const auto* types = db.table("TYPES");
        ASSERT_TRUE(types);
        EXPECT_EQ(db::gdb::dump::headerLine(db.info(), *types, 5),
                  "# 5 records; ODS 12.0 table TYPES columns ID:INTEGER,S:SMALLINT,I:INTEGER,B:BIGINT,N42:NUMERIC(4,2),"
                  "N92:NUMERIC(9,2),N184:NUMERIC(18,4),D103:DECIMAL(10,3),N30:NUMERIC(3,0),F:FLOAT,"
                  "DP:DOUBLE PRECISION,DT:DATE,TM:TIME,TS:TIMESTAMP,C:CHAR(10) CHARACTER SET NONE,"
                  "V:VARCHAR(40) CHARACTER SET NONE,C54:CHAR(5) CHARACTER SET WIN1254,"
                  "V54:VARCHAR(30) CHARACTER SET WIN1254,V52:VARCHAR(30) CHARACTER SET WIN1252,"
                  "VU:VARCHAR(10) CHARACTER SET UTF8,CU:CHAR(4) CHARACTER SET UTF8,"
                  "BT:BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET WIN1254,BB:BLOB SUB_TYPE 0 SEGMENT SIZE 80,"
                  "BN:BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET NONE,L:BOOLEAN,TWICE:BIGINT");
    }
    EXPECT_EQ(names, engineTables(path));
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        db::gdb::Database db(path);
        const auto expected = engineRows(path, *db.table(name));
        const auto& got = read[name];
        EXPECT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
            EXPECT_EQ(got[i].substr(0, 600), expected[i].substr(0, 600)) << "row " << i;
        EXPECT_TRUE(got == expected);
    }
    EXPECT_EQ(readGenerators, engineGenerators(path));
    EXPECT_EQ(readGenerators.size(), 520u);
}


INSTANTIATE_TEST_SUITE_P(PageSizes, EngineMadeDatabase, ::testing::Values(4096u, 16384u));

// A dialect-1 database keeps its DATE as a timestamp and its NUMERIC of more than 9 digits as a double.
TEST(EngineMadeDatabase, DialectOneTypesReadAsTheEngineReadsThem) {
    testsupport::TempDir tmp;
    const std::string path = tmp / "dialect1.gdb";
    {
        NewDatabase how;
        how.dialect = 1;
        auto att = create(path, how);
        exec(*att,
             {"CREATE TABLE D1 (ID INTEGER, DT DATE, N152 NUMERIC(15,2), N92 NUMERIC(9,2), D184 DECIMAL(18,4), "
              "DP DOUBLE PRECISION, V VARCHAR(10))",
              "INSERT INTO D1 VALUES (1, '29-FEB-2004 13:45:56', 1234567890123.45, 1234567.89, 12345678901234.5678, 1.5, 'a')",
              "INSERT INTO D1 VALUES (2, '1-JAN-1900', -0.01, -0.01, -0.0001, -2.5, '')",
              "INSERT INTO D1 (ID) VALUES (3)"},
             1);
        att->detach();
    }
    db::gdb::Database db(path);
    EXPECT_FALSE(db.info().dialect3);
    const auto* t = db.table("D1");
    ASSERT_TRUE(t);
    EXPECT_EQ(db::gdb::dump::headerLine(db.info(), *t, 3),
              "# 3 records; ODS 12.0 table D1 columns ID:INTEGER,DT:TIMESTAMP,N152:DOUBLE PRECISION,N92:NUMERIC(9,2),"
              "D184:DOUBLE PRECISION,DP:DOUBLE PRECISION,V:VARCHAR(10) CHARACTER SET NONE");
    const auto rows = readerRows(db, *t);
    EXPECT_EQ(rows, (std::vector<std::string>{"1|2004-02-29 13:45:56|1234567890123.45|1234567.89|12345678901234.568|1.5|a",
                                              "2|1900-01-01 00:00:00|-0.01|-0.01|-1e-04|-2.5|",
                                              "3|NULL|NULL|NULL|NULL|NULL|NULL"}));
    EXPECT_EQ(rows, engineRows(path, *t));
}

// A transaction in limbo (prepared by a two-phase commit that never finished) counts as not committed: the
// version before it is read, and the reader says so once. A dead transaction is passed over in silence.
TEST(EngineMadeDatabase, VersionsOfATransactionInLimboAreNotCommittedAndTheReaderSaysSo) {
    testsupport::TempDir tmp;
    const std::string path = tmp / "limbo.fdb";
    std::uint64_t pending = 0;
    {
        auto att = create(path);
        exec(*att, {"CREATE TABLE L (ID INTEGER, NAME VARCHAR(20), AMOUNT INTEGER, NOTE VARCHAR(500))",
                    "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 10) DO BEGIN "
                    "INSERT INTO L VALUES (:I, 'row ' || :I, :I * 10, LPAD('', 400, 'n' || :I)); I = I + 1; END END"});
        pending = commitOverOlderVersions(*att, {"UPDATE L SET AMOUNT = -1 WHERE ID <= 3", "DELETE FROM L WHERE ID = 4",
                                                 "INSERT INTO L (ID, NAME) VALUES (11, 'pending')"});
        att->detach();
    }
    const std::string limbo = tmp / "limbo-copy.fdb", dead = tmp / "dead-copy.fdb";
    fs::copy_file(path, limbo);
    fs::copy_file(path, dead);
    setTransactionState(limbo, pending, 1);
    setTransactionState(dead, pending, 2);

    std::vector<std::string> fromLimbo, fromDead;
    {
        db::gdb::Database db(limbo);
        fromLimbo = readerRows(db, *db.table("L"));
        ASSERT_EQ(db.notes().size(), 1u);
        const std::string& note = db.notes()[0];
        EXPECT_EQ(note.rfind(limbo + ": L tablosundaki", 0), 0u) << note;
        EXPECT_NE(note.find("(limbo) " + std::to_string(pending) + " numaralı işlem"), std::string::npos) << note;
        EXPECT_NE(note.find("onaylanmamış sayıldı"), std::string::npos) << note;
    }
    {
        db::gdb::Database db(dead);
        fromDead = readerRows(db, *db.table("L"));
        EXPECT_TRUE(db.notes().empty());
    }
    ASSERT_EQ(fromLimbo.size(), 10u);
    EXPECT_EQ(fromLimbo[0].substr(0, 12), "1|row 1|10|n");
    EXPECT_EQ(fromLimbo[3].substr(0, 12), "4|row 4|40|n");
    EXPECT_EQ(fromLimbo, fromDead);
    db::gdb::Database db(dead);
    EXPECT_EQ(fromDead, engineRows(dead, *db.table("L")));
}
