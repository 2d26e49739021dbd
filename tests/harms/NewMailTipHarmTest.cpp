// The new-mail pop-up after one new mail into an inbox of 2,000: it shows
// that one mail (not a count of every mail the account ever stored), and its
// close button lies whole inside it.
#include "PersonHarmsFixture.h"

#include "shell/NewMailTip.h"
#include "shell/NumberSelectionDialog.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "imap/CcxSocketImap.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <atomic>
#include <ctime>
#include <mutex>

namespace personharms {

class PersonHarmsNewMailTip : public PersonHarms {
protected:
    void TearDown() override
    {
        DeleteNotify(&PersonHarmsNewMailTip::heard, this);
        PersonHarms::TearDown();
    }

    // The ends of the account's receive passes and the announcements, as the
    // core posts them (on its own threads).
    static void heard(int code, void *data, void *context)
    {
        auto *self = static_cast<PersonHarmsNewMailTip *>(context);
        if (code == kAccountMailStored && data)
            ++self->passEnds;
        if (code == kNewMailAnnounced && data) {
            std::lock_guard<std::mutex> lock(self->lock);
            self->announced.push_back(*static_cast<const NewMailData *>(data));
        }
    }

    // The inbox's message count as the server answers STATUS (0 without
    // an answer).
    uint64_t serverCount()
    {
        CcxSocketImap imap;
        EXPECT_TRUE(imap.Connect(servers.host(), servers.imapPort())) << imap.lastErrorText();
        EXPECT_TRUE(imap.Login(account.login, account.password)) << imap.lastErrorText();
        const std::optional<uint64_t> count = imap.StatusOfMailbox("INBOX");
        imap.Logout();
        return count ? *count : 0;
    }

    std::atomic<int> passEnds{0};
    std::mutex lock;
    std::vector<NewMailData> announced;
};

TEST_P(PersonHarmsNewMailTip, OneNewMailAfterTwoThousandIsShownAsOneWithItsCloseButtonWhole)
{
    account = servers.newAccount("harmtip", {}, true);
    walkthrough::seed(servers, account, walkthrough::makeMailbox(9, std::time(nullptr)));
    // The mails are written into the server's folder behind its back. The
    // server is asked for the folder's count before the program starts, as
    // a delivery through it would have made it read the files: on a loaded
    // machine the program's own first count (a new account's older mail)
    // otherwise now and then found the folder empty, offered nothing and
    // received nothing (4 of 18 runs under a CPU hog; 0 of 13 with this).
    ASSERT_GE(serverCount(), 2000u) << "the server does not count the mail the test wrote into its inbox";
    AddNotify(kNotifyStored, &PersonHarmsNewMailTip::heard, this);
    AddNotify(kNotifyMail, &PersonHarmsNewMailTip::heard, this);
    // The older mail the new account's server holds is offered: all of it.
    int offered = -100;
    handlers[QStringLiteral("NumberSelectionDialog")] = [this, &offered](QDialog *d) {
        auto *offer = static_cast<NumberSelectionDialog *>(d);
        offered = offer->count();
        click(offer->allButton());
        click(offer->button(QMessageBox::Ok));
    };
    ASSERT_NO_FATAL_FAILURE(startWithAccount("harmtip"));
    const int inbox = IMailFolder::Instance()->inboxID(accountId());
    ASSERT_TRUE(waitUntil([&] {
        return IMailList::instance()->totalMailNumber() >= 2000 && !ShellServices::instance()->isCollecting(inbox);
    })) << IMailList::instance()->totalMailNumber() << " listed; the inbox holds "
        << IMailFolder::Instance()->mailNumber(inbox) << ", shown folder " << IMailList::instance()->currentMailFolder()
        << " (inbox " << inbox << "), collecting " << ShellServices::instance()->isCollecting(inbox)
        << ", offers pending " << window()->pendingCollectFolders().size() << ", offered " << offered
        << ", older mail counted " << ShellServices::instance()->unSyncOldNumber(inbox) << " in the inbox, "
        << ShellServices::instance()->unSyncOldNumber(accountId()) << " in the account";
    // What the first receive announced goes, as it goes after the person is back.
    NewMailTip::closeAll();
    const int before = passEnds;
    std::string earlier;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const NewMailData &data : announced)
            earlier += std::to_string(data.mailCount) + " ";
        announced.clear();
    }

    servers.addMessage(account, "INBOX",
                       "From: Nia Newcomer <nia@example.org>\r\nTo: " + account.address +
                           "\r\nSubject: The one new mail\r\nMessage-ID: <one-new@example.org>\r\n\r\nHello.\r\n");
    ASSERT_NO_FATAL_FAILURE(click(toolButton("m_receiveMailButton")));
    ASSERT_TRUE(receiveUntil([&] { return shownMail(QStringLiteral("The one new mail")) != 0; }));
    const int mail = shownMail(QStringLiteral("The one new mail"));
    ASSERT_TRUE(waitUntil([&] { return passEnds > before; }));
    NewMailTip *tip = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (NewMailTip *shown : NewMailTip::shown())
            if (shown->isVisible())
                tip = shown;
        return tip != nullptr;
    })) << "no pop-up for the new mail";
    {
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_EQ(announced.size(), 1u) << "announced before: " << earlier;
        EXPECT_EQ(announced[0].mailCount, 1) << "announced before: " << earlier;
    }
    EXPECT_EQ(NewMailTip::shown().size(), 1);
    EXPECT_EQ(tip->mailId(), mail) << "the pop-up shows the mail, not a count: " << tip->textLabel()->text().toStdString();
    EXPECT_EQ(tip->textLabel()->text(), QStringLiteral("The one new mail"));

    QPushButton *close = tip->closeButton();
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->geometry(), QRect(270, 5, 24, 24));
    EXPECT_TRUE(tip->rect().adjusted(1, 1, -1, -1).contains(close->geometry())) << "inside the border";
    EXPECT_LT(tip->accountLabel()->geometry().right(), close->geometry().left()) << "the sender ends before it";
    const QImage shot = tip->grab().toImage();
    testsupport::saveShot(shot, shotName("new-mail-tip"));
    const QImage button = close->grab().toImage();
    EXPECT_FALSE(testsupport::holdsOneColour(button)) << "the close button shows its picture";
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonHarmsNewMailTip, ::testing::Values("zh_CN", "en"));

} // namespace personharms
