// Database files written by real InterBase and Firebird servers (../shared/fixtures/gdb, see its README): every
// table decodes, with the record counts, generators and values the files hold, and the EMPLOYEE sample agrees
// with the engine's reading of the same sample built from Debian's script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "FbTestDb.h"
#include "GdbTest.h"
#include "db/gdb/Dump.h"

using namespace gdbtest;
namespace fs = std::filesystem;

namespace {

const std::string kFixtures = SELVANTO_SHARED_DIR "/fixtures/gdb";
const std::string kEmployeeScript = "/usr/share/doc/firebird3.0-common-doc/examples/employee.sql.gz";

#define SKIP_WITHOUT_FIXTURES()                                                                         \
    if (!fs::is_directory(kFixtures)) GTEST_SKIP() << "the folder " << kFixtures << " is missing; the " \
                                                      "real old database files are not in this clone"

struct RealFile {
    const char* file;
    unsigned major, minor, pageSize;
    bool firebird, dialect3;
    std::map<std::string, std::uint64_t> counts;
    std::vector<std::string> generators;
    // A few rows as the dump shows them: table, row number in storage order, line.
    std::vector<std::tuple<std::string, std::size_t, std::string>> rows;
};

const RealFile kFiles[] = {
    {"ods10_0-ACTIVITY.FDB", 10, 0, 8192, false, true,
     {{"ATIVIDADE", 18}, {"CARGO", 6}, {"DEPARTAMENTO", 10}, {"DOSSIE", 13}, {"PROCESSO", 9}, {"PROJETO", 4},
      {"RECURSO", 24}, {"TAREFA", 18}},
     {"GEN_NU_CARGO=6", "GEN_NU_DEPARTAMENTO=10", "GEN_NU_RECURSO=24"},
     {{"CARGO", 1, "2|Secretário|2500.00"},
      {"DEPARTAMENTO", 0, "1|CENTRAL|Departamento Central|Central|(0xx79)1111-1111|1|NULL"},
      {"PROCESSO", 0, "10|1|1|1|18|2002-01-25|2002-02-04|Sem detalhe..."},
      {"RECURSO", 0, "1|Paulo França Mendes|Ativo|1|1"}}},
    // A dialect-1 database: its DATE columns are timestamps, its NUMERIC(10,2) salaries doubles.
    {"ods11_1-EMPLOYEE.GDB", 11, 1, 8192, true, false,
     {{"COUNTRY", 14}, {"CUSTOMER", 15}, {"DEPARTMENT", 21}, {"EMPLOYEE", 42}, {"EMPLOYEE_PROJECT", 28}, {"JOB", 31},
      {"PROJECT", 6}, {"PROJ_DEPT_BUDGET", 24}, {"SALARY_HISTORY", 49}, {"SALES", 33}},
     {"CUST_NO_GEN=1015", "EMP_NO_GEN=145"},
     {{"EMPLOYEE", 0, "2|Robert|Nelson|250|1988-12-28 00:00:00|600|VP|2|USA|105900|NULL"},
      {"JOB", 1, "CFO|1|USA|Chief Financial Officer|85000|140000|15+ years in finance or 5+ years as a CFO\\nwith a "
                 "proven track record.\\nMBA or J.D. degree.\\n|NULL"},
      {"SALES", 0, "V91E0210|1004|11|shipped|1991-03-04 00:00:00|1991-03-05 00:00:00|NULL|y|10|5000.00|0.1|hardware|NULL"},
      {"SALARY_HISTORY", 1, "2|1992-12-15 00:00:00|admin2|98000|8.061224489795919|NULL"}}},
    // Its oldest interesting transaction lies far behind the next one: older and rolled-back versions are
    // passed over. Its text columns are declared WIN1251 and hold Latin bytes: shown as declared.
    {"ods11_2-BANCO.GDB", 11, 2, 4096, true, false,
     {{"USUARIO", 3}},
     {"USUARIO_ID_GEN=2"},
     {{"USUARIO", 0, "3|Joгo|24|12345|joao|1"}, {"USUARIO", 2, "5|Carlos|15|123456|carlos|3"}}},
};

void PrintTo(const RealFile& f, std::ostream* os) { *os << f.file; }

class RealFileTest : public ::testing::TestWithParam<RealFile> {};

}  // namespace

TEST_P(RealFileTest, EveryTableDecodesWithItsCountsGeneratorsAndValues) {
    SKIP_WITHOUT_FIXTURES();
    const RealFile& c = GetParam();
    const std::string path = kFixtures + "/" + c.file;
    const std::string before = fileBytes(path);
    db::gdb::Database db(path);
    EXPECT_EQ(db.info().odsMajor, c.major);
    EXPECT_EQ(db.info().odsMinor, c.minor);
    EXPECT_EQ(db.info().pageSize, c.pageSize);
    EXPECT_EQ(db.info().firebird, c.firebird);
    EXPECT_EQ(db.info().dialect3, c.dialect3);

    std::map<std::string, std::uint64_t> counts;
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& t : db.tables()) {
        SCOPED_TRACE(t.name);
        rows[t.name] = readerRows(db, t);
        counts[t.name] = rows[t.name].size();
        EXPECT_EQ(db.count(t), rows[t.name].size());
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(readerGenerators(db), c.generators);
    for (const auto& [table, n, line] : c.rows) {
        ASSERT_LT(n, rows[table].size()) << table;
        EXPECT_EQ(rows[table][n], line) << table << " row " << n;
    }
    EXPECT_TRUE(db.notes().empty());
    EXPECT_EQ(fileBytes(path), before) << "the file is only read";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealFileTest, ::testing::ValuesIn(kFiles),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (auto& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

namespace {

std::string normal(const db::Value& v) {
    if (db::isNull(v)) return "NULL";
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) {
        if (std::nearbyint(*d) == *d && std::fabs(*d) < 1e15) return std::to_string(static_cast<long long>(*d));
        return db::formatNumber(*d);
    }
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto d = std::get_if<db::Date>(&v)) return db::formatDate(*d);
    if (auto t = std::get_if<db::Timestamp>(&v)) return db::formatDate(t->date) + " " + db::formatTime(t->time);
    return db::asString(v);
}

}  // namespace

