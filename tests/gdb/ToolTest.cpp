// gdb-dump as a user runs it: what it prints, what it says when it cannot, its exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "FbTestDb.h"
#include "GdbTest.h"
#include "Programs.h"

using namespace gdbtest;

namespace {

// Runs the gdb-dump tool from the build folder with `args`; each case below checks the status and
// the two outputs of the result.
testsupport::ProgramResult gdbDump(const std::vector<std::string>& args, const std::string& tmp) {
    return testsupport::runProgram(std::string(SELVANTO_BINARY_DIR) + "/tools/gdb-dump", args, "", tmp);
}

}  // namespace

TEST(GdbDump, PrintsTheFileTablesRowsAndGeneratorsOrSaysWhyNot) {
    testsupport::TempDir tmp;
    const std::string db = tmp / "small.fdb";
    {
        auto att = create(db);
        // ADI holds a '|', which the dump must escape ("Şükrü\\|Öz"), and NUMERIC(15,2) must print
        // -12.5 as -12.50 and 0 as 0.00; BOS stays empty to show a table of 0 records, and the
        // sequence restarted at 2 is what --generators must print.
        exec(*att, {"CREATE TABLE CARI (KOD INTEGER, ADI VARCHAR(20) CHARACTER SET WIN1254, BAKIYE NUMERIC(15,2))",
                    "CREATE TABLE BOS (X INTEGER)", "INSERT INTO CARI VALUES (1, 'Şükrü|Öz', -12.5)",
                    "INSERT INTO CARI VALUES (2, NULL, 0)", "CREATE SEQUENCE CARIKODU_GEN",
                    "ALTER SEQUENCE CARIKODU_GEN RESTART WITH 2"});
        att->detach();
    }
    // Never created, so the tool must say the file could not be opened.
    const std::string missing = tmp / "yok.gdb";
    // A file that exists but holds only text, which the tool must refuse as no database.
    std::ofstream(tmp / "text.gdb") << "not a database";
    // Status 0 is a dump that worked, 1 a file or table it cannot read, 2 a wrong command line (no
    // arguments, or --info with no file).
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;  // the whole standard output; a part of the error output
    } cases[] = {
        {{"--info", db}, 0, "ODS 12.0 (Firebird), page size 4096, dialect 3\nBOS 0\nCARI 2\n", ""},
        {{db, "CARI"},
         0,
         "# 2 records; ODS 12.0 table CARI columns KOD:INTEGER,ADI:VARCHAR(20) CHARACTER SET WIN1254,"
         "BAKIYE:NUMERIC(15,2)\n1|Şükrü\\|Öz|-12.50\n2|NULL|0.00\n",
         ""},
        {{db, "BOS"}, 0, "# 0 records; ODS 12.0 table BOS columns X:INTEGER\n", ""},
        {{"--generators", db}, 0, "CARIKODU_GEN=2\n", ""},
        {{db, "STOK"}, 1, "", "gdb-dump: " + db + ": STOK tablosu yok\n"},
        {{"--info", missing}, 1, "", missing + " eski veritabanı okunamadı: dosya açılamadı."},
        {{"--info", tmp / "text.gdb"}, 1, "", "bir InterBase/Firebird veritabanı değil"},
        {{}, 2, "", "usage: gdb-dump --info FILE"},
        {{"--info"}, 2, "", "usage:"},
    };
    for (const auto& c : cases) {
        // Each case is named by its first and last argument; the empty argument list has no first
        // element, so it gets its own label.
        SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : c.args[0] + " " + c.args.back());
        const auto r = gdbDump(c.args, tmp.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            // On failure the whole error output is printed, since only a part of it is compared.
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
    }
}
