// `test_gui --screenshots FOLDER`: pictures of the main window, the login dialog and the company list dialog
// with two example companies, for the documentation.
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "FbTestDb.h"
#include "app/gui/Form1.h"
#include "app/gui/K_PasswordU.h"
#include "app/gui/SirketU.h"

namespace {

// Shows and raises the widget, then pumps the event queue a few times so layout and painting
// settle before the grab. Prints the file path on success; on failure it writes an error to stderr
// and returns false.
bool save(QWidget* w, const QString& file) {
    w->show();
    w->raise();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    w->repaint();
    if (!w->grab().save(file)) {
        std::fprintf(stderr, "%s yazılamadı.\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace

// Returns 0 only when all three pictures were saved. Because `save(...)` comes first in each `&&
// ok`, every picture is attempted even after an earlier failure.
int takeScreenshots(const char* folderArg) {
    using namespace testsupport;
    const QString folder = QString::fromLocal8Bit(folderArg);
    // Nested folders are created as needed; a folder that cannot be made shows up as a failed
    // save.
    QDir().mkpath(folder);

    db::TDM dm;
    gui::Form1 form1(dm);
    bool ok = save(&form1, folder + QStringLiteral("/main-window.png"));

    // The login dialog uses the form's upgrade login state and is parented to the main window.
    gui::K_PasswordF login(form1.upgrade().login, &form1);
    login.show();
    // Sample text so the password field is not empty in the picture.
    login.EditPass->setText(QStringLiteral("masterke"));
    ok = save(&login, folder + QStringLiteral("/login.png")) && ok;
    login.hide();

    // Two companies from a real registry, as the run fills the list.
    TempDir tmp;
    const std::string src = tmp / "M4";
    // A registry with no company folders; the two rows are then inserted directly, the second with
    // year 0.
    makeMirkadoData(src, {});
    execSql(src + "/Sirket.GDB",
            "INSERT INTO SIRKET (BLSIRKETKODU, SIRKETKODU, KISAAD, CALISMAYILI) VALUES (1, 'ABC', 'Merkez', 2005);"
            "INSERT INTO SIRKET (BLSIRKETKODU, SIRKETKODU, KISAAD, CALISMAYILI) VALUES (2, 'IZM01', " +
                lit(w("Şube İzmir")) + ", 0);");
    // The registry is read through `dm`'s Sirket4 database, transaction and dataset, opened in
    // that order.
    dm.Sirket4_DB.DatabaseName = src + "/Sirket.GDB";
    dm.Sirket4_DB.Params = testParams();
    dm.Sirket4_DB.open();
    dm.Sirket4_Tr.start();
    dm.Sirket4_Ds.open();
    transfer::CompanyList list;
    // A fixed target folder and year keep the picture the same on every machine.
    list.fillFromInterBase(dm.Sirket4_Ds, "/srv/selvanto5/DATA", 2026);
    // The dialog is shown after this close, from what the list itself holds.
    dm.Sirket4_DB.close();

    gui::SirketF companies(&form1);
    // `list` lives until the function returns, past the save that draws it.
    companies.setList(&list);
    ok = save(&companies, folder + QStringLiteral("/company-list.png")) && ok;
    companies.hide();
    return ok ? 0 : 1;
}
