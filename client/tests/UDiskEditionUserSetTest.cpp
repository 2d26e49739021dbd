// The account settings window in both editions over a real core: no
// command that changes the account list and no SSL tick in the USB-disk
// edition, whose accounts keep the SSL flags they have.
#include "AccountDialogFixture.h"
#include "UDiskEditionTest.h"

#include "settings/UserSetDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

namespace {

class UDiskEditionAccountSettings : public AccountDialogFixture {
protected:
    // "first" receives over SSL (an account an installation took from the
    // desktop edition), "second" over the plain port.
    void SetUp() override
    {
        AccountDialogFixture::SetUp();
        startWithTwoAccounts();
        for (int id : {first, second}) {
            MailAccount a = stored(id);
            a.sRecServer = "imap.stored.test";
            a.bRecSSL = id == first;
            a.iRecPort = id == first ? 993 : 143;
            a.sSendServer = "smtp.stored.test";
            a.bSendSSL = false;
            a.iSendPort = 25;
            a.sPassword = "stored";
            a.iReceiveInterval = 5;
            ASSERT_EQ(manager->ModifyAccount(id, a), 0);
        }
        ASSERT_EQ(manager->Save(), 0);
    }
};

} // namespace

TEST_F(UDiskEditionAccountSettings, NoAccountListCommandsAndNoSslTicks)
{
    UserSetDlg dialog{QString()};
    dialog.show();
    dialog.serverSetButton()->click();
    const struct {
        const char *name;
        QPushButton *button;
    } buttons[] = {
        {"Add", dialog.addAccountButton()},
        {"Delete", dialog.deleteButton()},
        {"Up", dialog.upButton()},
        {"Down", dialog.downButton()},
        {"incoming SSL", dialog.incomingSslButton()},
        {"outgoing SSL", dialog.outgoingSslButton()},
    };
    for (const auto &b : buttons)
        EXPECT_EQ(b.button->isVisible(), !kUDiskEdition) << b.name;
    EXPECT_TRUE(dialog.incomingSslButton()->isChecked()) << "the hidden tick holds the account's flag";
    EXPECT_EQ(dialog.tabBar()->count(), 2);
}

TEST_F(UDiskEditionAccountSettings, ApplyAfterAServerChangeKeepsTheSslFlags)
{
    for (int id : {first, second}) {
        SCOPED_TRACE(id);
        UserSetDlg dialog{QString::fromStdString(stored(id).sAccount)};
        dialog.incomingServerEdit()->setText("imap.moved.test");
        dialog.outgoingServerEdit()->setText("smtp.moved.test");
        dialog.outgoingPortEdit()->setText("587");
        EXPECT_TRUE(dialog.applyButton()->isEnabled());
        ASSERT_TRUE(dialog.slotApp());
        const MailAccount after = stored(id);
        EXPECT_EQ(after.sRecServer, "imap.moved.test");
        EXPECT_EQ(after.sSendServer, "smtp.moved.test");
        EXPECT_EQ(after.iSendPort, 587);
        EXPECT_EQ(after.bRecSSL, id == first);
        EXPECT_FALSE(after.bSendSSL);
    }
}

TEST_F(UDiskEditionAccountSettings, PortsChangeOnlyByTyping)
{
    UserSetDlg dialog{QStringLiteral("second@known.test")};
    ASSERT_FALSE(dialog.applyButton()->isEnabled());
    dialog.incomingPortEdit()->setText("1143");
    EXPECT_TRUE(dialog.applyButton()->isEnabled());

    // A tick of the known domain's SSL puts its SSL port in the desktop
    // edition; the edition's tick has no handler (and no user can reach it).
    dialog.incomingSslButton()->setChecked(true);
    EXPECT_EQ(dialog.incomingPortEdit()->text(), ForEdition(QStringLiteral("1993"), QStringLiteral("1143")));
}

TEST_F(AccountDialogFixture, UDiskEditionWithoutAnAccountTheSettingsOpenTheNewAccountDialog)
{
    start();
    DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
    UserSetDlg dialog{QString()};
    EXPECT_EQ(answers.seen, QStringList{"NewAccountDlg"});
    EXPECT_EQ(dialog.tabBar()->count(), 0);
}

TEST_F(UDiskEditionAccountSettings, Screenshot)
{
    if (!kUDiskEdition)
        GTEST_SKIP() << "the desktop edition's window has its own screenshot";
    AsTheProgramShows program;
    UserSetDlg dialog{QString()};
    dialog.serverSetButton()->click();
    testsupport::shoot(&dialog, QStringLiteral("udisk-account-settings"));
}
