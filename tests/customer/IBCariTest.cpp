// Customer cards, balances, instalments and groups from a Mirkado 4 company, through a real upgrade run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "FbTestDb.h"
#include "RunSetup.h"
#include "ScriptedOperator.h"
#include "core/run/Upgrade.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

using Row = std::vector<db::Value>;

double num(const db::Value& v) { return db::asFloat(v); }
std::string str(const db::Value& v) { return db::asString(v); }

// Each test builds a Mirkado 4 source with company ABC and a fresh target folder, fills the
// company database through SQL, then calls up.Button1Click and checks the target.
class IBCustomerRun : public ::testing::Test, protected testsupport::RunSetup {
protected:
    void SetUp() override {
        src = tmp / "MIRKADO4/DATA";
        dst = tmp / "SELVANTO5/DATA";
        makeSelvantoData(dst);
        makeMirkadoData(src, {"ABC"});
        // Sirket.GDB lists company ABC with CALISMAYILI 2005, so its target database lands at
        // ABC/2005, the path targetDb() returns.
        execSql(src + "/Sirket.GDB",
                "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI) "
                "VALUES (1, 'Firma', 'Firma Ltd', 'ABC', 2005)");
        // AYAR DVZKUL '1' switches currency amounts on;
        // WithTheCurrencySettingOffCurrencyEntriesKeepOnlyLocalAmounts sets it to '0'.
        source("INSERT INTO AYAR (BLAYKODU, DVZKUL) VALUES (1, '1')");
        // The USD 2.4/2.5 and EUR 3/3.25 rates price the expected amounts below, e.g. 100 USD at
        // SATIS 2.5 is 250.
        source("INSERT INTO DOVIZ (BLDVKODU, SIMGE, ALIS, SATIS) VALUES (1, 'USD', 2.4, 2.5)");
        source("INSERT INTO DOVIZ (BLDVKODU, SIMGE, ALIS, SATIS) VALUES (2, 'EUR', 3, 3.25)");
        up.options.DKaynak = src;
        up.options.DrHedef = dst;
        up.options.Edit1 = "Ayşe Işık";
        up.options.CheckSTOK = false;
        up.options.CheckOTEL = false;
    }

    std::string sourceDb() const { return src + "/ABC/MIRKADO.GDB"; }
    std::string targetDb() const { return dst + "/ABC/2005/Mirkado.FDB"; }
    // Runs SQL on the ABC company database, the source the cards and movements are read from.
    void source(const std::string& sql) { execSql(sourceDb(), sql); }

    // A source card; `columns`/`values` add further columns (values as SQL literals, each led by a comma).
    void card(int key, const std::string& codeUtf8, const std::string& columns = "", const std::string& values = "") {
        // The code goes through w before lit, so tests give it in UTF-8 and later look it up
        // upper-cased, e.g. "a1" as "A1".
        source("INSERT INTO CARI (BLCRKODU, CARIKODU" + columns + ") VALUES (" + std::to_string(key) + ", " +
               lit(w(codeUtf8)) + values + ")");
    }
    // A source movement of card `card`.
    void movement(int card, const std::string& columns, const std::string& values) {
        // BLCHKODU comes from ++movements, so movement keys run 1, 2, 3… in call order. Every
        // movement is an IS_TURU 'Fatura' row, which keeps it apart from the 'Devir' opening
        // entries.
        source("INSERT INTO CARIHR (BLCHKODU, BLCRKODU, IS_TURU, " + columns + ") VALUES (" +
               std::to_string(++movements) + ", " + std::to_string(card) + ", 'Fatura', " + values + ")");
    }

    // Returns the result unchecked, for the test that expects Refused. runOk requires Completed
    // and shows op.allMessages() on failure.
    core::RunResult run() { return up.Button1Click(); }
    void runOk() {
        ASSERT_EQ(run(), core::RunResult::Completed) << op.allMessages();
    }

