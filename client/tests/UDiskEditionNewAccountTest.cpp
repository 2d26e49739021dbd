// The new-account dialog in both editions over a real core: the USB-disk
// edition's user name beside the fixed domain, its pre-fill, the composed
// address, no SSL choice and no completion list.
#include "AccountDialogFixture.h"
#include "UDiskEditionTest.h"

#include "settings/NewAccountDlg.h"

#include "basewidgets/ComboBox.h"

#include "testsupport/ScriptedServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// The deployment's own domain is "known.test", a service of the fixture's
// table (IMAP preferred: no; plain IMAP port 1143, SMTP over SSL).
class UDiskEditionNewAccount : public AccountDialogFixture {
protected:
    void SetUp() override
    {
        AccountDialogFixture::SetUp();
        ownDomain("known.test");
    }
    void ownDomain(const std::string &domain) { writeServerConfig({{"servicedomain", domain}}); }

    // What the user types into the address edit: the user name in the
    // edition, the whole address in the desktop edition.
    static QString Typed(const QString &user, const QString &domain) { return kUDiskEdition ? user : user + domain; }

    static QStringList SslTicks(NewAccountDlg &dialog)
    {
        QStringList ticks;
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            if (button->text() == QLatin1String("SSL"))
                ticks << button->objectName();
        return ticks;
    }
};

} // namespace

TEST_F(UDiskEditionNewAccount, UserNameBesideTheFixedDomainPrefilledFromTheFirstAccount)
{
    const struct {
        const char *name;
        std::vector<std::string> accounts;
        const char *udiskUser; // the desktop edition pre-fills nothing
    } cases[] = {
        {"no account", {}, ""},
        {"two accounts", {"first@known.test", "second@other.test"}, "first"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string &address : c.accounts)
            seedAccount(address);
        start();
        NewAccountDlg dialog;
        const QString user = ForEdition(QString(), QString::fromLatin1(c.udiskUser));
        EXPECT_EQ(dialog.addressEdit()->text(), user);
        EXPECT_EQ(dialog.senderNameEdit()->text(), user);
        EXPECT_FALSE(dialog.createButton()->isEnabled()) << "not until a password is typed";
        dialog.passwordEdit()->setText("pw");
        EXPECT_EQ(dialog.createButton()->isEnabled(), !user.isEmpty());
        dialog.addressEdit()->setText("  ");
        EXPECT_FALSE(dialog.createButton()->isEnabled()) << "a blank user name is none";

        EXPECT_EQ(dialog.addressEdit()->objectName(),
                  ForEdition(QStringLiteral("m_setEdit"), QStringLiteral("m_accountEdit_WithDomainComboBox")));
        ASSERT_EQ(dialog.domainBox() != nullptr, kUDiskEdition);
        if (kUDiskEdition) {
            EXPECT_EQ(dialog.domainBox()->objectName(), "m_domainComboBox");
            EXPECT_EQ(dialog.domainBox()->count(), 1);
            EXPECT_EQ(dialog.domainBox()->currentText(), "@known.test");
            EXPECT_FALSE(dialog.domainBox()->isEnabled());
        }
        EXPECT_EQ(SslTicks(dialog).size(), ForEdition(2, 0));
        EXPECT_EQ(dialog.incomingSslButton() != nullptr, !kUDiskEdition);
        manager.reset();
    }
}

TEST_F(UDiskEditionNewAccount, AFullAddressInTheUserNameIsRefusedWithoutACoreCall)
{
    start();
    NewAccountDlg dialog;
    dialog.addressEdit()->setText("someone@other.test");
    dialog.passwordEdit()->setText("pw");
    dialog.createButton()->click();
    const QString red = QStringLiteral("QLineEdit {border: 1px solid red ;}");
    // The desktop edition takes it as an address of an unknown domain and
    // opens its server page; the edition's composed address has two at signs.
    EXPECT_EQ(dialog.addressEdit()->styleSheet(), ForEdition(QString(), red));
    EXPECT_EQ(dialog.addressErrorLabel()->isHidden(), !kUDiskEdition);
    if (kUDiskEdition) {
        EXPECT_EQ(dialog.addressErrorLabel()->text(), "Please fill in an effective email account");
    }
    EXPECT_EQ(dialog.manualSection()->isHidden(), kUDiskEdition);
    EXPECT_FALSE(dialog.checkStarted());
    EXPECT_TRUE(folders.made.empty());
    EXPECT_TRUE(listed().empty());
}

