// The pre-flight check as the operator meets it: after the company list, every problem of every company listed
// at once, nothing written; and free space measured against what the run will write.
#include <gtest/gtest.h>

#include <filesystem>

#include "FbTestDb.h"
#include "KobaltinTables.h"
#include "ScriptedOperator.h"
#include "core/run/Upgrade.h"
#include "transfer/Preflight.h"
#include "transfer/Rules.h"

using namespace testsupport;
using kobaltin::Record;
namespace fs = std::filesystem;

namespace {

// Splits the text at each '\n' and keeps only lines that end in a newline, so any text after the
// last newline is dropped. For example, "a\nb\nc" gives {"a", "b"}, and an empty text gives no
// lines. The reports read here are whole lines, each ended by '\n'.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; at = nl + 1, nl = text.find('\n', at))
        out.push_back(text.substr(at, nl - at));
    return out;
}

// Returns the index of the first line equal to wanted, or npos if none matches. The match is on
// the whole line, so a problem line that has extra text before or after is not found.
std::size_t lineOf(const std::vector<std::string>& ls, const std::string& wanted) {
    for (std::size_t i = 0; i < ls.size(); ++i)
        if (ls[i] == wanted) return i;
    return std::string::npos;
}

// Nothing of a refused run may be anywhere in the target: no company folder, no registry row.
void expectNothingWritten(const std::string& dst, const std::vector<std::string>& codes) {
    // Both registry tables must be empty: no company row and no company-year row.
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET_YIL"), 0);
    for (const auto& code : codes) EXPECT_FALSE(fs::exists(dst + "/" + code)) << code;
    // rfind with position 0 tests only for a prefix, so no file in the target folder may have a
    // name that starts with Upgrade-Raporu.
    for (const auto& entry : fs::directory_iterator(dst))
        EXPECT_EQ(entry.path().filename().string().rfind("Upgrade-Raporu", 0), std::string::npos);
}

}  // namespace

