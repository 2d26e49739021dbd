// The small dialogs of the send road: the Ctrl+Return confirmation and the
// recipient warning, the sensitive-word warning, and the password of an
// encrypted send with its validator.
#include "ComposeTestSupport.h"

#include "compose/ConfirmEncrptyDialog.h"
#include "compose/ConfirmSendEmailDialog.h"
#include "compose/InputEncrptyPwdDlg.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Builds each dialog directly, finds its widgets by object name and checks the state it starts in,
// what changes after clicks and keys, and the code exec() returns. Modal runs go through a
// DialogAnswers object: its lambda is handed the shown dialog, clicks one of its buttons and
// returns a result, so the object has to exist before exec() is called. The dialogs share no state
// with each other, so the tests can run in whatever order.
TEST(SendConfirmDialog, ModesSizesAndTexts)
{
    ConfirmSendEmailDialog confirm(0);
    auto *box = confirm.findChild<QCheckBox *>(QStringLiteral("m_isNoPromptCheckBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(confirm.isNoPromptChecked());
    EXPECT_EQ(confirm.height(), 160);
    EXPECT_TRUE(confirm.findChild<QLabel *>(QStringLiteral("m_confrimTextLabel"))->text().endsWith(QLatin1Char(' ')));
    box->setChecked(true);
    EXPECT_TRUE(confirm.isNoPromptChecked());
    testsupport::shoot(&confirm, QStringLiteral("send-confirm"));

    // Mode 1 is the recipient warning: taller than mode 0, with its own caption on Ok and a list
    // that addContacts() fills with one row per address.
    ConfirmSendEmailDialog warning(1);
    EXPECT_EQ(warning.height(), 226);
    EXPECT_EQ(warning.button(QMessageBox::Ok)->text(), QStringLiteral("proceed to send"));
    // Cancel keeps the caption of a plain Dialog, so the expected text is read from one instead of
    // being written out here.
    EXPECT_EQ(warning.button(QMessageBox::Cancel)->text(), Dialog(QString()).button(QMessageBox::Cancel)->text());
    warning.addContacts({QStringLiteral("a@x.example"), QStringLiteral("b@x.example")});
    EXPECT_EQ(warning.findChild<QListWidget *>(QStringLiteral("m_contantsListWidget"))->count(), 2);
    EXPECT_FALSE(warning.isNoPromptChecked());

    // A mode that is neither 0 nor 1 gets no check box at all; findChild without a name would
    // match one under whatever name.
    ConfirmSendEmailDialog none(7);
    EXPECT_EQ(none.findChild<QCheckBox *>(), nullptr);
}

TEST(SendConfirmDialog, SensitiveWordWarningButtonsAndResults)
{
    ConfirmEncrptyDialog dialog;
    EXPECT_EQ(dialog.button(QMessageBox::Ok)->text(), QStringLiteral("Delete the classified information"));
    EXPECT_EQ(dialog.button(QMessageBox::Cancel)->text(), QStringLiteral("Secure Mail"));
    for (const QMessageBox::StandardButton pressed : {QMessageBox::Ok, QMessageBox::Cancel}) {
        // Set up before exec(), which blocks until the dialog ends. The cast is unchecked and
        // relies on the shown dialog deriving from Dialog, as the one below does.
        DialogAnswers answers([pressed](QDialog *shown) {
            static_cast<Dialog *>(shown)->button(pressed)->click();
            return int(pressed);
        });
        ConfirmEncrptyDialog asked;
        EXPECT_EQ(asked.exec(), int(pressed));
    }
    testsupport::shoot(&dialog, QStringLiteral("sensitive-words"));
}

TEST(EncryptPwdDialog, OkFollowsTheTextAndOnlyLettersAndDigitsGetIn)
{
    InputEncrptyPwdDlg dialog;
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("m_inputPwdLineEdit"));
    auto *show = dialog.findChild<QPushButton *>(QStringLiteral("m_visableBtn"));
    QPushButton *ok = dialog.button(QMessageBox::Ok);
    // Stops the test here if a name no longer matches, before the pointers are used.
    ASSERT_TRUE(field && show && ok);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    // Key_A without modifiers types one letter, enough to enable Ok; the Backspace then empties
    // the field and Ok must go off again.
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_TRUE(ok->isEnabled());
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_FALSE(ok->isEnabled());

    struct Case {
        const char *name;
        QString typed;
        bool pasted;
        QString result;
    };
    // Refused input leaves the field empty. A paste is taken or refused whole: "ab c" gives an
    // empty field, not "abc" with the space dropped.
    const Case cases[] = {
        {"letters and digits", QStringLiteral("aZ09"), false, QStringLiteral("aZ09")},
        {"space", QStringLiteral(" "), false, QString()},
        {"hyphen", QStringLiteral("-"), false, QString()},
        {"accented", QStringLiteral("\u00e9"), false, QString()},
        {"Chinese", QStringLiteral("\u4e2d"), false, QString()},
        {"pasted clean", QStringLiteral("Abc123"), true, QStringLiteral("Abc123")},
        {"pasted with a space", QStringLiteral("ab c"), true, QString()},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty field, otherwise accepted text of an earlier row would be
        // part of the next result.
        field->clear();
        if (c.pasted) {
            QApplication::clipboard()->setText(c.typed);
            field->paste();
        } else {
            // As typed: one key event carrying each character.
            for (const QChar ch : c.typed) {
                // The line edit inserts the event's text, so characters with no key code of their
                // own, such as the accented and Chinese ones, can be typed with Key_unknown.
                // sendEvent delivers at once, which is why the event may live on the stack.
                QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QApplication::sendEvent(field, &key);
            }
        }
        EXPECT_EQ(field->text(), c.result) << c.name;
    }

    field->setText(QStringLiteral("Secret1"));
    // One click shows the password and the next hides it; the text itself must come through both
    // unchanged, as getPassword() shows below.
    show->click();
    EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
    show->click();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.getPassword(), QStringLiteral("Secret1"));
    testsupport::shoot(&dialog, QStringLiteral("encrypt-password"));

    DialogAnswers cancel([](QDialog *shown) {
        static_cast<Dialog *>(shown)->button(QMessageBox::Cancel)->click();
        return int(QMessageBox::Cancel);
    });
    InputEncrptyPwdDlg asked;
    EXPECT_NE(asked.exec(), int(QMessageBox::Ok));
}
