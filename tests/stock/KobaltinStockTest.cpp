// Stock cards, stock groups and currencies from a Kobaltin DATA folder of Paradox tables.
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "KobaltinTables.h"
#include "ParadoxWriter.h"
#include "StockFixture.h"
#include "db/Conversions.h"

using namespace stocktest;
using db::paradox::FieldType;

namespace {

// A Paradox table given as fields and rows by field name, so each test names only the values it means.
struct TableDef {
    std::vector<std::pair<std::string, std::pair<FieldType, int>>> fields;
    // Each row names only the fields it sets. The tests rely on unnamed fields arriving empty: the
    // first card has no CINS, and its CINSI comes out as a blank.
    std::vector<std::map<std::string, db::Value>> rows;

    // Rewrites the table from the current rows. The second test calls it again for each case,
    // after changing the rows, so the file on disk matches the case being run.
    void write(const std::string& folder, const std::string& file) const {
        testsupport::kobaltin::writeFields(folder, file, fields, rows);
    }
};

// The stock card table, with its full field list and no rows. Non-Alpha, non-Memo fields carry a
// size of 0.
TableDef stokDb() {
    TableDef t;
    const std::pair<const char*, std::pair<FieldType, int>> fields[] = {
        {"BSTKOD", {FieldType::AutoInc, 0}},  {"STOKKODU", {FieldType::Alpha, 30}},
        {"OZKOD", {FieldType::Alpha, 15}},    {"GRUPAD", {FieldType::Alpha, 15}},
        {"CINS", {FieldType::Alpha, 50}},     {"BIRIM", {FieldType::Alpha, 15}},
        {"KDV", {FieldType::Number, 0}},      {"AISK", {FieldType::Logical, 0}},
        {"SISK", {FieldType::Logical, 0}},    {"AISKORN", {FieldType::Number, 0}},
        {"SISKORN", {FieldType::Number, 0}},  {"ACIKLAMA", {FieldType::Memo, 60}},
        {"KALF", {FieldType::Number, 0}},     {"KSAT1", {FieldType::Number, 0}},
        {"KSAT2", {FieldType::Number, 0}},    {"KSAT3", {FieldType::Number, 0}},
        {"KSAT4", {FieldType::Number, 0}},    {"DALF", {FieldType::Number, 0}},
        {"DSAT1", {FieldType::Number, 0}},    {"DSAT2", {FieldType::Number, 0}},
        {"DSAT3", {FieldType::Number, 0}},    {"DSAT4", {FieldType::Number, 0}},
        {"MIKKAL", {FieldType::Number, 0}},   {"TUTDEV", {FieldType::Number, 0}},
        {"TUTGIR", {FieldType::Number, 0}},   {"DOVKAL", {FieldType::Number, 0}},
        {"KTARIH", {FieldType::Date, 0}},     {"DVZKUL", {FieldType::Logical, 0}},
        {"DVZBRM", {FieldType::Alpha, 4}},    {"UYARI", {FieldType::Alpha, 30}},
        {"MIN", {FieldType::Number, 0}},      {"MAX", {FieldType::Number, 0}},
        {"IMALTAR", {FieldType::Date, 0}},    {"SONTAR", {FieldType::Date, 0}},
        {"SKUYARI", {FieldType::Logical, 0}}, {"NUMBER1", {FieldType::Number, 0}},
        {"ALPHA1", {FieldType::Alpha, 10}},   {"ALPHA2", {FieldType::Alpha, 10}},
        {"ALPHA3", {FieldType::Alpha, 30}}};
    // Copied in array order, so the table's fields keep the order listed above.
    for (const auto& f : fields) t.fields.push_back(f);
    return t;
}

// The currency table, with no rows; tests fill `doviz.rows` before `run()` writes it.
TableDef dovizDb() {
    return {{{"BDVKOD", {FieldType::AutoInc, 0}},
             {"SIMGE", {FieldType::Alpha, 4}},
             {"TARIH", {FieldType::Date, 0}},
             {"DOVIZ", {FieldType::Alpha, 20}},
             {"ACIKLAMA", {FieldType::Alpha, 100}},
             {"GUNLUKKUR", {FieldType::Logical, 0}},
             {"ALIS", {FieldType::Number, 0}},
             {"SATIS", {FieldType::Number, 0}},
             {"OZELKOD", {FieldType::Alpha, 15}}},
            {}};
}

// The stock group table, with no rows, filled the same way as the currency table.
TableDef sGrupDb() {
    return {{{"BSGKOD", {FieldType::AutoInc, 0}},
             {"GRUPADI", {FieldType::Alpha, 15}},
             {"ACIKLAMA", {FieldType::Alpha, 50}}},
            {}};
}

// Fixture that lays out a DATA folder whose `sirket.DB` names company "ABC", so every company
// table lives in the `ABC` subfolder. The three stock-side tables are kept as members, so a test
// can set their rows before `run()` writes them.
class KobaltinStock : public CompanyRun {
protected:
    // The base `SetUp` runs first because it supplies `tmp` and `up`, which every line below uses.
    void SetUp() override {
        CompanyRun::SetUp();
        src = tmp / "ZKT3/DATA";
        up.options.sourceKind = core::SourceKind::Paradox;
        up.options.DKaynak = src;
        // The registry has one row: company code "ABC", and NUMBER1 set to the fixture's `kYear`.
        testsupport::kobaltin::writeTable(src, "sirket.DB",
                                          {{{"SIRKET_KOD", std::string("ABC")},
                                            {"KISA_AD", std::string("Firma")},
                                            {"NUMBER1", double(kYear)}}});
        // The company folder is named by the registry's SIRKET_KOD, so "ABC" must match the value
        // written above.
        company = src + "/ABC";
        // Cari.DB and c_grup.DB are written empty with a single field each; the stock tests read
        // nothing from them.
        TableDef{{{"CARIKODU", {FieldType::Alpha, 30}}}, {}}.write(company, "Cari.DB");
        TableDef{{{"GRUPADI", {FieldType::Alpha, 15}}}, {}}.write(company, "c_grup.DB");
        stok = stokDb();
        doviz = dovizDb();
        sGrup = sGrupDb();
        // The setting defaults to on. The second test switches it per case by calling this again
        // before the run.
        foreignCurrencySetting(true);
    }
    // Rewrites ayar.DB as one row with DVZKUL 1 or 0 and STNO 5, leaving CRNO unset. A later call
    // replaces the earlier file.
    void foreignCurrencySetting(bool on) {
        TableDef{{{"DVZKUL", {FieldType::Logical, 0}}, {"CRNO", {FieldType::Number, 0}},
                   {"STNO", {FieldType::Number, 0}}},
                  {{{"DVZKUL", std::int64_t{on ? 1 : 0}}, {"STNO", 5.0}}}}
            .write(company, "ayar.DB");
    }
    // Writes the three stock-side tables from the members' current rows, then runs the whole
    // conversion and expects it to complete. Rows set after this call are never seen.
    void run() {
        stok.write(company, "Stok.DB");
        doviz.write(company, "doviz.DB");
        sGrup.write(company, "s_grup.DB");
        runCompleted();
    }
    // Looks up the target STOK row by STOKKODU and expects exactly one match. If there is none, it
    // returns an empty Row, so the later column checks fail one by one instead of crashing on
    // `r[0]`.
    Row card(const std::string& code, const std::vector<std::string>& columns) {
        auto r = select("STOK", columns, "STOKKODU = " + lit(code));
        EXPECT_EQ(r.size(), 1u) << code;
        return r.empty() ? Row{} : r[0];
    }

