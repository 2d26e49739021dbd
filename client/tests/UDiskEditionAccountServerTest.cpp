// An account made with the new-account dialog on the plain ports, as the
// USB-disk edition makes every account (both SSL flags off), against the
// loopback Dovecot and SMTP sink, which offer STARTTLS there: its check,
// a receive and a send, each login after STARTTLS.
#include "AccountDialogFixture.h"
#include "UDiskEditionTest.h"

#include "settings/NewAccountDlg.h"
#include "store/CTamsin.h"
#include "transport/TransportWorkers.h"

#include "kelvane/IMailReceiver.h"
#include "kelvane/IMailSender.h"

#include "basewidgets/ComboBox.h"

#include "testservers/TestServers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <cstdlib>

namespace {

class UDiskEditionAccountServer : public AccountDialogFixture {
protected:
    void SetUp() override
    {
        AccountDialogFixture::SetUp();
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        // The test servers' addresses are of the service's own domain.
        writeServerConfig({{"servicedomain", "example.test"}});
        start();
        // The receiver's numbering and passes run on threads of their own:
        // this facade is ended with the test, and they with it.
        facade = std::make_unique<TestReceiver>();
    }
    void TearDown() override
    {
        IMailSender::instance()->shutdown();
        EXPECT_TRUE(TransportWorkers::instance().waitIdle(testsupport::kHangLimit));
        facade.reset();
        AccountDialogFixture::TearDown();
        unsetenv("ORVANA_EXTRA_CA_FILE");
    }

    // The store's mail of the account whose subject is `subject`; 0 when none.
    int mailWithSubject(int accountId, const std::string &subject)
    {
        std::vector<unsigned> ids;
        db->getMailByAccountID(static_cast<unsigned>(accountId), ids);
        for (unsigned id : ids) {
            CMailInfo mail;
            if (db->getMail(id, mail) && mail.sSubject == subject)
                return static_cast<int>(id);
        }
        return 0;
    }

    testservers::TestServers &servers = testservers::TestServers::instance();
    std::unique_ptr<TestReceiver> facade;
};

} // namespace

TEST_F(UDiskEditionAccountServer, ThePlainPortsLogInAfterStartTlsToCheckReceiveAndSend)
{
    const testservers::Account who = servers.newAccount("udisk-plain", {}, true);
    const QString address = QString::fromStdString(who.login);

    NewAccountDlg dialog;
    dialog.addressEdit()->setText(kUDiskEdition ? address.section('@', 0, 0) : address);
    dialog.passwordEdit()->setText(QString::fromStdString(who.password));
    dialog.manualButton()->click();
    dialog.serverTypeBox()->setCurrentText("IMAP");
    dialog.incomingServerEdit()->setText(QString::fromStdString(servers.host()));
    dialog.incomingPortEdit()->setText(QString::number(servers.imapPort()));
    dialog.outgoingServerEdit()->setText(QString::fromStdString(servers.host()));
    dialog.outgoingPortEdit()->setText(QString::number(servers.smtpPort()));
    dialog.createButton()->click();
    ASSERT_EQ(dialog.resultCode(), -10);
    ASSERT_TRUE(waitUntil([&] { return dialog.resultCode() != -10; }));
    ASSERT_EQ(dialog.resultCode(), 0) << dialog.statusText()->text().toStdString();

    ASSERT_EQ(listed().size(), 1u);
    const MailAccount made = listed().front();
    EXPECT_EQ(made.sAccount, who.login);
    EXPECT_FALSE(made.bRecSSL);
    EXPECT_FALSE(made.bSendSSL);
    EXPECT_EQ(made.iRecPort, servers.imapPort());
    EXPECT_EQ(made.iSendPort, servers.smtpPort());

    // Receiving, once the receiver has numbered the new account's mail on
    // the server (its first login of its own): a mail that arrives after
    // that is new mail (one there before it is older mail, fetched only on
    // request).
    IMailReceiver *receiver = IMailReceiver::instance();
    ASSERT_TRUE(waitUntil([&] { return receiver->unSyncOldNumber(made.iID) >= 0; }));
    servers.addMessage(who, "INBOX", "From: a@example.test\r\nSubject: waiting on the server\r\n\r\nbody\r\n");
    ASSERT_EQ(receiver->syncAccount(made.iID, -1), 0);
    EXPECT_TRUE(waitUntil([&] { return mailWithSubject(made.iID, "waiting on the server") != 0; }));
    EXPECT_TRUE(servers.loggedInOverTls(who, "imap")) << "the check's and the receive's logins";

    // Sending.
    IMailSender *sender = IMailSender::instance();
    const int draft = sender->New();
    ASSERT_GT(draft, 0);
    store->Save_Draft_Of_Send(static_cast<unsigned>(made.iID), static_cast<unsigned>(draft), FOLDER_TYPE_DRAFTS);
    sender->setSender(draft, address);
    sender->setRecipients(draft, {QStringLiteral("someone@example.test")});
    sender->setSubject(draft, QStringLiteral("sent from the disk"));
    sender->setHtmlText(draft, QStringLiteral("<p>hello</p>"));
    ASSERT_EQ(sender->send(made.iID, draft, QString(), 0), 0);
    ASSERT_TRUE(waitUntil([&] {
        CMailInfo mail;
        return db->getMail(static_cast<unsigned>(draft), mail) && mail.iSendStatus >= kSendFailed
               && mail.iSendStatus <= kSendCancelled;
    }));
    const std::vector<testservers::Delivery> sent = servers.deliveriesBy(who);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].listener, "smtp");
    EXPECT_TRUE(sent[0].tls) << "upgraded before AUTH";
    EXPECT_EQ(sent[0].login, who.login);
}