    // The opening entries of the target card with code `code`, in the order they were written.
    std::vector<std::map<std::string, db::Value>> entries(const std::string& codeCp1254) {
        // Columns read from each entry. The map built below keys each value by these names, so
        // checks use at("NAME") and a misspelt name throws instead of reading another column.
        static const char* const cols[] = {"TUTAR",     "DOVIZ",     "TUTAR_TURU", "MUH_DURUM", "DVZKUL",
                                           "KPBDVZ",    "DVZ_HSISLE", "DVZBRM",    "DVZ_ALIS",  "DVZ_SATIS",
                                           "KPB_BTUT",  "KPB_ATUT",  "DVZ_BTUT",   "DVZ_ATUT",  "IS_TURU",
                                           "CARIKODU",  "TAKSIT",    "ODEDI",      "BLCRKODU",  "ADSOYAD",
                                           "TARIHI",    "VADE",      "KAYDEDEN",   "FATCARI",   "IRSCARI",
                                           "CS_CIROLANDI", "CROZELKODU", "OZEL_KOD", "GRUBU", "ALTGRUP", "UNVANI"};
        std::string list;
        // Joins the names as "H.TUTAR, H.DOVIZ, …", with no comma before the first.
        for (const char* c : cols) list += std::string(list.empty() ? "" : ", ") + "H." + c;
        // Only IS_TURU 'Devir' rows are kept, so copied instalments, which keep 'Fatura', never
        // appear here. BLCHKODU order is the order in which rows were written.
        auto rows = query(targetDb(), "SELECT " + list +
                                          " FROM CARIHR H JOIN CARI C ON C.BLCRKODU = H.BLCRKODU WHERE C.CARIKODU = " +
                                          lit(codeCp1254) + " AND H.IS_TURU = 'Devir' ORDER BY H.BLCHKODU");
        std::vector<std::map<std::string, db::Value>> out;
        for (const auto& r : rows) {
            std::map<std::string, db::Value> m;
            for (std::size_t i = 0; i < std::size(cols); ++i) m[cols[i]] = r[i];
            out.push_back(std::move(m));
        }
        return out;
    }

    // Counter behind movement()'s keys; UnpaidInstalmentsMoveToTheNewCardWithNewKeys reads
    // movements + 1 to give each row an EVRAKNO that matches its key.
    int movements = 0;
};

// Expected content of one opening entry; expectEntries also checks the flags derived from side and
// currency.
struct Expected {
    const char* side;  // "1" debit, "0" credit
    bool currency;
    const char* dvzbrm;
    double amount;  // TUTAR for local, DOVIZ for currency
};

// Checks the entries in order against want. MUH_DURUM is the opposite of the side (debit "1" gives
// "0"), KPBDVZ is the opposite of the currency flag, and DVZ_HSISLE equals it. A local entry must
// also have null DOVIZ and null rates.
void expectEntries(const std::vector<std::map<std::string, db::Value>>& got, const std::vector<Expected>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        const auto& e = got[i];
        const auto& x = want[i];
        EXPECT_EQ(str(e.at("TUTAR_TURU")), x.side);
        EXPECT_EQ(str(e.at("MUH_DURUM")), std::string(x.side) == "1" ? "0" : "1");
        EXPECT_EQ(str(e.at("DVZKUL")), x.currency ? "1" : "0");
        EXPECT_EQ(str(e.at("KPBDVZ")), x.currency ? "0" : "1");
        EXPECT_EQ(str(e.at("DVZ_HSISLE")), x.currency ? "1" : "0");
        EXPECT_EQ(str(e.at("DVZBRM")), x.dvzbrm);
        EXPECT_DOUBLE_EQ(num(e.at(x.currency ? "DOVIZ" : "TUTAR")), x.amount);
        if (!x.currency) {
            EXPECT_TRUE(db::isNull(e.at("DOVIZ")));
            EXPECT_TRUE(db::isNull(e.at("DVZ_ALIS")));
            EXPECT_TRUE(db::isNull(e.at("DVZ_SATIS")));
        }
    }
}

}  // namespace

