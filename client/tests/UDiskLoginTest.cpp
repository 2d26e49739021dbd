// The USB-disk edition's dialogs: the guide and the phone-number login, the
// automatic login and the remembered computers, the password login with its
// lock, the wrong-password notice, the capacity and the send-all dialogs.
// The core's answers are posted on the bus from a thread of their own.
#include "ShellFakes.h"
#include "UDiskTestHelpers.h"

#include "udisk/GuideDialog.h"
#include "udisk/LoginDialog.h"
#include "udisk/RememberedComputer.h"
#include "udisk/UDiskAutoLoginDialog.h"
#include "udisk/UDiskCapacityDialog.h"
#include "udisk/UDiskLoginDialog.h"
#include "udisk/UDiskPasswdWrongDialog.h"
#include "udisk/UDiskSendAllDialog.h"

#include "kelvane/NotifyCodes.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/UiLanguage.h"

#include "base/Notify.h"

#include "testsupport/TempDir.h"
#include "testsupport/HangLimit.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>


namespace {

// A core with two accounts on a removable disk; the remembered computers in
// a settings folder of the test's own.
class UDiskLoginFixture : public ::testing::Test {
protected:
    // setPath only affects QSettings objects made after it, so it comes first. From then on the
    // remembered computers are read and written in the temporary folder and not in the user's own
    // settings.
    void SetUp() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(m_config.path()));
        // Account 7 is the one the dialogs log in. Account 8 is there so that an answer can belong
        // to somebody else.
        services.accountList = {MakeAccount(7, "first@nimbo.test"), MakeAccount(8, "second@nimbo.test")};
        services.accountList[0].sProtocolType = "IMAP";
        services.accountList[0].sPassword = "stored";
        services.disk = 'E';
        // Above 2147483647, so a serial passed through a signed 32-bit type would turn into
        // -268435455 and the key comparisons below would fail.
        services.serial = 4026531841UL;  // top bit set
        services.serverSettings["webmailhost"] = "mail.nimbo.test";
    }

    // Gives each stored entry as "key=value". A new QSettings is opened for each call, so the list
    // shows what was stored and not what a dialog holds in memory.
    QStringList remembered()
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Tarsel", "Ombrel");
        QStringList all;
        for (const QString &key : settings.childKeys())
            all << key + "=" + settings.value(key).toString();
        return all;
    }
    // Stores an entry in the form the tests expect of the program, where the key is also its own
    // value.
    void remember(const QString &key)
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Tarsel", "Ombrel");
        settings.setValue(key, key);
    }

    // Declared before services and so destroyed after it. Each test has its own fixture object and
    // with it an empty folder.
    testsupport::TempDir m_config;
    RecordingServices services;
};

} // namespace

// ---- Guide and phone-number login

TEST_F(UDiskLoginFixture, GuideNextStepAndEscape)
{
    {
        // Lives only in this block, so it is gone before the second guide is made and photographed
        // without it.
        const UiTranslation chinese(UiLanguage::Chinese);
        GuideDialog guide;
        testsupport::shoot(&guide, QStringLiteral("udisk-guide-zh"));
        ExpectWordsWhole(&guide, {"m_pTitleLabel", "m_pIntroLabel"});
    }
    GuideDialog guide;
    testsupport::shoot(&guide, QStringLiteral("udisk-guide"));
    ExpectWordsWhole(&guide, {"m_pTitleLabel", "m_pIntroLabel"});
    EXPECT_EQ(guide.size(), QSize(500, 380));
    Child<QPushButton>(&guide, "m_pNextStepBtn")->click();
    EXPECT_EQ(guide.result(), QDialog::Accepted);

    GuideDialog escaped;
    escaped.show();
    // A new QDialog's result is 0, which is also Rejected. Starting from -1 proves that Escape
    // really set the result.
    escaped.setResult(-1);
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.result(), QDialog::Rejected);
    EXPECT_FALSE(escaped.isVisible());
}