// Two companies meet three kinds of problem: code collisions, empty required names, and source
// structure (a missing column and a key the target allows only once). All five must be listed
// under one report header, in company order.
TEST(Preflight, TwoMirkadoCompaniesWithThreeKindsOfProblemsAreListedTogetherAndNothingIsWritten) {
    TempDir tmp;
    const std::string src = tmp / "M4", dst = tmp / "S5";
    makeSelvantoData(dst);
    makeMirkadoData(src, {"FIRMA1", "FIRMA2"});
    // Both companies get working year 2005, so each would write under its own code's folder for
    // that year.
    execSql(src + "/Sirket.GDB",
            "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, SIRKETKODU, CALISMAYILI) VALUES (1, 'Bir', 'FIRMA1', 2005);"
            "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, SIRKETKODU, CALISMAYILI) VALUES (2, 'Iki', 'FIRMA2', 2005)");
    // FIRMA1: two customer codes that upper-casing makes one, a stock card without the name the target requires.
    execSql(src + "/FIRMA1/MIRKADO.GDB",
            "INSERT INTO CARI (BLCRKODU, CARIKODU, ADI, SOYADI) VALUES (1, 'abc', 'Ali', 'Veli');"
            "INSERT INTO CARI (BLCRKODU, CARIKODU, ADI, SOYADI) VALUES (2, 'ABC', " + lit(w("Ayşe")) + ", 'Kaya');"
            "INSERT INTO CARI (BLCRKODU, CARIKODU, UNVANI) VALUES (3, 'xyz', 'Tek Ltd');"
            "INSERT INTO STOK (BLSTKODU, STOKKODU, CINSI) VALUES (1, 's1', '')");
    // FIRMA2: an empty group name, a column the stock balances read, and hotel rows with one key twice.
    execSql(src + "/FIRMA2/MIRKADO.GDB",
            "INSERT INTO CARIGRUP (BLCGKODU, GRUP_ADI) VALUES (1, '');"
            "ALTER TABLE STOKDVZ DROP MIKTAR_DEVIR;"
            "ALTER TABLE FOLIO DROP CONSTRAINT PK_FOLIO");
    // The duplicate key 7 is inserted in a call after the one that drops PK_FOLIO, so the
    // constraint is already gone when the second row arrives.
    execSql(src + "/FIRMA2/MIRKADO.GDB",
            "INSERT INTO FOLIO (BLFLKODU, ACIKLAMA) VALUES (7, 'Bir');"
            "INSERT INTO FOLIO (BLFLKODU, ACIKLAMA) VALUES (7, 'Iki')");

    db::TDM dm;
    ScriptedOperator op;
    core::Upgrade up(dm, op);
    up.options.DKaynak = src;
    up.options.DrHedef = dst;
    EXPECT_EQ(up.Button1Click(), core::RunResult::Refused);
    EXPECT_EQ(op.companyListShown, 1) << "the check follows the confirmed company list";
    // The problems arrive only as the single pre-flight report, never as separate messages.
    EXPECT_TRUE(op.messages.empty()) << op.allMessages();
    ASSERT_EQ(op.preflightReports.size(), 1u);
    const auto ls = lines(op.preflightReports[0]);
    const std::string gdb2 = src + "/FIRMA2/MIRKADO.GDB";
    // Listed in the order the report must show them: FIRMA1's two problems, then FIRMA2's three.
    const std::string expected[] = {
        "FIRMA1: Cari kodları hedefte aynı olur: \"abc\" (Ali Veli) ve \"ABC\" (Ayşe Kaya) → \"ABC\"",
        "FIRMA1: STOK tablosunda zorunlu CINSI boş: \"s1\"",
        "FIRMA2: " + gdb2 + " veritabanının STOKDVZ tablosunda MIKTAR_DEVIR sütunu yok.",
        "FIRMA2: CARIGRUP tablosunda zorunlu GRUP_ADI boş: BLCGKODU 1",
        "FIRMA2: FOLIO tablosunda BLFLKODU = 7 olan 2 kayıt var; hedefte bu değer bir kez olabilir.",
    };
    ASSERT_FALSE(ls.empty());
    EXPECT_EQ(ls[0], "Ön Kontrol: 5 sorun bulundu. Hiçbir şey yazılmadı.") << op.preflightReports[0];
    std::size_t previous = 0;
    for (const auto& e : expected) {
        const std::size_t at = lineOf(ls, e);
        EXPECT_NE(at, std::string::npos) << e << "\n" << op.preflightReports[0];
        // A line that is missing is reported once above and skipped, so previous keeps the last
        // position found.
        if (at != std::string::npos) {
            EXPECT_GT(at, previous) << "company by company: " << e;
            previous = at;
        }
    }
    EXPECT_FALSE(op.running);
    EXPECT_FALSE(op.closed) << "the operator fixes the old data and starts again";
    expectNothingWritten(dst, {"FIRMA1", "FIRMA2"});
    // The check showed exactly one progress text, and nothing else ran after it.
    EXPECT_EQ(op.checkTexts, std::vector<std::string>{"Ön Kontrol: eski veriler denetleniyor"});

    // The same run without the options that read what is wrong: only FIRMA1's cards stop it, then nothing.
    up.options.CheckSTOK = false;
    // With these three checks off, FIRMA1's empty CINSI and all of FIRMA2's problems are no longer
    // read. Only the collision of "abc" and "ABC" remains, so the header counts 1.
    up.options.CheckCRGR = false;
    up.options.CheckOTEL = false;
    op.passwords = {std::string("masterkey")};
    // Cleared so that index 0 below is this run's report, not the first run's.
    op.preflightReports.clear();
    EXPECT_EQ(up.Button1Click(), core::RunResult::Refused);
    ASSERT_EQ(op.preflightReports.size(), 1u);
    EXPECT_EQ(lines(op.preflightReports[0])[0], "Ön Kontrol: 1 sorun bulundu. Hiçbir şey yazılmadı.")
        << op.preflightReports[0];
    // "abd" upper-cases to "ABD", which no longer meets "ABC". With the last problem gone, the
    // same options let the run complete.
    execSql(src + "/FIRMA1/MIRKADO.GDB", "UPDATE CARI SET CARIKODU = 'abd' WHERE BLCRKODU = 1");
    op.passwords = {std::string("masterkey")};
    EXPECT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    // All three CARI cards reach the target, the renamed one included.
    EXPECT_EQ(count(dst + "/FIRMA1/2005/Mirkado.FDB", "CARI"), 3);
}

