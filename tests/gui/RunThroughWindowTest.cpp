// One whole run through the real windows: the password typed into the login dialog, a year changed in the
// company list with Enter, the completion box with its details, and the window closing at the end.
#include <gtest/gtest.h>

#include <utility>

#include <filesystem>

#include "FbTestDb.h"
#include "KobaltinTables.h"
#include "GuiTest.h"
#include "app/gui/K_PasswordU.h"
#include "app/gui/SirketU.h"

using namespace testsupport;
namespace fs = std::filesystem;

// Runs the whole program flow with two registered companies: ABC (year 2004) and DEF (year 2005).
// Only ABC's year is changed in the list, to 2006, so its target folder moves while DEF's stays
// where the registry puts it.
TEST(RunThroughWindow, TwoCompaniesFromLoginToCompletion) {
    TempDir tmp;
    // Source and target folders are two separate trees under one temporary folder, which the test
    // owns and removes.
    const std::string src = tmp / "MIRKADO4/DATA", dst = tmp / "SELVANTO5/DATA";
    makeSelvantoData(dst);
    // Source data for two companies, ABC and DEF; the registry rows inserted below give them their
    // names and working years.
    makeMirkadoData(src, {"ABC", "DEF"});
    execSql(src + "/Sirket.GDB",
            "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI) VALUES (1, " +
                lit(w("Birinci")) + ", " + lit(w("Birinci Ticaret A.Ş.")) + ", 'ABC', 2004);"
                "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI) VALUES (2, " +
                lit(w("İkinci")) + ", " + lit(w("İkinci Ticaret A.Ş.")) + ", 'DEF', 2005);");
    // Only DEF gets a DOVIZ row, so after the run DEF's target must hold exactly one DOVIZ row
    // (checked below).
    execSql(src + "/DEF/MIRKADO.GDB", "INSERT INTO DOVIZ (BLDVKODU, SIMGE) VALUES (1, 'USD')");

    db::TDM dm;
    guitest::TestForm1 form(dm);
    ASSERT_TRUE(guitest::showActive(&form));
    form.DKaynak->setText(QString::fromStdString(src));
    form.DrHedef->setText(QString::fromStdString(dst));
    std::vector<std::string> listed;
    // Every modal dialog the run opens passes through this hook. The login dialog is answered, and
    // the company list is edited. Then `d.exec()` runs the dialog for real and its result goes
    // back to the run.
    form.onDialog = [&](QDialog& d) {
        if (auto* login = qobject_cast<gui::K_PasswordF*>(&d)) {
            guitest::answerLogin(login);
        } else if (auto* companies = qobject_cast<gui::SirketF*>(&d)) {
            // `exec()` blocks until the dialog closes, so the edits are queued to run once the
            // dialog is on screen, inside its own event loop.
            guitest::whenShown([&, companies] {
                // Row 0 is ABC, the first company inserted; only its year cell is edited.
                companies->grid()->setCurrentIndex(companies->model()->index(0, gui::CompanyModel::ColYear));
                guitest::typeText(companies->grid(), QStringLiteral("2006"));
                guitest::press(companies->grid(), Qt::Key_Return);
                // The paths are read after the edit, so ABC's path must already reflect 2006 and
                // DEF's still 2005, as the expectation below states.
                for (int r = 0; r < companies->model()->rowCount(); ++r)
                    listed.push_back(companies->model()->index(r, gui::CompanyModel::ColYol).data().toString().toStdString());
                // Clicking continue ends the dialog's `exec()` and lets the run go on with the
                // edited list.
                companies->continueButton()->click();
            });
        }
        return d.exec();
    };
    // The assertions that follow need the whole run, with all three dialogs, to be over by the
    // time this click returns.
    form.Button1->click();

    ASSERT_EQ(form.lastResult(), core::RunResult::Completed) << form.upgrade().lastError();
    // Exactly three dialogs: the login, the company list and the completion message, in that
    // order.
    ASSERT_EQ(form.shown.size(), 3u);
    EXPECT_EQ(form.shown[0].kind, QStringLiteral("K_PasswordF"));
    EXPECT_EQ(form.shown[1].kind, QStringLiteral("SirketF"));
    EXPECT_EQ(form.shown[2].text, QStringLiteral("Aktarma İşlemi Tamamlandı"));
    EXPECT_EQ(form.shown[2].title, QStringLiteral("Bilgi"));
    // The completion box carries details: table names such as DOVIZ and the reconciliation summary
    // line.
    EXPECT_TRUE(form.shown[2].details.contains(QStringLiteral("DOVIZ"))) << form.shown[2].details.toStdString();
    EXPECT_TRUE(form.shown[2].details.contains(QStringLiteral("Sonuç: her fark 0 ya da bir kuralla açıklanıyor.")))
        << "the reconciliation report is in the details";
    EXPECT_EQ(listed, (std::vector<std::string>{dst + "/ABC/2006", dst + "/DEF/2005"}));
    // ABC's database is created under the edited year 2006, not under its registered 2004.
    EXPECT_TRUE(fs::exists(dst + "/ABC/2006/Mirkado.FDB"));
    EXPECT_EQ(count(dst + "/DEF/2005/Mirkado.FDB", "DOVIZ"), 1);
    // The label shows the last company handled, DEF, as short name then trade name separated by "
    // / ".
    EXPECT_EQ(form.Label8->text(), QStringLiteral("İkinci / İkinci Ticaret A.Ş."));
    // After completion the elapsed-time panel is hidden, its timer stopped, and the main window
    // closed.
    EXPECT_FALSE(form.PanelZaman->isVisible());
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_FALSE(form.isVisible()) << "the program ends after a completed run";
}

