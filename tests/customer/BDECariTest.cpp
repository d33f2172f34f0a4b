// Customer cards, balance totals and groups from a Kobaltin DATA folder of Paradox tables, through a real run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "FbTestDb.h"
#include "KobaltinTables.h"
#include "RunSetup.h"
#include "ScriptedOperator.h"
#include "core/run/Upgrade.h"

using namespace testsupport;
using db::paradox::FieldType;
namespace fs = std::filesystem;

namespace {

using Row = std::vector<db::Value>;
using kobaltin::Fields;
using kobaltin::Record;

// text wraps w(utf8) in a db::Value. The tests use it for source cells that hold non-ASCII
// letters, and they pass target codes through w in the same way when querying.
double num(const db::Value& v) { return db::asFloat(v); }
std::string str(const db::Value& v) { return db::asString(v); }
db::Value text(const std::string& utf8) { return db::Value(w(utf8)); }

// Every table this file writes with an explicit field layout goes through kobaltin::writeFields,
// and a record may leave any field unset. sirket.DB instead goes through kobaltin::writeTable,
// which takes the rows alone.
void writeTable(const std::string& folder, const std::string& file, const Fields& fields,
                const std::vector<Record>& rows) {
    kobaltin::writeFields(folder, file, fields, rows);
}

// Field layout of the source card table Cari.DB: each entry pairs a column name with its Paradox
// type and a size, 0 where the type takes none. KTBRC/KTALC are the local debit/credit totals and
// DTBRC/DTALC the currency ones; DVZKUL marks a currency card.
const Fields kCari = {
    {"BCRKOD", {FieldType::AutoInc, 0}}, {"CARIKODU", {FieldType::Alpha, 30}}, {"GRUBU", {FieldType::Alpha, 15}},
    {"OZKOD", {FieldType::Alpha, 15}},   {"K_TARIH", {FieldType::Date, 0}},    {"AD", {FieldType::Alpha, 20}},
    {"SOYAD", {FieldType::Alpha, 20}},   {"UNVAN", {FieldType::Alpha, 50}},    {"VERGINO", {FieldType::Alpha, 20}},
    {"VDAIRE", {FieldType::Alpha, 20}},  {"MUHSBKOD", {FieldType::Alpha, 15}}, {"ISKONTO", {FieldType::Logical, 0}},
    {"ISKORAN", {FieldType::Number, 0}}, {"TEL1", {FieldType::Alpha, 20}},     {"TEL2", {FieldType::Alpha, 20}},
    {"CEPTEL", {FieldType::Alpha, 20}},  {"FAX", {FieldType::Alpha, 20}},      {"EMAIL", {FieldType::Alpha, 50}},
    {"ICQNO", {FieldType::Alpha, 20}},   {"WEB", {FieldType::Alpha, 50}},      {"NOT", {FieldType::Memo, 200}},
    {"ADRES", {FieldType::Memo, 100}},   {"KTBRC", {FieldType::Number, 0}},    {"KTALC", {FieldType::Number, 0}},
    {"DTBRC", {FieldType::Number, 0}},   {"DTALC", {FieldType::Number, 0}},    {"DVZKUL", {FieldType::Logical, 0}},
    {"DVZBRM", {FieldType::Alpha, 4}},   {"KLIMKPB", {FieldType::Number, 0}},  {"KLIMDVZ", {FieldType::Number, 0}},
    {"KLIMUYAR", {FieldType::Logical, 0}}, {"EVTEL", {FieldType::Alpha, 20}},  {"KKART1", {FieldType::Alpha, 40}},
    {"KKART2", {FieldType::Alpha, 40}},  {"TAKKART", {FieldType::Alpha, 40}},  {"NUMBER1", {FieldType::Number, 0}}};

// Layout of doviz.DB, the source rate table. A run looks rates up by SIMGE, and currency amounts
// are priced at SATIS, e.g. 100 USD at 2.5 gives 250.
const Fields kDoviz = {{"BDVKOD", {FieldType::AutoInc, 0}}, {"SIMGE", {FieldType::Alpha, 4}},
                       {"TARIH", {FieldType::Date, 0}},     {"DOVIZ", {FieldType::Alpha, 20}},
                       {"ACIKLAMA", {FieldType::Memo, 100}}, {"GUNLUKKUR", {FieldType::Logical, 0}},
                       {"ALIS", {FieldType::Number, 0}},    {"SATIS", {FieldType::Number, 0}},
                       {"OZELKOD", {FieldType::Alpha, 15}}};

// Layout of the source card-group table c_grup.DB; only GroupsAreWrittenOncePerExactName puts rows
// in it.
const Fields kGrup = {{"BCGKOD", {FieldType::AutoInc, 0}},
                      {"GRUPADI", {FieldType::Alpha, 15}},
                      {"ACIKLAMA", {FieldType::Alpha, 50}}};

// Each test gets a fresh source DATA folder holding one company ABC for 2005 and a fresh target
// folder, then calls up.Button1Click and checks the target databases.
class BDECustomerRun : public ::testing::Test, protected testsupport::RunSetup {
protected:
    void SetUp() override {
        src = tmp / "ZKT3/DATA";
        dst = tmp / "SELVANTO5/DATA";
        // The company's tables go in src/ABC, matching the SIRKET_KOD written to sirket.DB just
        // below.
        company = src + "/ABC";
        makeSelvantoData(dst);
        // sirket.DB names one company, code ABC with NUMBER1 2005; targetDb() builds its path from
        // those two values.
        kobaltin::writeTable(src, "sirket.DB",
                   {{{"SIRKET_KOD", std::string("ABC")}, {"KISA_AD", std::string("Firma")}, {"NUMBER1", 2005.0}}});
        writeTable(company, "Stok.DB", {{"STOKKODU", {FieldType::Alpha, 30}}}, {});
        writeTable(company, "s_grup.DB", {{"GRUPADI", {FieldType::Alpha, 15}}}, {});
        // USD appears twice with different rates. The expected amounts (100 USD giving 250) show
        // that the first USD row, 2.4/2.5, is the one used, not 9/9.
        writeTable(company, "doviz.DB", kDoviz,
                   {{{"SIMGE", std::string("EUR")}, {"ALIS", 3.0}, {"SATIS", 3.25}},
                    {{"SIMGE", std::string("USD")}, {"ALIS", 2.4}, {"SATIS", 2.5}},
                    {{"SIMGE", std::string("USD")}, {"ALIS", 9.0}, {"SATIS", 9.0}}});
        // Currency amounts start switched on; WithTheSettingOffCurrencyTotalsKeepOnlyLocalAmounts
        // rewrites ayar.DB with the flag off before its run.
        setting(true);
        up.options.sourceKind = core::SourceKind::Paradox;
        up.options.DKaynak = src;
        up.options.DrHedef = dst;
        up.options.Edit1 = "Ayşe Işık";
        up.options.CheckSTOK = false;
    }
    // Rewrites ayar.DB with a single row whose DVZKUL is 1 or 0; CRNO and STNO are declared but
    // left unset. It must be called before run(), because the run reads this table.
    void setting(bool on) {
        writeTable(company, "ayar.DB",
                   {{"DVZKUL", {FieldType::Logical, 0}}, {"CRNO", {FieldType::Number, 0}},
                    {"STNO", {FieldType::Number, 0}}},
                   {{{"DVZKUL", std::int64_t{on ? 1 : 0}}}});
    }
    // Writes the card and group tables, then runs. ASSERT_EQ inside a helper only leaves the
    // helper, so a failed run does not stop the calling test; the test's own checks then fail too.
    // groups defaults to empty, so c_grup.DB always exists.
    void run(const std::vector<Record>& cards, const std::vector<Record>& groups = {}) {
        writeTable(company, "Cari.DB", kCari, cards);
        writeTable(company, "c_grup.DB", kGrup, groups);
        ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    }
    // Path of the company's target database, built from the target folder, the company code and
    // the year in sirket.DB.
    std::string targetDb() const { return dst + "/ABC/2005/Mirkado.FDB"; }
    // Reads the given columns of the one target card with this code, which must already be in the
    // target's form (upper-cased, through w). With no match it records a failure and returns an
    // empty Row, so the caller's size ASSERT stops before any index is read.
    Row cardRow(const std::string& codeCp1254, const std::string& columns) {
        auto rows = query(targetDb(), "SELECT " + columns + " FROM CARI WHERE CARIKODU = " + lit(codeCp1254));
        EXPECT_EQ(rows.size(), 1u) << codeCp1254;
        return rows.empty() ? Row{} : rows[0];
    }
    // All target movements of the card, in key order, found through the BLCRKODU join. Columns: 0
    // TUTAR_TURU, 1 DVZKUL, 2 DVZBRM, 3 TUTAR, 4 DOVIZ, 5 DVZ_ALIS, 6 DVZ_SATIS, 7 KPB_BTUT, 8
    // KPB_ATUT, 9 DVZ_BTUT, 10 DVZ_ATUT, 11 IS_TURU, 12 KAYDEDEN, 13 CARIKODU.
    std::vector<Row> entries(const std::string& codeCp1254) {
        return query(targetDb(),
                     "SELECT H.TUTAR_TURU, H.DVZKUL, H.DVZBRM, H.TUTAR, H.DOVIZ, H.DVZ_ALIS, H.DVZ_SATIS, "
                     "H.KPB_BTUT, H.KPB_ATUT, H.DVZ_BTUT, H.DVZ_ATUT, H.IS_TURU, H.KAYDEDEN, H.CARIKODU "
                     "FROM CARIHR H JOIN CARI C ON C.BLCRKODU = H.BLCRKODU WHERE C.CARIKODU = " +
                         lit(codeCp1254) + " ORDER BY H.BLCHKODU");
    }

