// The account settings window over a real core: tab choice, loading, Apply
// with its checks, the account order, Delete, and the older mail of the
// accounts added while it was open.

#include "AccountDialogFixture.h"

#include "settings/UserSetDlg.h"
#include "shell/MainWindow.h"

#include "basewidgets/Action.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

namespace {

// Three accounts with stored servers, shared by most tests here. Two are at known.test, whose
// ports the program knows, and one is at other.test, whose servers count as guessed; the test of
// the SSL switches depends on that difference.
class AccountSettings : public AccountDialogFixture {
protected:
    void SetUp() override
    {
        // The order matters: the base fixture is set up first, the accounts are seeded next, and
        // start() comes last, because the manager used below is available only from then on.
        AccountDialogFixture::SetUp();
        for (const char *address : {"first@known.test", "second@known.test", "third@other.test"})
            ids.push_back(seedAccount(address));
        start();
        for (int id : ids) {
            MailAccount a;
            // The record is read before it is changed, so the fields not named here go back as
            // they were. ModifyAccount() is given the whole record, and an empty one would blank
            // the rest.
            ASSERT_EQ(manager->Get(id, a), 0);
            a.sRecServer = "imap.stored.test";
            a.iRecPort = 143;
            a.sSendServer = "smtp.stored.test";
            a.iSendPort = 25;
            // The tests use this word as a marker: reading "stored" again later proves that a
            // refused or foreign edit never reached the account.
            a.sPassword = "stored";
            ASSERT_EQ(manager->ModifyAccount(id, a), 0);
        }
        ASSERT_EQ(manager->Save(), 0);
    }

    // The order is asked from the manager and not from the tabs, so it shows what was really moved
    // and not just what the window displays.
    std::vector<int> order()
    {
        std::vector<int> out;
        manager->GetAllAccountIDBySeq(out);
        return out;
    }

    std::vector<int> ids;
};

} // namespace

TEST_F(AccountDialogFixture, WithoutAnAccountTheSettingsWindowOpensTheNewAccountDialog)
{
    start();
    // The hook has to exist before the window, because the new-account dialog opens inside the
    // constructor. Cancel there leaves no account, and so no tab.
    DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
    UserSetDlg dialog{QString()};
    EXPECT_EQ(answers.seen, QStringList{"NewAccountDlg"});
    EXPECT_EQ(dialog.tabBar()->count(), 0);
}

// The tool bar's "account setting" runs it modally: tests answer it as any dialog.
TEST_F(AccountSettings, ItsEventLoopReachesTheDialogHook)
{
    DialogAnswers answers([](QDialog *) { return int(QDialog::Rejected); });
    UserSetDlg dialog("second@known.test");
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    EXPECT_EQ(answers.seen, QStringList{"UserSetDlg"});
}

