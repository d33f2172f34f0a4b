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