    // Source folder of company ABC, set in SetUp; EachCompanyTakesItsRatesFromItsOwnCurrencyTable
    // copies files from it.
    std::string company;
};

// Returns n letters cycling a to z; letters(28) is the alphabet followed by "ab". Because the
// content is known, memo slices can be compared by position.
std::string letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

}  // namespace

TEST_F(BDECustomerRun, CardFieldsAreMappedWithMemosSlicedAndEmptiesDefaulted) {
    // A 200-character note with CR LF at 10–11 and a lone LF at 130, so line breaks fall inside
    // the first and third 60-character slices.
    std::string notes = letters(200);
    notes[10] = '\r';
    notes[11] = '\n';
    notes[130] = '\n';
    std::string address = "Atatürk Cad. No 5\r\n" + letters(230);  // 19 + 230 = 249 characters
    // The address is stored in the form w returns, and the ADRES1/ADRES2 checks compare against
    // that same string.
    address = w(address);
    // Two cards: one with every mapped field set, and "bos" with only a code and short memos, to
    // show the defaults for empty fields.
    run({{{"CARIKODU", text("çiçek")},
          {"GRUBU", std::string("Toptan")},
          {"OZKOD", std::string("OK")},
          {"K_TARIH", db::Date{2003, 7, 14}},
          {"AD", std::string("Ali")},
          {"SOYAD", std::string("Veli")},
          {"UNVAN", std::string("Ali Veli Ltd")},
          {"VERGINO", std::string("123")},
          {"VDAIRE", std::string("Merkez")},
          {"ISKONTO", std::int64_t{1}},
          {"ISKORAN", 5.5},
          {"TEL1", std::string("t1")},
          {"TEL2", std::string("t2")},
          {"EVTEL", std::string("ev")},
          {"CEPTEL", std::string("cep")},
          {"FAX", std::string("fx")},
          {"EMAIL", std::string("a@b")},
          {"ICQNO", std::string("77")},
          {"WEB", std::string("w.com")},
          {"NOT", notes},
          {"ADRES", address},
          {"DVZKUL", std::int64_t{1}},
          {"DVZBRM", std::string("USD")},
          {"KLIMKPB", 1000.0},
          {"KLIMUYAR", std::int64_t{1}},
          {"KKART1", std::string("k1")},
          {"KKART2", std::string("k2")},
          {"TAKKART", std::string("tk")}},
         {{"CARIKODU", std::string("bos")}, {"NOT", letters(70)}, {"ADRES", std::string("kisa")}}});

    // The code comes back upper-cased, "çiçek" as "ÇİÇEK". Indices below follow this list: 17–19
    // NOT1–NOT3, 23–24 ADRES1–ADRES2, 28–29 the account codes, 30–32 the three flags, 33 IL1, 34
    // ALTGRUP.
    Row r = cardRow(w("ÇİÇEK"),
                    "GRUBU, OZEL_KOD, KAYIT_TARIHI, ADI, SOYADI, UNVANI, VERGI_DR, VERGI_NO, ISK_ORAN, TEL1, TEL2, "
                    "EVTEL, CEPTEL, FAX, EMAIL, ICQ, WEB, NOT1, NOT2, NOT3, DVZBRM, KPB_KLIM, KAYDEDEN, ADRES1, "
                    "ADRES2, K_KARTI1, K_KARTI2, TAK_KARTI, MUHKODU_ALIS, MUHKODU_SATIS, ISKONTO, DVZKUL, "
                    "KPB_KLIMUYAR, IL1, ALTGRUP");
    ASSERT_EQ(r.size(), 35u);
    const char* texts[] = {"Toptan", "OK"};
    EXPECT_EQ(str(r[0]), texts[0]);
    EXPECT_EQ(str(r[1]), texts[1]);
    EXPECT_EQ(db::asDate(r[2]), (db::Date{2003, 7, 14}));
    // Index 6 VERGI_DR takes VDAIRE and 7 VERGI_NO takes VERGINO. Indices 28 and 29 expect 120 and
    // 320 although the card sets no MUHSBKOD. The logical fields ISKONTO, DVZKUL and KLIMUYAR come
    // back as the text "1".
    const std::pair<int, const char*> plain[] = {{3, "Ali"}, {4, "Veli"}, {5, "Ali Veli Ltd"}, {6, "Merkez"},
                                                 {7, "123"}, {9, "t1"},   {10, "t2"},          {11, "ev"},
                                                 {12, "cep"}, {13, "fx"}, {14, "a@b"},         {15, "77"},
                                                 {16, "w.com"}, {20, "USD"}, {25, "k1"},       {26, "k2"},
                                                 {27, "tk"},  {28, "120"}, {29, "320"},        {30, "1"},
                                                 {31, "1"},   {32, "1"}};
    for (const auto& [i, v] : plain) EXPECT_EQ(str(r[i]), v) << "column " << i;
    EXPECT_DOUBLE_EQ(num(r[8]), 5.5);
    // Each line-break character becomes one space, so the length stays 200. NOT1 holds characters
    // 0–59, NOT2 60–119 and NOT3 120–179; the last 20 are not kept.
    std::string flat = notes;
    flat[10] = flat[11] = flat[130] = ' ';
    EXPECT_EQ(str(r[17]), flat.substr(0, 60));
    EXPECT_EQ(str(r[18]), flat.substr(60, 60));
    EXPECT_EQ(str(r[19]), flat.substr(120, 60));
    EXPECT_DOUBLE_EQ(num(r[21]), 1000);
    EXPECT_EQ(str(r[22]), w("Ayşe Işık"));
    EXPECT_EQ(str(r[23]), address.substr(0, 120));  // line break kept
    EXPECT_NE(str(r[23]).find("\r\n"), std::string::npos);
    // ADRES2 holds characters 120–239 of the 249, so the last 9 are not kept. Unlike the note, the
    // address keeps its CR LF.
    EXPECT_EQ(str(r[24]), address.substr(120, 120));
    EXPECT_TRUE(db::isNull(r[33]));
    EXPECT_TRUE(db::isNull(r[34]));

    // "bos" shows the defaults. Numbers and flags come back as 0 rather than null, while an unset
    // date, an unset group and any memo slice with no text left stay null. For example,
    // letters(70) fills NOT1 and leaves 10 characters for NOT2.
    Row e = cardRow("BOS", "ISK_ORAN, KAYIT_TARIHI, ISKONTO, DVZKUL, KPB_KLIMUYAR, KPB_KLIM, NOT2, NOT3, ADRES1, "
                           "ADRES2, GRUBU");
    ASSERT_EQ(e.size(), 11u);
    EXPECT_FALSE(db::isNull(e[0]));
    EXPECT_DOUBLE_EQ(num(e[0]), 0);
    EXPECT_TRUE(db::isNull(e[1]));
    for (int i : {2, 3, 4}) EXPECT_EQ(str(e[static_cast<std::size_t>(i)]), "0") << i;
    EXPECT_FALSE(db::isNull(e[5]));
    EXPECT_EQ(str(e[6]), letters(70).substr(60));
    EXPECT_TRUE(db::isNull(e[7]));
    EXPECT_EQ(str(e[8]), "kisa");
    EXPECT_TRUE(db::isNull(e[9]));
    EXPECT_TRUE(db::isNull(e[10]));

    // The card step is reported first, and its maximum equals the two source cards.
    EXPECT_EQ(op.progressTexts.front(), "Cari Kartlar Aktarılıyor");
    EXPECT_EQ(op.progressMaxima.front(), 2);
}

