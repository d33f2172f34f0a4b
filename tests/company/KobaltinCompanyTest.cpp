// A Kobaltin DATA folder of Paradox tables becoming a Selvanto 5 DATA folder: the company mapping, the
// counters, missing tables, code pages, and the source left as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FbTestDb.h"
#include "KobaltinTables.h"
#include "RunSetup.h"
#include "ScriptedOperator.h"
#include "core/run/Upgrade.h"

using namespace testsupport;
using kobaltin::Record;
namespace fs = std::filesystem;

namespace {

// Wraps the result of w for the given UTF-8 text in a db::Value, so the data written to the source
// and the expectations built with w match.
db::Value t(const std::string& utf8) { return db::Value(w(utf8)); }

// Appends piece until the string is at least n long, then cuts it to exactly n. A 15-character
// piece with n = 120 gives eight whole copies, and n = 0 gives an empty string.
std::string repeat(const std::string& piece, std::size_t n) {
    std::string s;
    while (s.size() < n) s += piece;
    return s.substr(0, n);
}

// A fixture for whole runs: RunSetup supplies the temporary folder tmp, the upgrade up and the
// scripted operator op. Tests read op's messages, pre-flight reports and listed companies.
class KobaltinTest : public ::testing::Test, protected testsupport::RunSetup {
protected:
    // Each test starts from a prepared target DATA folder and an empty source folder, which the
    // test fills before calling Button1Click.
    void SetUp() override {
        src = tmp / "ZKT3/DATA";
        dst = tmp / "SELVANTO5/DATA";
        makeSelvantoData(dst);
        up.options.sourceKind = core::SourceKind::Paradox;
        up.options.DKaynak = src;
        up.options.DrHedef = dst;
    }
    // The company database a run creates for a code and a working year: ABC and 2003 give
    // DATA/ABC/2003/Mirkado.FDB under the target.
    std::string target(const std::string& code, int year) {
        return dst + "/" + code + "/" + std::to_string(year) + "/Mirkado.FDB";
    }
};

}  // namespace