TEST_F(IBCustomerRun, LocalBalancesBecomeOneEntryPerPositiveSide) {
    // Card a1 sums its local movements: 300 + 200 debit, the second one even though its DVZKUL is
    // '1', and 200 credit even though its DVZ_HSISLE is '1'. That gives 500 debit and 200 credit.
    card(1, "a1", ", DVZKUL, DVZBRM", ", '0', 'TL'");
    movement(1, "KPB_BTUT, KPB_ATUT, DVZKUL, DVZ_HSISLE", "300, 0, '0', '0'");
    movement(1, "KPB_BTUT, KPB_ATUT, DVZKUL, DVZ_HSISLE", "200, 0, '1', '0'");  // not a currency-account entry
    movement(1, "KPB_BTUT, KPB_ATUT, DVZKUL, DVZ_HSISLE", "0, 200, '0', '1'");
    card(2, "a2");  // flags NULL on both sides: neither local nor currency account
    movement(2, "KPB_BTUT, KPB_ATUT, DVZ_BTUT", "70, 30, 5");
    card(3, "a3");  // a negative debit sum and a zero credit sum
    movement(3, "KPB_BTUT, KPB_ATUT, DVZKUL, DVZ_HSISLE", "-50, 0, '0', '0'");
    card(4, "a4");  // no movements at all
    runOk();

    // One entry per positive side, debit first. a2's movements with both flags null count nowhere,
    // a3's −50 debit and 0 credit give nothing, and a4 has no movements.
    expectEntries(entries("A1"), {{"1", false, "TL", 500}, {"0", false, "TL", 200}});
    for (const char* code : {"A2", "A3", "A4"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(entries(code).empty());
    }
    auto e = entries("A1");
    ASSERT_EQ(e.size(), 2u);
    // The local amount goes into KPB_BTUT or KPB_ATUT by side, and the currency columns stay 0.
    EXPECT_DOUBLE_EQ(num(e[0].at("KPB_BTUT")), 500);
    EXPECT_DOUBLE_EQ(num(e[0].at("KPB_ATUT")), 0);
    EXPECT_DOUBLE_EQ(num(e[1].at("KPB_BTUT")), 0);
    EXPECT_DOUBLE_EQ(num(e[1].at("KPB_ATUT")), 200);
    EXPECT_DOUBLE_EQ(num(e[1].at("DVZ_BTUT")), 0);
    EXPECT_DOUBLE_EQ(num(e[1].at("DVZ_ATUT")), 0);
    EXPECT_EQ(op.progressTexts.front(), "Cari Kartlar Aktarılıyor");
    // The card step's maximum counts all four cards, including those with no entries.
    EXPECT_EQ(op.progressMaxima.front(), 4);
}

TEST_F(IBCustomerRun, OpeningEntriesCarryTheCardAndTheRun) {
    // Card 7 fills the name, group and code fields that are copied onto its entry; its DVZBRM has
    // six characters to show the cut.
    card(7, "kart-1", ", ADI, SOYADI, UNVANI, GRUBU, ALTGRUP, OZEL_KOD, DVZBRM",
         ", 'Ali', 'Veli', 'Ali Veli Ltd', 'Toptan', 'Alt', 'OK1', 'ABCDEF'");
    movement(7, "KPB_BTUT, DVZKUL, DVZ_HSISLE", "10, '0', '0'");
    card(8, "kart-2");  // no names at all
    movement(8, "KPB_ATUT, DVZKUL, DVZ_HSISLE", "4, '0', '0'");
    runOk();

    auto e = entries("KART-1");
    ASSERT_EQ(e.size(), 1u);
    const auto& x = e[0];
    EXPECT_EQ(str(x.at("IS_TURU")), "Devir");
    EXPECT_EQ(str(x.at("CARIKODU")), "KART-1");
    // ADSOYAD is ADI and SOYADI joined by one space, so the card with no names gets a lone space,
    // checked at the end.
    EXPECT_EQ(str(x.at("ADSOYAD")), "Ali Veli");
    EXPECT_EQ(str(x.at("UNVANI")), "Ali Veli Ltd");
    EXPECT_EQ(str(x.at("GRUBU")), "Toptan");
    EXPECT_EQ(str(x.at("ALTGRUP")), "Alt");
    EXPECT_EQ(str(x.at("OZEL_KOD")), "OK1");
    // CROZELKODU and OZEL_KOD both take the card's OZEL_KOD.
    EXPECT_EQ(str(x.at("CROZELKODU")), "OK1");
    EXPECT_EQ(str(x.at("DVZBRM")), "ABCD");  // the card's 6-character code, cut to the entry's 4
    // An opening entry is not an instalment and counts as paid: TAKSIT "0", ODEDI "1".
    EXPECT_EQ(str(x.at("TAKSIT")), "0");
    EXPECT_EQ(str(x.at("ODEDI")), "1");
    for (const char* f : {"FATCARI", "IRSCARI", "CS_CIROLANDI"}) EXPECT_EQ(str(x.at(f)), "0") << f;
    // KAYDEDEN is the operator name set in SetUp, passed through w; both dates are the day of the
    // run.
    EXPECT_EQ(str(x.at("KAYDEDEN")), w("Ayşe Işık"));
    EXPECT_EQ(db::asDate(x.at("TARIHI")), db::today());
    EXPECT_EQ(db::asDate(x.at("VADE")), db::today());
    // The entry points at the card's new key in the target, not at the source key 7.
    EXPECT_EQ(num(x.at("BLCRKODU")),
              num(scalar(targetDb(), "SELECT BLCRKODU FROM CARI WHERE CARIKODU = 'KART-1'")));

    auto blank = entries("KART-2");
    ASSERT_EQ(blank.size(), 1u);
    EXPECT_EQ(str(blank[0].at("ADSOYAD")), " ");
}

TEST_F(IBCustomerRun, CardsAreCopiedByNameWithNewKeysAndUpperCaseCodes) {
    // Source key 125 and a code with Turkish dotted and dotless i. The extra columns, including
    // PAZ_ISCILIK, check that fields are copied by name.
    card(125, "çiçek-ış", ", KAYIT_TARIHI, ADRES1, ISK_ORAN, ISKONTO, DVZKUL, KAYDEDEN, NOT3, PAZ_ISCILIK",
         ", '2004-03-05 10:20:00', '" + std::string(60, 'x') + "', 12.5, '1', '0', 'Eski', 'not', 7");
    runOk();
    auto rows = query(targetDb(),
                      "SELECT BLCRKODU, CARIKODU, KAYIT_TARIHI, ADRES1, ISK_ORAN, ISKONTO, DVZKUL, KAYDEDEN, NOT3, "
                      "PAZ_ISCILIK, MUHKODU_ALIS, MUHKODU_SATIS, IL1, VADE_ORAN FROM CARI");
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows[0];
    EXPECT_NE(num(r[0]), 125);  // the key comes from the target's generator
    // GEN_ID(CARI_GEN, 0) reads the generator without stepping it, so the one card took the
    // generator's current value.
    EXPECT_EQ(num(r[0]), num(scalar(targetDb(), "SELECT GEN_ID(CARI_GEN, 0) FROM RDB$DATABASE")));
    // Upper-casing follows Turkish rules, i to İ and ı to I, so "çiçek-ış" becomes "ÇİÇEK-IŞ".
    EXPECT_EQ(str(r[1]), w("ÇİÇEK-IŞ"));
    EXPECT_EQ(db::asDate(r[2]), (db::Date{2004, 3, 5}));
    // A 60-character address fits into ADRES1 whole.
    EXPECT_EQ(str(r[3]), std::string(60, 'x'));
    EXPECT_DOUBLE_EQ(num(r[4]), 12.5);
    EXPECT_EQ(str(r[5]), "1");
    EXPECT_EQ(str(r[6]), "0");
    EXPECT_EQ(str(r[7]), "Eski");  // the card keeps who recorded it; the operator goes into entries only
    EXPECT_EQ(str(r[8]), "not");
    EXPECT_DOUBLE_EQ(num(r[9]), 7);
    // The account codes are 120 and 320 although the source card sets none, and IL1 and VADE_ORAN
    // stay null.
    EXPECT_EQ(str(r[10]), "120");
    EXPECT_EQ(str(r[11]), "320");
    EXPECT_TRUE(db::isNull(r[12]));
    EXPECT_TRUE(db::isNull(r[13]));
}

TEST_F(IBCustomerRun, CurrencyCardsCarryTheirCurrencyOpeningsAndMovements) {
    // Card 1 is a USD currency card (DVZKUL '1'); its openings come from CARIBK and from its
    // currency-account movements.
    card(1, "dvz", ", DVZKUL, DVZBRM", ", '1', 'USD'");
    // CARIBK: per-currency openings; an empty currency is skipped whatever its amounts.
    source("INSERT INTO CARIBK (BLBKKODU, BLCRKODU, DEVIR_BRC, DEVIR_ALC, DOVIZ_SIMGE) VALUES (1, 1, 100, 40, 'USD')");
    source("INSERT INTO CARIBK (BLBKKODU, BLCRKODU, DEVIR_BRC, DEVIR_ALC, DOVIZ_SIMGE) VALUES (2, 1, 999, 999, '')");
    // EUR's zero debit and GBP's −2 credit give nothing below; only positive amounts become
    // entries.
    source("INSERT INTO CARIBK (BLBKKODU, BLCRKODU, DEVIR_BRC, DEVIR_ALC, DOVIZ_SIMGE) VALUES (3, 1, 0, 10, 'EUR')");
    source("INSERT INTO CARIBK (BLBKKODU, BLCRKODU, DEVIR_BRC, DEVIR_ALC, DOVIZ_SIMGE) VALUES (4, 1, 8, -2, 'GBP')");
    // Movements in the currency account, grouped per currency; one entry counting locally.
    movement(1, "DVZBRM, DVZ_BTUT, DVZ_ATUT, KPB_BTUT, DVZKUL, DVZ_HSISLE", "'USD', 5, 0, 12, '1', '1'");
    movement(1, "DVZBRM, DVZ_BTUT, DVZ_ATUT, KPB_BTUT, DVZKUL, DVZ_HSISLE", "'USD', 7, 0, 17, '1', '1'");
    movement(1, "DVZBRM, DVZ_BTUT, DVZ_ATUT, DVZKUL, DVZ_HSISLE", "'EUR', 0, 3, '1', '1'");
    movement(1, "DVZBRM, KPB_BTUT, DVZKUL, DVZ_HSISLE", "'USD', 11, '1', '0'");  // counts in the local account
    movement(1, "DVZBRM, KPB_BTUT, DVZ_BTUT, DVZKUL", "'USD', 13, 13, '1'");  // DVZ_HSISLE NULL: counts nowhere
    // A card whose own DVZKUL is not "1" gets no currency entries, whatever the source holds.
    card(2, "yerel", ", DVZKUL, DVZBRM", ", '0', 'USD'");
    // Card 2's CARIBK opening and currency movement are both ignored, and it has no local
    // movement, so it ends with no entries.
    source("INSERT INTO CARIBK (BLBKKODU, BLCRKODU, DEVIR_BRC, DOVIZ_SIMGE) VALUES (5, 2, 50, 'USD')");
    movement(2, "DVZBRM, DVZ_BTUT, DVZKUL, DVZ_HSISLE", "'USD', 6, '1', '1'");
    runOk();

    // Order: local entries, CARIBK rows as returned (debit then credit), then the sums per currency.
    expectEntries(entries("DVZ"), {{"1", false, "USD", 11},
                                   {"1", true, "USD", 100},
                                   {"0", true, "USD", 40},
                                   {"0", true, "EUR", 10},
                                   {"1", true, "GBP", 8},
                                   {"0", true, "EUR", 3},
                                   {"1", true, "USD", 12}});
    auto e = entries("DVZ");
    ASSERT_EQ(e.size(), 7u);
    // Expected amounts in entry order. USD 100 and 40 at 2.5 give 250 and 100, and EUR 10 and 3 at
    // 3.25 give 32.5 and 9.75. GBP 8 has no rate, so TUTAR and the local columns stay 0 while
    // DVZ_BTUT keeps 8.
    struct Amounts {
        double tutar, alis, satis, kpbB, kpbA, dvzB, dvzA;
    } want[] = {{11, 0, 0, 11, 0, 0, 0},          {250, 2.4, 2.5, 250, 0, 100, 0}, {100, 2.4, 2.5, 0, 100, 0, 40},
                {32.5, 3, 3.25, 0, 32.5, 0, 10}, {0, 0, 0, 0, 0, 8, 0},           {9.75, 3, 3.25, 0, 9.75, 0, 3},
                {30, 2.4, 2.5, 30, 0, 12, 0}};
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_NEAR(num(e[i].at("TUTAR")), want[i].tutar, 1e-9);
        EXPECT_NEAR(num(e[i].at("DVZ_ALIS")), want[i].alis, 1e-9);
        EXPECT_NEAR(num(e[i].at("DVZ_SATIS")), want[i].satis, 1e-9);
        EXPECT_NEAR(num(e[i].at("KPB_BTUT")), want[i].kpbB, 1e-9);
        EXPECT_NEAR(num(e[i].at("KPB_ATUT")), want[i].kpbA, 1e-9);
        EXPECT_NEAR(num(e[i].at("DVZ_BTUT")), want[i].dvzB, 1e-9);
        EXPECT_NEAR(num(e[i].at("DVZ_ATUT")), want[i].dvzA, 1e-9);
    }
    // A currency missing from DOVIZ keeps no rates at all.
    EXPECT_TRUE(db::isNull(e[4].at("DVZ_ALIS")));
    EXPECT_TRUE(db::isNull(e[4].at("DVZ_SATIS")));

    EXPECT_TRUE(entries("YEREL").empty());
    // The per-currency openings were read for the currency card only.
    EXPECT_EQ(dm.CariBk4_Ds.boundSql(), (std::vector<std::string>{"SELECT * FROM CARIBK", "WHERE BLCRKODU=1"}));
}