TEST_F(BDECustomerRun, BalanceTotalsBecomeOpeningEntries) {
    // Each case is one source card. want lists its expected entries in key order; an empty list
    // means the card gets none.
    struct Case {
        const char* code;
        // L is local, so its DTBRC 9 gives nothing. D prices 100 and 40 USD at SATIS 2.5 into 250
        // and 100. XYZ has no rate row, so X's local credit of 3 comes first and its currency
        // debit of 8 keeps TUTAR 0. N's negative and zero totals give no entry.
        Record fields;
        // side, currency flag, DVZBRM, TUTAR, DOVIZ, DVZ_SATIS, KPB_BTUT, KPB_ATUT, DVZ_BTUT, DVZ_ATUT
        std::vector<std::tuple<const char*, const char*, const char*, double, double, double, double, double,
                               double, double>>
            want;
    } cases[] = {
        {"L", {{"KTBRC", 500.0}, {"KTALC", 200.0}, {"DTBRC", 9.0}, {"DVZBRM", std::string("TL")}},
         {{"1", "0", "TL", 500, 0, 0, 500, 0, 0, 0}, {"0", "0", "TL", 200, 0, 0, 0, 200, 0, 0}}},
        {"D", {{"DVZKUL", std::int64_t{1}}, {"DVZBRM", std::string("USD")}, {"DTBRC", 100.0}, {"DTALC", 40.0}},
         {{"1", "1", "USD", 250, 100, 2.5, 250, 0, 100, 0}, {"0", "1", "USD", 100, 40, 2.5, 0, 100, 0, 40}}},
        {"X", {{"DVZKUL", std::int64_t{1}}, {"DVZBRM", std::string("XYZ")}, {"DTBRC", 8.0}, {"KTALC", 3.0}},
         {{"0", "0", "XYZ", 3, 0, 0, 0, 3, 0, 0}, {"1", "1", "XYZ", 0, 8, 0, 0, 0, 8, 0}}},
        {"N", {{"KTBRC", -5.0}, {"KTALC", 0.0}, {"DVZKUL", std::int64_t{1}}, {"DTALC", -1.0}}, {}},
    };
    // Adds each case's code to its fields. All four cards go through one run, and each card's
    // entries are read separately below.
    std::vector<Record> cards;
    for (const auto& c : cases) {
        Record r = c.fields;
        r["CARIKODU"] = std::string(c.code);
        cards.push_back(r);
    }
    run(cards);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Rows come in key order, which for X puts the local credit before the currency debit.
        auto got = entries(c.code);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const auto& [side, dvz, brm, tutar, doviz, satis, kb, ka, db_, da] = c.want[i];
            const Row& g = got[i];
            EXPECT_EQ(str(g[0]), side);
            EXPECT_EQ(str(g[1]), dvz);
            EXPECT_EQ(str(g[2]), brm);
            EXPECT_NEAR(num(g[3]), tutar, 1e-9);
            EXPECT_NEAR(num(g[4]), doviz, 1e-9);
            EXPECT_NEAR(num(g[6]), satis, 1e-9);
            EXPECT_NEAR(num(g[7]), kb, 1e-9);
            EXPECT_NEAR(num(g[8]), ka, 1e-9);
            EXPECT_NEAR(num(g[9]), db_, 1e-9);
            EXPECT_NEAR(num(g[10]), da, 1e-9);
            // Every opening entry is marked Devir and carries the card's code.
            EXPECT_EQ(str(g[11]), "Devir");
            EXPECT_EQ(str(g[13]), c.code);
            // XYZ has no row in doviz.DB, so both of X's entries, local and currency, carry null
            // rates.
            if (std::string(brm) == "XYZ") {
                EXPECT_TRUE(db::isNull(g[5]) && db::isNull(g[6]));
            }
        }
    }
}

