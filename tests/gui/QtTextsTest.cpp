// Qt's own texts speak Turkish as ours do: message box buttons, the edit fields' menus and the folder dialog.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <memory>

#include "FbTestDb.h"
#include "GuiTest.h"
#include "app/gui/Application.h"
#include "app/gui/Form2.h"

namespace {

// "Ya&pıştır\tCtrl+V" as the operator reads it: "Yapıştır".
QString shown(QString text) {
    // The ampersand is removed before the text is cut at the first tab, so only the label the
    // operator reads is compared.
    text.remove(QLatin1Char('&'));
    return text.section(QLatin1Char('\t'), 0, 0);
}

class QtTexts : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp skips the test body; the fixture's form has already been built by then.
    void SetUp() override {
        if (!QFile::exists(gui::Application::qtTranslationFile()))
            GTEST_SKIP() << gui::Application::qtTranslationFile().toStdString()
                         << " is missing: Qt's Turkish translations are not installed (Debian package "
                            "qt6-translations-l10n, scripts/install-deps.sh)";
    }
    db::TDM dm;
    // A plain Form1 shows real modal boxes and dialogs, so the texts come from Qt itself.
    gui::Form1 form{dm};
};

}  // namespace

TEST_F(QtTexts, MessageBoxButtonsAreTurkish) {
    QString ok, details;
    guitest::whenShown([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        ok = shown(box->button(QMessageBox::Ok)->text());
        // The test expects the details toggle to be the only ActionRole button in the completion
        // box.
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
            if (box->buttonRole(b) == QMessageBox::ActionRole) details = shown(b->text());
        // Clicking OK ends the box's modal loop, so completed() returns and the checks can run.
        box->button(QMessageBox::Ok)->click();
    });
    form.completed("Aktarma İşlemi Tamamlandı", "ABC / Merkez\n    CARI 3\n");
    EXPECT_EQ(ok, QStringLiteral("Tamam"));
    EXPECT_EQ(details, QStringLiteral("Ayrıntıları Göster...")) << "the button that shows the rows written";
}

TEST_F(QtTexts, EditFieldMenusAreTurkish) {
    // Separators give empty texts, so the expected list holds empty entries at their places.
    const QStringList lineEdit{QStringLiteral("Geri al"), QStringLiteral("Yinele"),   QString(),
                               QStringLiteral("Kes"),     QStringLiteral("Kopyala"),  QStringLiteral("Yapıştır"),
                               QStringLiteral("Sil"),     QString(),                  QStringLiteral("Tümünü Seç")};
    for (QLineEdit* edit : {form.DKaynak->edit(), form.Edit1}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions()) texts << shown(a->text());
        EXPECT_EQ(texts, lineEdit);
    }
    // The help text is read-only: copying and selecting are what its menu offers.
    std::unique_ptr<QMenu> menu(form.helpWindow()->Memo1->createStandardContextMenu());
    QStringList texts;
    // Separators are skipped, and the read-only menu is only checked to contain these two entries,
    // not their exact order.
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << shown(a->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Kopyala"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Tümünü Seç"))) << texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(QtTexts, TheFolderDialogIsQtsOwnAndTurkish) {
    testsupport::TempDir tmp;
    const std::string chosen = tmp / "ESKI";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(chosen)));
    form.DKaynak->setText(QString::fromStdString(tmp.path()));
    struct Seen {
        QString title, accept, cancel;
        QStringList labels, columns;
        bool qtOwn = false;
    } seen;
    guitest::whenShown([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen.title = dialog->windowTitle();
        // The dialog must be Qt's own widget dialog, since only that one uses Qt's translations.
        seen.qtOwn = dialog->testOption(QFileDialog::DontUseNativeDialog);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        seen.cancel = shown(buttons->button(QDialogButtonBox::Cancel)->text());
        // In folder mode the accept button has the Open role; the test expects its text to read
        // "Seç".
        QPushButton* accept = buttons->button(QDialogButtonBox::Open);
        ASSERT_NE(accept, nullptr);
        seen.accept = shown(accept->text());
        // Only visible labels are collected, because the dialog also holds hidden ones.
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->isVisible()) seen.labels << l->text();
        if (auto* tree = dialog->findChild<QTreeView*>())
            for (int i = 0; i < tree->header()->count(); ++i)
                seen.columns << tree->model()->headerData(i, Qt::Horizontal).toString();
        // The dialog moves into chosen before accepting; the test expects that folder to end up in
        // DKaynak.
        dialog->setDirectory(QString::fromStdString(chosen));
        accept->click();
    });
    // whenShown is armed before the click, because the click blocks in the dialog's modal loop.
    form.DKaynak->button()->click();
    EXPECT_TRUE(seen.qtOwn) << "the desktop's own dialog would speak the desktop's language";
    EXPECT_EQ(seen.title, QStringLiteral("Dizin Seçiniz"));
    EXPECT_EQ(seen.accept, QStringLiteral("Seç"));
    EXPECT_EQ(seen.cancel, QStringLiteral("İptal"));
    EXPECT_TRUE(seen.labels.contains(QStringLiteral("Arama konumu:"))) << seen.labels.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(seen.labels.contains(QStringLiteral("Dizin:"))) << seen.labels.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(seen.columns, (QStringList{QStringLiteral("Ad"), QStringLiteral("Boyut"), QStringLiteral("Tür"),
                                         QStringLiteral("Değiştirilme Tarihi")}));
    EXPECT_EQ(form.DKaynak->text(), QString::fromStdString(chosen)) << "the folder chosen";
}