// Currency movements without a currency code make an entry under the empty code, whose rate is looked up like
// any other's: a rate row whose symbol is empty is found (the target here keeps such a currency too).
TEST_F(IBCustomerRun, AnEmptyCurrencyCodeIsLookedUpLikeAnyOther) {
    // Lets DOVIZ in the DBBackup database take a null SIMGE, so the rate row with an empty symbol
    // can be stored.
    execSql(dst + "/DBBackup/Mirkado.Fdb", "ALTER TABLE DOVIZ ALTER SIMGE DROP NOT NULL");
    source("INSERT INTO DOVIZ (BLDVKODU, SIMGE, ALIS, SATIS) VALUES (3, '', 1.5, 2)");
    card(1, "dvz", ", DVZKUL", ", '1'");
    // The movement has no DVZBRM, so its sum falls under the empty code. It finds the 1.5/2 row
    // above and is priced at 10 × 2 = 20, while the entry's DVZBRM stays null.
    movement(1, "DVZ_BTUT, DVZKUL, DVZ_HSISLE", "10, '1', '1'");
    runOk();
    auto e = entries("DVZ");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_TRUE(db::isNull(e[0].at("DVZBRM")));
    EXPECT_DOUBLE_EQ(num(e[0].at("DOVIZ")), 10);
    EXPECT_DOUBLE_EQ(num(e[0].at("DVZ_ALIS")), 1.5);
    EXPECT_DOUBLE_EQ(num(e[0].at("DVZ_SATIS")), 2);
    EXPECT_DOUBLE_EQ(num(e[0].at("TUTAR")), 20);
}