    // `company` is `src + "/ABC"`, the folder every table is written to.
    std::string src, company;
    TableDef stok, doviz, sGrup;
};

// 200 characters: three lines of 60 with line breaks inside, then 20 that no line holds.
std::string longDescription() {
    // Letters cycle through a–z by position, so each character is known.
    std::string s;
    // Breaks sit at 10–11 ("\r\n"), 70 and 150, one inside each 60-character slice (0–59, 60–119,
    // 120–179). Characters 180–199 lie past all three description lines.
    for (int i = 0; i < 200; ++i) s += static_cast<char>('a' + i % 26);
    s[10] = '\r';
    s[11] = '\n';
    s[70] = '\n';
    s[150] = '\r';
    return s;
}

}  // namespace

// One run checks three things: the STOK card fields, the STOKHR opening entries and the single
// STOKDVZ price row.
TEST_F(KobaltinStock, CardsAreMappedFieldByFieldWithTheirWarningsFlagsAndOpeningEntry) {
    const std::string description = longDescription();
    // The first card has a lower-case code and no CINS. B2 has a zero quantity, and B3 a negative
    // one. B4 has the currency flag but no symbol, while B5 has a symbol but neither the flag nor
    // a quantity.
    stok.rows = {
        {{"STOKKODU", w("kalem-ış")}, {"UYARI", std::string("Uyarma")}, {"ACIKLAMA", description},
         {"MIKKAL", 12.0}, {"TUTDEV", 100.0}, {"TUTGIR", 60.0}, {"AISK", std::int64_t{1}}, {"DVZKUL", std::int64_t{1}},
         {"DVZBRM", std::string("USD")}, {"DALF", 2.0}, {"DSAT1", 3.0}, {"DSAT4", 6.0}, {"KALF", 9.5},
         {"KSAT2", 11.0}, {"OZKOD", std::string("OK")}, {"GRUPAD", std::string("KIRTASIYE")},
         {"BIRIM", std::string("ADET")}, {"MIN", 2.0}, {"SONTAR", db::Date{2006, 3, 1}},
         {"IMALTAR", db::Date{2003, 3, 1}}, {"ALPHA1", std::string("A")}, {"ALPHA2", std::string("KOLI")},
         {"ALPHA3", std::string("Uretici")}, {"SKUYARI", std::int64_t{1}}},
        {{"STOKKODU", std::string("B2")}, {"CINS", std::string("Defter")},
         {"UYARI", w("Stok (-) eksiye düşerse uyar")}, {"MIKKAL", 0.0}, {"TUTDEV", 50.0}, {"KDV", 18.0},
         {"NUMBER1", 4.0}, {"KTARIH", db::Date{2002, 5, 6}}},
        {{"STOKKODU", std::string("B3")}, {"UYARI", std::string("uyarma")}, {"MIKKAL", -4.0}, {"KALF", 7.0}},
        {{"STOKKODU", std::string("B4")}, {"DVZKUL", std::int64_t{1}}, {"MIKKAL", 8.0}, {"NUMBER1", 3.0}},
        {{"STOKKODU", std::string("B5")}, {"UYARI", std::string("Hep uyar")}, {"DVZBRM", std::string("EUR")}},
    };
    run();

    // The lower-case source code is looked up upper-cased.
    Row k = card(w("KALEM-IŞ"), {"BLSTKODU", "CINSI", "UYARI", "ACIKLAMA1", "ACIKLAMA2", "ACIKLAMA3", "KDV",
                                 "BIRIM_CARPAN", "KAYIT_TARIHI", "SIP_MIN_ADET", "SIP_EKLE_ADET", "SIP_EKLE",
                                 "DEPOKUL", "DEPOADI", "KAYDEDEN", "ALIS_ISK_KUL", "SATIS_ISK_KUL", "DVZKUL",
                                 "DVZBRM", "SONKUL_UYARI", "MUH_ALIS", "MUH_IADE2", "MUH_MLYT", "MUH_DEGDUS",
                                 "FIYAT_ALIS", "FIYAT_SATIS2", "OZEL_KODU", "GRUP_ADI", "BIRIMI", "MIN_STOK",
                                 "SONKUL_TARIHI", "IMAL_TARIHI", "KALITE", "BIRIM_2", "URETICI_FRM", "ALTGRUP"});
    EXPECT_EQ(db::asString(k["CINSI"]), " ") << "the required name gets a blank";
    // Each 60-character slice is cleaned by `MemoTemizle` on its own. The last 20 characters
    // appear in no column.
    EXPECT_EQ(db::asString(k["ACIKLAMA1"]), db::MemoTemizle(description.substr(0, 60)));
    EXPECT_EQ(db::asString(k["ACIKLAMA2"]), db::MemoTemizle(description.substr(60, 60)));
    EXPECT_EQ(db::asString(k["ACIKLAMA3"]), db::MemoTemizle(description.substr(120, 60)));
    // The "\r\n" at positions 10–11 is gone from the first line.
    EXPECT_EQ(db::asString(k["ACIKLAMA1"]).find_first_of("\r\n"), std::string::npos);
    // None of these four numbers is set on the first row; each arrives as 0, not NULL.
    for (const char* column : {"KDV", "BIRIM_CARPAN", "SIP_MIN_ADET", "SIP_EKLE_ADET"}) {
        EXPECT_FALSE(db::isNull(k[column])) << column;
        EXPECT_EQ(db::asFloat(k[column]), 0) << column;
    }
    // An absent KTARIH stays NULL, unlike the absent numbers above. B2 shows a given KTARIH does
    // arrive.
    EXPECT_TRUE(db::isNull(k["KAYIT_TARIHI"]));
    // UYARI "0" comes from the exact text "Uyarma". The MUH_* accounts are fixed values, since the
    // source row gives no accounts.
    const std::pair<const char*, std::string> texts[] = {
        {"UYARI", "0"},         {"SIP_EKLE", "0"},         {"DEPOKUL", "0"},          {"KAYDEDEN", w("Ayşe Yılmaz")},
        {"ALIS_ISK_KUL", "1"},  {"SATIS_ISK_KUL", "0"},    {"DVZKUL", "1"},           {"DVZBRM", "USD"},
        {"SONKUL_UYARI", "1"},  {"MUH_ALIS", "153"},       {"MUH_IADE2", "610"},      {"MUH_MLYT", "621"},
        {"OZEL_KODU", "OK"},    {"GRUP_ADI", "KIRTASIYE"}, {"BIRIMI", "ADET"},        {"KALITE", "A"},
        {"BIRIM_2", "KOLI"},    {"URETICI_FRM", "Uretici"}};
    for (const auto& [column, text] : texts) EXPECT_EQ(db::asString(k[column]), text) << column;
    for (const char* column : {"DEPOADI", "MUH_DEGDUS", "ALTGRUP"}) EXPECT_TRUE(db::isNull(k[column])) << column;
    // KALF 9.5 lands in FIYAT_ALIS and KSAT2 11 in FIYAT_SATIS2. The currency prices DALF/DSAT* do
    // not land here.
    EXPECT_EQ(db::asFloat(k["FIYAT_ALIS"]), 9.5);
    EXPECT_EQ(db::asFloat(k["FIYAT_SATIS2"]), 11);
    EXPECT_EQ(db::asFloat(k["MIN_STOK"]), 2);
    EXPECT_EQ(db::asDate(k["SONKUL_TARIHI"]), (db::Date{2006, 3, 1}));
    EXPECT_EQ(db::asDate(k["IMAL_TARIHI"]), (db::Date{2003, 3, 1}));

    Row b2 = card("B2", {"UYARI", "KDV", "BIRIM_CARPAN", "KAYIT_TARIHI", "CINSI"});
    // B2's long warning text maps to "1".
    EXPECT_EQ(db::asString(b2["UYARI"]), "1");
    EXPECT_EQ(db::asFloat(b2["KDV"]), 18);
    // B2's NUMBER1 4 becomes the BIRIM_CARPAN.
    EXPECT_EQ(db::asFloat(b2["BIRIM_CARPAN"]), 4);
    EXPECT_EQ(db::asDate(b2["KAYIT_TARIHI"]), (db::Date{2002, 5, 6}));
    EXPECT_EQ(db::asString(b2["CINSI"]), "Defter");
    // Lower-case "uyarma", "Hep uyar" and an absent UYARI (B4) all map to "2"; only the exact
    // "Uyarma" gave "0".
    for (const char* code : {"B3", "B4", "B5"}) EXPECT_EQ(db::asString(card(code, {"UYARI"})["UYARI"]), "2") << code;

    // Opening entries: quantity, price from the amounts or the purchase price, never from the currency fields.
    struct Entry {
        const char* code;
        double quantity, price, amount;
        std::optional<double> second;
    } entries[] = {{"KALEM-I\xDE", 12, 13, 156, {}}, {"B3", -4, 7, -28, {}}, {"B4", 8, 1, 8, 3}};
    EXPECT_EQ(count(targetDb(), "STOKHR"), 3) << "B2's zero quantity and B5 write none";
    for (const auto& e : entries) {
        SCOPED_TRACE(e.code);
        auto r = select("STOKHR", {"MIKTARI", "KPB_FIYAT", "KPB_TUTAR", "MIKTAR2", "DVZKUL", "KPB_GMIK", "KPB_GTUT",
                                   "DVZBRM", "DOVIZ_TUTAR", "KAYDEDEN", "BLSTKODU"},
                        "STOKKODU = " + lit(e.code));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(db::asFloat(r[0]["MIKTARI"]), e.quantity);
        EXPECT_EQ(db::asFloat(r[0]["KPB_FIYAT"]), e.price);
        EXPECT_EQ(db::asFloat(r[0]["KPB_TUTAR"]), e.amount);
        EXPECT_EQ(db::asFloat(r[0]["KPB_GMIK"]), e.quantity);
        EXPECT_EQ(db::asFloat(r[0]["KPB_GTUT"]), e.amount);
        // MIKTAR2 is filled only where NUMBER1 gave a factor. B4's 3 does; the other two entries
        // have none.
        EXPECT_EQ(db::isNull(r[0]["MIKTAR2"]), !e.second);
        if (e.second) {
            EXPECT_EQ(db::asFloat(r[0]["MIKTAR2"]), *e.second);  // 8 / 3 rounded
        }
        // Entries are written as local even for the currency cards, with DVZKUL "0" and no
        // currency amount.
        EXPECT_EQ(db::asString(r[0]["DVZKUL"]), "0");
        EXPECT_TRUE(db::isNull(r[0]["DVZBRM"]));
        EXPECT_TRUE(db::isNull(r[0]["DOVIZ_TUTAR"]));
        EXPECT_EQ(db::asString(r[0]["KAYDEDEN"]), w("Ayşe Yılmaz"));
    }

    // Only the currency card with a symbol gets its price row.
    auto prices = select("STOKDVZ", {"SIMGE", "FIYAT_ALIS", "FIYAT_SATIS1", "FIYAT_SATIS4", "BLSTKODU"});
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_EQ(db::asString(prices[0]["SIMGE"]), "USD");
    EXPECT_EQ(db::asFloat(prices[0]["FIYAT_ALIS"]), 2);
    EXPECT_EQ(db::asFloat(prices[0]["FIYAT_SATIS1"]), 3);
    EXPECT_EQ(db::asFloat(prices[0]["FIYAT_SATIS4"]), 6);
    // The price row points at the target card's own key.
    EXPECT_EQ(db::asFloat(prices[0]["BLSTKODU"]), db::asFloat(k["BLSTKODU"]));
    EXPECT_EQ(op.progressTexts.front(), "Stok Kartları Aktarılıyor");
    // The first progress step is the stock cards, with a maximum equal to the five source rows.
    EXPECT_EQ(op.progressMaxima.front(), 5);
}

