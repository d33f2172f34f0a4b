// The login dialog: what the password field keeps, how it is accepted or cancelled, and that every showing
// starts with an empty field.
#include <gtest/gtest.h>

#include "GuiTest.h"
#include "app/gui/K_PasswordU.h"

namespace {

// One scenario for the password dialog: name labels the trace, typed is fed into the focused
// field, leave ends the showing one way, accepted is what both the login flag and ask()'s optional
// must report, and kept is the text the field must hold right after typing.
struct LoginCase {
    const char* name;
    QString typed;
    std::function<void(gui::K_PasswordF&)> leave;
    bool accepted;
    QString kept;
};

// The dialog is built on this fixture's login, so whatever it writes to GirisTamam can be read
// back here. The seen fields carry observations out of the callback, because only that callback
// runs while the dialog is modal.
class LoginDialogTest : public ::testing::Test {
protected:
    // Shows the dialog modally, types into the focused field, leaves as the case says.
    std::optional<QString> run(const LoginCase& c) {
        // whenShown must be armed before ask(), since ask() blocks in the dialog's modal loop; the
        // callback is how the test acts while the dialog is up.
        guitest::whenShown([&] {
            seenFocus = QApplication::focusWidget() == dialog.EditPass;
            seenEmpty = dialog.EditPass->text().isEmpty();
            // Read before typing. The loop sets the flag to true before each showing, so reading
            // false here proves that showing the dialog resets it.
            seenFlag = login.GirisTamam;
            guitest::typeText(dialog.EditPass, c.typed);
            // Read after typing so the length limit and blank filtering have acted: " ma ster key
            // " is read as "masterkey", and the 17-character "abcdefghijklmnopq" loses its q.
            seenText = dialog.EditPass->text();
            c.leave(dialog);
        });
        // ask() gives the password when the dialog is accepted and an empty optional when it is
        // cancelled.
        return dialog.ask();
    }

    core::Login login;
    gui::K_PasswordF dialog{login};
    // seenFocus and seenEmpty start false, so a callback that never ran fails both checks;
    // seenFlag starts true for the same reason.
    bool seenFocus = false, seenEmpty = false, seenFlag = true;
    QString seenText;
};

}  // namespace

// Pins the fixed window, the disabled user field with its preset name, the masked 16-character
// fields and both buttons. The labels are matched by text among all QLabel children.
TEST_F(LoginDialogTest, LayoutAndFields) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kullanıcı giriş"));
    EXPECT_EQ(dialog.size(), QSize(321, 206));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog.EditUser->text(), QStringLiteral("SYSDBA"));
    EXPECT_FALSE(dialog.EditUser->isEnabled());
    EXPECT_EQ(dialog.EditUser->geometry(), QRect(152, 104, 127, 21));
    EXPECT_EQ(dialog.EditPass->geometry(), QRect(152, 134, 127, 21));
    EXPECT_EQ(dialog.EditPass->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.EditPass->maxLength(), 16);
    EXPECT_EQ(dialog.EditUser->maxLength(), 16);
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("Tamam"));
    EXPECT_EQ(dialog.Button1->geometry(), QRect(128, 168, 89, 25));
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("Vazgeç"));
    EXPECT_EQ(dialog.Button2->geometry(), QRect(224, 168, 89, 25));
    for (const char* text : {"Kullanıcı Girişi", "Kullanıcı adı ve şifrenizi giriniz", "Kullanıcı Adı : ", "Parola : "}) {
        bool found = false;
        // Each expected text passes if any label in the dialog shows it exactly.
        for (QLabel* l : dialog.findChildren<QLabel*>()) found = found || l->text() == QString::fromUtf8(text);
        EXPECT_TRUE(found) << text;
    }
}