// The old file is the EMPLOYEE sample as Firebird 2.1 shipped it, written in dialect 1; Debian ships the
// script that builds the same sample in dialect 3. Where the script inserts the same rows, the two agree once the
// dialect's types are read alike (a double salary against a scaled one, a dialect-1 DATE against a TIMESTAMP).
// The old file's text blobs end with a line break the script's literals lack; it is not compared.
struct SampleTable {
    const char* table;
    std::vector<std::string> leftOut;  // columns whose data differs, for the reason given
    bool scriptAddsRows;               // the old rows are a part of the script's
    const char* why;
};

const SampleTable kSample[] = {
    {"COUNTRY", {"CURRENCY"}, true, "the script adds Russia and Romania and gives the euro countries 'Euro'"},
    {"CUSTOMER", {}, false, ""},
    {"DEPARTMENT", {}, false, ""},
    {"EMPLOYEE", {"SALARY"}, false,
     "the old salaries are dialect-1 doubles raised by unrounded percentages, some in lira and francs; the "
     "script's are NUMERIC(10,2) in euros"},
    {"EMPLOYEE_PROJECT", {}, false, ""},
    {"JOB", {"MIN_SALARY", "MAX_SALARY"}, false, "lira and francs in the old file, euros in the script"},
    {"PROJECT", {}, false, ""},
    {"PROJ_DEPT_BUDGET", {}, false, ""},
    {"SALARY_HISTORY", {"OLD_SALARY", "PERCENT_CHANGE"}, false,
     "unrounded doubles and old currencies in the old file; the script rounds them to its NUMERIC types"},
    {"SALES", {}, false, ""},
};

TEST(EmployeeSample, AgreesWithTheEngineReadingOfTheSampleBuiltFromDebiansScript) {
    SKIP_WITHOUT_FIXTURES();
    if (!fs::exists(kEmployeeScript))
        GTEST_SKIP() << kEmployeeScript << " is missing (package firebird3.0-examples, scripts/install-deps.sh)";
    std::string script;
    {
        FILE* in = ::popen(("gzip -dc " + kEmployeeScript).c_str(), "r");
        ASSERT_TRUE(in);
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) script.append(buf, n);
        ASSERT_EQ(::pclose(in), 0);
    }
    testsupport::TempDir tmp;
    const std::string built = tmp / "employee.fdb";
    {
        auto att = create(built);
        exec(*att, isqlStatements(script));
        att->detach();
    }

    db::gdb::Database old(kFixtures + "/ods11_1-EMPLOYEE.GDB");
    std::vector<std::string> names;
    for (const auto& t : old.tables()) names.push_back(t.name);
    std::vector<std::string> listed;
    for (const auto& c : kSample) listed.push_back(c.table);
    EXPECT_EQ(names, listed) << "every table of the sample is compared";

    auto att = attach(built, "NONE");
    for (const auto& c : kSample) {
        SCOPED_TRACE(std::string(c.table) + (*c.why ? std::string(": ") + c.why : std::string()));
        const db::gdb::Table* t = old.table(c.table);
        ASSERT_TRUE(t);
        std::string select;
        std::vector<std::size_t> shown;
        for (std::size_t i = 0; i < t->columns.size(); ++i) {
            const auto& col = t->columns[i];
            if (col.computed || col.array) continue;  // not stored in either
            if (std::find(c.leftOut.begin(), c.leftOut.end(), col.name) != c.leftOut.end()) continue;
            select += (select.empty() ? "" : ", ") + col.name;
            shown.push_back(i);
        }
        auto text = [](db::Value v) {
            if (auto s = std::get_if<std::string>(&v); s && !s->empty() && s->back() == '\n') s->pop_back();
            return normal(v) + "|";
        };
        std::vector<std::string> mine, engine;
        std::vector<db::gdb::Cell> cells;
        auto cursor = old.rows(*t);
        while (cursor.next(cells)) {
            std::string line;
            for (std::size_t i : shown) line += text(db::gdb::toValue(t->columns[i], cells[i]));
            mine.push_back(line);
        }
        db::fb::Transaction tr(*att);
        db::fb::Statement stmt(*att, tr, "SELECT " + select + " FROM " + c.table);
        auto rs = stmt.openCursor(tr);
        std::vector<db::Value> row;
        while (rs->fetch(row)) {
            std::string line;
            for (const auto& v : row) line += text(v);
            engine.push_back(line);
        }
        rs->close();
        tr.commit();
        std::sort(mine.begin(), mine.end());
        std::sort(engine.begin(), engine.end());
        if (c.scriptAddsRows) {
            EXPECT_TRUE(std::includes(engine.begin(), engine.end(), mine.begin(), mine.end()));
            EXPECT_LT(mine.size(), engine.size());
        } else {
            EXPECT_EQ(mine, engine);
        }
    }
    att->detach();
}