// The first registry row fills every mapped field, with an address and a note longer than their
// target lines. The second has only a short two-line address, so the test shows both the splitting
// and what stays NULL.
TEST_F(KobaltinTest, CompaniesAreMappedWithTheirMemosCutIntoLines) {
    // The first line ends in CR LF and is followed by 120 more characters. With the break turned
    // into two blanks, the address reaches all three 50-character address lines.
    const std::string address = "Atat\xC3\xBCrk Cad. No: 5\r\n" + repeat("Kat 3 Daire 12 ", 120);  // 130+ characters
    // 2500 characters, far more than the three note lines hold together.
    const std::string note = repeat("0123456789", 250);
    kobaltin::writeTable(
        src, "sirket.DB",
        {Record{{"SIRKET_KOD", t("ABC")}, {"KISA_AD", t("Çiçek")}, {"UNVAN", t("Çiçek Ticaret Ltd. Şti.")},
                {"ADRES", t(address)}, {"NOT", t(note)}, {"KURULUSTAR", db::Date{1998, 7, 1}},
                {"VDAIRESI", t("Kadıköy")}, {"VERGINO", t("1234567890")}, {"BANKANO1", t("TR01")},
                {"TEL1", t("0216 000 00 00")}, {"WEB", t("ornek.com.tr")}, {"YETKILI", t("Ayşe Işık")},
                {"LOGO", t("logo.bmp")}, {"NUMBER1", 2003.0}, {"ALPHA5", t("yedek")}},
         Record{{"SIRKET_KOD", t("DEF")}, {"KISA_AD", t("Kısa")}, {"ADRES", t("Birinci satır\r\nİkinci satır")},
                {"NUMBER1", 2004.5}}});
    // Each company also needs its own folder beside the registry table. An empty table list is
    // enough where the company's records are not under test.
    kobaltin::writeCompany(src + "/ABC", {});
    kobaltin::writeCompany(src + "/DEF", {});
    // On failure the assertion prints every operator message. op.listed holds one code|year|folder
    // entry per company, and entry 1 is DEF, the second registry row.
    ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    // NUMBER1 gives the year, rounded half to even.
    EXPECT_EQ(op.listed[1], "DEF|2004|" + dst + "/DEF/2004");
    // ABC's NUMBER1 of 2003.0 puts its database under the 2003 folder.
    EXPECT_TRUE(fs::exists(target("ABC", 2003)));
    // The adjacent string literals join KURULUSTAR and IH into the one column name KURULUSTARIH.
    // The indexes below follow this column order, with ABC as the first row.
    auto rows = query(dst + "/Sirket.FDB",
                      "SELECT SIRKETKODU, KISAAD, TICARIUNVAN, ADRES1, ADRES2, ADRES3, NOT1, NOT2, NOT3, KURULUSTAR"
                      "IH, VERGIDAIRESI, VERGINUMARASI, BANKA1, TEL1, WEB, YETKILI, CALISMAYILI, KAYITTARIHI, "
                      "VERITABANIYOLU FROM SIRKET ORDER BY BLSIRKETKODU");
    ASSERT_EQ(rows.size(), 2u);
    const auto& a = rows[0];
    // The expected address is the converted text with each CR and LF turned into one blank, so it
    // keeps its length.
    const std::string addr1254 = w(address);
    std::string cleaned = addr1254;
    for (char& c : cleaned)
        if (c == '\r' || c == '\n') c = ' ';
    EXPECT_EQ(db::asString(a[0]), "ABC");
    EXPECT_EQ(db::asString(a[1]), w("Çiçek"));
    EXPECT_EQ(db::asString(a[2]), w("Çiçek Ticaret Ltd. Şti."));
    // ADRES1 to ADRES3 are consecutive 50-character slices of the cleaned address, so joined they
    // give its first 150 characters with nothing skipped.
    EXPECT_EQ(db::asString(a[3]), cleaned.substr(0, 50));
    EXPECT_EQ(db::asString(a[4]), cleaned.substr(50, 50)) << "no character of the address is lost";
    EXPECT_EQ(db::asString(a[5]), cleaned.substr(100, 50));
    // The note is cut into 100, 100 and 50 characters, so NOT3 is expected to end at character
    // 250.
    EXPECT_EQ(db::asString(a[6]), note.substr(0, 100));
    EXPECT_EQ(db::asString(a[7]), note.substr(100, 100));
    EXPECT_EQ(db::asString(a[8]), note.substr(200, 50));
    EXPECT_EQ(*db::asDate(a[9]), (db::Date{1998, 7, 1}));
    EXPECT_EQ(db::asString(a[10]), w("Kadıköy"));
    EXPECT_EQ(db::asString(a[11]), "1234567890");
    EXPECT_EQ(db::asString(a[12]), "TR01");
    EXPECT_EQ(db::asString(a[15]), w("Ayşe Işık"));
    // CALISMAYILI takes the working year from NUMBER1, here 2003.
    EXPECT_EQ(db::asInteger(a[16]), 2003);
    EXPECT_TRUE(db::isNull(a[17])) << "an empty date stays empty";
    EXPECT_TRUE(db::isNull(a[18])) << "nothing else reaches the registry";
    const auto& b = rows[1];
    // The CR LF becomes two blanks and the whole address fits in ADRES1, so ADRES2 stays NULL.
    EXPECT_EQ(db::asString(b[3]), w("Birinci satır  İkinci satır")) << "a short address stays whole";
    EXPECT_TRUE(db::isNull(b[4]));
    EXPECT_TRUE(db::isNull(b[6])) << "an empty note leaves the note lines empty";
    EXPECT_EQ(count(dst + "/Sirket.FDB", "MUH_YANSITMA2"), 6);
}