TEST_F(UDiskLoginFixture, PhoneNumberLogin)
{
    LoginDialog dialog;
    testsupport::shoot(&dialog, QStringLiteral("udisk-phone-login"));
    auto *edit = dialog.findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    auto *tip = Child<QLabel>(&dialog, "tipLab");
    auto *login = Child<QPushButton>(&dialog, "m_pLoginBtn");

    // Only digits, at most eleven.
    QTest::keyClicks(edit, "1a3 -+b5");
    EXPECT_EQ(edit->text(), "135");
    edit->clear();
    // Twelve digits are typed and the last, 9, must be dropped, which leaves 13912345678.
    QTest::keyClicks(edit, "139123456789");
    EXPECT_EQ(edit->text(), "13912345678");

    // The empty and the ten-digit number carry the answer -10, the one that leads to acceptance in
    // the last row. If they reached the core by mistake, the dialog would be accepted and the row
    // would fail.
    const struct {
        const char *number;
        int coreAnswer;
        const char *tip;
        bool accepted;
    } cases[] = {
        {"", -10, "password is empty", false},
        {"1391234567", -10, "phone number shuold 11", false},
        {"13912345678", -18, "account creation already under way", false},
        {"13912345678", -13, "phone number is not valid", false},
        {"13912345678", -10, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.number) + " " + std::to_string(c.coreAnswer));
        // Dialog and services are shared by the rows, so the record, the tip and the result are
        // all reset before each click.
        services.newAccounts.clear();
        services.newAccountResult = c.coreAnswer;
        tip->clear();
        dialog.setResult(-1);
        edit->setText(QString::fromLatin1(c.number));
        login->click();
        EXPECT_EQ(tip->text(), QString::fromLatin1(c.tip));
        // Only a number of eleven digits may reach the core, and then exactly once. A shorter one
        // has to be stopped in the dialog.
        EXPECT_EQ(services.newAccounts,
                  QString::fromLatin1(c.number).size() == 11 ? QStringList{c.number} : QStringList());
        EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : -1);
    }
}

// ---- Automatic login and remembered computers

TEST_F(UDiskLoginFixture, AutomaticLoginAndRelease)
{
    // Two computers are remembered: this disk's key and a foreign one, 17, which must survive the
    // release below.
    remember("4026531841");
    remember("17");
    EXPECT_EQ(ThisDiskKey(), "4026531841");
    EXPECT_TRUE(IsRememberedComputer());
    {
        UDiskAutoLoginDialog dialog;
        testsupport::shoot(&dialog, QStringLiteral("udisk-auto-login"));
        Child<QPushButton>(&dialog, "m_pLoginBtn")->click();
        EXPECT_EQ(dialog.result(), UDiskAutoLoginDialog::LoggedIn);
        // An ASSERT, because the lines after it index the first login.
        ASSERT_EQ(services.logins.size(), 1u);
        // The automatic login takes address, password and protocol from the first stored account;
        // nothing is typed here.
        EXPECT_EQ(services.logins[0].address, "first@nimbo.test");
        EXPECT_EQ(services.logins[0].password, "stored");
        EXPECT_EQ(services.logins[0].protocol, "IMAP");
    }
    {
        UDiskAutoLoginDialog dialog;
        dialog.show();
        Child<QPushButton>(&dialog, "m_pReleaseBtn")->click();
        EXPECT_EQ(dialog.result(), UDiskAutoLoginDialog::Released);
    }
    EXPECT_EQ(remembered(), QStringList({"17=17"})) << "only this disk's value goes";
    EXPECT_FALSE(IsRememberedComputer());

    // A disk whose serial cannot be read, or no removable disk: "0".
    services.serial = 0;
    EXPECT_EQ(ThisDiskKey(), "0");
    // The serial could be read here, but without a removable disk it must not be used: the key is
    // "0" and not "99".
    services.disk = 0;
    services.serial = 99;
    EXPECT_EQ(ThisDiskKey(), "0");
    // The key "0" is remembered and released like any other, and the foreign entry is still there
    // afterwards.
    RememberThisComputer();
    EXPECT_TRUE(IsRememberedComputer());
    ReleaseThisComputer();
    EXPECT_EQ(remembered(), QStringList({"17=17"}));
}

// ---- Password login

