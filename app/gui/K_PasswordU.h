// The login dialog K_PasswordF: the administrator's password for every connection of the run.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include "core/run/Login.h"

namespace gui {

// What the password field keeps of each change: blanks discarded, at most 16 characters (db::filterPassword).
class PasswordValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

class K_PasswordF : public QDialog {
    Q_OBJECT
public:
    // `login` is the run's: the dialog clears its flag when it is shown and sets it when it is accepted.
    explicit K_PasswordF(core::Login& login, QWidget* parent = nullptr);

    QLineEdit* EditUser;
    QLineEdit* EditPass;
    QPushButton* Button1;  // "Tamam"
    QPushButton* Button2;  // "Vazgeç"

    // Shows the dialog modally; the password typed when accepted, nothing when cancelled.
    std::optional<QString> ask();
    core::Login& login() { return login_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    core::Login& login_;
};

}  // namespace gui