// CRNO 17.5 rounds to 18 and moves CARIKODU_GEN from the template's 100 to 118. STNO 2.5 rounds to
// 2.
TEST_F(KobaltinTest, CountersAdvanceTheCodeGeneratorsRoundedHalfToEven) {
    kobaltin::writeTable(src, "sirket.DB",
                         {Record{{"SIRKET_KOD", t("A")}, {"KISA_AD", t("A")}, {"NUMBER1", 2005.0}},
                          Record{{"SIRKET_KOD", t("B")}, {"KISA_AD", t("B")}, {"NUMBER1", 2005.0}}});
    kobaltin::writeCompany(src + "/A", {{"ayar.DB", {Record{{"CRNO", 17.5}, {"STNO", 2.5}}}}});
    // Company B's ayar.DB has no CRNO at all.
    kobaltin::writeCompany(src + "/B", {{"ayar.DB", {Record{{"DVZKUL", std::int64_t{1}}}}}});
    // The generator is set in the DBBackup template. B's database also reads 100 afterwards, so
    // each company database starts from this template.
    execSql(dst + "/DBBackup/Mirkado.Fdb", "SET GENERATOR CARIKODU_GEN TO 100");
    ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    EXPECT_EQ(db::asInt64(scalar(target("A", 2005), "SELECT GEN_ID(CARIKODU_GEN, 0) FROM RDB$DATABASE")), 118);
    EXPECT_EQ(db::asInt64(scalar(target("A", 2005), "SELECT GEN_ID(STOKKODU_GEN, 0) FROM RDB$DATABASE")), 2);
    EXPECT_EQ(db::asInt64(scalar(target("B", 2005), "SELECT GEN_ID(CARIKODU_GEN, 0) FROM RDB$DATABASE")), 100)
        << "an empty counter leaves the generator where it was";
}

