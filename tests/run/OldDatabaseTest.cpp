// Old databases as real installations hold them: versions refused before anything is written, the target's
// own versions checked as well, what the reader met reported, and the reader's path giving the very targets
// the engine's path gives.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "FbTestDb.h"
#include "OldFiles.h"
#include "Programs.h"
#include "RunSetup.h"
#include "ScriptedOperator.h"
#include "core/run/SourceCopies.h"
#include "core/run/Upgrade.h"
#include "db/fb/Firebird.h"
#include "db/gdb/Database.h"
#include "transfer/Transfers.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Writes what another engine would have written into the header: the on-disk structure's version word and
// minor version.
void stampVersion(const std::string& path, unsigned word, unsigned minor) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const unsigned char v[2] = {static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>(word >> 8)};
    const unsigned char m[2] = {static_cast<unsigned char>(minor & 0xFF), static_cast<unsigned char>(minor >> 8)};
    f.seekp(18);
    f.write(reinterpret_cast<const char*>(v), 2);
    f.seekp((word & 0x7FFF) >= 12 ? 64 : 62);
    f.write(reinterpret_cast<const char*>(m), 2);
}

class OldDatabaseRun : public ::testing::Test, protected testsupport::RunSetup {
protected:
    void SetUp() override {
        src = tmp / "MIRKADO4";
        dst = tmp / "SELVANTO5";
        makeSelvantoData(dst);
        makeMirkadoData(src, {});
        createDatabase(src + "/ABC/MIRKADO.GDB", "source_company.sql");
        execSql(src + "/Sirket.GDB",
                "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI) "
                "VALUES (1, 'Firma', 'Firma A.S.', 'ABC', 2004)");
        execSql(src + "/ABC/MIRKADO.GDB",
                "INSERT INTO CARI (BLCRKODU, CARIKODU, ADI) VALUES (1, 'c1', 'Bir');"
                "INSERT INTO STOK (BLSTKODU, STOKKODU, CINSI) VALUES (1, 's1', 'Vida');");
        up.options.DKaynak = src;
        up.options.DrHedef = dst;
    }
};

}  // namespace

TEST_F(OldDatabaseRun, VersionsNothingHereReadsAreRefusedBeforeAnythingIsWritten) {
    auto version = [](unsigned word, unsigned minor) {
        return [=](const std::string& file) { stampVersion(file, word, minor); };
    };
    auto pageSize = [](const std::string& file) { patchFile(file, 16, std::string("\xB8\x0B", 2)); };  // 3000
    // The first pointer page of the page list, overwritten: the catalog cannot be read.
    auto pageList = [](const std::string& file) {
        const std::string h = fileBytes(file).substr(0, 32);
        const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(h[i])); };
        const std::uint64_t size = byte(16) | byte(17) << 8, page = byte(20) | byte(21) << 8 | byte(22) << 16;
        patchFile(file, page * size, std::string(1, '\0'));
    };
    struct Case {
        const char* name;
        std::string file;
        std::function<void(const std::string&)> change;
        std::string said;
        bool reader = false;  // every old database goes through the reader
    } cases[] = {
        {"InterBase 5 registry", "MIRKADO4/Sirket.GDB", version(9, 0), "ODS 9.0"},
        {"InterBase 7 company database", "MIRKADO4/ABC/MIRKADO.GDB", version(11, 0),
         "InterBase'in kendi yeni sürümlerinden"},
        {"Firebird 4 company database", "MIRKADO4/ABC/MIRKADO.GDB", version(0x800D, 0), "ODS 13.0"},
        {"old template", "SELVANTO5/DBBackup/Mirkado.Fdb", version(0x800B, 2), "ODS 11.2"},
        {"old target registry", "SELVANTO5/Sirket.FDB", version(0x800A, 1), "ODS 10.1"},
        {"company database of an unknown page size", "MIRKADO4/ABC/MIRKADO.GDB", pageSize, "sayfa boyu (3000)"},
        {"template of an unknown page size", "SELVANTO5/DBBackup/Resim.Fdb", pageSize, "sayfa boyu (3000)"},
        {"company database whose page list is damaged", "MIRKADO4/ABC/MIRKADO.GDB", pageList,
         "numaralı sayfa okunamıyor", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = tmp / c.file;
        const std::string saved = fileBytes(file);
        c.change(file);
        const std::string stamped = fileBytes(file);
        const std::string sourceRegistry = fileBytes(src + "/Sirket.GDB");
        if (c.reader) ::setenv("SELVANTO_GDB_READER", "1", 1);

        db::TDM dm2;
        ScriptedOperator op2;
        core::Upgrade run(dm2, op2);
        run.options = up.options;
        const auto result = run.Button1Click();
        if (c.reader) ::unsetenv("SELVANTO_GDB_READER");
        EXPECT_EQ(result, core::RunResult::Refused) << op2.allMessages();
        // A registry or template the run cannot read stops it at once; a company database is listed by the
        // pre-flight check with everything else once the company list is confirmed.
        ASSERT_EQ(op2.messages.size() + op2.preflightReports.size(), 1u) << op2.allMessages();
        const std::string& shown = op2.messages.empty() ? op2.preflightReports[0] : op2.messages[0].text;
        EXPECT_NE(shown.find(file), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.said), std::string::npos) << shown;
        EXPECT_FALSE(fs::exists(dst + "/ABC")) << "no company folder was made";
        EXPECT_EQ(fileBytes(file), stamped) << "the refused file is untouched";
        EXPECT_EQ(fileBytes(src + "/Sirket.GDB"), sourceRegistry);

        std::ofstream(file, std::ios::binary | std::ios::trunc) << saved;
        EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
    }
    EXPECT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
}

