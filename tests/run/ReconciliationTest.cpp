// The reconciliation report of a completed run: old balances beside the opening entries written, every
// difference 0 or explained by a rule of the transfers; an entry changed behind the transfers' back shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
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

// One expected reconciliation line. old is the total read from the old data and written is the
// total in the target. Each explained pair names part of a rule's name and the amount that rule
// accounts for. In every case below, the explained amounts add up to old minus written.
struct Expected {
    std::string section, label;
    long double old, written;
    std::vector<std::pair<std::string, long double>> explained;  // a part of the rule's name, the amount
};

// Searches every company's sections for the first line with this section title and label. Returns
// nullptr when none exists, so callers must check before use.
const transfer::ReconciliationLine* findLine(const core::Upgrade& up, const std::string& section,
                                             const std::string& label) {
    for (const auto& c : up.reconciliation().companies())
        for (const auto& s : c.sections)
            if (s.title == section)
                for (const auto& l : s.lines)
                    if (l.label == label) return &l;
    return nullptr;
}

// For each expected line, checks both totals, then each explained pair in order, then that the
// line is clean.
void expectLines(const core::Upgrade& up, const std::vector<Expected>& expected) {
    for (const auto& e : expected) {
        SCOPED_TRACE(e.section + " / " + e.label);
        const auto* l = findLine(up, e.section, e.label);
        ASSERT_NE(l, nullptr) << up.reconciliationText();
        // The long double totals are compared as doubles within 1e-9.
        EXPECT_NEAR(static_cast<double>(l->old), static_cast<double>(e.old), 1e-9);
        EXPECT_NEAR(static_cast<double>(l->written), static_cast<double>(e.written), 1e-9);
        // The counts must match exactly, so an extra or missing rule fails. ASSERT stops this line
        // before the index loop could read past either vector.
        ASSERT_EQ(l->explained.size(), e.explained.size()) << up.reconciliationText();
        for (std::size_t i = 0; i < e.explained.size(); ++i) {
            // The rule is matched on a part of its name, such as kFlags, not on its whole text.
            EXPECT_NE(l->explained[i].first.find(e.explained[i].first), std::string::npos) << l->explained[i].first;
            EXPECT_NEAR(static_cast<double>(l->explained[i].second), static_cast<double>(e.explained[i].second), 1e-9);
        }
        EXPECT_TRUE(l->clean());
    }
}

// The report the run saved in the target DATA folder.
std::string savedReport(const std::string& dst) {
    // Keeps only names of the form Upgrade-Raporu-, then 8 digits, a dash, 6 digits and .txt.
    // Exactly one such file must be in the folder.
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dst))
        if (std::regex_match(e.path().filename().string(), std::regex(R"(Upgrade-Raporu-\d{8}-\d{6}\.txt)")))
            found.push_back(e.path().string());
    EXPECT_EQ(found.size(), 1u);
    // An empty string when no report was found, so the caller's comparison fails instead of
    // reading a missing file.
    return found.empty() ? std::string() : fileBytes(found[0]);
}

// Parts of rule names, matched against the explained entries of each line.
const char* const kFlags = "döviz işaretleri";
const char* const kNoCard = "kartı bulunmayan";
const char* const kNotPositive = "sıfır ya da eksi";
const char* const kNoCurrency = "döviz kullanmayan kartın";
const char* const kEmptySymbol = "simgesi boş CARIBK";