namespace {

// One move in a login sequence: a press of the button or an answer from the core. The defaults
// describe a successful check for account 7, and a press ignores all fields but kind.
struct Step {
    enum Kind { Login, Answer } kind;
    int type = kNotifyLogin;
    int code = kLoginChecked;
    int accountId = 7;
    int result = 0;  // LoginFailData.code
};

Step Press() { return {Step::Login}; }
// A result of 0 means the password was right, -11 that it was wrong. Another account id makes it
// an answer this dialog has to ignore.
Step Checked(int result, int accountId = 7) { return {Step::Answer, kNotifyLogin, kLoginChecked, accountId, result}; }
// The result stays 0, so if the dialog took one of these codes for a finished check, it would log
// in and the row would fail.
Step Other(int type, int code) { return {Step::Answer, type, code, 7, 0}; }

} // namespace

TEST_F(UDiskLoginFixture, PasswordLoginSequences)
{
    // The clock stands at 23:30, so a lock of two hours ends after midnight and the tip must read
    // 01:30.
    UDiskLoginDialog::setClockForTests([] { return QDateTime(QDate(2026, 3, 4), QTime(23, 30)); });
    const struct {
        const char *name;
        std::vector<Step> steps;
        bool remember;
        int failures;
        // The digit at the end of the wrong-password tip is the number of tries left out of three:
        // 2 after one failure, 1 after two.
        const char *tip;
        bool editable;
        // Stays false while a login waits for its answer. The rows with only foreign answers or
        // other codes therefore end with the button disabled and no failure counted.
        bool loginEnabled;
        bool accepted;
        QStringList remembered;
    } cases[] = {
        {"two failures", {Press(), Checked(-11), Press(), Checked(-11)}, false, 2, "password is wrong1", true, true,
         false, {}},
        {"one failure", {Press(), Checked(-11)}, false, 1, "password is wrong2", true, true, false, {}},
        {"three lock until two hours later", {Press(), Checked(-11), Press(), Checked(-11), Press(), Checked(-11)},
         false, 3, "reach login failed count limit01:30", false, false, false, {}},
        {"success after a failure", {Press(), Checked(-11), Press(), Checked(0)}, false, 1, "password is wrong2",
         true, true, true, {}},
        {"success remembers when ticked", {Press(), Checked(0)}, true, 0, "", true, true, true,
         {"4026531841=4026531841"}},
        {"another account's answers", {Press(), Checked(-11, 8), Checked(0, 8)}, false, 0, "", true, false, false,
         {}},
        {"answers nobody waits for", {Checked(-11), Checked(0)}, false, 0, "", true, true, false, {}},
        {"other codes", {Press(), Other(kNotifyLogin, kLoginRejected), Other(kNotifyLogin, 5), Other(kNotifyUDisk, 19)},
         false, 0, "", true, false, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share the settings folder, so a computer remembered by one row must not show up
        // in the next.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Tarsel", "Ombrel").clear();
        services.logins.clear();
        UDiskLoginDialog dialog(QStringLiteral("first@nimbo.test"));
        dialog.show();
        dialog.setResult(-1);
        auto *edit = Child<QLineEdit>(&dialog, "m_pPssWdEdit");
        auto *tip = Child<QLabel>(&dialog, "m_pTipLab");
        auto *login = Child<QPushButton>(&dialog, "m_pLoginBtn");
        dialog.findChild<QCheckBox *>()->setChecked(c.remember);
        for (const Step &step : c.steps) {
            if (step.kind == Step::Login) {
                // Typed anew for each press, because a failure empties the field and an empty
                // password is refused before it reaches the core.
                edit->setText("pw");
                login->click();
                continue;
            }
            // The data lives on this loop's stack and the checks follow directly, so both rely on
            // the answer having been handled when PostFromThread returns.
            LoginFailData data{step.accountId, step.result, QString()};
            PostFromThread(step.type, step.code, &data);
        }
        EXPECT_EQ(dialog.failures(), c.failures);
        EXPECT_EQ(tip->text(), QString::fromLatin1(c.tip));
        EXPECT_EQ(!edit->isReadOnly(), c.editable);
        EXPECT_EQ(login->isEnabled(), c.loginEnabled);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(remembered(), c.remembered);
        // One row presses the button three times, so all recorded logins are checked and not just
        // the last.
        for (const auto &l : services.logins) {
            EXPECT_EQ(l.address, "first@nimbo.test");
            EXPECT_EQ(l.password, "pw");
        }
        // A wrong password must not stay in the field. The row that succeeds after a failure is
        // left out, since its field holds the second, accepted entry.
        if (c.failures > 0 && !c.accepted) {
            EXPECT_TRUE(edit->text().isEmpty());
        }
    }
    // The clock is static, so it is taken away again before other tests run.
    UDiskLoginDialog::setClockForTests(nullptr);
}

TEST_F(UDiskLoginFixture, PasswordLockEndsWithItsTimer)
{
    // A lock no check can outlast; its timer is then run out at once.
    UDiskLoginDialog::setLockPeriodForTests(testsupport::kHangLimitMs);
    UDiskLoginDialog dialog(QStringLiteral("first@nimbo.test"));
    auto *edit = Child<QLineEdit>(&dialog, "m_pPssWdEdit");
    auto *login = Child<QPushButton>(&dialog, "m_pLoginBtn");
    // Three wrong passwords reach the limit and lock the field and the button.
    for (int i = 0; i < 3; ++i) {
        edit->setText("pw");
        login->click();
        LoginFailData data{7, -11, QString()};
        PostFromThread(kNotifyLogin, kLoginChecked, &data);
    }
    testsupport::shoot(&dialog, QStringLiteral("udisk-password-locked"));
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_FALSE(login->isEnabled());
    // The dialog may own other timers as well, so the lock's is recognised by being active with
    // exactly the period set above.
    QTimer *lock = nullptr;
    for (QTimer *timer : dialog.findChildren<QTimer *>())
        if (timer->isActive() && timer->interval() == testsupport::kHangLimitMs)
            lock = timer;
    ASSERT_NE(lock, nullptr) << "the lock runs on its timer";
    // Restarting the same timer with 0 lets its own timeout end the lock at the next turn of the
    // event loop, which the wait below runs. The period need not pass for real.
    lock->start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return login->isEnabled(); }, testsupport::kHangLimitMs));
    EXPECT_FALSE(edit->isReadOnly());
    // The count starts over after a lock; otherwise the next wrong password would lock at once.
    EXPECT_EQ(dialog.failures(), 0);
    UDiskLoginDialog::setLockPeriodForTests(0);
}