// The same report for the Paradox source: company A has a collision, and company B has a NULL
// group name and a missing table. Three problems in total.
TEST(Preflight, TwoKobaltinCompaniesWithThreeKindsOfProblemsAreListedTogetherAndNothingIsWritten) {
    TempDir tmp;
    const std::string src = tmp / "ZKT3", dst = tmp / "S5";
    makeSelvantoData(dst);
    kobaltin::writeTable(src, "sirket.DB",
                         {Record{{"SIRKET_KOD", w("A")}, {"KISA_AD", w("Bir")}, {"NUMBER1", 2005.0}},
                          Record{{"SIRKET_KOD", w("B")}, {"KISA_AD", w("İki")}, {"NUMBER1", 2005.0}}});
    // A: two stock codes that become one; B: a group without a name, and a table that is not there.
    kobaltin::writeCompany(src + "/A", {{"Stok.DB", {Record{{"STOKKODU", w("kalem")}, {"CINS", w("Kurşun")}},
                                                     Record{{"STOKKODU", w("KALEM ")}, {"CINS", w("Dolma")}}}}});
    // The NULL name is the first record, which the report calls "1. kaydında".
    kobaltin::writeCompany(src + "/B", {{"c_grup.DB", {Record{{"GRUPADI", db::kNull}}, Record{{"GRUPADI", w("Toptan")}}}}});
    // B's doviz.DB is removed so the check meets a table that is not there. Its line ends with the
    // reader's own error text.
    fs::remove(src + "/B/doviz.DB");

    db::TDM dm;
    ScriptedOperator op;
    core::Upgrade up(dm, op);
    // Paradox makes the run read the .DB tables under src instead of GDB databases.
    up.options.sourceKind = core::SourceKind::Paradox;
    up.options.DKaynak = src;
    up.options.DrHedef = dst;
    EXPECT_EQ(up.Button1Click(), core::RunResult::Refused);
    EXPECT_TRUE(op.messages.empty()) << op.allMessages();
    ASSERT_EQ(op.preflightReports.size(), 1u);
    const auto ls = lines(op.preflightReports[0]);
    EXPECT_EQ(ls[0], "Ön Kontrol: 3 sorun bulundu. Hiçbir şey yazılmadı.") << op.preflightReports[0];
    // Only presence is checked here; unlike the Mirkado test, the order of these lines is not
    // checked.
    for (const std::string& e :
         {std::string("A: Stok kodları hedefte aynı olur: \"kalem\" (Kurşun) ve \"KALEM \" (Dolma) → \"KALEM\""),
          "B: " + src + "/B/doviz.DB tablosu bulunamadı. " + src + "/B/doviz.DB: table not found",
          "B: " + src + "/B/c_grup.DB tablosunun 1. kaydında GRUPADI boş; CARIGRUP tablosunda GRUP_ADI zorunlu."})
        EXPECT_NE(lineOf(ls, e), std::string::npos) << e << "\n" << op.preflightReports[0];
    expectNothingWritten(dst, {"A", "B"});
}