class MirkadoReconciliation : public ::testing::Test, protected testsupport::RunSetup {
protected:
    void SetUp() override {
        src = tmp / "M4";
        dst = tmp / "S5";
        makeSelvantoData(dst);
        makeMirkadoData(src, {"ABC"});
        execSql(src + "/Sirket.GDB", "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI) "
                                     "VALUES (1, 'Firma', 'Firma Ltd', 'ABC', 2005)");
        // The movement columns shared by the rows below. DVZKUL and DVZ_HSISLE are the currency
        // flags, and the movements with NULL flags are among those the rules explain.
        const std::string hr = "INSERT INTO CARIHR (BLCHKODU, BLCRKODU, IS_TURU, KPB_BTUT, KPB_ATUT, DVZ_BTUT, "
                               "DVZ_ATUT, DVZKUL, DVZ_HSISLE, DVZBRM) VALUES ";
        const std::string st = "INSERT INTO STOKHR (BLSHKODU, BLSTKODU, IS_TURU, TARIHI, MIKTARI, KPB_TUTAR, "
                               "KPB_FIYAT, KPB_GMIK, KPB_CMIK, KPB_GTUT, DVZ_GMIK, DVZ_GTUT, DVZKUL, DVZ_HSISLE, "
                               "DVZBRM) VALUES ";
        // Each row is placed so that one reconciliation rule has something to explain: missing
        // flags, a gone card, a negative credit, a card without currency use, and an empty
        // currency symbol.
        execSql(src + "/ABC/MIRKADO.GDB",
                "INSERT INTO AYAR (BLAYKODU, DVZKUL) VALUES (1, '1');"
                "INSERT INTO DOVIZ (BLDVKODU, SIMGE, ALIS, SATIS) VALUES (1, 'USD', 2.4, 2.5);"
                "INSERT INTO CARI (BLCRKODU, CARIKODU, DVZKUL) VALUES (1, 'c1', '1');"
                "INSERT INTO CARI (BLCRKODU, CARIKODU, DVZKUL) VALUES (2, 'c2', '0');" +
                    // Card 1: local debit and credit, a movement without flags, a dollar movement.
                    hr + "(1, 1, 'Fatura', 500, 0, 0, 0, '0', '0', NULL);" +
                    hr + "(2, 1, 'Tahsilat', 0, 200, 0, 0, '0', '0', NULL);" +
                    hr + "(3, 1, 'Fatura', 30, 0, 0, 0, NULL, NULL, NULL);" +
                    hr + "(4, 1, 'Fatura', 250, 0, 100, 0, '1', '1', 'USD');" +
                    // Card 2 is kept in local currency only: a negative credit and a euro movement.
                    hr + "(5, 2, 'Iade', 0, -10, 0, 0, '0', '0', NULL);" +
                    hr + "(6, 2, 'Fatura', 130, 0, 40, 0, '1', '1', 'EUR');" +
                    // A movement whose card is gone.
                    hr + "(7, 99, 'Fatura', 5, 0, 0, 0, '0', '0', NULL);"
                         "INSERT INTO CARIBK (BLBKKODU, BLCRKODU, DOVIZ_SIMGE, DEVIR_BRC, DEVIR_ALC) VALUES (1, 1, 'USD', 50, 0);"
                         "INSERT INTO CARIBK (BLBKKODU, BLCRKODU, DOVIZ_SIMGE, DEVIR_BRC, DEVIR_ALC) VALUES (2, 1, '', 7, 0);"
                         "INSERT INTO CARIBK (BLBKKODU, BLCRKODU, DOVIZ_SIMGE, DEVIR_BRC, DEVIR_ALC) VALUES (3, 2, 'EUR', 0, 8);"
                         "INSERT INTO STOK (BLSTKODU, STOKKODU, CINSI, MIKTAR_DEVIRKPB, TUTAR_DEVIRKPB, DVZKUL) "
                         "VALUES (1, 's1', 'Vida', 10, 100, '0');"
                         "INSERT INTO STOK (BLSTKODU, STOKKODU, CINSI, FIYAT_ALIS, DVZKUL) VALUES (2, 's2', 'Somun', 7, '1');" +
                    st + "(1, 1, '1', '2005-01-01', 5, 60, 12, 5, 0, 60, 0, 0, '0', '0', NULL);" +
                    st + "(2, 1, '0', '2005-01-02', 3, 36, 12, 0, 3, 0, 0, 0, '0', '0', NULL);" +
                    st + "(3, 1, '1', '2005-01-03', 4, 40, 10, 4, 0, 40, 0, 0, NULL, NULL, NULL);" +
                    st + "(4, 2, '1', '2005-01-04', 6, 30, 5, 0, 0, 0, 6, 12, '1', '1', 'USD');"
                         "INSERT INTO STOKDVZ (BLSDKODU, SIMGE, BLSTKODU, MIKTAR_DEVIR, TUTAR_DEVIR) VALUES (1, 'USD', 2, 3, 30)");
        up.options.DKaynak = src;
        up.options.DrHedef = dst;
        // These options, CheckOTEL off included, are copied into every run of the second test.
        up.options.CheckOTEL = false;
    }
};

}  // namespace

