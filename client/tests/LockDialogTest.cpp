// The client lock dialog in its four modes over the core's real lock
// password, and the about box.

#include "AccountDialogFixture.h"

#include "settings/AboutDialog.h"
#include "settings/LockoutPwdDialog.h"

#include "kelvane/CConfigMgr.h"

#include "basewidgets/TextUtil.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The core behind the shell, but a lock password store that refuses writes.
class RefusingLockStore : public ShellServices {
public:
    // The object takes the shell's place for as long as it lives, so a test limits the refusal to
    // a scope. The -1 it returns comes back in the dialogs' text "Error code:-1".
    RefusingLockStore() { install(this); }
    ~RefusingLockStore() override { install(nullptr); }
    int setLockPassword(const QString &) override { return -1; }
};

// Gives the two accounts different passwords, so a test can tell which account a typed password
// was checked against. The helpers ask the account manager directly, so what they read and write
// does not pass through an installed RefusingLockStore.
class LockDialog : public AccountDialogFixture {
protected:
    void SetUp() override
    {
        AccountDialogFixture::SetUp();
        startWithTwoAccounts();
        for (int id : {first, second}) {
            MailAccount a;
            ASSERT_EQ(manager->Get(id, a), 0);
            a.sPassword = id == first ? "first-pw" : "second-pw";
            ASSERT_EQ(manager->ModifyAccount(id, a), 0);
        }
    }

    QString lockPassword() { return manager->getLockPassword(); }
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    void setLock(const QString &password) { ASSERT_EQ(manager->setLockPassword(password), 0); }
    // This is the confirming button when setting, changing and unlocking. When removing, the same
    // button reads "return" and rejects, and the Cancel button does the removal.
    static QPushButton *ok(LockoutPwdDialog &d) { return d.button(QMessageBox::Ok); }
};

} // namespace

// Walks one dialog through both refusals to success. OK needs only text in both fields to be
// enabled; length and equality are checked on the click.
TEST_F(LockDialog, SettingChecksTheLengthAndTheConfirmation)
{
    LockoutPwdDialog dialog(LockoutPwdDialog::SetPassword);
    dialog.show();
    EXPECT_FALSE(ok(dialog)->isEnabled());
    dialog.firstEdit()->setText("12345");
    EXPECT_FALSE(ok(dialog)->isEnabled());
    dialog.secondEdit()->setText("12345");
    EXPECT_TRUE(ok(dialog)->isEnabled());
    // The two fields match here, so the five characters are the only thing to refuse.
    ok(dialog)->click();
    EXPECT_EQ(dialog.errorLabel()->text(), "Password length of 6 to 20 characters");
    EXPECT_TRUE(dialog.firstEdit()->styleSheet().contains("#ff0000"));
    // The second field still holds "12345", so the next click passes the length check with six
    // characters and fails on the confirmation.
    dialog.firstEdit()->setText("123456");
    EXPECT_FALSE(dialog.firstEdit()->styleSheet().contains("#ff0000")) << "a sixth character ends the red border";
    ok(dialog)->click();
    EXPECT_EQ(dialog.errorLabel()->text(), "Verify password input, please input again");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(lockPassword().isEmpty());
    dialog.secondEdit()->setText("123456");
    ok(dialog)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(lockPassword(), "123456");
    // The upper limit of 20 is kept by the field itself, which takes no further characters.
    EXPECT_EQ(dialog.firstEdit()->maxLength(), 20);
}