TEST_F(OldDatabaseRun, WhatTheReaderCouldNotCopyIsReportedWithTheSummary) {
    // An array column exists in no target table, but the operator learns that it was left behind.
    execSql(src + "/ABC/MIRKADO.GDB", "ALTER TABLE CARI ADD PUANLAR INTEGER[3]");
    ::setenv("SELVANTO_GDB_READER", "1", 1);
    const auto result = up.Button1Click();
    ::unsetenv("SELVANTO_GDB_READER");
    ASSERT_EQ(result, core::RunResult::Completed) << op.allMessages();
    ASSERT_EQ(up.notes().size(), 1u);
    EXPECT_NE(up.notes()[0].find(src + "/ABC/MIRKADO.GDB"), std::string::npos) << up.notes()[0];
    EXPECT_NE(up.notes()[0].find("CARI tablosunun PUANLAR sütunu bir dizi"), std::string::npos) << up.notes()[0];
    EXPECT_NE(up.summaryText().find("Notlar\n    " + up.notes()[0]), std::string::npos) << up.summaryText();
    EXPECT_EQ(count(dst + "/ABC/2004/Mirkado.FDB", "CARI"), 1);
    EXPECT_TRUE(op.readingTexts.size() > 1) << "the reading of each table was shown";
}

TEST(PrivateCopy, GetsTheLookupIndexesTheOldDatabaseLacksAndTheOriginalStaysAsItWas) {
    auto leading = [](const std::string& db, const std::string& table, const std::string& column) {
        return count(db, "RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME",
                     "I.RDB$RELATION_NAME = '" + table + "' AND S.RDB$FIELD_NAME = '" + column +
                         "' AND S.RDB$FIELD_POSITION = 0 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0");
    };
    // An old database with no index on the columns the statements per card look rows up by, except one.
    TempDir tmp;
    const std::string original = tmp / "ABC/MIRKADO.GDB";
    createDatabase(original, "source_company.sql");
    std::string script;
    for (const auto& r : query(original, "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 "
                                         "AND RDB$INDEX_NAME STARTING WITH 'IX_' AND RDB$INDEX_NAME <> 'IX_CARIBK_CARI'"))
        script += "DROP INDEX " + db::asString(r[0]) + ";";
    execSql(original, script + "INSERT INTO CARIHR (BLCHKODU, BLCRKODU, IS_TURU) VALUES (1, 7, 'Fatura');");
    for (const auto& [table, column] : transfer::IBLookups())
        ASSERT_EQ(leading(original, table, column), table == "CARIBK" ? 1 : 0) << table << "." << column;
    const std::string bytes = fileBytes(original);
    const auto written = fs::last_write_time(original);

    ScriptedOperator op;
    core::SourceCopies copies(op);
    copies.params = testParams();
    db::StagingRequest what;
    what.lookups = transfer::IBLookups();
    what.lookups.push_back({"CARIHR", "YOK"});  // a column and a table the old database does not have
    what.lookups.push_back({"YOKTABLO", "BLCRKODU"});
    const std::string copy = copies.make(original, what);
    ASSERT_NE(copy, original);
    EXPECT_TRUE(fileBytes(original) == bytes) << "the original is byte for byte what it was";
    EXPECT_EQ(fs::last_write_time(original), written);

    for (const auto& [table, column] : transfer::IBLookups())
        EXPECT_EQ(leading(copy, table, column), 1) << table << "." << column << ": one index, the old one where it had one";
    EXPECT_EQ(count(copy, "CARIHR", "BLCRKODU = 7"), 1);
}