// spaceProblems gives one line per folder that is short of space. A folder is short when its need,
// or the needs of all folders sharing its last field, exceed its free space. Example: 100 MB + 50
// MB = 150 MB, which is more than the 120 MB free, so both folders on 7 are short although each
// fits alone.
TEST(Preflight, FreeSpaceIsMeasuredAgainstEverythingItsDiskMustTake) {
    // 1 << 20 = 1,048,576 bytes, the unit the report prints as MB.
    const std::uint64_t mb = 1 << 20;
    struct Case {
        const char* name;
        std::vector<transfer::SpaceNeed> needs;
        std::vector<std::string> problems;
    } cases[] = {
        {"enough", {{"Hedef klasör", "/hedef", 100 * mb, 500 * mb, 1}, {"Geçici klasör", "/tmp", 50 * mb, 500 * mb, 2}}, {}},
        {"target short",
         {{"Hedef klasör", "/hedef", 100 * mb, 40 * mb, 1}},
         {"Hedef klasör (/hedef) için yeterli boş yer yok: yaklaşık 100 MB gerekli, boş 40 MB."}},
        {"enough apart, not together on one disk",
         {{"Hedef klasör", "/hedef", 100 * mb, 120 * mb, 7}, {"Geçici klasör", "/tmp", 50 * mb, 120 * mb, 7}},
         {"Hedef klasör (/hedef) için yeterli boş yer yok: yaklaşık 100 MB gerekli (aynı diskteki diğer klasörlerle "
          "150 MB), boş 120 MB.",
          "Geçici klasör (/tmp) için yeterli boş yer yok: yaklaşık 50 MB gerekli (aynı diskteki diğer klasörlerle "
          "150 MB), boş 120 MB."}},
        {"nothing to write", {{"Geçici klasör", "/tmp", 0, 0, 3}}, {}},
    };
    // An empty problems list means the case expects no line at all: "enough" fits, and needing 0
    // MB is not short even with 0 MB free.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transfer::spaceProblems(c.needs), c.problems);
    }
}

// Each company writes to a folder named by its code and working year. Two companies that land in
// one folder, or a code that cannot be a folder name, are problems. The same code in two different
// years is not a problem.
TEST(Preflight, CompanyCodesMustNameOneFolderEachPerYear) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, double>> companies;  // code, working year
        std::vector<std::string> problems;                       // whole lines of the report
    } cases[] = {
        {"distinct", {{"ABC", 2005}, {"DEF", 2005}}, {}},
        {"one code, two years", {{"ABC", 2005}, {"ABC", 2006}}, {}},
        // The file system finds folders without regard to case: abc and ABC are one folder, whose template
        // copies the second company would replace while the first company's records are in them.
        {"one folder twice",
         {{"ABC", 2005}, {"abc", 2005}},
         {"abc: \"ABC\" şirketiyle aynı klasöre yazılır (HEDEF/abc/2005); iki şirketin kodu ya da çalışma yılı farklı "
          "olmalı."}},
        {"not a folder name",
         {{"a:b", 2005}, {"", 2005}},
         {"a:b: \"Firma\" şirketinin kodu klasör adı olarak kullanılamaz. Şirket Kodu = a:b",
          "\"Firma\" şirketinin kodu klasör adı olarak kullanılamaz. Şirket Kodu = "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const std::string src = tmp / "ZKT3", dst = tmp / "S5";
        makeSelvantoData(dst);
        std::vector<Record> rows;
        for (const auto& [code, year] : c.companies) {
            rows.push_back(Record{{"SIRKET_KOD", w(code)}, {"KISA_AD", w("Firma")}, {"NUMBER1", year}});
            // Only codes usable as folder names get a company folder. "a:b" and "" have none, and
            // the report names the code, not a missing folder.
            if (transfer::rules::safeFolderName(code) && !code.empty()) kobaltin::writeCompany(src + "/" + code, {});
        }
        kobaltin::writeTable(src, "sirket.DB", rows);
        core::Options options;
        options.sourceKind = core::SourceKind::Paradox;
        options.DKaynak = src;
        options.DrHedef = dst;
        transfer::CompanyList list;
        transfer::PreflightReport registry;
        const auto companies = transfer::preflightCompanies(options, list, registry, 2026);
        // The registry stage must accept all of these rows, so every expected problem comes from
        // preflight below.
        EXPECT_TRUE(registry.empty()) << registry.text();
        db::TDM dm;
        const auto report = transfer::preflight(options, companies, dm);
        std::vector<std::string> got;
        for (const auto& [company, text] : report.problems()) {
            // A problem with no company code gets no "code: " prefix, as in the "" case's expected
            // line.
            std::string line = (company.empty() ? "" : company + ": ") + text;
            // Every occurrence of the temporary target path is replaced with HEDEF, so the
            // expected lines do not depend on where TempDir lives.
            for (auto at = line.find(dst); at != std::string::npos; at = line.find(dst)) line.replace(at, dst.size(), "HEDEF");
            got.push_back(line);
        }
        EXPECT_EQ(got, c.problems) << report.text();
    }
}