// The same flow for a Kobaltin source, whose tables are written as files in a folder rather than
// in the registry database used above.
TEST(RunThroughWindow, AKobaltinFolderThroughTheWindow) {
    TempDir tmp;
    const std::string src = tmp / "ZKT3/DATA", dst = tmp / "SELVANTO5/DATA";
    makeSelvantoData(dst);
    using kobaltin::Record;
    // The single company row gives ABC a year of 2005 through NUMBER1; the target path checked
    // below uses that year.
    kobaltin::writeTable(src, "sirket.DB",
                         {Record{{"SIRKET_KOD", db::Value(w("ABC"))}, {"KISA_AD", db::Value(w("Çiçek"))},
                                 {"UNVAN", db::Value(w("Çiçek Ltd."))}, {"NUMBER1", 2005.0}}});
    // ABC's folder holds one Cari record with a lowercase code and one doviz record.
    kobaltin::writeCompany(src + "/ABC", {{"Cari.DB", {Record{{"CARIKODU", db::Value(w("çiçek"))}, {"KTBRC", 500.0}}}},
                                          {"doviz.DB", {Record{{"SIMGE", db::Value(std::string("USD"))}}}}});

    db::TDM dm;
    guitest::TestForm1 form(dm);
    ASSERT_TRUE(guitest::showActive(&form));
    form.RadioSURUMGroup->button(1)->click();  // "Kobaltin" replaces the source folder with its default
    // The default must appear first; only then is it overwritten with the temporary source folder.
    EXPECT_EQ(form.DKaynak->text(), QStringLiteral("C:\\TORVANEX\\ZKT3\\DATA"));
    form.DKaynak->setText(QString::fromStdString(src));
    form.DrHedef->setText(QString::fromStdString(dst));
    // Here every dialog, whatever its type, is answered the same way before it runs.
    form.onDialog = [&](QDialog& d) {
        guitest::answerAsOperator(d);
        return d.exec();
    };
    form.Button1->click();

    ASSERT_EQ(form.lastResult(), core::RunResult::Completed) << form.upgrade().lastError();
    const std::string target = dst + "/ABC/2005/Mirkado.FDB";
    // The lowercase code arrives upper-cased by Turkish rules: "çiçek" becomes "ÇİÇEK", with the
    // dotted capital İ.
    EXPECT_EQ(db::asString(scalar(target, "SELECT CARIKODU FROM CARI")), w("ÇİÇEK"));
    // One Cari record in the source, and exactly one CARIHR row in the target.
    EXPECT_EQ(count(target, "CARIHR"), 1);
    EXPECT_EQ(count(target, "DOVIZ"), 1);
    // The label is built from KISA_AD and UNVAN, joined by " / ".
    EXPECT_EQ(form.Label8->text(), QStringLiteral("Çiçek / Çiçek Ltd."));
    EXPECT_FALSE(form.isVisible());
}

