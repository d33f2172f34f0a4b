// Each real old file staged into a database of the engine's own version, as a run stages an old installation's
// databases, and read back through the engine: every table with the same rows, every generator at its value.
#include <gtest/gtest.h>

#include <filesystem>

#include "FbTestDb.h"
#include "GdbTest.h"
#include "db/Staging.h"

using namespace gdbtest;
namespace fs = std::filesystem;

namespace {

const std::string kFixtures = SELVANTO_SHARED_DIR "/fixtures/gdb";

class StagedRealFile : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(StagedRealFile, ReadsBackThroughTheEngineAsTheReaderReadsTheOldFile) {
    if (!fs::is_directory(kFixtures))
        GTEST_SKIP() << "the folder " << kFixtures << " is missing; the real old database files are not in this clone";
    const std::string source = kFixtures + "/" + GetParam();
    testsupport::TempDir tmp;
    db::StagingRequest request;
    request.source = source;
    request.target = tmp / "staged.fdb";
    request.params = {"user_name=SYSDBA", "password=masterkey"};
    std::vector<std::string> shown;
    db::StagingProgress progress;
    progress.table = [&](const std::string& table, std::uint64_t) { shown.push_back(table); };
    const auto result = db::stageOldDatabase(request, progress);

    db::gdb::Database old(source);
    EXPECT_EQ(engineTables(request.target).size(), old.tables().size());
    std::uint64_t rows = 0;
    for (const auto& t : old.tables()) {
        SCOPED_TRACE(t.name);
        const auto expected = readerRows(old, t);
        rows += expected.size();
        // The copy holds the rows in the old file's order, so the engine's natural order is the reader's.
        EXPECT_EQ(engineRows(request.target, t), expected);
    }
    EXPECT_EQ(result.rows, rows);
    EXPECT_EQ(engineGenerators(request.target), readerGenerators(old));
    EXPECT_FALSE(shown.empty()) << "the tables being read were shown";
    // Array columns are not copied, and the operator is told which.
    for (const auto& n : result.notes) EXPECT_NE(n.find("bir dizi (array)"), std::string::npos) << n;
    EXPECT_EQ(result.notes.size(), GetParam() == "ods11_1-EMPLOYEE.GDB" ? 2u : 0u);
    // Computed columns are declared again and compute in the copy.
    if (GetParam() == "ods11_1-EMPLOYEE.GDB") {
        EXPECT_EQ(db::asString(testsupport::scalar(request.target, "SELECT FULL_NAME FROM EMPLOYEE WHERE EMP_NO = 2")),
                  "Nelson, Robert");
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StagedRealFile,
                         ::testing::Values("ods10_0-ACTIVITY.FDB", "ods11_1-EMPLOYEE.GDB", "ods11_2-BANCO.GDB"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (auto& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// A table of which only some rows are read whole: those rows keep every column, the others only the columns
// named. Whatever SQL would take for the condition ("TAKSIT='1'") is kept whole, whatever the column's type.
TEST(Staging, RowsReadWholeKeepEveryColumnTheOthersOnlyThoseNamed) {
    testsupport::TempDir tmp;
    const std::string source = tmp / "old.fdb";
    {
        auto att = create(source);
        exec(*att, {"CREATE TABLE T (ID INTEGER, K VARCHAR(5), X VARCHAR(10), C CHAR(3), S SMALLINT, N NUMERIC(5,1), "
                    "D DATE)",
                    "INSERT INTO T VALUES (1, 'k1', 'x1', '1', 1, 1.0, '2004-01-01')",
                    "INSERT INTO T VALUES (2, 'k2', 'x2', ' 1 ', 0, 0.5, NULL)",
                    "INSERT INTO T VALUES (3, 'k3', 'x3', NULL, NULL, NULL, NULL)",
                    "INSERT INTO T VALUES (4, 'k4', 'x4', '11', 11, 1.1, NULL)",
                    "INSERT INTO T VALUES (5, 'k5', 'x5', '0', 10, 10, NULL)"});
        att->detach();
    }
    struct Case {
        const char* column;
        std::vector<std::string> rows;  // ID|K|X in the copy
    } cases[] = {
        {"C", {"1|k1|x1", "2|k2|x2", "3|k3|NULL", "4|k4|NULL", "5|k5|NULL"}},
        {"S", {"1|k1|x1", "2|k2|NULL", "3|k3|NULL", "4|k4|NULL", "5|k5|NULL"}},
        {"N", {"1|k1|x1", "2|k2|NULL", "3|k3|NULL", "4|k4|NULL", "5|k5|NULL"}},
        // A date cannot be judged: rows with one are copied whole, rather than cut short.
        {"D", {"1|k1|x1", "2|k2|NULL", "3|k3|NULL", "4|k4|NULL", "5|k5|NULL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        db::StagingRequest request;
        request.source = source;
        request.target = tmp / (std::string("copy-") + c.column + ".fdb");
        request.params = {"user_name=SYSDBA", "password=masterkey"};
        request.someRowsWhole["T"] = {{"ID", "K", c.column}, c.column, "1"};
        db::stageOldDatabase(request);
        std::vector<std::string> got;
        for (const auto& r : testsupport::query(request.target, "SELECT ID, K, X FROM T ORDER BY ID"))
            got.push_back(db::asString(r[0]) + "|" + db::asString(r[1]) + "|" +
                          (db::isNull(r[2]) ? std::string("NULL") : db::asString(r[2])));
        EXPECT_EQ(got, c.rows);
    }
}