TEST_F(UDiskLoginFixture, PasswordLoginRefusedAtOnceAndTheResetPage)
{
    // In place before the first click on a link, so the https pages are collected and no browser
    // opens.
    UrlCatcher urls(QStringLiteral("https"));
    UDiskLoginDialog dialog(QStringLiteral("first@nimbo.test"));
    auto *edit = Child<QLineEdit>(&dialog, "m_pPssWdEdit");
    auto *tip = Child<QLabel>(&dialog, "m_pTipLab");
    auto *login = Child<QPushButton>(&dialog, "m_pLoginBtn");
    // Nothing has been typed yet: the dialog must refuse by itself, without a call to the core.
    login->click();
    EXPECT_EQ(tip->text(), "passwd not empty");
    EXPECT_TRUE(services.logins.empty());

    // The core answers at once, without a later notification: the button
    // comes back with the reason.
    const struct {
        int answer;
        const char *tip;
    } refusals[] = {{-17, "reach login failed count limit"}, {-16, "account not existent!"}};
    for (const auto &r : refusals) {
        services.loginResult = r.answer;
        edit->setText("pw");
        login->click();
        EXPECT_TRUE(login->isEnabled()) << r.answer;
        EXPECT_EQ(tip->text(), QString::fromLatin1(r.tip));
        // A refusal by the core is no wrong password and must not bring the lock nearer.
        EXPECT_EQ(dialog.failures(), 0);
    }

    // Return in the password field logs in as the button does.
    services.loginResult = -16;
    edit->setText("pw");
    // The size is taken first because earlier presses have already been recorded; Return must add
    // exactly one.
    const size_t before = services.logins.size();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(services.logins.size(), before + 1);
    EXPECT_EQ(tip->text(), "account not existent!");

    Child<QPushButton>(&dialog, "m_pForgetBtn")->click();
    // The host comes from the webmailhost setting. Comparing the whole list also shows that a
    // single click opened a single page.
    EXPECT_EQ(urls.opened, QList<QUrl>({QUrl("https://mail.nimbo.test/default.html?type=reset")}));
    EXPECT_TRUE(login->isEnabled());

    UDiskPasswdWrongDialog notice;
    notice.setAccountName(QStringLiteral("first@nimbo.test"));
    testsupport::shoot(&notice, QStringLiteral("udisk-password-wrong"));
    EXPECT_EQ(Child<QLabel>(&notice, "m_pPasswdWrongLab")->text(), "dear user, you mail first@nimbo.test password is wrong");
    Child<QPushButton>(&notice, "m_pForgetPswd")->click();
    EXPECT_EQ(urls.opened.size(), 2);
    EXPECT_EQ(urls.opened.last(), urls.opened.first());

    // Without a web-mail host both links say so instead of doing nothing.
    services.serverSettings.remove("webmailhost");
    {
        QStringList said;
        // Answers each box at once with Ok and keeps its text. The cast relies on both links using
        // Messagebox for the message.
        DialogAnswers answers([&](QDialog *box) {
            said << static_cast<Messagebox *>(box)->text();
            return int(QMessageBox::Ok);
        });
        Child<QPushButton>(&dialog, "m_pForgetBtn")->click();
        Child<QPushButton>(&notice, "m_pForgetPswd")->click();
        // Checked before the two texts are indexed: each of the two links must have shown one box.
        ASSERT_EQ(said.size(), 2);
        EXPECT_TRUE(said[0].contains("webmailhost")) << said[0].toStdString();
        EXPECT_EQ(said[1], said[0]);
    }
    // Still the two pages from before, so a missing host opens no page with an incomplete address.
    EXPECT_EQ(urls.opened.size(), 2);
    notice.button(QMessageBox::Ok)->click();
    EXPECT_EQ(notice.result(), QMessageBox::Ok);
}