TEST_F(KobaltinStock, ThePriceRowNeedsTheSettingButNotTheBalances) {
    struct Case {
        bool balances, setting;
        int prices, entries;
    } cases[] = {{false, true, 1, 0}, {true, false, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.balances) + "/" + std::to_string(c.setting));
        // Rewritten before the tables so this case's run reads the new setting.
        foreignCurrencySetting(c.setting);
        stok.rows = {{{"STOKKODU", std::string("D1")}, {"DVZKUL", std::int64_t{1}}, {"DVZBRM", std::string("USD")},
                      {"MIKKAL", 2.0}, {"DALF", 1.0}}};
        stok.write(company, "Stok.DB");
        doviz.write(company, "doviz.DB");
        sGrup.write(company, "s_grup.DB");
        // Each case on a fresh target registry and company database.
        std::filesystem::remove_all(dst + "/ABC");
        // Clears the target registry so the company is created again instead of being found from
        // the previous case.
        execSql(dst + "/Sirket.FDB", "DELETE FROM SIRKET_YIL; DELETE FROM MUH_YANSITMA2; DELETE FROM SIRKET");
        // A fresh TDM, operator and Upgrade for each case. Copying `up.options` keeps the source
        // settings, so only CheckSTBK and the ayar file differ between cases.
        db::TDM d;
        ScriptedOperator s;
        core::Upgrade u(d, s);
        u.options = up.options;
        u.options.CheckSTBK = c.balances;
        ASSERT_EQ(u.Button1Click(), core::RunResult::Completed) << s.allMessages();
        EXPECT_EQ(count(targetDb(), "STOKDVZ"), c.prices);
        EXPECT_EQ(count(targetDb(), "STOKHR"), c.entries);
    }
}