// A run that fails leaves the window as it first appeared, ready for a new attempt whose time starts afresh.
TEST(RunThroughWindow, AFailedRunLeavesTheWindowIdleAndTheNextAttemptCountsItsOwnTime) {
    TempDir tmp;
    const std::string src = tmp / "MIRKADO4/DATA", dst = tmp / "SELVANTO5/DATA";
    makeSelvantoData(dst);
    makeMirkadoData(src, {"ABC"});
    execSql(src + "/Sirket.GDB", "INSERT INTO SIRKET (BLSIRKETKODU, KISAAD, TICARIUNVAN, SIRKETKODU, CALISMAYILI) "
                                 "VALUES (1, 'Merkez', 'Merkez A.S.', 'ABC', 2004)");
    // The form subclass hooks three points of the run. It breaks the source after the pre-flight
    // check, records the bar and timer state when an error box opens, and records each attempt's
    // first elapsed-time text.
    struct Watched : guitest::TestForm1 {
        using TestForm1::TestForm1;
        std::string oldCompany;
        // The starting values are the opposite of what the test expects, so the checks below pass
        // only if `execModal` actually saw a message box.
        bool sweepingAtError = false, timeRanOnAtError = true;
        // Once the pre-flight check has passed, the folios lose a column of their layout: they cannot be
        // counted (the bar sweeps) and the run stops on them.
        void setCompanyText(const std::string& text) override {
            TestForm1::setCompanyText(text);
            // `std::exchange` empties `oldCompany`, so the column is dropped on the first company
            // text only. Later calls, including those in the second attempt, change nothing.
            if (!oldCompany.empty()) execSql(std::exchange(oldCompany, {}), "ALTER TABLE FOLIO DROP BLFLKODU");
        }
        std::vector<QString> firstTick;
        // Message boxes are the error reports. The state is captured at the moment the box opens,
        // before the base class runs it.
        int execModal(QDialog& dialog) override {
            if (qobject_cast<QMessageBox*>(&dialog)) {
                sweepingAtError = ProgressBar1->busy() && ProgressBar1->isVisible();
                timeRanOnAtError = Timer1->isActive();
            }
            return TestForm1::execModal(dialog);
        }
        // Each start of a run fires one tick by hand and keeps the label text, so `firstTick` gets
        // one entry per attempt.
        void setRunning(bool running) override {
            TestForm1::setRunning(running);
            if (!running) return;
            Timer1Timer();  // the first tick of this attempt
            firstTick.push_back(LabelGecen->text());
        }
    };
    db::TDM dm;
    Watched form(dm);
    // ABC's own source database, the one whose FOLIO table loses a column once the run is under
    // way.
    form.oldCompany = src + "/ABC/MIRKADO.GDB";
    ASSERT_TRUE(guitest::showActive(&form));
    form.DKaynak->setText(QString::fromStdString(src));
    form.DrHedef->setText(QString::fromStdString(dst));
    form.onDialog = [&](QDialog& d) {
        guitest::answerAsOperator(d);
        return d.exec();
    };

    form.Button1->click();
    // The run fails on FOLIO, whose BLFLKODU column was dropped after the check that would have
    // refused it.
    ASSERT_EQ(form.lastResult(), core::RunResult::Failed);
    ASSERT_FALSE(form.shown.empty());
    EXPECT_TRUE(form.shown.back().text.contains(QStringLiteral("FOLIO tablosunda BLFLKODU sütunu yok")))
        << form.shown.back().text.toStdString();
    EXPECT_TRUE(form.sweepingAtError) << "the run stopped while the bar swept";
    EXPECT_FALSE(form.timeRanOnAtError) << "the time stops with the run, while its error is read";
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Client->isEnabled());
    EXPECT_TRUE(form.UpgradeAction->isEnabled());
    EXPECT_FALSE(form.Timer1->isActive());
    // These four widgets appear only while a run is at work, so all must be hidden again.
    for (QWidget* w : {static_cast<QWidget*>(form.Label4), static_cast<QWidget*>(form.Label8),
                       static_cast<QWidget*>(form.ProgressBar1), form.PanelZaman})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString() << " belongs to a run at work";
    EXPECT_FALSE(form.ProgressBar1->busy()) << "the sweep stopped";
    // The placeholder texts ".." and "..." return in place of the failed run's company and time.
    EXPECT_EQ(form.Label8->text(), QStringLiteral(".."));
    EXPECT_EQ(form.LabelGecen->text(), QStringLiteral("..."));
    EXPECT_EQ(form.DKaynak->text(), QString::fromStdString(src)) << "the operator's settings stay";

    // As if the first attempt had taken an hour; the second, without the hotel data, completes.
    core::GecenSaniye = 3724;
    form.shown.clear();
    // FOLIO stays without its column, so this attempt can complete only because the hotel data is
    // switched off.
    form.CheckOTEL->click();
    form.Button1->click();
    ASSERT_EQ(form.lastResult(), core::RunResult::Completed) << form.upgrade().lastError();
    // Both attempts read "1 Saniye" on their first tick: the second starts its count afresh.
    EXPECT_EQ(form.firstTick, (std::vector<QString>{QStringLiteral("1 Saniye"), QStringLiteral("1 Saniye")}));
}