TEST_F(IBCustomerRun, WithTheCurrencySettingOffCurrencyEntriesKeepOnlyLocalAmounts) {
    // With AYAR DVZKUL '0', the CARIBK opening of 100 USD is still priced at 2.5: TUTAR and
    // KPB_BTUT are 250 and DOVIZ is 100, but DVZ_BTUT and DVZ_ATUT stay 0.
    source("UPDATE AYAR SET DVZKUL = '0'");
    card(1, "dvz", ", DVZKUL, DVZBRM", ", '1', 'USD'");
    source("INSERT INTO CARIBK (BLBKKODU, BLCRKODU, DEVIR_BRC, DEVIR_ALC, DOVIZ_SIMGE) VALUES (1, 1, 100, 0, 'USD')");
    runOk();
    auto e = entries("DVZ");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_DOUBLE_EQ(num(e[0].at("DOVIZ")), 100);
    EXPECT_DOUBLE_EQ(num(e[0].at("TUTAR")), 250);
    EXPECT_DOUBLE_EQ(num(e[0].at("KPB_BTUT")), 250);
    EXPECT_DOUBLE_EQ(num(e[0].at("KPB_ATUT")), 0);
    EXPECT_DOUBLE_EQ(num(e[0].at("DVZ_BTUT")), 0);
    EXPECT_DOUBLE_EQ(num(e[0].at("DVZ_ATUT")), 0);
}

