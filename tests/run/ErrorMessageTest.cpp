// What the operator reads when a run stops on an error: a Turkish sentence saying what failed and where (the
// database file by the path the operator knows, the table, the record, the field), then the engine's or the
// reader's own words on a line of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>

#include "FbTestDb.h"
#include "KobaltinTables.h"
#include "ScriptedOperator.h"
#include "core/run/Upgrade.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// The source and target data roots of one case. targetDb is where the run writes company ABC for
// its registry year 2004.
struct Folders {
    std::string src, dst;
    std::string sourceDb() const { return src + "/ABC/MIRKADO.GDB"; }
    std::string targetDb() const { return dst + "/ABC/2004/Mirkado.FDB"; }
};

// A Mirkado 4 company ABC with one customer card, coded in Turkish letters, and one movement.
void mirkado(const Folders& f) {
    // The customer's discount of 60 is what the added CHECK constraint below refuses. Its
    // lower-case code is expected back upper-cased with Turkish rules, as ÇİÇEK.
    makeMirkadoData(f.src, {"ABC"});
    execSql(f.src + "/Sirket.GDB",
            "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI) VALUES (1, " +
                lit(w("Çiçek")) + ", " + lit(w("Çiçek Ticaret")) + ", 'ABC', 2004)");
    execSql(f.sourceDb(), "INSERT INTO CARI (BLCRKODU, CARIKODU, ISK_ORAN) VALUES (1, " + lit(w("çiçek")) + ", 60);"
                          "INSERT INTO CARIHR (BLCHKODU, BLCRKODU, IS_TURU, KPB_BTUT, DVZKUL, DVZ_HSISLE) "
                          "VALUES (1, 1, 'Fatura', 9, '0', '0')");
}

void cutShort(const std::string& path, std::uintmax_t size) { fs::resize_file(path, size); }

// One failure scenario: how to build the folders, what to break, and the message expected.
struct Case {
    const char* name;
    std::function<void(const Folders&)> make;  // the source, and the target
    // What goes wrong once the pre-flight check has passed (the check lists most of these before anything is
    // written; a source that changes while the run works meets the run's own messages).
    std::function<void(const Folders&)> breakAtCompany;
    // Selects the other source kind and its folder layout.
    bool kobaltin;
    // The first line, whole: what failed where.
    std::function<std::string(const Folders&)> first;
    // The engine's or the reader's own words, on the lines after it.
    std::vector<std::string> detail;
};

}  // namespace

