// The new-account dialog's login check end to end: the loopback Dovecot for
// right and wrong passwords, a scripted server that holds its login answer
// for a dialog left during the check, and the program's start without an
// account.

#include "AccountDialogFixture.h"

#include "settings/NewAccountDlg.h"
#include "shell/MainWindow.h"
#include "shell/StartUp.h"

#include "basewidgets/ComboBox.h"

#include "testservers/TestServers.h"
#include "testsupport/ScriptedServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>

namespace {

// The core behind the shell, except the older-mail questions, which are recorded.
class OlderMailRecorder : public ShellServices {
public:
    // Installing in the constructor and clearing in the destructor ties the replaced services to
    // this object's lifetime. A recorder has to outlive the window that uses it, so the tests
    // declare it outside the window's block.
    OlderMailRecorder() { install(this); }
    ~OlderMailRecorder() override { install(nullptr); }
    // The 4 comes back as the second half of the pair that the start test expects in `collected`.
    int unSyncOldNumber(int) override { return 4; }
    bool isCollecting(int) override { return false; }
    void syncOld(int folderId, int number) override { collected.push_back({folderId, number}); }
    // Number 28 gets a fixed answer here; other numbers still go to the base class.
    QString item(int number) override { return number == 28 ? QStringLiteral("100") : ShellServices::item(number); }
    QString lockPassword() override { return QString(); }
    std::vector<std::pair<int, int>> collected;
};

class AccountCheck : public AccountDialogFixture {
protected:
    // The certificate variable is set before start(), so the manager already runs with the test
    // servers' CA file in its environment.
    void SetUp() override
    {
        AccountDialogFixture::SetUp();
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        start();
    }
    void TearDown() override
    {
        // The base teardown goes first, so the variable still holds while the base class takes
        // down what it set up.
        AccountDialogFixture::TearDown();
        unsetenv("ORVANA_EXTRA_CA_FILE");
    }

    // Fills the manual section for the loopback IMAPS server and creates.
    void createOverImaps(NewAccountDlg &dialog, const std::string &login, const std::string &password)
    {
        // The port is written after the server type and the SSL choice, so the test server's port
        // is what stands in the field when Create is clicked, whatever those two choices put
        // there.
        dialog.addressEdit()->setText(QString::fromStdString(login));
        dialog.passwordEdit()->setText(QString::fromStdString(password));
        dialog.manualButton()->click();
        dialog.serverTypeBox()->setCurrentText("IMAP");
        dialog.incomingServerEdit()->setText(QString::fromStdString(servers.host()));
        dialog.incomingSslButton()->setChecked(true);
        dialog.incomingPortEdit()->setText(QString::number(servers.imapsPort()));
        dialog.createButton()->click();
    }

    // One instance serves the whole process, so the tests ask it for accounts under names of their
    // own.
    testservers::TestServers &servers = testservers::TestServers::instance();
};

bool has(const std::vector<MailAccount> &accounts, const std::string &address)
{
    for (const MailAccount &a : accounts)
        if (a.sAccount == address)
            return true;
    return false;
}

} // namespace

TEST_F(AccountCheck, TheRightPasswordAddsTheAccountAndFinishAcceptsTheDialog)
{
    const testservers::Account who = servers.newAccount("dialog-right", {}, true);
    int result = 0;
    {
        NewAccountDlg dialog;
        // exec() blocks until the dialog closes, so the steps are handed over beforehand as a hook
        // and run while the dialog is open.
        SetDialogHook([&](QDialog *) {
            createOverImaps(dialog, who.login, who.password);
            EXPECT_EQ(dialog.resultCode(), -10);
            // A result code of -10 means the check is still running; any other value ends the
            // wait, and the status text then tells how it went.
            EXPECT_TRUE(waitUntil([&] { return dialog.resultCode() != -10; }));
            EXPECT_EQ(dialog.statusText()->text(), "Account create success");
            EXPECT_FALSE(dialog.finishButton()->isHidden());
            EXPECT_TRUE(dialog.button(QMessageBox::Cancel)->isHidden());
            testsupport::shoot(&dialog, "new-account-succeeded");
            QTest::keyClick(&dialog, Qt::Key_Return);
            if (dialog.isVisible())
                dialog.done(0); // a failed step must not leave exec() waiting
        });
        result = dialog.exec();
        // The hook captures `dialog` by reference, so it is cleared before the dialog goes out of
        // scope.
        SetDialogHook(DialogHook());
    }
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(has(listed(), who.login));
    // The old manager is destroyed before a new one starts, so the account can be listed again
    // only if it was stored outside the manager.
    manager.reset();
    start();
    EXPECT_TRUE(has(listed(), who.login)) << "saved, so it is there after a restart";
}