TEST_F(KobaltinStock, CurrenciesAndGroupsArriveWithTheOperatorAndWithoutInventedDates) {
    // 100 characters in all: "Dolar" at the start, a "\n" at 30, "\r\n" at 61–62 and "SONUC" at
    // the end. The first 60 go to ACIKLAMA1 and the remaining 40 to ACIKLAMA2.
    std::string description(100, 'x');
    description.replace(0, 5, "Dolar");
    description[30] = '\n';
    description[61] = '\r';
    description[62] = '\n';
    description.replace(95, 5, "SONUC");
    // The two USD rows stay two rows, and the lower-case "eur" keeps its case, so the target gets
    // three currencies.
    doviz.rows = {
        {{"SIMGE", std::string("USD")}, {"ACIKLAMA", description}, {"SATIS", 1.5}, {"OZELKOD", std::string("OK")},
         {"DOVIZ", w("Amerikan Doları")}},
        {{"SIMGE", std::string("USD")}, {"TARIH", db::Date{2004, 1, 2}}, {"ALIS", 1.25},
         {"GUNLUKKUR", std::int64_t{1}}},
        {{"SIMGE", std::string("eur")}, {"GUNLUKKUR", std::int64_t{0}}},
    };
    // The template already holds TEMIZLIK under key 100.
    execSql(templateDb(), "INSERT INTO STOKGRUP (BLSGKODU, GRUP_ADI, ACIKLAMA) VALUES (100, 'TEMIZLIK', 'Sablon')");
    // The duplicate GIDA becomes one group keeping the first description. "gida" differs in case
    // and stays separate. TEMIZLIK meets the template's row and keeps "Sablon".
    sGrup.rows = {{{"GRUPADI", std::string("GIDA")}, {"ACIKLAMA", std::string("Birinci")}},
                  {{"GRUPADI", std::string("GIDA")}, {"ACIKLAMA", std::string("Ikinci")}},
                  {{"GRUPADI", std::string("gida")}},
                  {{"GRUPADI", std::string("TEMIZLIK")}, {"ACIKLAMA", std::string("Kaynak")}}};
    // Groups are converted only with CheckSTGR set.
    up.options.CheckSTGR = true;
    run();

    // Ordered by BLDVKODU, so the rows come back in source order.
    auto r = select("DOVIZ", {"SIMGE", "TARIH", "DOVIZ", "ACIKLAMA1", "ACIKLAMA2", "GUNLUKKUR", "ALIS", "SATIS",
                              "OZEL_KODU", "KAYDEDEN", "DUZENLEYEN", "ORAN"},
                    "", "BLDVKODU");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(db::asString(r[0]["ACIKLAMA1"]), db::MemoTemizle(description.substr(0, 60)));
    EXPECT_EQ(db::asString(r[0]["ACIKLAMA2"]), db::MemoTemizle(description.substr(60, 40)));
    EXPECT_TRUE(db::isNull(r[0]["TARIH"])) << "a rate without a date keeps none";
    // An absent ALIS arrives as 0, while the absent TARIH above stays NULL.
    EXPECT_FALSE(db::isNull(r[0]["ALIS"]));
    EXPECT_EQ(db::asFloat(r[0]["ALIS"]), 0);
    EXPECT_EQ(db::asFloat(r[0]["SATIS"]), 1.5);
    EXPECT_EQ(db::asString(r[0]["GUNLUKKUR"]), "0");
    EXPECT_EQ(db::asString(r[0]["OZEL_KODU"]), "OK");
    EXPECT_EQ(db::asString(r[0]["DOVIZ"]), w("Amerikan Doları"));
    // Every currency row gets the run's operator as KAYDEDEN, and DUZENLEYEN and ORAN stay NULL.
    for (auto& row : r) {
        EXPECT_EQ(db::asString(row["KAYDEDEN"]), w("Ayşe Yılmaz"));
        EXPECT_TRUE(db::isNull(row["DUZENLEYEN"]));
        EXPECT_TRUE(db::isNull(row["ORAN"]));
    }
    EXPECT_EQ(db::asDate(r[1]["TARIH"]), (db::Date{2004, 1, 2}));
    EXPECT_EQ(db::asString(r[1]["GUNLUKKUR"]), "1");
    EXPECT_EQ(db::asFloat(r[1]["ALIS"]), 1.25);
    EXPECT_EQ(db::asFloat(r[1]["SATIS"]), 0);
    EXPECT_EQ(db::asString(r[2]["SIMGE"]), "eur");
    EXPECT_EQ(db::asString(r[2]["GUNLUKKUR"]), "0");

    auto groups = select("STOKGRUP", {"BLSGKODU", "GRUP_ADI", "ACIKLAMA"}, "", "BLSGKODU");
    // Three groups: the two new ones, then the template's TEMIZLIK, last by its key 100.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(db::asString(groups[0]["GRUP_ADI"]), "GIDA");
    EXPECT_EQ(db::asString(groups[0]["ACIKLAMA"]), "Birinci");
    EXPECT_EQ(db::asString(groups[1]["GRUP_ADI"]), "gida");
    EXPECT_EQ(db::asFloat(groups[2]["BLSGKODU"]), 100);
    EXPECT_EQ(db::asString(groups[2]["ACIKLAMA"]), "Sablon");
    // No subgroup rows are written from this source.
    EXPECT_EQ(count(targetDb(), "STOKGRUP2"), 0);
    for (const char* text : {"Stok Grupları Aktarılıyor", "Döviz Birimleri Aktarılıyor"})
        EXPECT_NE(std::find(op.progressTexts.begin(), op.progressTexts.end(), text), op.progressTexts.end()) << text;
}