TEST_F(IBCustomerRun, UnpaidInstalmentsMoveToTheNewCardWithNewKeys) {
    // Source card key 40 with a lower-case code. Each case below is one movement, copied only when
    // TAKSIT is '1' and ODEDI is not '1'.
    card(40, "çiçek");
    struct Case {
        const char* taksit;
        const char* odedi;
        bool copied;
    } cases[] = {{"'1'", "'0'", true}, {"'1'", "NULL", false}, {"'1'", "'1'", false}, {"'0'", "'0'", false},
                 {"'1'", "'2'", true}};
    // A NULL ODEDI is not copied, since ODEDI<>'1' is not true for NULL in SQL, while '2' is
    // copied. EVRAKNO is E plus the key the movement is about to get, E1 to E5, so E1 and E5 are
    // copied.
    for (const auto& c : cases)
        movement(40, "TAKSIT, ODEDI, CARIKODU, TUTAR, KPB_BTUT, VADE, TARIHI, KAYDEDEN, TUTAR_TURU, EVRAKNO",
                 std::string(c.taksit) + ", " + c.odedi + ", " + lit(w("çiçek")) +
                     ", 150.25, 150.25, '2006-01-31', '2005-12-01', 'Eski', '1', 'E" + std::to_string(movements + 1) +
                     "'");
    movement(40, "KPB_BTUT, DVZKUL, DVZ_HSISLE", "9, '0', '0'");  // gives one opening entry
    runOk();

    // The key the run gave the card in the target; the copied instalments must point at it.
    const double newCard = num(scalar(targetDb(), "SELECT BLCRKODU FROM CARI WHERE CARIKODU = " + lit(w("ÇİÇEK"))));
    auto rows = query(targetDb(),
                      "SELECT BLCHKODU, BLCRKODU, CARIKODU, TAKSIT, ODEDI, TUTAR, VADE, TARIHI, KAYDEDEN, EVRAKNO, "
                      "IS_TURU, MUH_DURUM, KKARTI_DETAY FROM CARIHR ORDER BY BLCHKODU");
    // The opening entry first, then the instalments.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(str(rows[0][10]), "Devir");
    EXPECT_EQ(str(rows[0][2]), w("ÇİÇEK"));
    const char* evrak[] = {"E1", "E5"};
    for (std::size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Row& r = rows[i];
        EXPECT_EQ(num(r[0]), num(rows[0][0]) + static_cast<double>(i));  // new keys from CARIHR_GEN
        EXPECT_EQ(num(r[1]), newCard);
        EXPECT_EQ(str(r[2]), w("çiçek"));  // the old code as the entry stored it
        EXPECT_EQ(str(r[3]), "1");
        EXPECT_DOUBLE_EQ(num(r[5]), 150.25);
        EXPECT_EQ(db::asDate(r[6]), (db::Date{2006, 1, 31}));
        EXPECT_EQ(db::asDate(r[7]), (db::Date{2005, 12, 1}));
        EXPECT_EQ(str(r[8]), "Eski");
        EXPECT_EQ(str(r[9]), evrak[i - 1]);
        EXPECT_EQ(str(r[10]), "Fatura");
        EXPECT_TRUE(db::isNull(r[11]));
        EXPECT_TRUE(db::isNull(r[12]));
    }
    // ODEDI is copied as it was: "0" for E1 and "2" for E5.
    EXPECT_EQ(str(rows[1][4]), "0");
    EXPECT_EQ(str(rows[2][4]), "2");
    // The source query adds the instalment filter to the card key, and the target query is
    // narrowed to the new card key.
    EXPECT_EQ(dm.CariHr4_Ds.boundSql(), (std::vector<std::string>{"SELECT * FROM CARIHR", "WHERE BLCRKODU=40",
                                                              " AND TAKSIT='1' AND ODEDI<>'1'"}));
    EXPECT_EQ(dm.CariHr5_Ds.boundSql(),
              (std::vector<std::string>{"SELECT * FROM CARIHR", "WHERE BLCRKODU=" + db::formatNumber(newCard)}));
    EXPECT_EQ(dm.Mirkado5_DB.selectsRun(), 0u) << "the movements narrowed to the new card are only appended to";
}