TEST_F(LoginDialogTest, TypingAcceptingAndCancelling) {
    const LoginCase cases[] = {
        {"Enter accepts", QStringLiteral("masterkey"), [](auto& d) { guitest::press(d.EditPass, Qt::Key_Return); },
         true, QStringLiteral("masterkey")},
        {"keypad Enter accepts", QStringLiteral("gizli"),
         [](auto& d) { guitest::press(d.EditPass, Qt::Key_Enter, Qt::KeypadModifier); }, true, QStringLiteral("gizli")},
        {"Tamam accepts", QStringLiteral("şifre"), [](auto& d) { d.Button1->click(); }, true, QStringLiteral("şifre")},
        {"blanks are dropped", QStringLiteral(" ma ster key "), [](auto& d) { d.Button1->click(); }, true,
         QStringLiteral("masterkey")},
        {"the 17th character is refused", QStringLiteral("abcdefghijklmnopq"), [](auto& d) { d.Button1->click(); },
         true, QStringLiteral("abcdefghijklmnop")},
        {"Esc cancels", QStringLiteral("masterkey"), [](auto& d) { guitest::press(d.EditPass, Qt::Key_Escape); },
         false, QStringLiteral("masterkey")},
        {"Vazgeç cancels", QStringLiteral("masterkey"), [](auto& d) { d.Button2->click(); }, false,
         QStringLiteral("masterkey")},
        {"the title bar's close cancels", QStringLiteral("masterkey"), [](auto& d) { d.close(); }, false,
         QStringLiteral("masterkey")},
        // Enter on a focused button presses that button.
        {"Enter on Vazgeç cancels", QStringLiteral("masterkey"),
         [](auto& d) {
             // Focus moves to Vazgeç first. The key is still pressed through EditPass, yet the
             // case expects Enter to act as the focused button rather than accept.
             d.Button2->setFocus(Qt::TabFocusReason);
             guitest::press(d.EditPass, Qt::Key_Return);
         },
         false, QStringLiteral("masterkey")},
        {"keypad Enter on Vazgeç cancels", QStringLiteral("masterkey"),
         [](auto& d) {
             d.Button2->setFocus(Qt::TabFocusReason);
             guitest::press(d.EditPass, Qt::Key_Enter, Qt::KeypadModifier);
         },
         false, QStringLiteral("masterkey")},
        {"Enter on Tamam accepts", QStringLiteral("masterkey"),
         [](auto& d) {
             d.Button1->setFocus(Qt::TabFocusReason);
             guitest::press(d.EditPass, Qt::Key_Return);
         },
         true, QStringLiteral("masterkey")},
    };
    // Every case reuses the same dialog and login, so the empty-field and flag checks prove that
    // each showing starts fresh, not only the first.
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        login.GirisTamam = true;  // a showing always starts from "not logged in"
        std::optional<QString> answer = run(c);
        EXPECT_TRUE(seenFocus) << "the password field has the focus";
        EXPECT_TRUE(seenEmpty) << "every showing starts empty";
        EXPECT_FALSE(seenFlag);
        EXPECT_EQ(seenText, c.kept);
        EXPECT_EQ(login.GirisTamam, c.accepted);
        // An answer exists exactly when the dialog was accepted, and then it equals the kept text.
        EXPECT_EQ(answer.has_value(), c.accepted);
        if (answer) {
            EXPECT_EQ(*answer, c.kept);
        }
    }
}

TEST_F(LoginDialogTest, PastedTextKeepsNoBlanksAndAtMostSixteenCharacters) {
    // The field takes 16 characters of the paste, then drops its blanks.
    dialog.EditPass->insert(QStringLiteral("a b c d e f g h i j k l m n o p q r"));
    // Paste order is cut, then filter: the first 16 characters are "a b c d e f g h " (8 letters
    // and 8 blanks), which leaves "abcdefgh".
    EXPECT_EQ(dialog.EditPass->text(), QStringLiteral("abcdefgh"));
    dialog.EditPass->clear();
    dialog.EditPass->insert(QStringLiteral("abcdefghijklmnopqrstu"));
    // 21 letters with no blanks, so the 16-character limit alone gives "abcdefghijklmnop".
    EXPECT_EQ(dialog.EditPass->text(), QStringLiteral("abcdefghijklmnop"));
    dialog.EditPass->clear();
    dialog.EditPass->insert(QStringLiteral("ab\r\ncd"));
    // The CR and LF are dropped like blanks, so 6 characters become "abcd".
    EXPECT_EQ(dialog.EditPass->text(), QStringLiteral("abcd"));
}

TEST_F(LoginDialogTest, TheMainWindowAsksThroughTheDialog) {
    db::TDM dm;
    guitest::TestForm1 form(dm);
    // The pointer is fetched once. The callback types into this dialog's field, so the three asks
    // succeed only if each showing uses this same dialog.
    gui::K_PasswordF* login = form.loginDialog();
    struct Answer {
        bool accept;
        std::optional<std::string> expected;
    };
    // Accept, cancel, accept: the middle round proves that a cancelled ask gives nullopt and does
    // not spoil the next ask.
    const Answer answers[] = {{true, std::string("gizli")}, {false, std::nullopt}, {true, std::string("gizli")}};
    for (const Answer& a : answers) {
        // TestForm1 passes each modal dialog it opens to onDialog; whenShown is armed before
        // d.exec() blocks.
        form.onDialog = [&](QDialog& d) {
            guitest::whenShown([&] {
                EXPECT_TRUE(login->EditPass->text().isEmpty()) << "a fresh field each time";
                guitest::typeText(login->EditPass, QStringLiteral("gizli"));
                guitest::press(login->EditPass, a.accept ? Qt::Key_Return : Qt::Key_Escape);
            });
            return d.exec();
        };
        EXPECT_EQ(form.askPassword(), a.expected);
    }
    // Three showings are recorded, the first under the dialog's class name.
    EXPECT_EQ(form.shown.size(), 3u);
    EXPECT_EQ(form.shown[0].kind, QStringLiteral("K_PasswordF"));
}