TEST_F(MirkadoReconciliation, EveryDifferenceIsZeroOrExplainedByItsRule) {
    ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    // Worked totals. Local debit: old 535 = 500 + 30 + 5 and written 500, so the flagless 30 and
    // the cardless 5 explain 35. Local credit: 190 = 200 − 10 against 200 written, a difference of
    // −10. USD debit: 150 = 100 + 50 from CARIBK. USD stock: quantity 6 + 3 = 9 and amount 12 + 30
    // = 42.
    expectLines(up, {
        {"Kayıtlar", "Cari kartları (CARI)", 2, 2, {}},
        {"Kayıtlar", "Stok kartları (STOK)", 2, 2, {}},
        {"Kayıtlar", "Döviz fiyatları (STOKDVZ)", 1, 1, {}},
        {"Cari bakiyeleri", "Yerel para, borç", 535, 500, {{kFlags, 30}, {kNoCard, 5}}},
        {"Cari bakiyeleri", "Yerel para, alacak", 190, 200, {{kNotPositive, -10}}},
        {"Cari bakiyeleri", "USD, borç", 150, 150, {}},
        {"Cari bakiyeleri", "(simgesiz), borç", 7, 0, {{kEmptySymbol, 7}}},
        {"Cari bakiyeleri", "EUR, borç", 40, 0, {{kNoCurrency, 40}}},
        {"Cari bakiyeleri", "EUR, alacak", 8, 0, {{kNoCurrency, 8}}},
        {"Stok bakiyeleri", "Yerel para, miktar", 16, 12, {{kFlags, 4}}},
        {"Stok bakiyeleri", "Yerel para, tutar (miktar × devir fiyatı)", 156, 156, {}},
        {"Stok bakiyeleri", "USD, miktar", 9, 9, {}},
        {"Stok bakiyeleri", "USD, tutar (döviz)", 42, 42, {}},
    });
    // No line is left with a difference that no rule accounts for.
    EXPECT_EQ(up.reconciliation().unexplained(), 0u) << up.reconciliationText();
    const std::string& text = up.reconciliationText();
    EXPECT_NE(text.find("Sonuç: her fark 0 ya da bir kuralla açıklanıyor."), std::string::npos) << text;
    EXPECT_EQ(text.find("AÇIKLANMAYAN"), std::string::npos) << text;
    // Shown in the completion box's details, and saved beside the target registry.
    EXPECT_NE(op.completionDetails.find(text), std::string::npos);
    EXPECT_NE(op.completionDetails.find("Mutabakat Raporu kaydedildi: " + up.reportFile()), std::string::npos);
    // The saved file matches the report text exactly.
    EXPECT_EQ(savedReport(dst), text);
    // The report is saved directly in the target DATA folder, beside the target registry.
    EXPECT_EQ(fs::path(up.reportFile()).parent_path(), fs::path(dst));
}

