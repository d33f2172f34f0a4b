/*
 * Implements the pre-flight report dialog: a bold red heading, a read-only fixed-width text pane,
 * and a row of copy, save and close buttons with a status label, laid out so the pane takes all
 * spare room. setReport fills the pane; Kopyala puts the pane's whole text on the clipboard;
 * Kaydet asks chooseFile for a path, writes the text as UTF-8 and reports the outcome in Durum.
 * chooseFile starts as a file dialog and can be replaced, so saving can run without one.
 */
#include "app/gui/OnKontrolU.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QFontDatabase>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include "app/gui/Widgets.h"

namespace gui {

OnKontrolF::OnKontrolF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("OnKontrolF"));
    setWindowTitle(QStringLiteral("Ön Kontrol"));
    setModal(true);
    resize(760, 460);

    Baslik = new QLabel(QStringLiteral("Upgrade başlamadan önce eski verilerde aşağıdaki sorunlar bulundu. Hiçbir şey "
                                       "yazılmadı; sorunları eski programınızda düzeltip yeniden başlatınız."),
                        this);
    Baslik->setObjectName(QStringLiteral("Baslik"));
    Baslik->setWordWrap(true);
    QFont f = Baslik->font();
    f.setBold(true);
    Baslik->setFont(f);
    Baslik->setStyleSheet(QStringLiteral("QLabel { color: red; }"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Read-only yet selectable by mouse and keyboard, so part of the report can be marked and
    // copied.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A fixed-width font gives every character the same width, so text aligned with spaces stays
    // aligned.
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    KopyalaButton = new QPushButton(QStringLiteral("Kopyala"), this);
    KopyalaButton->setObjectName(QStringLiteral("Kopyala"));
    KaydetButton = new QPushButton(QStringLiteral("Kaydet…"), this);
    KaydetButton->setObjectName(QStringLiteral("Kaydet"));
    KapatButton = new QPushButton(QStringLiteral("Kapat"), this);
    KapatButton->setObjectName(QStringLiteral("Kapat"));
    // With no button auto-default and Kapat the default, Enter closes the dialog whichever button
    // has focus.
    for (QPushButton* b : {KopyalaButton, KaydetButton, KapatButton}) b->setAutoDefault(false);
    KapatButton->setDefault(true);

    Durum = new QLabel(this);
    Durum->setObjectName(QStringLiteral("Durum"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(KopyalaButton);
    buttons->addWidget(KaydetButton);
    // Stretch 1 lets the status label take the spare width, pushing Kapat to the right edge.
    buttons->addWidget(Durum, 1);
    buttons->addWidget(KapatButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Baslik);
    // Stretch 1 gives the pane all extra height when the window is resized.
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    connect(KopyalaButton, &QPushButton::clicked, this, &OnKontrolF::KopyalaClick);
    connect(KaydetButton, &QPushButton::clicked, this, &OnKontrolF::KaydetClick);
    connect(KapatButton, &QPushButton::clicked, this, &QDialog::accept);

    // The default chooser proposes On-Kontrol.txt in the home directory and yields an empty string
    // when cancelled.
    chooseFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Ön Kontrol raporunu kaydet"),
                                            QDir::home().filePath(QStringLiteral("On-Kontrol.txt")),
                                            QStringLiteral("Metin dosyaları (*.txt);;Bütün dosyalar (*)"));
    };
}

void OnKontrolF::setReport(const QString& text) { Memo1->setPlainText(text); }

void OnKontrolF::KopyalaClick() { QGuiApplication::clipboard()->setText(Memo1->toPlainText()); }

void OnKontrolF::KaydetClick() {
    // A null chooseFile is treated like a cancel: nothing is written and Durum is unchanged.
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty()) return;
    QFile file(path);
    const QByteArray bytes = Memo1->toPlainText().toUtf8();
    // Failing to open, writing fewer bytes than the text holds, or failing to flush each ends with
    // the file's error string in Durum; Truncate means an existing file loses its old contents
    // first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        Durum->setText(QStringLiteral("Rapor %1 dosyasına yazılamadı: %2").arg(path, file.errorString()));
        return;
    }
    // This replaces any earlier failure message in Durum.
    Durum->setText(QStringLiteral("Rapor kaydedildi: %1").arg(path));
}

void OnKontrolF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOnScreen(this);
}

}  // namespace gui