namespace {

// Every row of every user table of a database, in key order, and every generator's value; the target
// folder's own path (the registry keeps it) written as TARGET.
std::vector<std::string> contents(const std::string& db, const std::string& root) {
    std::vector<std::string> out;
    for (const auto& t : query(db, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 "
                                   "AND RDB$VIEW_BLR IS NULL ORDER BY 1")) {
        const std::string table = std::get<std::string>(t[0]);
        out.push_back("-- " + table);
        for (const auto& row : query(db, "SELECT * FROM " + table + " ORDER BY 1")) {
            std::string line;
            for (const auto& v : row) line += (db::isNull(v) ? std::string("NULL") : db::asString(v)) + "|";
            for (auto at = line.find(root); at != std::string::npos; at = line.find(root)) line.replace(at, root.size(), "TARGET");
            out.push_back(line);
        }
    }
    for (const auto& g : query(db, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 "
                                   "ORDER BY 1")) {
        const std::string name = std::get<std::string>(g[0]);
        out.push_back(name + "=" + db::asString(scalar(db, "SELECT GEN_ID(" + name + ", 0) FROM RDB$DATABASE")));
    }
    return out;
}

}  // namespace

TEST(ReaderPath, GivesTheTargetsTheEnginePathGives) {
    // The demo installation: two companies with every kind of card, movement, group, currency and hotel row.
    TempDir tmp;
    const std::string bin = SELVANTO_BINARY_DIR;
    ASSERT_EQ(runProgram(bin + "/bench/selvanto-make-source",
                         {"--kind", "mirkado4", "--preset", "demo", "--source", tmp / "M4", "--target", tmp / "engine"},
                         "", tmp.path())
                  .status,
              0);
    fs::copy(tmp / "engine", tmp / "reader", fs::copy_options::recursive);
    const std::string batch = bin + "/app/batch/selvanto-upgrade-batch";
    auto to = [&](const std::string& target) {
        return std::vector<std::string>{"--source-kind", "mirkado4", "--source", tmp / "M4", "--target", target};
    };
    const auto engine = runProgram(batch, to(tmp / "engine"), "masterkey\n", tmp.path());
    ASSERT_EQ(engine.status, 0) << engine.err;
    const auto reader = runProgram(batch, to(tmp / "reader"), "masterkey\n", tmp.path(), {"SELVANTO_GDB_READER=1"});
    ASSERT_EQ(reader.status, 0) << reader.err;

    std::vector<std::string> databases;
    for (const auto& e : fs::recursive_directory_iterator(tmp / "engine"))
        if (e.path().extension() == ".FDB") databases.push_back(fs::relative(e.path(), tmp / "engine").string());
    std::sort(databases.begin(), databases.end());
    ASSERT_GE(databases.size(), 5u);  // the registry and two companies' databases
    for (const auto& rel : databases) {
        SCOPED_TRACE(rel);
        const auto engine = contents(tmp / "engine/" + rel, tmp / "engine");
        const auto reader = contents(tmp / "reader/" + rel, tmp / "reader");
        EXPECT_EQ(engine, reader);
    }
}

// A card changed by a transaction whose commit the old server left unfinished (in limbo): the run reads the
// card as it was before and says so in the completion details and in the batch command's output.
TEST_F(OldDatabaseRun, AVersionInLimboIsReadAsNotCommittedAndTheOperatorIsTold) {
    const std::string company = src + "/ABC/MIRKADO.GDB";
    std::uint64_t pending = 0;
    {
        db::fb::AttachOptions o;
        o.params = testParams();
        // The older version stays on the page, as on a server that never cleaned it up.
        o.params.push_back("no_garbage_collect");
        o.params.push_back("config=GCPolicy=cooperative");
        auto att = db::fb::Attachment::open(company, o);
        pending = commitOverOlderVersions(*att, {"UPDATE CARI SET ADI = 'Yeni' WHERE BLCRKODU = 1"});
        att->detach();
    }
    setTransactionState(company, pending, 1);
    const std::string other = tmp / "SELVANTO5-batch";
    makeSelvantoData(other);

    ::setenv("SELVANTO_GDB_READER", "1", 1);
    const auto result = up.Button1Click();
    ::unsetenv("SELVANTO_GDB_READER");
    ASSERT_EQ(result, core::RunResult::Completed) << op.allMessages();
    EXPECT_EQ(db::asString(scalar(dst + "/ABC/2004/Mirkado.FDB", "SELECT ADI FROM CARI")), "Bir");
    ASSERT_EQ(up.notes().size(), 1u);
    const std::string& note = up.notes()[0];
    EXPECT_EQ(note.rfind(company + ": CARI tablosundaki", 0), 0u) << note;
    EXPECT_NE(note.find("(limbo) " + std::to_string(pending) + " numaralı işlem"), std::string::npos) << note;
    EXPECT_NE(op.completionDetails.find(note), std::string::npos) << op.completionDetails;

    const std::string bin = SELVANTO_BINARY_DIR;
    const auto r = runProgram(bin + "/app/batch/selvanto-upgrade-batch",
                              {"--source-kind", "mirkado4", "--source", src, "--target", other}, "masterkey\n",
                              tmp.path(), {"SELVANTO_GDB_READER=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Not: " + note + "\n"), std::string::npos) << r.out;
    // The reading names a table, but its count is the whole database's (the company's two rows of each table).
    EXPECT_NE(r.err.find("Eski veritabanı okunuyor: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(" (2 kayıt)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" kayıt, tüm veritabanı)"), std::string::npos) << r.err;
}

