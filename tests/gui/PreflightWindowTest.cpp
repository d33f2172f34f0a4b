// The pre-flight check's window through a real run: its list to read, copy and save, and the main window
// idle again with nothing written.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FbTestDb.h"
#include "GuiTest.h"
#include "app/gui/OnKontrolU.h"

using namespace testsupport;
namespace fs = std::filesystem;

// The source has one company, ABC, whose customer codes "abc" and "ABC" differ only by case. The
// pre-flight check reports that clash as its one problem and refuses the run.
TEST(PreflightWindow, TheListIsShownCopiedAndSavedAndNothingIsWritten) {
    TempDir tmp;
    const std::string src = tmp / "MIRKADO4/DATA", dst = tmp / "SELVANTO5/DATA", saved = tmp / "kontrol.txt";
    makeSelvantoData(dst);
    makeMirkadoData(src, {"ABC"});
    execSql(src + "/Sirket.GDB", "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, SIRKETKODU, CALISMAYILI) "
                                 "VALUES (1, " + lit(w("Çiçek")) + ", 'ABC', 2004)");
    execSql(src + "/ABC/MIRKADO.GDB",
            "INSERT INTO CARI (BLCRKODU, CARIKODU, ADI, SOYADI) VALUES (1, 'abc', 'Ali', 'Veli');"
            "INSERT INTO CARI (BLCRKODU, CARIKODU, ADI, SOYADI) VALUES (2, 'ABC', " + lit(w("Ayşe")) + ", 'Kaya')");

    db::TDM dm;
    guitest::TestForm1 form(dm);
    ASSERT_TRUE(guitest::showActive(&form));
    form.DKaynak->setText(QString::fromStdString(src));
    form.DrHedef->setText(QString::fromStdString(dst));
    QString memo, clipboard, status;
    bool readOnly = false;
    // answerAsOperator handles each dialog, and three are recorded, the report last. For the
    // report, chooseFile is replaced so Kaydet writes to saved without a file dialog.
    form.onDialog = [&](QDialog& d) {
        guitest::answerAsOperator(d);
        if (auto* report = qobject_cast<gui::OnKontrolF*>(&d)) {
            report->chooseFile = [&] { return QString::fromStdString(saved); };
            // Copy, then save, then close: both the clipboard and the saved bytes must equal the
            // memo.
            guitest::whenShown([&, report] {
                memo = report->Memo1->toPlainText();
                readOnly = report->Memo1->isReadOnly();
                report->KopyalaButton->click();
                clipboard = QGuiApplication::clipboard()->text();
                report->KaydetButton->click();
                status = report->Durum->text();
                report->KapatButton->click();
            });
        }
        return d.exec();
    };
    form.Button1->click();

    ASSERT_EQ(form.lastResult(), core::RunResult::Refused);
    ASSERT_EQ(form.shown.size(), 3u);
    EXPECT_EQ(form.shown[2].kind, QStringLiteral("OnKontrolF"));
    EXPECT_EQ(form.shown[2].title, QStringLiteral("Ön Kontrol"));
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(memo.startsWith(QStringLiteral("Ön Kontrol: 1 sorun bulundu."))) << memo.toStdString();
    EXPECT_TRUE(memo.contains(
        QStringLiteral("ABC: Cari kodları hedefte aynı olur: \"abc\" (Ali Veli) ve \"ABC\" (Ayşe Kaya) → \"ABC\"")))
        << memo.toStdString();
    EXPECT_EQ(clipboard, memo);
    // Binary mode and rdbuf read the file byte for byte, so the comparison also checks the
    // encoding.
    std::ifstream in(saved, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), memo.toStdString()) << "saved as UTF-8 text";
    EXPECT_EQ(status, QStringLiteral("Rapor kaydedildi: ") + QString::fromStdString(saved));
    // Idle again: the operator fixes the old data and starts once more.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Client->isEnabled());
    // No company folder and no SIRKET row in the target show that the refused run wrote nothing.
    EXPECT_FALSE(fs::exists(dst + "/ABC"));
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
}