TEST_F(IBCustomerRun, WithoutBalancesAndInstalmentsOnlyCardsAreWritten) {
    // The card has a local movement that is also an unpaid instalment, plus a CARIBK opening. With
    // both checks off, none of them reaches CARIHR.
    card(1, "k1", ", DVZKUL", ", '1'");
    movement(1, "KPB_BTUT, DVZKUL, DVZ_HSISLE, TAKSIT, ODEDI", "9, '0', '0', '1', '0'");
    source("INSERT INTO CARIBK (BLBKKODU, BLCRKODU, DEVIR_BRC, DOVIZ_SIMGE) VALUES (1, 1, 100, 'USD')");
    up.options.CheckCRBK = false;
    up.options.CheckTAKSIT = false;
    runOk();
    EXPECT_EQ(count(targetDb(), "CARI"), 1);
    EXPECT_EQ(count(targetDb(), "CARIHR"), 0);
}

TEST_F(IBCustomerRun, GroupsAreMergedByExactNameWithTheirSubGroupsAttached) {
    // Seeds the DBBackup database with a Toptan group at key 500; the run finds it and attaches T1
    // and T2 to that key.
    execSql(dst + "/DBBackup/Mirkado.Fdb",
            "INSERT INTO CARIGRUP (BLCGKODU, GRUP_ADI, ACIKLAMA) VALUES (500, 'Toptan', 'hazir')");
    struct Group {
        int key;
        const char* name;
        const char* description;
        std::vector<const char*> subs;
    } groups[] = {{11, "Toptan", "kaynak", {"T1", "T2"}},
                  {12, "Perakende", "ilk", {"P1"}},
                  {13, "toptan", "kucuk", {}},
                  {14, "Perakende", "ikinci", {"P2"}},
                  {15, "Toptan ", "blank", {}}};
    // Subgroup keys run 1–4 in insertion order. Every source subgroup has GRUP_ADI2 'eski', which
    // the run replaces with the parent's name.
    int subKey = 0;
    for (const auto& g : groups) {
        source("INSERT INTO CARIGRUP (BLCGKODU, GRUP_ADI, ACIKLAMA) VALUES (" + std::to_string(g.key) + ", " +
               lit(g.name) + ", " + lit(g.description) + ")");
        for (const char* s : g.subs)
            source("INSERT INTO CARIGRUP2 (BLC2KODU, BLCGKODU, GRUP_ADI2, GRUP_ADI, ACIKLAMA) VALUES (" +
                   std::to_string(++subKey) + ", " + std::to_string(g.key) + ", 'eski', " + lit(s) + ", 'alt " +
                   s + "')");
    }
    runOk();

    auto top = query(targetDb(), "SELECT BLCGKODU, GRUP_ADI, ACIKLAMA FROM CARIGRUP ORDER BY BLCGKODU");
    std::map<std::string, std::pair<double, std::string>> byName;
    for (const auto& r : top) byName[str(r[1])] = {num(r[0]), str(r[2])};
    // Four groups result. The existing Toptan keeps key 500 and "hazir", and the second Perakende
    // ("ikinci") is not written. "toptan" and "Toptan " stay separate because names match exactly,
    // case and trailing space included.
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(byName.at("Toptan"), (std::pair<double, std::string>{500, "hazir"}));  // found: keeps its own text
    EXPECT_EQ(byName.at("Perakende").second, "ilk");
    EXPECT_EQ(byName.at("toptan").second, "kucuk");
    EXPECT_EQ(byName.at("Toptan ").second, "blank");

    auto subs = query(targetDb(), "SELECT BLCGKODU, GRUP_ADI2, GRUP_ADI, ACIKLAMA FROM CARIGRUP2 ORDER BY BLC2KODU");
    ASSERT_EQ(subs.size(), 4u);
    // P2 belongs to the second, unwritten Perakende, yet it lands on the first one's key beside
    // P1.
    const char* parent[] = {"Toptan", "Toptan", "Perakende", "Perakende"};
    const char* name[] = {"T1", "T2", "P1", "P2"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(num(subs[i][0]), byName.at(parent[i]).first);
        EXPECT_EQ(str(subs[i][1]), parent[i]);
        EXPECT_EQ(str(subs[i][2]), name[i]);
        EXPECT_EQ(str(subs[i][3]), std::string("alt ") + name[i]);
    }
    // The subgroup query ends bound to key 15, the last source group, which has no subgroups.
    EXPECT_EQ(dm.CGrup24_Ds.boundSql(), (std::vector<std::string>{"SELECT * FROM CARIGRUP2", "WHERE BLCGKODU=15"}));
    ASSERT_GE(op.progressTexts.size(), 2u);
    EXPECT_EQ(op.progressTexts[1], "Cari Grupları Aktarılıyor");
    // The maximum of 5 counts every source group, duplicates included.
    EXPECT_EQ(op.progressMaxima[1], 5);
}