// ---- Capacity dialog

TEST(UDiskLoginCapacity, EstimateShortageErrorAndSyncNow)
{
    RecordingServices services;
    services.accountList = {MakeAccount(7, "first@nimbo.test")};
    services.disk = 'E';
    // Sizes in bytes: 5 << 20 is 5 MiB. The cast in the last row is needed because 3 << 30 is
    // 3221225472, more than an int holds. A need equal to the free space still counts as enough.
    const struct {
        const char *name;
        int64_t need;
        int64_t free;
        bool enough;
    } cases[] = {{"free equal to the need", 5 << 20, 5 << 20, true},
                 {"a shortage", 6 << 20, 5 << 20, false},
                 {"plenty", 1 << 20, int64_t(3) << 30, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row's dialog must ask for exactly one count of its own, so the earlier requests are
        // dropped.
        services.counts.clear();
        UDiskCapacityDialog dialog(300);
        dialog.show();
        ASSERT_EQ(services.counts.size(), 1u);
        EXPECT_EQ(services.counts[0].drive, 'E');
        EXPECT_EQ(services.counts[0].accountId, 7);
        EXPECT_EQ(services.counts[0].count, 300);
        EXPECT_EQ(dialog.textLabel()->text(), "first@nimbo.test");
        EXPECT_EQ(Child<QLabel>(&dialog, "m_pTipsLab")->text(), "sync data num:300");
        // Ok stays hidden until the sizes are known, so the user cannot go on before the answer
        // arrives.
        EXPECT_FALSE(dialog.button(QMessageBox::Ok)->isVisible());

        CHECK_CAPACITY answer;
        answer.needSize = c.need;
        answer.freeSize = c.free;
        PostFromThread(kNotifyUDisk, kUDiskFreeSpace, &answer);
        EXPECT_TRUE(Child<QWidget>(&dialog, "m_pCapacityWget")->isVisible());
        EXPECT_FALSE(Child<QWidget>(&dialog, "m_pLoadingWget")->isVisible());
        // With enough space the request is already set by the answer itself, before a button is
        // pressed.
        EXPECT_EQ(dialog.syncRequested(), c.enough);
        const QString free = Child<QLabel>(&dialog, "m_pFreeLab")->text();
        EXPECT_EQ(free.endsWith("capacity shortage"), !c.enough) << free.toStdString();
        EXPECT_TRUE(free.startsWith("free sizee"));
        EXPECT_TRUE(Child<QLabel>(&dialog, "m_pTotalLab")->text().startsWith("total size"));
        EXPECT_TRUE(dialog.button(QMessageBox::Ok)->isVisible());
        if (!c.enough) {
            testsupport::shoot(&dialog, QStringLiteral("udisk-capacity"));
            // After a shortage Ok only ends the dialog. The result is Ok here too, so a caller has
            // to ask syncRequested() and not the result.
            dialog.button(QMessageBox::Ok)->click();
            EXPECT_EQ(dialog.result(), QMessageBox::Ok);
            EXPECT_FALSE(dialog.syncRequested());
        }
    }

    // A failed count, posted twice: the error shows once and stays.
    {
        UDiskCapacityDialog dialog(10);
        dialog.show();
        PostFromThread(kNotifyUDisk, kUDiskFreeSpaceFailed, nullptr);
        // The error label has no name to look for, so it is found by its text.
        QLabel *error = nullptr;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->text() == "count wrong")
                error = label;
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->isVisible());
        PostFromThread(kNotifyUDisk, kUDiskFreeSpaceFailed, nullptr);
        // A regular answer that comes after the failure must not replace the error with a capacity
        // display or request the sync.
        CHECK_CAPACITY late;
        PostFromThread(kNotifyUDisk, kUDiskFreeSpace, &late);
        EXPECT_TRUE(error->isVisible());
        EXPECT_FALSE(Child<QWidget>(&dialog, "m_pCapacityWget")->isVisible());
        EXPECT_FALSE(Child<QWidget>(&dialog, "m_pLoadingWget")->isVisible());
        EXPECT_FALSE(dialog.syncRequested());
    }

    // No answer: after the wait "sync now" lets the user go on.
    UDiskCapacityDialog::setSyncOfferDelayForTests(30);
    {
        UDiskCapacityDialog dialog(10);
        dialog.show();
        auto *sync = Child<QPushButton>(&dialog, "m_pSyncBtn");
        // Checked before the wait, so the wait below proves that the button appeared later and was
        // not there from the start.
        EXPECT_FALSE(sync->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return sync->isVisible(); }, testsupport::kHangLimitMs));
        sync->click();
        EXPECT_EQ(dialog.result(), QMessageBox::Ok);
        // "Sync now" counts as a request although no sizes ever came, unlike Ok after a shortage.
        EXPECT_TRUE(dialog.syncRequested());
    }
    UDiskCapacityDialog::setSyncOfferDelayForTests(0);

    // Without an account nothing is counted.
    services.accountList.clear();
    services.counts.clear();
    // Made after the account list was emptied; the dialog must cope without a first account and
    // leave its address label blank.
    UDiskCapacityDialog none(10);
    EXPECT_TRUE(services.counts.empty());
    EXPECT_TRUE(none.textLabel()->text().isEmpty());
}

