/*
 * Implements the login dialog and its password-field validator. PasswordValidator passes each edit
 * through db::filterPassword and answers Acceptable every time, so a refused character vanishes
 * instead of blocking the edit. K_PasswordF lays out a disabled user field and a masked password
 * field with two buttons; showEvent clears the shared login flag and the field, done() sets the
 * flag from the dialog's result, and ask() runs exec() and then reads that flag. The flag is
 * therefore true after ask() only when the dialog was accepted.
 */
#include "app/gui/K_PasswordU.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QShowEvent>

#include "app/gui/Widgets.h"
#include "db/Login.h"

namespace gui {

QValidator::State PasswordValidator::validate(QString& input, int& pos) const {
    const std::string kept = db::filterPassword(input.toStdString());
    const QString filtered = QString::fromStdString(kept);
    // When the filter kept everything, input and cursor are left untouched.
    if (filtered != input) {
        // The cursor stays behind the last character kept from what was before it.
        const QString before = QString::fromStdString(db::filterPassword(input.left(pos).toStdString()));
        // The min keeps the cursor inside the shortened text.
        pos = std::min<int>(before.size(), filtered.size());
        input = filtered;
    }
    // Always Acceptable, because the text has already been reduced in place to what may be kept.
    return Acceptable;
}

K_PasswordF::K_PasswordF(core::Login& login, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      login_(login) {
    setObjectName(QStringLiteral("K_PasswordF"));
    setWindowTitle(QStringLiteral("Kullanıcı giriş"));
    setFixedSize(321, 206);
    setModal(true);

    auto* header = new PictureBand(QColor(0, 40, 120), QColor(40, 120, 220), Qt::Horizontal, this);
    header->setGeometry(0, 0, 321, 59);

    auto* large = new QLabel(QStringLiteral("Kullanıcı Girişi"), this);
    QFont lf = large->font();
    lf.setStretch(QFont::Unstretched);
    lf.setPointSize(24);
    lf.setBold(true);
    // 24 points where the face allows; a wider face is made smaller until the title fits the header.
    while (lf.pointSize() > 16 && QFontMetrics(lf).horizontalAdvance(large->text()) > 321 - 88 - 24)
        lf.setPointSize(lf.pointSize() - 1);
    large->setFont(lf);
    large->setStyleSheet(QStringLiteral("color: rgb(166, 202, 240);"));
    large->move(88, 8);
    large->adjustSize();
    // A second, smaller white copy of the title is created later, so Qt stacks it above the large
    // light-blue one.
    auto* small = new QLabel(QStringLiteral("Kullanıcı Girişi"), this);
    QFont sf = small->font();
    sf.setPointSize(14);
    sf.setBold(true);
    small->setFont(sf);
    small->setStyleSheet(QStringLiteral("color: white;"));
    small->move(160, 24);
    small->adjustSize();

    auto label = [this](const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    label(QStringLiteral("Kullanıcı adı ve şifrenizi giriniz"), 5, 68);
    label(QStringLiteral("Kullanıcı Adı : "), 29, 108);
    label(QStringLiteral("Parola : "), 57, 139);

    // The user name is fixed and disabled, so it cannot be changed and takes no focus; ask()
    // returns only the password.
    EditUser = new QLineEdit(QStringLiteral("SYSDBA"), this);
    EditUser->setObjectName(QStringLiteral("EditUser"));
    EditUser->setGeometry(152, 104, 127, 21);
    // Both fields share the password length limit.
    EditUser->setMaxLength(static_cast<int>(db::kPasswordMaxLength));
    EditUser->setEnabled(false);

    EditPass = new QLineEdit(this);
    EditPass->setObjectName(QStringLiteral("EditPass"));
    EditPass->setGeometry(152, 134, 127, 21);
    EditPass->setEchoMode(QLineEdit::Password);
    EditPass->setMaxLength(static_cast<int>(db::kPasswordMaxLength));
    // The validator is parented to EditPass and is destroyed with it.
    EditPass->setValidator(new PasswordValidator(EditPass));
    // The password field shows each character as "*".
    EditPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    Button1 = new QPushButton(QStringLiteral("Tamam"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(128, 168, 89, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(224, 168, 89, 25);
    Button2->setAutoDefault(false);
    for (QPushButton* b : {Button1, Button2}) b->setCursor(Qt::PointingHandCursor);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Tab order begins at the password field; the disabled user field is left out.
    setTabOrder(EditPass, Button1);
    setTabOrder(Button1, Button2);
}

void K_PasswordF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows from the window system, such as restoring a minimized window, return here, so the
    // typed password and the flag survive; only a show from show() or exec() resets them.
    if (event->spontaneous()) return;
    // Cleared so an acceptance from an earlier login does not count for this one.
    login_.GirisTamam = false;
    EditPass->clear();
    EditPass->setFocus(Qt::OtherFocusReason);
    centreOnScreen(this);
}

void K_PasswordF::keyPressEvent(QKeyEvent* event) {
    // Enter in the password field is "Tamam"; on "Vazgeç" it cancels, as the button says.
    if (pressFocusedButton(this, event)) return;
    QDialog::keyPressEvent(event);
}

void K_PasswordF::done(int result) {
    // Accepted by "Tamam" or Enter; "Vazgeç", Esc and the title bar's close all come here as rejected.
    login_.GirisTamam = result == QDialog::Accepted;
    QDialog::done(result);
}

std::optional<QString> K_PasswordF::ask() {
    // exec()'s return value is ignored; the flag set in done() decides.
    exec();
    if (!login_.GirisTamam) return std::nullopt;
    // The field is read after the dialog has closed; its text stays until the next show clears it.
    return EditPass->text();
}

}  // namespace gui