// A damaged page of an old database ends the run with the reader's message, which names the old file (not the
// private copy) and the page; nothing is registered and no copy is left behind.
TEST_F(OldDatabaseRun, ADamagedPageIsNamedWithTheOldFileBeforeOrWhileTheRunReadsIt) {
    const std::string company = src + "/ABC/MIRKADO.GDB";
    unsigned relation = 0, pageSize = 0;
    {
        db::gdb::Database old(company);
        relation = static_cast<unsigned>(old.table("CARI")->relationId);
        pageSize = old.info().pageSize;
    }
    const std::uint32_t page = pageOfRelation(company, 5, relation);
    ASSERT_NE(page, 0u);
    const std::string healthy = fileBytes(company);
    const unsigned other = relation + 1;
    auto damage = [&] {
        patchFile(company, static_cast<std::uint64_t>(page) * pageSize + 20,
                  std::string{static_cast<char>(other & 0xFF), static_cast<char>(other >> 8)});
    };
    const std::string said = company + " veritabanı bozuk: " + std::to_string(page) + " numaralı sayfa okunamıyor";
    const std::string scratch = tmp / "tmp";
    fs::create_directories(scratch);
    // Damaged before the run, the pre-flight check lists it; damaged while the run works (after the check),
    // reading the table stops the run. Either way the old file is named, not its private copy.
    for (const bool whileRunning : {false, true}) {
        SCOPED_TRACE(whileRunning ? "damaged while the run works" : "damaged before the run");
        std::ofstream(company, std::ios::binary | std::ios::trunc) << healthy;
        db::TDM dm2;
        ScriptedOperator op2;
        if (whileRunning) op2.onCompany = [&](const std::string&) { damage(); };
        else damage();
        core::Upgrade run(dm2, op2);
        run.options = up.options;
        ::setenv("SELVANTO_GDB_READER", "1", 1);
        ::setenv("TMPDIR", scratch.c_str(), 1);
        const auto result = run.Button1Click();
        ::unsetenv("TMPDIR");
        ::unsetenv("SELVANTO_GDB_READER");
        const std::string damaged = fileBytes(company);
        if (whileRunning) {
            EXPECT_EQ(result, core::RunResult::Failed);
            EXPECT_NE(op2.allMessages().find(said), std::string::npos) << op2.allMessages();
        } else {
            EXPECT_EQ(result, core::RunResult::Refused);
            ASSERT_EQ(op2.preflightReports.size(), 1u) << op2.allMessages();
            EXPECT_NE(op2.preflightReports[0].find(said), std::string::npos) << op2.preflightReports[0];
        }
        EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
        EXPECT_EQ(fileBytes(company), damaged) << "the old file is only read";
        EXPECT_TRUE(fs::is_empty(scratch)) << "the private copies are removed";
    }
}

// A run killed outright leaves its private copies of the old databases behind; the next run removes them, and
// only them: a folder still in use by a living run (its lock held) and one without a lock are left alone.
TEST_F(OldDatabaseRun, CopiesLeftByARunKilledOutrightAreRemovedByTheNextRun) {
    const std::string scratch = tmp / "tmp";
    const std::string abandoned = scratch + "/selvanto-kaynak-AAAAAA", alive = scratch + "/selvanto-kaynak-BBBBBB",
                      unlocked = scratch + "/selvanto-kaynak-CCCCCC";
    for (const auto& d : {abandoned, alive, unlocked}) {
        fs::create_directories(d);
        std::ofstream(d + "/0.fdb") << "a copy of an old database";
    }
    std::ofstream(abandoned + "/kilit");
    std::ofstream(alive + "/kilit");
    const int held = ::open((alive + "/kilit").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ::setenv("TMPDIR", scratch.c_str(), 1);
    const auto result = up.Button1Click();
    ::unsetenv("TMPDIR");
    ::close(held);
    EXPECT_EQ(result, core::RunResult::Completed) << op.allMessages();
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(alive + "/0.fdb"));
    EXPECT_TRUE(fs::exists(unlocked + "/0.fdb"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(scratch)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"selvanto-kaynak-BBBBBB", "selvanto-kaynak-CCCCCC"}))
        << "the run's own copies are gone as well";
}