// A default working year or a counter no whole number of its kind can hold stops the run naming the company
// and the field; nothing is registered, and the same target takes the next attempt.
TEST_F(KobaltinTest, NumbersOutOfTheirIntegersRangeStopTheRunNamingCompanyAndField) {
    // The working year is needed for the company list itself; the counters are found by the pre-flight check,
    // before anything is written.
    struct Case {
        // Used only to label the trace of a failing case.
        const char* field;
        // The values written as NUMBER1, CRNO and STNO for the case.
        double number1, crno, stno;
        // Failed for a working year, reported as a message. Refused for a counter, reported by the
        // pre-flight check.
        core::RunResult result;
        // Text that the one message or report must contain. Doubles print in shortest form, so
        // 1e300 appears as 1e+300.
        std::string message;
    };
    // 3e9 and 1e300 are beyond any working year. 2147483648 is one past the largest 32-bit
    // integer, and -1e19 lies far below the smallest.
    const Case cases[] = {
        {"NUMBER1", 3e9, 0, 0, core::RunResult::Failed,
         "\"Gıda\" şirketinin (Şirket Kodu = A) sirket.DB tablosundaki NUMBER1 alanı (3000000000) çalışma yılı olamaz"},
        {"NUMBER1", 1e300, 0, 0, core::RunResult::Failed, "NUMBER1 alanı (1e+300)"},
        {"CRNO", 2005, 2147483648.0, 0, core::RunResult::Refused,
         "A: " + src + "/A/ayar.DB tablosundaki CRNO sayacı (2147483648) tam sayı sınırlarının dışında."},
        {"STNO", 2005, 0, -1e19, core::RunResult::Refused, "ayar.DB tablosundaki STNO sayacı (-1e+19)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Each case writes both source tables again, so one case's values do not carry into the
        // next.
        kobaltin::writeTable(src, "sirket.DB", {Record{{"SIRKET_KOD", t("A")}, {"KISA_AD", t("Gıda")}, {"NUMBER1", c.number1}}});
        kobaltin::writeCompany(src + "/A", {{"ayar.DB", {Record{{"CRNO", c.crno}, {"STNO", c.stno}}}}});
        // The operator's output is cleared so each attempt can be required to produce exactly one
        // message or report.
        op.messages.clear();
        op.preflightReports.clear();
        op.passwords = {std::string("masterkey")};  // an error clears the login: each attempt logs in again
        EXPECT_EQ(up.Button1Click(), c.result);
        // Messages and the first report are joined so one search finds the text wherever the run
        // put it.
        const std::string shown = op.allMessages() + (op.preflightReports.empty() ? "" : op.preflightReports[0]);
        EXPECT_EQ(op.messages.size() + op.preflightReports.size(), 1u) << shown;
        EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
        // No registry row and no company folder may remain, which lets the next case reuse code A
        // and the same target.
        EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
        EXPECT_FALSE(fs::exists(dst + "/A"));
    }
    // The largest counters a generator step holds still pass.
    kobaltin::writeTable(src, "sirket.DB", {Record{{"SIRKET_KOD", t("A")}, {"KISA_AD", t("Gıda")}, {"NUMBER1", 2005.0}}});
    // The exact 32-bit limits. CRNO arrives in CARIKODU_GEN as 2147483647.
    kobaltin::writeCompany(src + "/A", {{"ayar.DB", {Record{{"CRNO", 2147483647.0}, {"STNO", -2147483648.0}}}}});
    op.passwords = {std::string("masterkey")};
    ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    EXPECT_EQ(db::asInt64(scalar(target("A", 2005), "SELECT GEN_ID(CARIKODU_GEN, 0) FROM RDB$DATABASE")), 2147483647);
}

// With CheckSTGR off, the stock groups are not moved. Even so, a missing s_grup.DB refuses the run
// in the pre-flight report, with no message and no registry row.
TEST_F(KobaltinTest, EveryCompanyTableMustBeThereEvenWhenItsRecordsAreNotMoved) {
    kobaltin::writeTable(src, "sirket.DB", {Record{{"SIRKET_KOD", t("A")}, {"KISA_AD", t("A")}, {"NUMBER1", 2005.0}}});
    kobaltin::writeCompany(src + "/A", {});
    fs::remove(src + "/A/s_grup.DB");
    up.options.CheckSTGR = false;
    EXPECT_EQ(up.Button1Click(), core::RunResult::Refused);
    EXPECT_TRUE(op.messages.empty()) << op.allMessages();
    ASSERT_EQ(op.preflightReports.size(), 1u);
    EXPECT_NE(op.preflightReports[0].find("A: " + src + "/A/s_grup.DB tablosu bulunamadı."), std::string::npos)
        << op.preflightReports[0];
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
}

TEST_F(KobaltinTest, FileNamesAreFoundWithoutRegardToCase) {
    kobaltin::writeTable(src, "sirket.DB",
                         {Record{{"SIRKET_KOD", t("A")}, {"KISA_AD", t("A")}, {"NUMBER1", 2005.0}},
                          Record{{"SIRKET_KOD", t("ŞUBEİ")}, {"KISA_AD", t("Şube")}, {"NUMBER1", 2005.0}}});
    // The file names on disk now differ in case from the names the run looks for.
    fs::rename(src + "/sirket.DB", src + "/SIRKET.DB");
    kobaltin::writeCompany(src + "/A", {{"Cari.DB", {Record{{"CARIKODU", t("c1")}, {"NOT", t(repeat("x", 300))}}}}});
    fs::rename(src + "/A/Cari.DB", src + "/A/CARI.DB");
    // The companion file written beside Cari.DB is renamed to lower case as well, and the card
    // with the 300-character note must still arrive.
    fs::rename(src + "/A/Cari.MB", src + "/A/cari.mb");
    // The company folder in Turkish lower case.
    kobaltin::writeCompany(src + "/şubei", {{"Cari.DB", {Record{{"CARIKODU", t("c2")}}}}});
    ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    EXPECT_EQ(count(target("A", 2005), "CARI"), 1);
    // Code ŞUBEİ is found in the folder şubei, and the card code arrives upper-cased as C2.
    EXPECT_EQ(db::asString(scalar(target("ŞUBEİ", 2005), "SELECT CARIKODU FROM CARI")), "C2");
}

TEST_F(KobaltinTest, TextOfOtherCodePagesArrivesInTurkishAndNothingIsDropped) {
    // A registry in DOS Turkish, and a company table in the US code page with box-drawing characters that
    // Windows-1254 cannot hold.
    kobaltin::writeTable(src, "sirket.DB",
                         {Record{{"SIRKET_KOD", t("A")}, {"KISA_AD", t("Şişli Çiçekçilik")}, {"NUMBER1", 2005.0}}}, 857);
    // The company folder with its default tables. c_grup.DB is then written again with the test's
    // own rows.
    kobaltin::writeCompany(src + "/A", {});
    // The box characters are code page 437 bytes: written untouched, then the header names the code page.
    const std::string table = kobaltin::writeTable(
        src + "/A", "c_grup.DB",
        {Record{{"GRUPADI", db::Value(std::string("Kutu \xC9\xCD\xBB"))}}, Record{{"GRUPADI", t("Toptan")}}}, 1254);
    {
        // The label is overwritten after the rows are written, so the row bytes stay as written
        // and only the named code page changes.
        std::fstream f(table, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0x6A);
        // 437 as two bytes, low byte first.
        const char cp437[2] = {static_cast<char>(437 & 0xFF), static_cast<char>(437 >> 8)};
        f.write(cp437, 2);
    }
    ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    EXPECT_EQ(db::asString(scalar(dst + "/Sirket.FDB", "SELECT KISAAD FROM SIRKET")), w("Şişli Çiçekçilik"));
    auto groups = query(target("A", 2005), "SELECT GRUP_ADI FROM CARIGRUP ORDER BY BLCGKODU");
    ASSERT_EQ(groups.size(), 2u) << "no row is dropped for a character the target cannot hold";
    // Each of the three bytes becomes '?' in the target, and the row is still inserted.
    EXPECT_EQ(db::asString(groups[0][0]), "Kutu ???");
    EXPECT_EQ(db::asString(groups[1][0]), "Toptan");
}

// Tables labelled with the Windows Western code page hold the old Turkish program's own bytes: every Turkish
// letter arrives, and codes that differ only in ğ ı ş Ğ İ Ş stay two codes.
TEST_F(KobaltinTest, EveryTurkishLetterArrivesFromTablesLabelled1252) {
    // Both cases of the six Turkish letters outside ASCII.
    const std::string letters = "ÇçĞğİıÖöŞşÜü";
    kobaltin::writeTable(src, "sirket.DB",
                         {Record{{"SIRKET_KOD", t("A")}, {"KISA_AD", t("Işık " + letters)},
                                 {"UNVAN", t("Işıklı Ağaç Şirketi")}, {"ADRES", t("Gülşen Sk.\r\nİzmir")},
                                 {"NUMBER1", 2005.0}}},
                         1252);
    // The codes aş, ağ, aı and ai differ in a single letter. Upper-cased by Turkish rules they
    // must stay four codes: AŞ, AĞ, AI and Aİ.
    kobaltin::writeCompany(
        src + "/A",
        {{"Cari.DB",
          {Record{{"CARIKODU", t("aş")}, {"AD", t(letters)}, {"SOYAD", t("Öztürk")}, {"NOT", t("Not: " + letters)},
                  {"KTBRC", 5.0}},
           Record{{"CARIKODU", t("ağ")}, {"AD", t("Ağ")}}, Record{{"CARIKODU", t("aı")}}, Record{{"CARIKODU", t("ai")}}}},
         {"c_grup.DB", {Record{{"GRUPADI", t("Şişeciler")}}, Record{{"GRUPADI", t("Şişeciler")}}}},
         {"Stok.DB", {Record{{"STOKKODU", t("çğış")}, {"CINS", t(letters)},
                             {"UYARI", t("Stok (-) eksiye düşerse uyar")}, {"MIKKAL", 2.0}}}},
         {"s_grup.DB", {Record{{"GRUPADI", t("Gıda")}}}},
         {"doviz.DB", {Record{{"SIMGE", t("TL")}, {"DOVIZ", t("Türk Lirası")}, {"ACIKLAMA", t(letters)}}}},
         {"ayar.DB", {Record{{"FIRMA", t(letters)}}}}},
        1252);
    ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    auto registry = query(dst + "/Sirket.FDB", "SELECT KISAAD, TICARIUNVAN, ADRES1 FROM SIRKET");
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_EQ(db::asString(registry[0][0]), w("Işık " + letters));
    EXPECT_EQ(db::asString(registry[0][1]), w("Işıklı Ağaç Şirketi"));
    EXPECT_EQ(db::asString(registry[0][2]), w("Gülşen Sk.  İzmir"));
    const std::string db = target("A", 2005);
    auto cards = query(db, "SELECT CARIKODU, ADI, SOYADI, NOT1 FROM CARI ORDER BY BLCRKODU");
    ASSERT_EQ(cards.size(), 4u) << "no two codes collide";
    EXPECT_EQ(db::asString(cards[0][0]), w("AŞ"));
    EXPECT_EQ(db::asString(cards[0][1]), w(letters));
    EXPECT_EQ(db::asString(cards[0][2]), w("Öztürk"));
    EXPECT_EQ(db::asString(cards[0][3]), w("Not: " + letters));
    EXPECT_EQ(db::asString(cards[1][0]), w("AĞ"));
    EXPECT_EQ(db::asString(cards[2][0]), "AI");
    EXPECT_EQ(db::asString(cards[3][0]), w("Aİ"));
    // ADSOYAD joins AD and SOYAD with one blank between them.
    EXPECT_EQ(db::asString(scalar(db, "SELECT ADSOYAD FROM CARIHR")), w(letters + " Öztürk"));
    EXPECT_EQ(db::asString(scalar(db, "SELECT GRUP_ADI FROM CARIGRUP")), w("Şişeciler"));
    // The two identical group names become one CARIGRUP row.
    EXPECT_EQ(count(db, "CARIGRUP"), 1);
    auto stock = query(db, "SELECT STOKKODU, CINSI, UYARI FROM STOK");
    ASSERT_EQ(stock.size(), 1u);
    EXPECT_EQ(db::asString(stock[0][0]), w("ÇĞIŞ"));
    EXPECT_EQ(db::asString(stock[0][1]), w(letters));
    EXPECT_EQ(db::asString(stock[0][2]), "1") << "the warning's wording with ü and ş is recognised";
    EXPECT_EQ(db::asString(scalar(db, "SELECT CINSI FROM STOKHR")), w(letters));
    EXPECT_EQ(db::asString(scalar(db, "SELECT GRUP_ADI FROM STOKGRUP")), w("Gıda"));
    auto currency = query(db, "SELECT DOVIZ, ACIKLAMA1 FROM DOVIZ");
    ASSERT_EQ(currency.size(), 1u);
    EXPECT_EQ(db::asString(currency[0][0]), w("Türk Lirası"));
    EXPECT_EQ(db::asString(currency[0][1]), w(letters));
}

// Paradox 3.x pads alpha fields with blanks and labels no code page: the padding is no part of a value, and
// the text is the old program's own Turkish bytes.
TEST_F(KobaltinTest, APadded3xCompanyArrivesWithoutItsPadding) {
    // Pads the converted text with blanks to size. size must be at least the converted length,
    // because the subtraction is unsigned. "A" with size 8 becomes A followed by seven blanks.
    auto padded = [](const std::string& utf8, std::size_t size) {
        std::string s = w(utf8);
        return db::Value(s + std::string(size - s.size(), ' '));
    };
    // The trailing 0 and 3 write the table without a code-page label, in the 3.x layout described
    // above.
    kobaltin::writeTable(src, "sirket.DB",
                         {Record{{"SIRKET_KOD", padded("A", 8)}, {"KISA_AD", padded("Gıda Pazarı", 30)},
                                 {"NUMBER1", 2005.0}}},
                         0, 3);
    kobaltin::writeCompany(
        src + "/A",
        {{"Cari.DB", {Record{{"CARIKODU", padded("çiçek", 30)}, {"GRUBU", padded("Toptan", 15)}, {"KTBRC", 10.0}}}},
         {"c_grup.DB", {Record{{"GRUPADI", padded("Toptan", 15)}}, Record{{"GRUPADI", t("Toptan")}}}},
         {"Stok.DB",
          {Record{{"STOKKODU", padded("kalem", 30)}, {"UYARI", padded("Uyarma", 30)}},
           Record{{"STOKKODU", padded("silgi", 30)}, {"UYARI", padded("Stok (-) eksiye düşerse uyar", 30)}}}},
         {"s_grup.DB", {Record{{"GRUPADI", padded("Kırtasiye", 15)}}, Record{{"GRUPADI", padded("Kırtasiye", 15)}}}},
         {"doviz.DB", {Record{{"SIMGE", padded("USD", 4)}}}}},
        0, 3);
    ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    EXPECT_EQ(op.listed[0], "A|2005|" + dst + "/A/2005") << "the company folder is the code without its padding";
    EXPECT_EQ(db::asString(scalar(dst + "/Sirket.FDB", "SELECT KISAAD FROM SIRKET")), w("Gıda Pazarı"));
    // The padded code arrives without its blanks and upper-cased by Turkish rules, in the card and
    // in its movement alike.
    EXPECT_EQ(db::asString(scalar(target("A", 2005), "SELECT CARIKODU FROM CARI")), w("ÇİÇEK"));
    EXPECT_EQ(db::asString(scalar(target("A", 2005), "SELECT CARIKODU FROM CARIHR")), w("ÇİÇEK"));
    // A card's group name keeps its case, while codes are upper-cased.
    EXPECT_EQ(db::asString(scalar(target("A", 2005), "SELECT GRUBU FROM CARI")), "Toptan");
    auto groups = query(target("A", 2005), "SELECT GRUP_ADI FROM CARIGRUP");
    ASSERT_EQ(groups.size(), 1u) << "a padded and an unpadded name are one group";
    auto stock = query(target("A", 2005), "SELECT STOKKODU, UYARI FROM STOK ORDER BY BLSTKODU");
    ASSERT_EQ(stock.size(), 2u);
    EXPECT_EQ(db::asString(stock[0][0]), "KALEM");
    EXPECT_EQ(db::asString(stock[0][1]), "0") << "the wording is recognised";
    EXPECT_EQ(db::asString(stock[1][1]), "1");
    EXPECT_EQ(db::asString(scalar(target("A", 2005), "SELECT GRUP_ADI FROM STOKGRUP")), w("Kırtasiye"));
    // The two padded Kırtasiye names make one STOKGRUP row.
    EXPECT_EQ(count(target("A", 2005), "STOKGRUP"), 1);
    EXPECT_EQ(db::asString(scalar(target("A", 2005), "SELECT SIMGE FROM DOVIZ")), "USD");
}

TEST_F(KobaltinTest, TheSourceFolderIsOnlyRead) {
    kobaltin::writeTable(src, "sirket.DB", {Record{{"SIRKET_KOD", t("A")}, {"KISA_AD", t("A")}, {"NUMBER1", 2005.0}}});
    kobaltin::writeCompany(
        src + "/A", {{"Cari.DB", {Record{{"CARIKODU", t("c1")}, {"KTBRC", 500.0}, {"NOT", t(repeat("not ", 80))}}}},
                     {"Stok.DB", {Record{{"STOKKODU", t("s1")}, {"MIKKAL", 12.0}}}},
                     {"doviz.DB", {Record{{"SIMGE", t("USD")}, {"ALIS", 30.0}}}}});
    // Takes a snapshot of each regular file under the source: its bytes and its last write time,
    // keyed by path. A file that is added, removed, rewritten or only touched makes the two maps
    // differ.
    auto state = [&] {
        std::map<std::string, std::pair<std::string, fs::file_time_type>> m;
        for (auto& e : fs::recursive_directory_iterator(src)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            m[e.path().string()] = {ss.str(), fs::last_write_time(e.path())};
        }
        return m;
    };
    const auto before = state();
    ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    EXPECT_TRUE(state() == before);
    // The movement rows show that the run really read the source, so the unchanged snapshot does
    // not come from an idle run.
    EXPECT_EQ(count(target("A", 2005), "CARIHR"), 1);
    EXPECT_EQ(count(target("A", 2005), "STOKHR"), 1);
}

TEST_F(KobaltinTest, TheBatchCommandUpgradesAKobaltinFolder) {
    kobaltin::writeTable(src, "sirket.DB",
                         {Record{{"SIRKET_KOD", t("A")}, {"KISA_AD", t("Bir")}, {"UNVAN", t("Bir A.Ş.")}, {"NUMBER1", 2005.0}},
                          Record{{"SIRKET_KOD", t("B")}, {"KISA_AD", t("İki")}, {"NUMBER1", 2006.0}}});
    for (const char* code : {"A", "B"})
        kobaltin::writeCompany(src + "/" + code,
                               {{"Cari.DB", {Record{{"CARIKODU", t("çiçek")}, {"KTBRC", 500.0}, {"KTALC", 200.0}}}},
                                {"Stok.DB", {Record{{"STOKKODU", t("kalem")}, {"MIKKAL", 12.0}, {"TUTDEV", 100.0},
                                                    {"TUTGIR", 60.0}}}},
                                {"c_grup.DB", {Record{{"GRUPADI", t("Toptan")}}}},
                                {"s_grup.DB", {Record{{"GRUPADI", t("Gıda")}}}},
                                {"doviz.DB", {Record{{"SIMGE", t("USD")}, {"ALIS", 30.0}, {"SATIS", 31.0}}}},
                                {"ayar.DB", {Record{{"CRNO", 3.0}}}}});
    // The batch program from the build tree.
    const std::string exe = std::string(SELVANTO_BINARY_DIR) + "/app/batch/selvanto-upgrade-batch";
    // The password goes in on standard input, and all output goes to a file in the temporary
    // folder. The single quotes keep paths with blanks whole.
    const std::string cmd = "echo masterkey | '" + exe + "' --source-kind kobaltin --source '" + src + "' --target '" +
                            dst + "' --staff 'Ayşe' > '" + tmp.path() + "/out' 2>&1";
    // std::system returns a wait status, so WEXITSTATUS extracts the program's exit code.
    ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    // Each company's year comes from its NUMBER1, 2005 and 2006.
    for (const auto& [code, year] : {std::pair{"A", 2005}, std::pair{"B", 2006}}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(db::asString(scalar(target(code, year), "SELECT CARIKODU FROM CARI")), w("ÇİÇEK"));
        EXPECT_EQ(count(target(code, year), "CARIHR"), 2) << "debit and credit as two entries";
        // The price and amount fit (100 + 60) / 12 = 13.33, rounded to 13, and 13 × 12 units =
        // 156.
        EXPECT_EQ(db::asFloat(scalar(target(code, year), "SELECT KPB_FIYAT FROM STOKHR")), 13.0);
        EXPECT_EQ(db::asFloat(scalar(target(code, year), "SELECT KPB_TUTAR FROM STOKHR")), 156.0);
        // KAYDEDEN holds the name passed with --staff.
        EXPECT_EQ(db::asString(scalar(target(code, year), "SELECT KAYDEDEN FROM DOVIZ")), w("Ayşe"));
        EXPECT_EQ(count(target(code, year), "CARIGRUP"), 1);
        EXPECT_EQ(count(target(code, year), "STOKGRUP"), 1);
    }
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 2);
}