TEST_F(AccountSettings, OpensOnTheTabOfTheAddress)
{
    // An unknown address shows the first tab but loads nothing. Its up and down values are never
    // compared, since the button checks run only for cases with a loaded address.
    const struct {
        const char *address;
        int tab;
        const char *loaded; // "" when nothing is loaded
        bool up, down;
    } cases[] = {
        {"", 0, "first@known.test", false, true},
        {"second@known.test", 1, "second@known.test", true, true},
        {"third@other.test", 2, "third@other.test", true, false},
        {"nobody@known.test", 0, "", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        UserSetDlg dialog(c.address);
        EXPECT_EQ(dialog.tabBar()->count(), 3);
        EXPECT_EQ(dialog.tabBar()->currentIndex(), c.tab);
        EXPECT_EQ(dialog.addressEdit()->text(), c.loaded);
        if (*c.loaded) {
            EXPECT_EQ(dialog.passwordEdit()->text(), "stored");
            EXPECT_EQ(dialog.incomingServerEdit()->text(), "imap.stored.test");
            EXPECT_EQ(dialog.protocolLabel()->text(), "IMAP");
            EXPECT_EQ(dialog.upButton()->isEnabled(), c.up);
            EXPECT_EQ(dialog.downButton()->isEnabled(), c.down);
            EXPECT_FALSE(dialog.applyButton()->isEnabled());
        }
    }
    // Here tab 0 is current but empty. Choosing tab 1 changes the index and so triggers the load;
    // choosing tab 0 would change nothing and send no signal.
    UserSetDlg dialog("nobody@known.test");
    dialog.tabBar()->setCurrentIndex(1);
    EXPECT_EQ(dialog.addressEdit()->text(), "second@known.test") << "another tab loads";
}

TEST_F(AccountSettings, UpAndDownMoveTheAccountWithinTheBoundsAndApplyWritesTheOrder)
{
    UserSetDlg dialog("");
    // The button is disabled on the first tab, and click() on a disabled button does nothing, so
    // the order must stay as seeded.
    dialog.upButton()->click();
    EXPECT_EQ(order(), ids) << "Up on the first tab does nothing";
    // Writing the accounts as 0, 1, 2: the first Down gives 1, 0, 2 and the second 1, 2, 0, with
    // the current tab following account 0 from place 0 to 1 to 2. The third Down is refused at the
    // end, and Up brings back 1, 0, 2.
    dialog.downButton()->click();
    EXPECT_EQ(order(), (std::vector<int>{ids[1], ids[0], ids[2]}));
    EXPECT_EQ(dialog.tabBar()->currentIndex(), 1);
    EXPECT_EQ(dialog.tabBar()->tabText(0), "second@known.test");
    EXPECT_EQ(dialog.addressEdit()->text(), "first@known.test");
    dialog.downButton()->click();
    EXPECT_EQ(dialog.tabBar()->currentIndex(), 2);
    EXPECT_FALSE(dialog.downButton()->isEnabled());
    dialog.downButton()->click();
    EXPECT_EQ(order(), (std::vector<int>{ids[1], ids[2], ids[0]})) << "Down on the last tab does nothing";
    dialog.upButton()->click();
    EXPECT_EQ(order(), (std::vector<int>{ids[1], ids[0], ids[2]}));

    EXPECT_FALSE(dialog.applyButton()->isEnabled()) << "moving is no edit";
    dialog.okButton()->click();
    // Dropping the manager and starting a new one reads the accounts again, so the order checked
    // next can come only from what was saved.
    manager.reset();
    start();
    EXPECT_EQ(order(), (std::vector<int>{ids[1], ids[0], ids[2]})) << "the order survives a restart";
}

TEST_F(AccountSettings, ApplyStoresTheFieldsAsTheChecksAndReceiversReadThem)
{
    UserSetDlg dialog("second@known.test");
    // Each field is given the form that its rule has to handle: spaces around the password must be
    // kept, spaces around server names must go, and names left blank must be filled in.
    dialog.passwordEdit()->setText(" pass word ");
    dialog.senderNameEdit()->setText("   ");
    dialog.displayNameEdit()->setText("");
    dialog.minuteEdit()->setText("15");
    dialog.timedReceiveBox()->setChecked(false);
    dialog.keepSentButton()->setChecked(true);
    dialog.incomingServerEdit()->setText("  imap.new.test ");
    dialog.outgoingServerEdit()->setText(" smtp.new.test");
    dialog.incomingPortEdit()->setText("993");
    dialog.outgoingPortEdit()->setText("465");
    EXPECT_TRUE(dialog.applyButton()->isEnabled());
    // boxesDuring() returns the texts of the message boxes raised by the action. An empty list
    // means that all checks passed without a word.
    EXPECT_TRUE(boxesDuring([&] { dialog.applyButton()->click(); }).isEmpty());

    // A blank sender name becomes the part of the address before the @, and an empty display name
    // the whole address. The window itself shows both after Apply, not just the stored account.
    EXPECT_EQ(dialog.senderNameEdit()->text(), "second");
    EXPECT_EQ(dialog.displayNameEdit()->text(), "second@known.test");
    manager.reset();
    start();
    const MailAccount a = stored(ids[1]);
    EXPECT_EQ(a.sPassword, " pass word ") << "kept as typed";
    EXPECT_EQ(a.sSenderName, "second");
    EXPECT_EQ(a.sDisplayName, "second@known.test");
    EXPECT_EQ(a.iReceiveInterval, 15);
    EXPECT_FALSE(a.bTimedReceive);
    EXPECT_TRUE(a.bKeepSent);
    EXPECT_EQ(a.sRecServer, "imap.new.test") << "server names trimmed";
    EXPECT_EQ(a.sSendServer, "smtp.new.test");
    EXPECT_EQ(a.iRecPort, 993);
    EXPECT_EQ(a.iSendPort, 465);
    EXPECT_EQ(stored(ids[0]).sPassword, "stored") << "only the shown account";
}

TEST_F(AccountSettings, ApplyRefusesMissingSettingsAndOkStaysOpen)
{
    // Each case breaks one field and names the single message expected for it. A server name of
    // spaces counts as missing, and an empty port and port 0 are told apart by their messages.
    const struct {
        const char *name;
        std::function<void(UserSetDlg &)> edit;
        const char *message;
    } cases[] = {
        {"no incoming server", [](UserSetDlg &d) { d.incomingServerEdit()->setText("  "); },
         "Should write recipientServer!"},
        {"no outgoing server", [](UserSetDlg &d) { d.outgoingServerEdit()->clear(); }, "Should write senderServer!"},
        {"empty port", [](UserSetDlg &d) { d.incomingPortEdit()->clear(); }, "Should write Port!"},
        {"port 0", [](UserSetDlg &d) { d.outgoingPortEdit()->setText("0"); }, "Port number can not be 0!"},
        {"empty minutes", [](UserSetDlg &d) { d.minuteEdit()->clear(); },
         "Should write the minutes between receptions!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserSetDlg dialog("first@known.test");
        dialog.show();
        // A valid change is made next to the faulty one. If Apply stored field by field before
        // checking, the new password would reach the account, and the comparison with "stored"
        // below would catch it.
        dialog.passwordEdit()->setText("changed");
        c.edit(dialog);
        EXPECT_EQ(boxesDuring([&] { dialog.applyButton()->click(); }), QStringList{c.message});
        // OK runs the same checks as Apply and so reports the same single message. The window must
        // then stay open, or the edits would be lost.
        EXPECT_EQ(boxesDuring([&] { dialog.okButton()->click(); }), QStringList{c.message});
        EXPECT_TRUE(dialog.isVisible()) << "OK keeps the window with the reported edits";
        EXPECT_EQ(stored(ids[0]).sPassword, "stored");
        EXPECT_EQ(stored(ids[0]).iReceiveInterval, 5);
    }
    // The opposite case: with nothing wrong in the fields, OK closes the window as accepted.
    UserSetDlg dialog("first@known.test");
    dialog.show();
    dialog.okButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(AccountSettings, AnEditEnablesApplyAndATabSwitchForgetsIt)
{
    UserSetDlg dialog("first@known.test");
    EXPECT_FALSE(dialog.applyButton()->isEnabled());
    dialog.displayNameEdit()->setText("edited");
    EXPECT_TRUE(dialog.applyButton()->isEnabled());
    // Changing the tab loads the other account over the fields. That filling must not count as an
    // edit, so Apply is disabled again, and on the way back the typed name is gone.
    dialog.tabBar()->setCurrentIndex(1);
    EXPECT_FALSE(dialog.applyButton()->isEnabled());
    dialog.tabBar()->setCurrentIndex(0);
    EXPECT_NE(dialog.displayNameEdit()->text(), "edited");
    // A button has to count as an edit as well, not only the text fields.
    dialog.keepSentButton()->toggle();
    EXPECT_TRUE(dialog.applyButton()->isEnabled());
}

TEST_F(AccountSettings, SslTogglesFillKnownPortsAndMoveOnlyTheUsualOnes)
{
    UserSetDlg known("first@known.test");
    // The accounts were stored with port 143, yet the switch puts in 1993 and then 1143. For a
    // known domain the ports come from its own settings and replace what was there.
    known.incomingSslButton()->setChecked(true);
    EXPECT_EQ(known.incomingPortEdit()->text(), "1993");
    known.incomingSslButton()->setChecked(false);
    EXPECT_EQ(known.incomingPortEdit()->text(), "1143");
    known.outgoingSslButton()->setChecked(true);
    EXPECT_EQ(known.outgoingPortEdit()->text(), "465");

    // A guessed server: the usual ports follow the switch, a typed one stays.
    UserSetDlg unknown("third@other.test");
    unknown.incomingSslButton()->setChecked(true);
    unknown.outgoingSslButton()->setChecked(true);
    EXPECT_EQ(unknown.incomingPortEdit()->text(), "993");
    EXPECT_EQ(unknown.outgoingPortEdit()->text(), "465");
    EXPECT_TRUE(unknown.applyButton()->isEnabled());
    // The typed 2465 is not a usual port, so switching SSL off must leave it alone, where 465
    // would have been moved.
    unknown.outgoingPortEdit()->setText("2465");
    unknown.outgoingSslButton()->setChecked(false);
    EXPECT_EQ(unknown.outgoingPortEdit()->text(), "2465");
}

TEST_F(AccountSettings, DeleteAsksAndTheLockGoesWithTheLastOpeningAccount)
{
    // The action is shared by the whole program and not owned by this window, so its state is set
    // here and put back at the end, whatever other tests did or expect.
    Action(ActionLock)->setEnabled(true);
    UserSetDlg dialog("");
    {
        // The first answer is Cancel, and the account must survive it. The hook ends with the
        // block before the one that confirms is installed.
        DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
        dialog.deleteButton()->click();
        EXPECT_EQ(answers.seen, QStringList{"Messagebox"});
    }
    EXPECT_EQ(order().size(), 3u);
    QStringList questions;
    DialogAnswers answers([&questions](QDialog *d) {
        questions << static_cast<Messagebox *>(d)->text();
        return int(QMessageBox::Ok);
    });
    dialog.deleteButton()->click();
    EXPECT_EQ(questions, QStringList{"Do you want to delete first@known.test?"});
    EXPECT_EQ(order(), (std::vector<int>{ids[1], ids[2]}));
    // The next account slides into the freed first place and is loaded at once, so the fields
    // never keep showing the deleted one.
    EXPECT_EQ(dialog.tabBar()->currentIndex(), 0);
    EXPECT_EQ(dialog.addressEdit()->text(), "second@known.test");
    EXPECT_TRUE(Action(ActionLock)->isEnabled());

    // Now the last tab is deleted: there is no account after it, so the window must fall back to
    // tab 0. The Delete after that removes the only account left, which empties the window and
    // disables the lock.
    dialog.tabBar()->setCurrentIndex(1);
    dialog.deleteButton()->click();
    EXPECT_EQ(dialog.tabBar()->currentIndex(), 0);
    dialog.deleteButton()->click();
    EXPECT_EQ(dialog.tabBar()->count(), 0);
    EXPECT_TRUE(dialog.addressEdit()->text().isEmpty());
    EXPECT_FALSE(Action(ActionLock)->isEnabled());
    // Three confirmed deletions asked three questions. A fourth click finds no account and must
    // not ask.
    dialog.deleteButton()->click();
    EXPECT_EQ(questions.size(), 3) << "nothing left to ask about";
    Action(ActionLock)->setEnabled(true);
}

TEST_F(AccountSettings, TheOlderMailOfAccountsAddedMeanwhileIsOffered)
{
    RecordingServices services;
    services.oldNumber = 3;
    services.items[28] = "100";
    MainWindow::setTrayAvailableForTests(1);
    int added = -1;
    {
        UserSetDlg dialog("");
        ASSERT_EQ(manager->NewAccount(QString("fresh@known.test")), -10);
        // NewAccount() returns a code and not the new id, so the id is looked up by its address.
        // It stays -1 if the account is missing, which the next assertion catches.
        for (const MailAccount &a : listed())
            if (a.sAccount == "fresh@known.test")
                added = a.iID;
        ASSERT_GT(added, 0);
    }
    // Only the new account may appear, paired with the 3 set as oldNumber; the three accounts that
    // were there before the window opened must not.
    EXPECT_EQ(services.collected, (std::vector<std::pair<int, int>>{{added, 3}}));
    // The main window is removed before the tray override is lifted, so neither reaches the next
    // test.
    delete MainWindow::instance();
    MainWindow::setTrayAvailableForTests(-1);
}

TEST_F(AccountSettings, Screenshots)
{
    UserSetDlg dialog("second@known.test");
    testsupport::shoot(&dialog, "account-settings-base");
    // The title stands off the window's edge; the close button shows whole.
    auto *title = dialog.findChild<QLabel *>(QStringLiteral("leftTitle"));
    auto *close = dialog.findChild<QPushButton *>(QStringLiteral("closeBtn"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(close, nullptr);
    // mapTo() turns the label's corner into the window's coordinates, since its own position
    // counts only from its parent.
    EXPECT_GE(title->mapTo(&dialog, QPoint(0, 0)).x(), 8);
    EXPECT_TRUE(close->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.rect().contains(QRect(close->mapTo(&dialog, QPoint(0, 0)), close->size())));
    // Lying inside the window is not enough: a child is clipped by its parent, so the button must
    // fit in there too.
    EXPECT_TRUE(close->parentWidget()->rect().contains(close->geometry()));
    close->click();
    EXPECT_FALSE(dialog.isVisible()) << "the close button closes";
    // Closing only hid the window, which still lives in this test, so the same object can be shown
    // again for the second page.
    dialog.show();
    dialog.serverSetButton()->click();
    // isHidden() tells whether the page itself was hidden, independent of the windows around it,
    // which fits two pages that take turns.
    EXPECT_TRUE(dialog.basePage()->isHidden());
    EXPECT_FALSE(dialog.serverPage()->isHidden());
    EXPECT_TRUE(dialog.serverSetButton()->isChecked());
    EXPECT_FALSE(dialog.baseSetButton()->isChecked());
    testsupport::shoot(&dialog, "account-settings-server");
}