// Every input below would be accepted by a working store, so the error shown can only come from
// the refused write. The dialogs must stay open in effect: none may end as Accepted, and the old
// password must survive.
TEST_F(LockDialog, AStoreThatRefusesSaysSoInEveryMode)
{
    setLock("old-pass");
    RefusingLockStore refusing;
    {
        LockoutPwdDialog dialog(LockoutPwdDialog::SetPassword);
        dialog.firstEdit()->setText("new-pass");
        dialog.secondEdit()->setText("new-pass");
        ok(dialog)->click();
        EXPECT_EQ(dialog.errorLabel()->text(), "Set Lock Password error.Error code:-1");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    {
        LockoutPwdDialog dialog(LockoutPwdDialog::ChangePassword);
        dialog.firstEdit()->setText("old-pass");
        dialog.secondEdit()->setText("new-pass");
        dialog.thirdEdit()->setText("new-pass");
        // Collects the message boxes opened during the click; a success message shown before the
        // store's answer was looked at would turn up here.
        QStringList boxes = boxesDuring([&] { ok(dialog)->click(); });
        EXPECT_TRUE(boxes.isEmpty()) << "no success claimed";
        EXPECT_EQ(dialog.errorLabel()->text(), "Set Lock Password error.Error code:-1");
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    {
        LockoutPwdDialog dialog(LockoutPwdDialog::RemovePassword);
        // The combo is left at its initial account, whose password this is. Getting the store's
        // error rather than the wrong-password one shows that the account check passed first.
        dialog.secondEdit()->setText("first-pw");
        dialog.button(QMessageBox::Cancel)->click();
        EXPECT_EQ(dialog.errorLabel()->text(), "Set Lock Password error.Error code:-1");
    }
    EXPECT_EQ(lockPassword(), "old-pass");
}

TEST_F(LockDialog, UnlockingTakesOnlyTheLockPassword)
{
    setLock("lock-pass");
    LockoutPwdDialog dialog(LockoutPwdDialog::Unlock);
    dialog.show();
    EXPECT_FALSE(ok(dialog)->isEnabled());
    // Repeated failures neither close the dialog nor clear the field, and the right password is
    // still taken after three of them.
    for (int attempt = 0; attempt < 3; ++attempt) {
        dialog.firstEdit()->setText("wrong");
        ok(dialog)->click();
        EXPECT_EQ(dialog.errorLabel()->text(), "The password is error,please repeat input!");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.firstEdit()->text(), "wrong");
    }
    dialog.firstEdit()->setText("lock-pass");
    ok(dialog)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    LockoutPwdDialog again(LockoutPwdDialog::Unlock);
    again.show();
    again.removeLockButton()->click();
    // This result is neither Accepted (1) nor Rejected (0), so a caller can tell Remove Lock from
    // both unlocking and closing.
    EXPECT_EQ(again.result(), 262144);
    EXPECT_EQ(lockPassword(), "lock-pass") << "Remove Lock checks nothing and changes nothing";
}

TEST_F(LockDialog, RemovingNeedsThePasswordOfTheChosenAccount)
{
    setLock("lock-pass");
    // Set to "true" beforehand so that the "false" read at the end must have been written by the
    // removal.
    ShellServices::instance()->setSetting("isLock", "true");
    LockoutPwdDialog dialog(LockoutPwdDialog::RemovePassword);
    dialog.show();
    ASSERT_EQ(dialog.accountCombo()->count(), 2);
    EXPECT_EQ(dialog.accountCombo()->itemText(0), "first@known.test");
    QPushButton *remove = dialog.button(QMessageBox::Cancel);
    EXPECT_EQ(remove->text(), "remove");
    EXPECT_EQ(ok(dialog)->text(), "return");
    EXPECT_FALSE(remove->isEnabled());
    // "first-pw" is a valid password, but of the other account, so it is refused while the second
    // one is chosen. Going back to index 0 makes the same text, not typed again, succeed.
    dialog.accountCombo()->setCurrentIndex(1);
    dialog.secondEdit()->setText("first-pw");
    remove->click();
    EXPECT_EQ(dialog.errorLabel()->text(), "The password is error,please repeat input!");
    EXPECT_EQ(lockPassword(), "lock-pass");
    dialog.accountCombo()->setCurrentIndex(0);
    remove->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(lockPassword().isEmpty());
    EXPECT_EQ(CConfigMgr::instance()->get(QStringLiteral("isLock")), "false");

    LockoutPwdDialog back(LockoutPwdDialog::RemovePassword);
    back.show();
    ok(back)->click();
    EXPECT_NE(back.result(), QDialog::Accepted) << "\"return\" rejects";
}

TEST_F(LockDialog, ChangingChecksTheOldPasswordFirst)
{
    setLock("old-pass");
    // The first case is wrong in two ways, a bad old password and a three-letter new one, and must
    // report the old password. The second differs only in the case of its last letter, so the
    // comparison is case-sensitive.
    const struct {
        const char *name;
        const char *old, *fresh, *confirm;
        const char *error;
    } cases[] = {
        {"wrong old, short new", "nope", "abc", "abc", "The original password mistake, please enter again"},
        {"mismatch", "old-pass", "new-pass", "new-pasS", "Verify password input, please input again"},
        {"short", "old-pass", "abc", "abc", "Password length of 6 to 20 characters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LockoutPwdDialog dialog(LockoutPwdDialog::ChangePassword);
        dialog.firstEdit()->setText(c.old);
        dialog.secondEdit()->setText(c.fresh);
        EXPECT_FALSE(ok(dialog)->isEnabled());
        dialog.thirdEdit()->setText(c.confirm);
        EXPECT_TRUE(ok(dialog)->isEnabled());
        ok(dialog)->click();
        EXPECT_EQ(dialog.errorLabel()->text(), c.error);
        EXPECT_EQ(lockPassword(), "old-pass");
    }
    LockoutPwdDialog dialog(LockoutPwdDialog::ChangePassword);
    dialog.firstEdit()->setText("old-pass");
    dialog.secondEdit()->setText("new-pass");
    dialog.thirdEdit()->setText("new-pass");
    // The starting -1 also differs from Accepted, so the later check on this value means something
    // only together with the check that exactly one box appeared.
    int resultWhenShown = -1;
    QStringList boxes;
    {
        DialogAnswers answers([&](QDialog *d) {
            resultWhenShown = dialog.result();
            // The cast is unchecked: it relies on the success message being the only dialog that
            // opens during the click.
            boxes << static_cast<Messagebox *>(d)->text();
            return int(QMessageBox::Ok);
        });
        ok(dialog)->click();
    }
    EXPECT_EQ(boxes, QStringList{"Change lock password success"});
    EXPECT_NE(resultWhenShown, QDialog::Accepted) << "the message comes before the dialog ends";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(lockPassword(), "new-pass");
}

// The lock password never reaches stderr or a file of the program folder, and
// the fields are emptied when the dialog goes.
TEST_F(LockDialog, ThePasswordLeavesNoTrace)
{
    // Twelve characters, and thirteen with a suffix, so it passes the length rule of 6 to 20 while
    // being distinctive enough to search for.
    const QString marker = QStringLiteral("Mk-Lock-7f3a");
    testing::internal::CaptureStderr();
    // Declared outside the block because the connected lambda still writes to it while the dialog
    // is being deleted.
    QStringList lastTexts;
    {
        auto *dialog = new LockoutPwdDialog(0);
        QObject::connect(dialog->firstEdit(), &QLineEdit::textChanged,
                         [&lastTexts](const QString &t) { lastTexts << t; });
        dialog->firstEdit()->setText(marker);
        dialog->secondEdit()->setText(marker);
        ok(*dialog)->click();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        delete dialog;
    }
    EXPECT_EQ(lastTexts.last(), QString()) << "the field was emptied";
    // The mode 0 dialog above stored the marker as the lock password. Mode 1 therefore gets a
    // wrong password and takes the error path, while mode 3 gets the right old one and changes it
    // to the marker plus "2".
    for (int mode : {1, 3}) {
        LockoutPwdDialog dialog(mode);
        dialog.firstEdit()->setText(marker + "x");
        if (mode == 3) {
            dialog.firstEdit()->setText(marker);
            dialog.secondEdit()->setText(marker + "2");
            dialog.thirdEdit()->setText(marker + "2");
        }
        // Changing the password ends in a message box, which has to be answered for the click to
        // return.
        boxesDuring([&] { ok(dialog)->click(); });
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find(marker.toStdString()), std::string::npos);
    int files = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(m_dir.path())) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ++files;
        EXPECT_EQ(text.str().find(marker.toStdString()), std::string::npos) << entry.path();
    }
    // Without this, a walk that met no files would pass the search above unnoticed.
    EXPECT_GT(files, 0);
}