TEST_F(KobaltinTest, ATableWhoseHeaderPromisesMoreRecordsIsListedBeforeAnythingIsWritten) {
    kobaltin::writeTable(src, "sirket.DB", {Record{{"SIRKET_KOD", t("A")}, {"KISA_AD", t("A")}, {"NUMBER1", 2005.0}}});
    kobaltin::writeCompany(src + "/A", {{"Cari.DB", {Record{{"CARIKODU", t("c1")}}, Record{{"CARIKODU", t("c2")}}}}});
    {
        // Four bytes at offset 0x06 become a count of 5, low byte first, while the file still
        // holds the two records written.
        std::fstream f(src + "/A/Cari.DB", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0x06);
        const char claimed[4] = {5, 0, 0, 0};  // the blocks hold two
        f.write(claimed, 4);
    }
    // The mismatch is caught before anything is written. The pre-flight report names both counts,
    // and the registry stays empty.
    EXPECT_EQ(up.Button1Click(), core::RunResult::Refused);
    EXPECT_TRUE(op.messages.empty()) << op.allMessages();
    ASSERT_EQ(op.preflightReports.size(), 1u);
    EXPECT_NE(op.preflightReports[0].find("Cari.DB tablosunun başlığında 5 kayıt yazıyor, dosyada 2 kayıt okunabildi."),
              std::string::npos)
        << op.preflightReports[0];
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
}