// A currency card without a currency code looks its rate up under the empty code too, as any other code;
// here the target keeps currencies without a symbol, so the rate row without one arrives as well.
TEST_F(BDECustomerRun, AnEmptyCurrencyCodeIsLookedUpLikeAnyOther) {
    // Lets DOVIZ in the DBBackup database take a null SIMGE; without this, the symbol-less rate
    // row could not be stored in the target.
    execSql(dst + "/DBBackup/Mirkado.Fdb", "ALTER TABLE DOVIZ ALTER SIMGE DROP NOT NULL");
    // Replaces SetUp's rate table with USD plus one row that has no SIMGE, rated 1.5/2.0.
    writeTable(company, "doviz.DB", kDoviz,
               {{{"SIMGE", std::string("USD")}, {"ALIS", 2.4}, {"SATIS", 2.5}}, {{"ALIS", 1.5}, {"SATIS", 2.0}}});
    // DVZKUL 1 with no DVZBRM makes the currency debit of 10 look up the empty code. That finds
    // the symbol-less row, so TUTAR is 10 × 2.0 = 20.
    run({{{"CARIKODU", std::string("E")}, {"DVZKUL", std::int64_t{1}}, {"DTBRC", 10.0}}});
    auto got = entries("E");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(db::isNull(got[0][2]));
    EXPECT_DOUBLE_EQ(num(got[0][4]), 10);
    EXPECT_DOUBLE_EQ(num(got[0][5]), 1.5);
    EXPECT_DOUBLE_EQ(num(got[0][6]), 2.0);
    EXPECT_DOUBLE_EQ(num(got[0][3]), 20) << "the amount at the rate found";
}