TEST_F(AccountCheck, AWrongPasswordShowsTheCoresTextAndLeavesNoAccount)
{
    const testservers::Account who = servers.newAccount("dialog-wrong", {}, true);
    NewAccountDlg dialog;
    // This dialog is never run with exec(); the wait alone keeps the check going. The prefix makes
    // the password differ from the right one whatever that is.
    createOverImaps(dialog, who.login, "not-" + who.password);
    ASSERT_TRUE(waitUntil([&] { return dialog.resultCode() != -10; }));
    EXPECT_EQ(dialog.resultCode(), -11);
    EXPECT_EQ(dialog.statusText()->text(), QStringLiteral("Login failed"));
    EXPECT_TRUE(dialog.finishButton()->isHidden());
    EXPECT_FALSE(has(listed(), who.login));
}

// The dialog is cancelled while its check runs; the check then succeeds.
TEST_F(AccountCheck, AnAccountWhoseDialogWasLeftDuringItsCheckIsRemovedWhenItSucceeds)
{
    using scripted::Step;
    // The Held step keeps back the answer to LOGIN until release(), which leaves the check pending
    // for as long as the test needs.
    scripted::ScriptedServer server("* OK ready\r\n",
                                    {Step::on("{tag} CAPABILITY", "* CAPABILITY IMAP4rev1\r\n{tag} OK\r\n"),
                                     Step::on("{tag} LOGIN", "{tag} OK LOGIN completed\r\n", Step::Held),
                                     Step("* BYE\r\n{tag} OK\r\n"), Step("{tag} OK\r\n")});
    int id = -1;
    {
        NewAccountDlg dialog;
        dialog.addressEdit()->setText("held@held.test");
        dialog.passwordEdit()->setText("pw");
        dialog.manualButton()->click();
        dialog.serverTypeBox()->setCurrentText("IMAP");
        dialog.incomingServerEdit()->setText("127.0.0.1");
        dialog.incomingPortEdit()->setText(QString::number(server.port()));
        dialog.createButton()->click();
        ASSERT_EQ(dialog.resultCode(), -10);
        // The manager lists the account while its check is still pending, which is how the test
        // learns the id before the dialog goes.
        ASSERT_EQ(listed().size(), 1u);
        id = listed().front().iID;
        dialog.button(QMessageBox::Cancel)->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // The answer is let go only after the dialog has been cancelled and destroyed, so the success
    // arrives with no dialog left to take it.
    server.release();
    LoginFailData outcome;
    ASSERT_TRUE(results.waitFor(id, outcome));
    EXPECT_EQ(outcome.code, 0) << "the check itself succeeded";
    // The removal may follow the reported outcome a little later, so it is waited for and not
    // tested at once.
    EXPECT_TRUE(waitUntil([&] { return listed().empty(); }));
    EXPECT_FALSE(manager->IsExist(id));
}

TEST_F(AccountCheck, TheStartEndsWhenTheFirstAccountDialogIsCancelled)
{
    OlderMailRecorder shell;
    MainWindow::setTrayAvailableForTests(1);
    {
        MainWindow window;
        // Cancel is the answer to whichever dialog opens. The list in `seen` then proves that the
        // account dialog was the only one, so the start did not ask a second time.
        DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
        EXPECT_EQ(StartUp::openMainWindow(&window, {"Orvana"}), -1);
        EXPECT_EQ(answers.seen, QStringList{"NewAccountDlg"});
    }
    EXPECT_TRUE(shell.collected.empty());
    MainWindow::setTrayAvailableForTests(-1);
}

TEST_F(AccountCheck, TheStartOffersTheOlderMailOfTheFirstAccountAfterASuccessfulCheck)
{
    const testservers::Account who = servers.newAccount("dialog-start", {}, true);
    OlderMailRecorder shell;
    MainWindow::setTrayAvailableForTests(1);
    {
        MainWindow window;
        // The hook is called for any dialog of the start. Only the account dialog is filled in;
        // another one is just closed, so that the start cannot hang on it.
        SetDialogHook([&](QDialog *dialog) {
            auto *add = qobject_cast<NewAccountDlg *>(dialog);
            if (add) {
                createOverImaps(*add, who.login, who.password);
                EXPECT_TRUE(waitUntil([&] { return add->resultCode() != -10; }));
                add->finishButton()->click();
            }
            if (dialog->isVisible())
                dialog->done(0); // a failed step must not leave exec() waiting
        });
        EXPECT_EQ(StartUp::openMainWindow(&window, {"Orvana"}), 0);
        SetDialogHook(DialogHook());
        ASSERT_EQ(listed().size(), 1u);
        // One request is expected, for the new account's own mail folder, with the 4 that
        // unSyncOldNumber() returned.
        EXPECT_EQ(shell.collected, (std::vector<std::pair<int, int>>{{manager->mailFolder(listed()[0].iID), 4}}));
    }
    MainWindow::setTrayAvailableForTests(-1);
}