// Each case runs the whole upgrade through a scripted operator. It must fail with exactly one
// error message, whose first line, up to CR LF, names the failed file, table or record exactly,
// followed by the underlying detail.
TEST(ErrorMessages, SayInTurkishWhatFailedWhereAndCarryTheDetailOnALineOfItsOwn) {
    const Case cases[] = {
        {"a table missing in the old database",
         mirkado, [](const Folders& f) { execSql(f.sourceDb(), "DROP TABLE CARIBK"); }, false, [](const Folders& f) { return f.sourceDb() + " veritabanının CARIBK tablosu okunamadı."; },
         {"Table unknown", "CARIBK"}},
        {"a column a statement reads missing in the old database",
         mirkado, [](const Folders& f) { execSql(f.sourceDb(), "ALTER TABLE CARIHR DROP DVZ_HSISLE"); }, false, [](const Folders& f) { return f.sourceDb() + " veritabanının CARIHR tablosu okunamadı."; },
         {"Column unknown", "DVZ_HSISLE"}},
        {"a column the run reads by name missing in the old registry",
         [](const Folders& f) {
             mirkado(f);
             execSql(f.src + "/Sirket.GDB", "ALTER TABLE SIRKET DROP KISAAD");
         },
         nullptr, false, [](const Folders& f) { return f.src + "/Sirket.GDB veritabanının SIRKET tablosunda KISAAD alanı bulunamadı."; },
         {"Sirket4_Ds: Field 'KISAAD' not found"}},
        {"the engine refuses a row of the target",
         [](const Folders& f) {
             mirkado(f);
             // The constraint is put into the target's DBBackup database, yet the expected message
             // names the company database under ABC/2004, where the refused write happens.
             execSql(f.dst + "/DBBackup/Mirkado.Fdb", "ALTER TABLE CARI ADD CONSTRAINT ISKONTO_SINIRI CHECK (ISK_ORAN < 50)");
         },
         nullptr, false,
         [](const Folders& f) {
             return f.targetDb() + " veritabanının CARI tablosuna kayıt yazılamadı (BLCRKODU = 1, CARIKODU = ÇİÇEK).";
         },
         {"ISKONTO_SINIRI", "CARI"}},
        {"an old database that is no database",
         mirkado,
         [](const Folders& f) {
             // Overwrites the company database with 8192 'Z' bytes, so the file exists but cannot
             // be opened as a database.
             std::ofstream(f.sourceDb(), std::ios::binary | std::ios::trunc) << std::string(8192, 'Z');
         },
         false, [](const Folders& f) { return f.sourceDb() + " veritabanı açılamadı."; },
         {"not a valid database"}},
        {"an old database that is missing",
         mirkado, [](const Folders& f) { fs::remove(f.sourceDb()); }, false, [](const Folders& f) { return f.sourceDb() + " veritabanı açılamadı."; }, {"I/O error"}},
        {"a damaged Paradox table",
         [](const Folders& f) {
             using kobaltin::Record;
             // One registry record for company ABC and one customer table; breakAtCompany later
             // cuts that table down to 40 bytes.
             kobaltin::writeTable(f.src, "sirket.DB",
                                  {Record{{"SIRKET_KOD", db::Value(std::string("ABC"))}, {"NUMBER1", 2004.0}}});
             kobaltin::writeCompany(f.src + "/ABC", {{"Cari.DB", {Record{{"CARIKODU", db::Value(std::string("C1"))}}}}});
         },
         [](const Folders& f) { cutShort(f.src + "/ABC/Cari.DB", 40); }, true, [](const Folders& f) { return f.src + "/ABC/Cari.DB tablosu okunamadı: dosya eksik, sonu kesilmiş."; },
         {"Cari.DB: too short to be a Paradox table"}},
    };
    TempDir tmp;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A numbered root for each case, so that no case sees another's files.
        const std::string root = tmp / std::to_string(++n);
        Folders f{root + (c.kobaltin ? "/ZKT3/DATA" : "/MIRKADO4/DATA"), root + "/SELVANTO5/DATA"};
        makeSelvantoData(f.dst);
        c.make(f);
        db::TDM dm;
        ScriptedOperator op;
        // The hook runs when the run reaches a company, that is, after the pre-flight check has
        // passed; it captures c and f by reference, and both live through the run.
        if (c.breakAtCompany) op.onCompany = [&](const std::string&) { c.breakAtCompany(f); };
        core::Upgrade up(dm, op);
        up.options.sourceKind = c.kobaltin ? core::SourceKind::Paradox : core::SourceKind::InterBase;
        up.options.DKaynak = f.src;
        up.options.DrHedef = f.dst;
        up.options.CheckOTEL = false;
        ASSERT_EQ(up.Button1Click(), core::RunResult::Failed) << op.allMessages();
        // Exactly one message: the failure must not also bring other prompts or notes.
        ASSERT_EQ(op.messages.size(), 1u) << op.allMessages();
        EXPECT_EQ(op.messages[0].kind, "error");
        const std::string& text = op.messages[0].text;
        // CR LF separates the operator's sentence from the engine's or the reader's detail.
        const auto lineEnd = text.find("\r\n");
        ASSERT_NE(lineEnd, std::string::npos) << "the detail stands on a line of its own:\n" << text;
        const std::string first = text.substr(0, lineEnd), rest = text.substr(lineEnd + 2);
        EXPECT_EQ(first, c.first(f)) << text;
        for (const auto& d : c.detail) EXPECT_NE(rest.find(d), std::string::npos) << d << " in\n" << text;
        EXPECT_EQ(text.find("selvanto-kaynak"), std::string::npos) << "the operator's own paths:\n" << text;
        // A failed run must leave no company row in the target registry.
        EXPECT_EQ(count(f.dst + "/Sirket.FDB", "SIRKET"), 0);
    }
}