TEST_F(BDECustomerRun, WithTheSettingOffCurrencyTotalsKeepOnlyLocalAmounts) {
    // With DVZKUL 0 in ayar.DB, the 100 USD debit is still priced at 100 × 2.5 = 250 in TUTAR and
    // KPB_BTUT, and DOVIZ keeps 100, but DVZ_BTUT stays 0.
    setting(false);
    run({{{"CARIKODU", std::string("D")},
          {"DVZKUL", std::int64_t{1}},
          {"DVZBRM", std::string("USD")},
          {"DTBRC", 100.0}}});
    auto got = entries("D");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_DOUBLE_EQ(num(got[0][4]), 100);
    EXPECT_DOUBLE_EQ(num(got[0][3]), 250);
    EXPECT_DOUBLE_EQ(num(got[0][7]), 250);
    EXPECT_DOUBLE_EQ(num(got[0][9]), 0);
}

TEST_F(BDECustomerRun, WithoutBalancesOnlyCardsAreWritten) {
    // With CheckCRBK off, the positive local and currency totals on this card must produce no
    // entries.
    up.options.CheckCRBK = false;
    run({{{"CARIKODU", std::string("A")}, {"KTBRC", 5.0}, {"DVZKUL", std::int64_t{1}}, {"DTBRC", 5.0}}});
    EXPECT_EQ(count(targetDb(), "CARI"), 1);
    EXPECT_EQ(count(targetDb(), "CARIHR"), 0);
}