// ---- Send-all dialog

TEST(UDiskLoginSendAll, CountNoRemindAndSendAll)
{
    RecordingServices services;
    {
        UDiskSendAllDialog dialog(3);
        testsupport::shoot(&dialog, QStringLiteral("udisk-send-all"));
        EXPECT_EQ(Child<QLabel>(&dialog, "m_pTipLab")->text(), "send 3 all mail");
        EXPECT_EQ(dialog.button(QMessageBox::Ok)->text(), "send all");
        auto *box = Child<QCheckBox>(&dialog, "m_pCheckBox");
        // The setting is read right after the click, with the dialog still open, so the box has to
        // store it at once and not when the dialog ends.
        box->click();
        EXPECT_EQ(services.settings.value("NoRemind"), "1");
        dialog.button(QMessageBox::Cancel)->click();
        EXPECT_EQ(dialog.result(), QMessageBox::Cancel);
        EXPECT_EQ(services.settings.value("NoRemind"), "1") << "kept whichever button ends it";
        // Unticking writes "0" instead of removing the entry, and it still works after Cancel has
        // ended the dialog.
        box->click();
        EXPECT_EQ(services.settings.value("NoRemind"), "0");
    }
    // A second dialog for the Ok button, as the first has already ended with Cancel.
    UDiskSendAllDialog dialog(1);
    dialog.show();
    dialog.button(QMessageBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QMessageBox::Ok);
}