// The unexplained amount is old − written − explained. For the debit, 535 − 525 − 35 = −25. For
// the stock quantity, 16 − 11 − 4 = 1. For a USD credit that had nothing old, 0 − 3.5 = −3.5.
TEST_F(MirkadoReconciliation, AnOpeningEntryChangedAfterTheTransfersShowsAsAnUnexplainedDifference) {
    struct Case {
        const char* name;
        std::string sql, section, label;
        double unexplained;
    } cases[] = {
        {"customer debit", "UPDATE CARIHR SET KPB_BTUT = KPB_BTUT + 25 WHERE IS_TURU = 'Devir' AND KPB_BTUT = 500",
         "Cari bakiyeleri", "Yerel para, borç", -25},
        {"stock quantity", "UPDATE STOKHR SET MIKTARI = MIKTARI - 1 WHERE DEVIR = '1' AND DVZKUL = '0'",
         "Stok bakiyeleri", "Yerel para, miktar", 1},
        {"currency credit written twice",
         "INSERT INTO CARIHR (BLCHKODU, BLCRKODU, IS_TURU, TAKSIT, DVZKUL, DVZBRM, DVZ_BTUT, DVZ_ATUT) "
         "VALUES (9999, 1, 'Devir', '0', '1', 'USD', 0, 3.5)",
         "Cari bakiyeleri", "USD, alacak", -3.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh target, because savedReport expects exactly one report file in
        // the folder.
        TempDir target;
        const std::string dst2 = target / "S5";
        makeSelvantoData(dst2);
        db::TDM dm2;
        ScriptedOperator op2;
        core::Upgrade run(dm2, op2);
        // The fixture's source and options are reused, and only the target is replaced.
        run.options = up.options;
        run.options.DrHedef = dst2;
        // Behind the transfers' back, in the run's own transaction.
        run.afterCompanyTransfers = [&](db::TDM& d) {
            d.Mirkado5_DB.prepare(c.sql, d.Mirkado5_Tr)->execute(d.Mirkado5_Tr.handle());
        };
        ASSERT_EQ(run.Button1Click(), core::RunResult::Completed) << op2.allMessages();
        // Exactly one line must be unexplained: the one this case changed.
        EXPECT_EQ(run.reconciliation().unexplained(), 1u) << run.reconciliationText();
        const auto* l = findLine(run, c.section, c.label);
        ASSERT_NE(l, nullptr) << run.reconciliationText();
        EXPECT_FALSE(l->clean());
        EXPECT_NEAR(static_cast<double>(l->unexplained()), c.unexplained, 1e-9);
        const std::string& text = run.reconciliationText();
        EXPECT_NE(text.find("Sonuç: DİKKAT: 1 satırda hiçbir kuralın açıklamadığı fark var"), std::string::npos) << text;
        EXPECT_NE(text.find("AÇIKLANMAYAN FARK"), std::string::npos) << text;
        EXPECT_EQ(savedReport(dst2), text);
    }
}

// Local debit: old 495 = 500 + (−5) against 500 written, explained by the not-positive rule. Card
// c2 does not use currency, so its EUR 40 is not written. The stock card's 15 in DOVKAL is
// explained in full by its own rule.
TEST(KobaltinReconciliation, EveryDifferenceIsZeroOrExplainedByItsRule) {
    TempDir tmp;
    const std::string src = tmp / "ZKT3", dst = tmp / "S5";
    makeSelvantoData(dst);
    kobaltin::writeTable(src, "sirket.DB", {Record{{"SIRKET_KOD", w("A")}, {"KISA_AD", w("Bir")}, {"NUMBER1", 2005.0}}});
    kobaltin::writeCompany(
        src + "/A",
        {{"Cari.DB",
          {Record{{"CARIKODU", w("c1")}, {"KTBRC", 500.0}, {"KTALC", 200.0}, {"DVZKUL", std::int64_t{1}},
                  {"DVZBRM", w("USD")}, {"DTBRC", 100.0}},
           Record{{"CARIKODU", w("c2")}, {"KTBRC", -5.0}, {"DVZKUL", std::int64_t{0}}, {"DVZBRM", w("EUR")},
                  {"DTBRC", 40.0}}}},
         {"Stok.DB",
          {Record{{"STOKKODU", w("s1")}, {"CINS", w("Vida")}, {"MIKKAL", 12.0}, {"TUTDEV", 100.0}, {"TUTGIR", 60.0}},
           Record{{"STOKKODU", w("s2")}, {"CINS", w("Somun")}, {"DVZKUL", std::int64_t{1}}, {"DVZBRM", w("USD")},
                  {"DOVKAL", 15.0}}}},
         {"ayar.DB", {Record{{"DVZKUL", std::int64_t{1}}}}},
         {"doviz.DB", {Record{{"SIMGE", w("USD")}, {"ALIS", 2.4}, {"SATIS", 2.5}}}}});
    db::TDM dm;
    ScriptedOperator op;
    core::Upgrade up(dm, op);
    up.options.sourceKind = core::SourceKind::Paradox;
    up.options.DKaynak = src;
    up.options.DrHedef = dst;
    ASSERT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
    expectLines(up, {
        {"Kayıtlar", "Cari kartları (Cari.DB → CARI)", 2, 2, {}},
        {"Kayıtlar", "Döviz fiyatlı stok kartları (Stok.DB → STOKDVZ)", 1, 1, {}},
        {"Cari bakiyeleri", "Yerel para, borç (KTBRC)", 495, 500, {{kNotPositive, -5}}},
        {"Cari bakiyeleri", "Yerel para, alacak (KTALC)", 200, 200, {}},
        {"Cari bakiyeleri", "USD, borç (DTBRC)", 100, 100, {}},
        {"Cari bakiyeleri", "EUR, borç (DTBRC)", 40, 0, {{kNoCurrency, 40}}},
        {"Stok bakiyeleri", "Yerel para, miktar (MIKKAL)", 12, 12, {}},
        {"Stok bakiyeleri", "Yerel para, tutar (miktar × devir fiyatı)", 156, 156, {}},
        {"Stok bakiyeleri", "USD, döviz bakiyesi (DOVKAL)", 15, 0, {{"Kobaltin kartlarının döviz bakiyeleri", 15}}},
    });
    EXPECT_EQ(up.reconciliation().unexplained(), 0u) << up.reconciliationText();
    EXPECT_EQ(savedReport(dst), up.reconciliationText());
}

TEST(ReconciliationText, AmountsAreShownTheTurkishWay) {
    struct Case {
        long double value;
        int decimals;
        const char* shown;
    } cases[] = {{0, 2, "0,00"},         {-0.001, 2, "0,00"},         {1234.5, 2, "1.234,50"},
                 {-1234567.891, 3, "-1.234.567,891"}, {20000, 0, "20.000"}, {999.995, 2, "1.000,00"}};
    for (const auto& c : cases) EXPECT_EQ(transfer::formatAmount(c.value, c.decimals), c.shown) << c.shown;
}