TEST_F(IBCustomerRun, ACodeTakenTwiceAfterUpperCasingIsListedBeforeAnythingIsWritten) {
    // "çiçek" and "ÇİÇEK" both upper-case to "ÇİÇEK" in the target.
    card(1, "çiçek", ", ADI, SOYADI", ", 'Ali', 'Veli'");
    card(2, "ÇİÇEK", ", UNVANI", ", " + lit(w("Kaya Ltd")));
    movement(1, "KPB_BTUT, DVZKUL, DVZ_HSISLE", "9, '0', '0'");
    // The run is refused before any writing. There are no messages and one preflight report naming
    // both source codes, each with its name (ADI SOYADI or UNVANI), and the shared target code.
    EXPECT_EQ(run(), core::RunResult::Refused);
    EXPECT_TRUE(op.messages.empty()) << op.allMessages();
    ASSERT_EQ(op.preflightReports.size(), 1u);
    EXPECT_NE(op.preflightReports[0].find(
                  "ABC: Cari kodları hedefte aynı olur: \"çiçek\" (Ali Veli) ve \"ÇİÇEK\" (Kaya Ltd) → \"ÇİÇEK\""),
              std::string::npos)
        << op.preflightReports[0];
    // Neither the company row in Sirket.FDB nor the ABC folder is created.
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
    EXPECT_FALSE(fs::exists(dst + "/ABC")) << "nothing is written";

    // Once the clash is removed, a second run with new dm2, op2 and Upgrade but the same options
    // succeeds, so the counts below come only from that run.
    source("DELETE FROM CARI WHERE BLCRKODU = 2");
    db::TDM dm2;
    ScriptedOperator op2;
    core::Upgrade again(dm2, op2);
    again.options = up.options;
    ASSERT_EQ(again.Button1Click(), core::RunResult::Completed) << op2.allMessages();
    EXPECT_EQ(count(targetDb(), "CARI"), 1);
    // The remaining card's local movement of 9 gives its one opening entry.
    EXPECT_EQ(count(targetDb(), "CARIHR"), 1);
}
