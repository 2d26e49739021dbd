// The new-account dialog over a real core: enabling, refused addresses, the
// manual section and its filling, immediate results of the core, the busy
// state and the domain pop-up.

#include "AccountDialogFixture.h"

#include "settings/NewAccountDlg.h"

#include "basewidgets/ComboBox.h"

#include "kelvane/NotifyCodes.h"

#include "testsupport/ScriptedServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <thread>

namespace {

using NewAccountDialog = AccountDialogFixture;

// Reads the rows in order whether or not the list is on screen, so an empty result means the popup
// holds no items, not merely that it is hidden.
QStringList popupTexts(NewAccountDlg &dialog)
{
    QStringList texts;
    for (int i = 0; i < dialog.domainPopup()->count(); ++i)
        texts << dialog.domainPopup()->item(i)->text();
    return texts;
}

} // namespace

TEST_F(NewAccountDialog, CreateIsEnabledByAnAddressAndAPassword)
{
    start();
    // Blanks count differently in the two fields: an address of three spaces leaves the button
    // disabled, while a password of three spaces enables it, since a password may consist of
    // spaces.
    const struct {
        const char *address;
        const char *password;
        bool enabled;
    } cases[] = {
        {"", "", false},       {"a@known.test", "", false}, {"", "pw", false},
        {"   ", "pw", false},  {"a@known.test", "   ", true}, {"a@known.test", "pw", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.address) + "/" + c.password);
        // Each row gets a fresh dialog, so no text or mode carries over from the row before.
        NewAccountDlg dialog;
        EXPECT_TRUE(dialog.manualSection()->isHidden()) << "automatic mode at first";
        EXPECT_FALSE(dialog.createButton()->isEnabled());
        dialog.addressEdit()->setText(c.address);
        dialog.passwordEdit()->setText(c.password);
        EXPECT_EQ(dialog.createButton()->isEnabled(), c.enabled);
    }
}

TEST_F(NewAccountDialog, AnAddressWithoutExactlyOneAtIsMarkedAndNeverReachesTheCore)
{
    start();
    // One address has two at signs and the other none, covering both ways to miss exactly one.
    for (const char *address : {"a@b@c", "abc"}) {
        SCOPED_TRACE(address);
        NewAccountDlg dialog;
        dialog.addressEdit()->setText(address);
        // The password is needed to enable the button: click() on a disabled button does nothing,
        // and the address check would never run.
        dialog.passwordEdit()->setText("pw");
        dialog.createButton()->click();
        EXPECT_TRUE(dialog.addressEdit()->styleSheet().contains("red"));
        EXPECT_FALSE(dialog.addressErrorLabel()->isHidden());
        EXPECT_EQ(dialog.addressErrorLabel()->text(), "Please fill in an effective email account");
        EXPECT_FALSE(dialog.checkStarted());
        EXPECT_TRUE(folders.made.empty());
        EXPECT_TRUE(listed().empty());
    }
}

