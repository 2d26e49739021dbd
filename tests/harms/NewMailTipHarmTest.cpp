// The new-mail pop-up after one new mail into an inbox of 2,000: it shows
// that one mail (not a count of every mail the account ever stored), and its
// close button lies whole inside it.
#include "PersonHarmsFixture.h"

#include "shell/NewMailTip.h"
#include "shell/NumberSelectionDialog.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"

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

    std::atomic<int> passEnds{0};
    std::mutex lock;
    std::vector<NewMailData> announced;
};

TEST_P(PersonHarmsNewMailTip, OneNewMailAfterTwoThousandIsShownAsOneWithItsCloseButtonWhole)
{
    account = servers.newAccount("harmtip", {}, true);
    walkthrough::seed(servers, account, walkthrough::makeMailbox(9, std::time(nullptr)));
    AddNotify(kNotifyStored, &PersonHarmsNewMailTip::heard, this);
    AddNotify(kNotifyMail, &PersonHarmsNewMailTip::heard, this);
    // The older mail the new account's server holds is offered: all of it.
    handlers[QStringLiteral("NumberSelectionDialog")] = [this](QDialog *d) {
        auto *offer = static_cast<NumberSelectionDialog *>(d);
        click(offer->allButton());
        click(offer->button(QMessageBox::Ok));
    };
    ASSERT_NO_FATAL_FAILURE(startWithAccount("harmtip"));
    const int inbox = IMailFolder::Instance()->inboxID(accountId());
    ASSERT_TRUE(waitUntil([&] {
        return IMailList::instance()->totalMailNumber() >= 2000 && !ShellServices::instance()->isCollecting(inbox);
    })) << IMailList::instance()->totalMailNumber() << " listed";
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