TEST_F(BDECustomerRun, GroupsAreWrittenOncePerExactName) {
    // Seeds the DBBackup database with a Perakende group at key 500, so the run finds that name
    // already present in the target.
    execSql(dst + "/DBBackup/Mirkado.Fdb",
            "INSERT INTO CARIGRUP (BLCGKODU, GRUP_ADI, ACIKLAMA) VALUES (500, 'Perakende', 'hazir')");
    // Four source groups: Toptan twice, Perakende, and a lower-case toptan.
    run({}, {{{"GRUPADI", std::string("Toptan")}, {"ACIKLAMA", std::string("ilk")}},
             {{"GRUPADI", std::string("Perakende")}, {"ACIKLAMA", std::string("kaynak")}},
             {{"GRUPADI", std::string("Toptan")}, {"ACIKLAMA", std::string("ikinci")}},
             {{"GRUPADI", std::string("toptan")}, {"ACIKLAMA", std::string("kucuk")}}});
    auto rows = query(targetDb(), "SELECT GRUP_ADI, ACIKLAMA FROM CARIGRUP ORDER BY BLCGKODU");
    // Three rows result. The existing Perakende keeps its own text over "kaynak", only the first
    // Toptan ("ilk") is written, and "toptan" is a different name because names match exactly,
    // case included.
    ASSERT_EQ(rows.size(), 3u);
    std::map<std::string, std::string> got;
    for (const auto& r : rows) got[str(r[0])] = str(r[1]);
    EXPECT_EQ(got, (std::map<std::string, std::string>{{"Perakende", "hazir"}, {"Toptan", "ilk"}, {"toptan", "kucuk"}}));
    // No subgroup rows are written from this source.
    EXPECT_EQ(count(targetDb(), "CARIGRUP2"), 0);
    ASSERT_GE(op.progressTexts.size(), 2u);
    EXPECT_EQ(op.progressTexts[1], "Cari Grupları Aktarılıyor");
    // The group step's maximum is the four source rows, duplicates included.
    EXPECT_EQ(op.progressMaxima[1], 4);
}