TEST_F(UDiskEditionNewAccount, ServerTypeRefillsServersAndPortsFromTheComposedAddress)
{
    struct Fill {
        const char *type;
        const char *incoming;
        const char *incomingPort;
        const char *outgoing;
        const char *outgoingPort;
    };
    const struct {
        const char *domain;
        std::vector<Fill> fills; // in order: the lookup's choice, then each type chosen
    } cases[] = {
        {"known.test",
         {{"POP", "127.0.0.1", "110", "smtp.known.test", "25"},
          {"IMAP", "127.0.0.1", "1143", "smtp.known.test", "25"},
          {"POP", "127.0.0.1", "110", "smtp.known.test", "25"}}},
        {"nowhere.test",
         {{"IMAP", "imap.nowhere.test", "143", "smtp.nowhere.test", "2525"},
          {"POP", "pop.nowhere.test", "110", "smtp.nowhere.test", "2525"},
          {"IMAP", "imap.nowhere.test", "143", "smtp.nowhere.test", "2525"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.domain);
        ownDomain(c.domain);
        start();
        NewAccountDlg dialog;
        dialog.outgoingPortEdit()->setText("2525");
        dialog.addressEdit()->setText(Typed("someone", QStringLiteral("@") + QLatin1String(c.domain)));
        dialog.passwordEdit()->setText("pw");
        dialog.manualButton()->click();
        for (size_t i = 0; i < c.fills.size(); ++i) {
            const Fill &f = c.fills[i];
            SCOPED_TRACE(f.type);
            if (i > 0)
                dialog.serverTypeBox()->setCurrentText(f.type);
            EXPECT_EQ(dialog.serverTypeBox()->currentText(), f.type);
            EXPECT_EQ(dialog.incomingServerEdit()->text(), f.incoming);
            EXPECT_EQ(dialog.incomingPortEdit()->text(), f.incomingPort);
            EXPECT_EQ(dialog.outgoingServerEdit()->text(), f.outgoing);
            EXPECT_EQ(dialog.outgoingPortEdit()->text(), f.outgoingPort) << "the plain port, whatever SSL offers";
        }
        manager.reset();
    }
}

// A check that hangs on a server that never answers: the record the dialog
// handed over, and a second create meanwhile.
TEST_F(UDiskEditionNewAccount, TheManualPathCreatesWithSslOffAndOnceWhileTheCheckRuns)
{
    scripted::ScriptedServer silent("", {scripted::Step("", scripted::Step::Stall)});
    CheckLoginThread::setTimeoutForTests(1000);  // the check ends at its time-out
    start();
    NewAccountDlg dialog;
    dialog.show();
    dialog.addressEdit()->setText(Typed("slow", "@known.test"));
    dialog.passwordEdit()->setText("pw");
    dialog.manualButton()->click();
    dialog.serverTypeBox()->setCurrentText("IMAP");
    dialog.incomingServerEdit()->setText("127.0.0.1");
    dialog.incomingPortEdit()->setText(QString::number(silent.port()));
    dialog.createButton()->click();
    ASSERT_EQ(dialog.resultCode(), -10);
    ASSERT_EQ(listed().size(), 1u);
    const MailAccount made = listed().front();
    EXPECT_EQ(made.sAccount, "slow@known.test");
    EXPECT_EQ(made.iRecPort, silent.port());
    EXPECT_EQ(made.iSendPort, 25);
    EXPECT_FALSE(made.bRecSSL);
    // The known domain sends over SSL: the desktop edition ticked it.
    EXPECT_EQ(made.bSendSSL, !kUDiskEdition);

    dialog.createButton()->click();
    dialog.slotCreate();
    EXPECT_EQ(folders.made.size(), 1u) << "no second account while the check runs";
    ASSERT_TRUE(waitUntil([&] { return dialog.resultCode() != -10; }));
}

TEST_F(UDiskEditionNewAccount, NoCompletionListInTheEdition)
{
    start();
    NewAccountDlg dialog;
    dialog.show();
    for (const char *typed : {"me", "me@kn", "me@known.te"}) {
        SCOPED_TRACE(typed);
        dialog.addressEdit()->setText(typed);
        EXPECT_EQ(dialog.domainPopup()->isVisible(), !kUDiskEdition);
    }
}

TEST_F(UDiskEditionNewAccount, Screenshot)
{
    if (!kUDiskEdition)
        GTEST_SKIP() << "the desktop edition's dialog has its own screenshots";
    seedAccount("first@known.test");
    start();
    AsTheProgramShows program;
    NewAccountDlg dialog;
    dialog.passwordEdit()->setText("secret");
    dialog.manualButton()->click();
    testsupport::shoot(&dialog, QStringLiteral("udisk-new-account"));
}