// Errors handed straight to AppEventsException. One with no place gets a generic Turkish first
// line, and the raw text follows after CR LF. The program's own Turkish errors pass unchanged. A
// unique-key violation named INTEG_13 on CARI or INTEG_216 on STOK becomes a "box" message about a
// code taken twice. The same constraint name on another table stays a plain error with both parts.
TEST(ErrorMessages, AnErrorThatDoesNotSayWhereIsGivenATurkishSentenceAndDuplicateCodesKeepTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(core::Upgrade&)> raise;
        std::string kind, text;
    } cases[] = {
        {"an engine error nothing placed",
         [](core::Upgrade& u) { u.AppEventsException(db::fb::Error("Dynamic SQL Error\n-Table unknown\n-CARI", -204)); },
         "error", "Beklenmeyen bir hata oluştu.\r\nDynamic SQL Error\n-Table unknown\n-CARI"},
        {"the system's own error",
         [](core::Upgrade& u) { u.AppEventsException(std::bad_alloc()); }, "error",
         "Beklenmeyen bir hata oluştu.\r\nstd::bad_alloc"},
        {"one of this program's own, already Turkish",
         [](core::Upgrade& u) { u.AppEventsException(std::runtime_error("/veri/ABC/2004 klasörü oluşturulamadı.")); },
         "error", "/veri/ABC/2004 klasörü oluşturulamadı."},
        {"a customer code taken twice, placed",
         [](core::Upgrade& u) {
             u.AppEventsException(db::PlacedError(
                 "/veri/ABC/2004/Mirkado.FDB veritabanının CARI tablosuna kayıt yazılamadı (BLCRKODU = 2).",
                 "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_13\" on table \"CARI\""));
         },
         "box", "Bu Cari Kodu daha önceden kaydedilmiş!..\r\nEski Programınızdan kontrol ediniz. Cari Kodu = "},
        {"a stock code taken twice, placed",
         [](core::Upgrade& u) {
             u.AppEventsException(db::PlacedError(
                 "/veri/ABC/2004/Mirkado.FDB veritabanının STOK tablosuna kayıt yazılamadı (BLSTKODU = 2).",
                 "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_216\" on table \"STOK\""));
         },
         "box", "Bu Cari Kodu daha önceden kaydedilmiş!..\r\nEski Programınızdan kontrol ediniz. Stok Kodu = "},
        {"INTEG_13 on another table, placed",
         [](core::Upgrade& u) {
             u.AppEventsException(db::PlacedError(
                 "/veri/ABC/2004/Mirkado.FDB veritabanının CARIHR tablosuna kayıt yazılamadı (BLCHKODU = 2).",
                 "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_13\" on table \"CARIHR\""));
         },
         "error",
         "/veri/ABC/2004/Mirkado.FDB veritabanının CARIHR tablosuna kayıt yazılamadı (BLCHKODU = 2).\r\n"
         "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_13\" on table \"CARIHR\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh data module and operator for each case; no run is started, so only the message
        // mapping is exercised.
        db::TDM dm;
        ScriptedOperator op;
        core::Upgrade up(dm, op);
        c.raise(up);
        ASSERT_EQ(op.messages.size(), 1u);
        EXPECT_EQ(op.messages[0].kind, c.kind);
        EXPECT_EQ(op.messages[0].text, c.text);
    }
}