TEST_F(NewAccountDialog, AnUnknownDomainOpensTheManualSectionWithServersMadeFromIt)
{
    start();
    const struct {
        const char *type;
        const char *incoming;
        const char *port;
    } cases[] = {{"IMAP", "imap.unknown.test", "143"}, {"POP", "pop.unknown.test", "110"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        NewAccountDlg dialog;
        // A port typed beforehand must survive the filling of the manual section, whereas the
        // incoming port is expected to follow the type.
        dialog.outgoingPortEdit()->setText("2525");
        // The chosen type supplies both the server prefix and the port: IMAP gives
        // imap.unknown.test and 143, POP gives pop.unknown.test and 110.
        dialog.serverTypeBox()->setCurrentText(c.type);
        dialog.addressEdit()->setText("someone@unknown.test");
        dialog.passwordEdit()->setText("pw");
        // For an unknown domain this click only opens and fills the manual section; no check
        // starts and no folders are made.
        dialog.createButton()->click();
        EXPECT_FALSE(dialog.manualSection()->isHidden());
        EXPECT_FALSE(dialog.returnButton()->isHidden());
        EXPECT_TRUE(dialog.manualButton()->isHidden());
        EXPECT_EQ(dialog.serverTypeBox()->currentText(), c.type) << "an unknown domain keeps the type";
        EXPECT_EQ(dialog.incomingServerEdit()->text(), c.incoming);
        EXPECT_EQ(dialog.outgoingServerEdit()->text(), "smtp.unknown.test");
        EXPECT_EQ(dialog.incomingPortEdit()->text(), c.port);
        EXPECT_EQ(dialog.outgoingPortEdit()->text(), "2525");
        // The sender name is the part of the address before the at sign.
        EXPECT_EQ(dialog.senderNameEdit()->text(), "someone");
        EXPECT_FALSE(dialog.checkStarted());
        EXPECT_TRUE(folders.made.empty());
    }
}

TEST_F(NewAccountDialog, AKnownDomainFillsTheManualSectionAndItsSslPorts)
{
    start();
    NewAccountDlg dialog;
    dialog.addressEdit()->setText("someone@known.test");
    dialog.manualButton()->click();
    // The type comes from the known domain's settings, as do the servers and ports below, unlike
    // the unknown domain, which keeps the type already chosen.
    EXPECT_EQ(dialog.serverTypeBox()->currentText(), "POP");
    EXPECT_EQ(dialog.incomingServerEdit()->text(), "127.0.0.1");
    EXPECT_EQ(dialog.incomingPortEdit()->text(), "110");
    EXPECT_EQ(dialog.outgoingServerEdit()->text(), "smtp.known.test");
    EXPECT_TRUE(dialog.outgoingSslButton()->isChecked());
    EXPECT_EQ(dialog.outgoingPortEdit()->text(), "25") << "the plain port is written after the SSL button";
    dialog.incomingSslButton()->setChecked(true);
    // The SSL port is the one configured for this domain, 1995, and not the usual 995.
    EXPECT_EQ(dialog.incomingPortEdit()->text(), "1995");
    // Changing the type writes the plain IMAP port, 1143, although SSL was on for POP. It must
    // also release the SSL button, because the setChecked(true) that follows emits a toggle only
    // when the state changes, and 1993 is expected from it.
    dialog.serverTypeBox()->setCurrentText("IMAP");
    EXPECT_EQ(dialog.incomingPortEdit()->text(), "1143");
    dialog.incomingSslButton()->setChecked(true);
    EXPECT_EQ(dialog.incomingPortEdit()->text(), "1993");
    dialog.outgoingSslButton()->setChecked(false);
    EXPECT_EQ(dialog.outgoingPortEdit()->text(), "25");
}

TEST_F(NewAccountDialog, SslOnAGuessedServerMovesOnlyTheUsualPorts)
{
    start();
    // Only the usual plain ports are swapped: 143 becomes 993, 110 becomes 995 and 25 becomes 465,
    // and each goes back when SSL is switched off. Anything else, such as 1430 or 587, stays put
    // in both directions.
    const struct {
        const char *type;
        bool incoming;
        const char *before;  // the field when the switch goes on
        const char *on;      // after it went on
        const char *off;     // after it went off again
    } cases[] = {
        {"IMAP", true, "143", "993", "143"},
        {"POP", true, "110", "995", "110"},
        {"IMAP", false, "25", "465", "25"},
        {"IMAP", true, "1430", "1430", "1430"}, // typed by the user
        {"IMAP", false, "587", "587", "587"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.before);
        NewAccountDlg dialog;
        dialog.addressEdit()->setText("someone@unknown.test");
        dialog.serverTypeBox()->setCurrentText(c.type);
        QLineEdit *port = c.incoming ? dialog.incomingPortEdit() : dialog.outgoingPortEdit();
        QPushButton *ssl = c.incoming ? dialog.incomingSslButton() : dialog.outgoingSslButton();
        // The port is set after the address and the type, so whatever those two fill in cannot
        // replace the value under test.
        port->setText(c.before);
        ssl->setChecked(true);
        EXPECT_EQ(port->text(), c.on);
        ssl->setChecked(false);
        EXPECT_EQ(port->text(), c.off);
    }
}

TEST_F(NewAccountDialog, ManualSettingsAreCheckedInOrderBeforeTheCoreIsAsked)
{
    start();
    // The rows fix the order of the checks: ports first, then the incoming server, then the
    // outgoing one. The first row breaks several rules at once and must report only the port. An
    // empty port counts as 0, and a server name of blanks counts as missing.
    const struct {
        const char *name;
        const char *incomingPort;
        const char *outgoingPort;
        const char *incoming;
        const char *outgoing;
        const char *message;
    } cases[] = {
        {"port 0 before empty servers", "0", "25", "", "", "Port number can not be 0!"},
        {"empty port", "143", "", "", "", "Port number can not be 0!"},
        {"no incoming server", "143", "25", "  ", "smtp.x.test", "Should write recipientServer!"},
        {"no outgoing server", "143", "25", "imap.x.test", " ", "Should write senderServer!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NewAccountDlg dialog;
        dialog.addressEdit()->setText("someone@x.test");
        dialog.passwordEdit()->setText("pw");
        // Opening the manual section fills its fields from the address, so the row's own values
        // have to be written afterwards.
        dialog.manualButton()->click();
        dialog.incomingPortEdit()->setText(c.incomingPort);
        dialog.outgoingPortEdit()->setText(c.outgoingPort);
        dialog.incomingServerEdit()->setText(c.incoming);
        dialog.outgoingServerEdit()->setText(c.outgoing);
        const QStringList boxes = boxesDuring([&] { dialog.createButton()->click(); });
        // Comparing with a one-element list also proves that the first failed check ends the
        // attempt: a second message box would make the lists differ.
        EXPECT_EQ(boxes, QStringList{c.message});
        EXPECT_FALSE(dialog.checkStarted());
        EXPECT_TRUE(folders.made.empty());
    }
}

TEST_F(NewAccountDialog, ImmediateResultsOfTheCoreShowAtOnce)
{
    // The account is configured before start(), so it already exists when the first row tries to
    // create it again.
    configureAccount("taken@known.test", "IMAP", 0);
    start();
    // "@known.test" has exactly one at sign, so it passes the dialog's own address check and is
    // refused by the core instead. The third row is a valid new address that fails only because
    // the folders are refused.
    const struct {
        const char *name;
        const char *address;
        bool manual;
        bool refuseFolders;
        const char *text;
    } cases[] = {
        {"-12 exists", "taken@known.test", true, false, "The account already exists!"},
        {"-13 bad address", "@known.test", false, false, "Check Fail!"},
        {"-14 no folders", "new@known.test", true, true, "Check Fail!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        folders.refuse = c.refuseFolders;
        NewAccountDlg dialog;
        dialog.addressEdit()->setText(c.address);
        dialog.passwordEdit()->setText("pw");
        if (c.manual) {
            dialog.manualButton()->click();
            // The known domain fills in POP; this switches to IMAP, the type the existing account
            // was configured with.
            dialog.serverTypeBox()->setCurrentText("IMAP");
        }
        dialog.createButton()->click();
        EXPECT_TRUE(dialog.checkStarted());
        // -10 is the code held while a check is still running. Any other value straight after the
        // click means the result arrived without waiting for events.
        EXPECT_NE(dialog.resultCode(), -10);
        EXPECT_EQ(dialog.statusText()->text(), c.text);
        EXPECT_FALSE(dialog.iconLabel()->pixmap(Qt::ReturnByValue).isNull()) << "the error picture";
        EXPECT_TRUE(dialog.finishButton()->isHidden());
        // The back button returns to the mode the attempt was made in.
        QPushButton *back = c.manual ? dialog.manualButton() : dialog.returnButton();
        QPushButton *other = c.manual ? dialog.returnButton() : dialog.manualButton();
        EXPECT_FALSE(back->isHidden());
        EXPECT_TRUE(other->isHidden());
        back->click();
        EXPECT_EQ(dialog.manualSection()->isHidden(), !c.manual);
        EXPECT_EQ(dialog.addressEdit()->text(), c.address) << "the fields stay as they were";
    }
    folders.refuse = false;
    // Only the account configured at the start is left, so none of the failed attempts added one
    // to the list.
    EXPECT_EQ(listed().size(), 1u);
}

// A check that hangs on a server that never answers: the busy state, and
// what must not disturb it.
TEST_F(NewAccountDialog, WhileTheCheckRunsCreateEnterAndOtherAccountsResultsDoNothing)
{
    scripted::ScriptedServer silent("", {scripted::Step("", scripted::Step::Stall)});
    CheckLoginThread::setTimeoutForTests(1000);  // the check ends at its time-out
    start();
    NewAccountDlg dialog;
    dialog.show();
    dialog.addressEdit()->setText("slow@stall.test");
    dialog.passwordEdit()->setText("pw");
    dialog.manualButton()->click();
    // Server and port are overwritten after the manual section has filled itself from stall.test,
    // pointing the check at the local silent server.
    dialog.incomingServerEdit()->setText("127.0.0.1");
    dialog.incomingPortEdit()->setText(QString::number(silent.port()));
    dialog.createButton()->click();
    // Everything below depends on a check that is still pending, so the test stops here if it is
    // not.
    ASSERT_EQ(dialog.resultCode(), -10);
    EXPECT_TRUE(dialog.checkStarted());
    EXPECT_EQ(dialog.statusText()->text(), "Checking...");
    EXPECT_TRUE(dialog.contentWidget()->isHidden());
    EXPECT_FALSE(dialog.button(QMessageBox::Cancel)->isHidden());
    ASSERT_EQ(folders.made.size(), 1u);
    // The id is taken now because the account leaves the list once its check has failed.
    const int id = listed().at(0).iID;
    testsupport::shoot(&dialog, "new-account-checking");

    // Calling the slot directly goes round the button, and the Return key below tries the keyboard
    // path; neither may start a second attempt.
    dialog.slotCreate();
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(folders.made.size(), 1u) << "no second account";

    // Another account's result, posted from a worker thread as the core does.
    std::thread other([id] {
        LoginFailData data;
        // The code 0 is a success for a different account. A dialog that ignored the id would take
        // it as its own result and show the finish button.
        data.accountId = id + 1000;
        data.code = 0;
        ExecNotify(kNotifyLogin, kLoginChecked, &data);
    });
    other.join();
    // Running the event loop gives a queued result the chance to arrive; without it the next
    // checks could pass just because nothing was delivered yet. 50 ms is far below the time-out of
    // 1000, so the dialog's own check is still running.
    QTest::qWait(50);
    EXPECT_EQ(dialog.resultCode(), -10);
    EXPECT_TRUE(dialog.finishButton()->isHidden());

    ASSERT_TRUE(waitUntil([&] { return dialog.resultCode() != -10; }));
    // Here the time-out ends the check, and the dialog reports it as -11.
    EXPECT_EQ(dialog.resultCode(), -11);
    EXPECT_FALSE(dialog.statusText()->text().isEmpty());
    EXPECT_FALSE(dialog.manualButton()->isHidden()) << "made in manual mode";
    EXPECT_TRUE(listed().empty()) << "the core removed the failed account";
    testsupport::shoot(&dialog, "new-account-failed");
}

TEST_F(NewAccountDialog, TheDomainPopupOffersTheMatchingSuffixes)
{
    start();
    NewAccountDlg dialog;
    dialog.show();
    const QStringList all = {"@example.test", "@example.net", "@example.org", "@example.com", "@exmail.test",
                             "@mail.test",    "@post.test",   "@box.test",    "@inbox.test", "@web.test"};
    ASSERT_EQ(dialog.domainSuffixes(), all) << "ten: the service's own domain first, in lower case";

    QStringList named;
    for (const QString &suffix : all)
        named << "name" + suffix;
    const struct {
        const char *typed;
        QStringList shown;
    } cases[] = {
        {"name", named},
        {"name@EX", {"name@example.test", "name@example.net", "name@example.org", "name@example.com",
                     "name@exmail.test"}},
        {"name@exa", {"name@example.test", "name@example.net", "name@example.org", "name@example.com"}},
        {"name@zz", {}},
        {"name@example.net", {}}, // typed whole: nothing left to suggest
        {"name@Example.NE", {"name@example.net"}},
        {"", all},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The "x" first brings up all ten suggestions, so each row has to narrow or clear a filled
        // list, and the text is certain to change even if two rows were alike.
        dialog.addressEdit()->setText("x");
        dialog.addressEdit()->setText(c.typed);
        EXPECT_EQ(popupTexts(dialog), c.shown);
        EXPECT_EQ(dialog.domainPopup()->isVisible(), !c.shown.isEmpty());
    }

    dialog.addressEdit()->setText("me@ex");
    dialog.addressEdit()->setFocus();
    QTest::keyClick(dialog.domainPopup(), Qt::Key_Down);
    QTest::keyClick(dialog.domainPopup(), Qt::Key_Down);
    EXPECT_EQ(dialog.domainPopup()->currentRow(), 1);
    QTest::keyClick(dialog.domainPopup(), Qt::Key_Up);
    QTest::keyClick(dialog.domainPopup(), Qt::Key_Return);
    EXPECT_EQ(dialog.addressEdit()->text(), "me@example.test");
    EXPECT_FALSE(dialog.domainPopup()->isVisible());
    EXPECT_FALSE(dialog.checkStarted()) << "taking a suggestion creates nothing";

    dialog.addressEdit()->setText("me@ex");
    QTest::mouseClick(dialog.domainPopup()->viewport(), Qt::LeftButton, {},
                      dialog.domainPopup()->visualItemRect(dialog.domainPopup()->item(3)).center());
    EXPECT_EQ(dialog.addressEdit()->text(), "me@example.com");

    // Escape closes an open list only; with none open it leaves the dialog.
    dialog.addressEdit()->setText("me@ex");
    ASSERT_TRUE(dialog.domainPopup()->isVisible());
    QTest::keyClick(dialog.addressEdit(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.domainPopup()->isVisible());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.addressEdit()->text(), "me@ex");
    // The list is closed by now, so the same key reaches the dialog and ends it without accepting.
    QTest::keyClick(dialog.addressEdit(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
}

TEST_F(NewAccountDialog, ServerNamesAreMadeFromTheTextAfterTheLastAt)
{
    const struct {
        const char *text;
        const char *word;
        const char *name;
    } cases[] = {{"a@b.test", "IMAP", "imap.b.test"}, {"a@b@c.test", "smtp", "smtp.c.test"}, {"plain", "POP", "pop.plain"}};
    // The function is called on the class without a dialog, so this test has no need of start().
    for (const auto &c : cases)
        EXPECT_EQ(NewAccountDlg::makeServerName(c.text, c.word), c.name) << c.text;
}

// Takes a picture of each mode from one dialog, the second after the manual section has been
// opened and filled.
TEST_F(NewAccountDialog, Screenshots)
{
    start();
    NewAccountDlg dialog;
    dialog.addressEdit()->setText("someone@example.test");
    dialog.domainPopup()->hide();
    dialog.passwordEdit()->setText("pw");
    testsupport::shoot(&dialog, "new-account-automatic");
    dialog.manualButton()->click();
    testsupport::shoot(&dialog, "new-account-manual");
}