TEST_F(BDECustomerRun, EachCompanyTakesItsRatesFromItsOwnCurrencyTable) {
    // A second company whose USD is quoted differently; rates must not carry over from the first.
    const std::string other = src + "/DEF";
    // DEF gets ABC's stock, stock-group and settings files, so its currency setting is on too. It
    // also gets its own empty groups, USD at 4.0, and one USD card.
    fs::create_directories(other);
    for (const char* file : {"Stok.DB", "s_grup.DB", "ayar.DB"}) fs::copy_file(company + "/" + file, other + "/" + file);
    writeTable(other, "c_grup.DB", kGrup, {});
    writeTable(other, "doviz.DB", kDoviz, {{{"SIMGE", std::string("USD")}, {"ALIS", 4.0}, {"SATIS", 4.0}}});
    writeTable(other, "Cari.DB", kCari,
               {{{"CARIKODU", std::string("D")}, {"DVZKUL", std::int64_t{1}}, {"DVZBRM", std::string("USD")},
                 {"DTBRC", 10.0}}});
    // Rewrites sirket.DB so both companies take part, each for 2005.
    kobaltin::writeTable(src, "sirket.DB",
               {{{"SIRKET_KOD", std::string("ABC")}, {"KISA_AD", std::string("Bir")}, {"NUMBER1", 2005.0}},
                {{"SIRKET_KOD", std::string("DEF")}, {"KISA_AD", std::string("Iki")}, {"NUMBER1", 2005.0}}});
    // run() writes ABC's cards and groups; DEF's were written above.
    run({{{"CARIKODU", std::string("D")}, {"DVZKUL", std::int64_t{1}}, {"DVZBRM", std::string("USD")},
          {"DTBRC", 10.0}}});
    auto first = entries("D");
    auto second = query(dst + "/DEF/2005/Mirkado.FDB", "SELECT TUTAR, DVZ_SATIS FROM CARIHR");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // ABC gives 10 × 2.5 = 25; DEF gives 10 × 4 = 40, with DVZ_SATIS 4 from its own table.
    EXPECT_DOUBLE_EQ(num(first[0][3]), 25);
    EXPECT_DOUBLE_EQ(num(second[0][0]), 40);
    EXPECT_DOUBLE_EQ(num(second[0][1]), 4);
}