TEST_F(LockDialog, Screenshots)
{
    setLock("lock-pass");
    for (int mode : {0, 1, 2, 3}) {
        LockoutPwdDialog dialog(mode);
        if (mode == 0) {
            // Five characters are too few, so the picture of this mode shows the length error and
            // the red border.
            dialog.firstEdit()->setText("12345");
            dialog.secondEdit()->setText("12345");
            ok(dialog)->click();
        }
        testsupport::shoot(&dialog, QStringLiteral("lock-dialog-mode%1").arg(mode));
    }
}

TEST(AboutBox, ShowsTheVersionAndCopyrightOfTheShell)
{
    RecordingServices services;
    {
        services.items[25] = "2.2.0.1";
        services.items[26] = "Copyright (C) Nimbo";
        AboutDialog box;
        EXPECT_EQ(box.nameLabel()->text(), GetAppTitle()) << "the program's name";
        EXPECT_FALSE(box.nameLabel()->text().isEmpty());
        EXPECT_EQ(box.versionLabel()->text(), "version:2.2.0.1");
        EXPECT_EQ(box.copyrightLabel()->text(), "Copyright (C) Nimbo");
        // isHidden() is used because the box has not been shown yet: isVisible() would be false
        // for any child, hidden on purpose or not.
        EXPECT_TRUE(box.findChild<QWidget *>("bottomWidget")->isHidden()) << "no buttons";
        testsupport::shoot(&box, "about");
    }
    {
        // With no version configured the label is wholly empty, without even the "version:"
        // prefix.
        services.items.clear();
        AboutDialog box;
        EXPECT_TRUE(box.versionLabel()->text().isEmpty());
        EXPECT_EQ(box.copyrightLabel()->text(), "Copyright (C) Nimbo. All rights reserved.")
            << "without a configured line the program's own names the holder";
    }
    InitShellResources();
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/rs/zh_CN.qm")));
    QCoreApplication::installTranslator(&translator);
    services.items[25] = "2.2.0.1";
    {
        AboutDialog box;
        EXPECT_EQ(box.versionLabel()->text(), QString::fromUtf8("版本号：2.2.0.1"));
        EXPECT_EQ(box.copyrightLabel()->text(), QString::fromUtf8("版权所有 (C) Nimbo，保留所有权利。"));
        testsupport::shoot(&box, "about-zh");
    }
    // Other tests in this program compare English texts, so the translator must not stay
    // installed.
    QCoreApplication::removeTranslator(&translator);
}
