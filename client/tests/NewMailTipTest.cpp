// The new-mail pop-ups: what they show, where they stand, how they are
// reused, their sound and their closing once the user is back.
#include "ShellFakes.h"

#include "browse/MailReaderWindow.h"
#include "shell/InputWatcher.h"
#include "shell/MainWindow.h"
#include "shell/NewMailTip.h"

#include "basewidgets/WidgetUtil.h"

#include "base/Notify.h"
#include "testsupport/EventLoop.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

// Checks the new-mail pop-ups through the static functions of NewMailTip: showText turns a
// NewMailData into pop-ups, shown() lists those in view from the bottom up, and pool() holds the
// pair that is reused. Fakes replace the senders, the inbox lookup, the sound and the input
// watcher, so a test decides itself when the user is back. The pop-ups belong to the process and
// not to a test, which is why the fixture closes them and flushes their deletion after each of its
// tests.
class FakeWatcher : public InputWatcher {
public:
    void watch(std::function<void()> seen) override { m_seen = std::move(seen); }
    bool isWatching() const override { return bool(m_seen); }
    void input()
    {
        // The callback is moved out and the member cleared before the call, so isWatching() is
        // already false inside it, and a callback that calls watch() again keeps its new
        // registration. The explicit null matters because a moved-from std::function is left in an
        // unspecified state.
        auto seen = std::move(m_seen);
        m_seen = nullptr;
        if (seen)
            seen();
    }

private:
    std::function<void()> m_seen;
};

class FakeTipServices : public NewMailTipServices {
public:
    FakeTipServices() { install(this); }
    // Installing null takes back the pointer to this object before it dies, so no later call
    // reaches a destroyed fake.
    ~FakeTipServices() override { install(nullptr); }
    QString senderOf(int mailId) override { return senders.value(mailId); }
    QString subject(int mailId) override { return QStringLiteral("Subject %1").arg(mailId); }
    int inboxId(int accountId) override
    {
        // The request is recorded so that a click test can tell whether an inbox was wanted and
        // whose; account 5, for example, gets folder 105.
        inboxAsked.push_back(accountId);
        return 100 + accountId;
    }
    void playSound() override { ++plays; }
    InputWatcher *inputWatcher() override { return &watcher; }

    QMap<int, QString> senders;
    std::vector<int> inboxAsked;
    int plays = 0;
    FakeWatcher watcher;
};

// An empty id list with a count asks for one summary pop-up; a filled list asks for a pop-up per
// mail.
NewMailData Mails(int account, std::vector<int> ids, int count)
{
    NewMailData data;
    data.accountId = account;
    data.mailIds = std::move(ids);
    data.mailCount = count;
    return data;
}

// The expected top-left corner, with 0 as the lowest place. On an available area of 1920 by 1040,
// Slot(0) is (1600, 940) and Slot(1) is (1600, 840).
QPoint Slot(int fromBottom)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return {area.width() - 320, area.height() - 100 * (fromBottom + 1)};
}

// The mail ids from the lowest pop-up to the highest; a summary counts as -1.
std::vector<int> ShownMails()
{
    std::vector<int> ids;
    for (NewMailTip *tip : NewMailTip::shown())
        ids.push_back(tip->mailId());
    return ids;
}

class NewMailTipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.accountList = {MakeAccount(4, "a@example.com"), MakeAccount(5, "b@example.com")};
        // Mail 11 has a display name and mail 12 a bare address; an id not listed gives an empty
        // sender.
        tips.senders = {{11, "Alice Long <alice@example.com>"}, {12, "bob@example.com"}};
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the pop-ups go while the fake services are
        // still installed.
        NewMailTip::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    RecordingServices services;
    FakeTipServices tips;
};

} // namespace

TEST_F(NewMailTipTest, SummaryShowsTheCountUnderTheAccountsAddress)
{
    NewMailTip::showText(Mails(4, {}, 3));
    ASSERT_EQ(NewMailTip::shown().size(), 1);
    NewMailTip *tip = NewMailTip::shown().first();
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->mailId(), -1);
    EXPECT_EQ(tip->accountLabel()->text(), "a@example.com");
    EXPECT_EQ(tip->textLabel()->text(), NewMailTip::tr("You received") + " 3 " + NewMailTip::tr("emails"));
    EXPECT_EQ(tip->pos(), Slot(0));
    // Both pop-ups of the pair exist as soon as one is shown; the second waits hidden.
    EXPECT_EQ(NewMailTip::pool().size(), 2);

    NewMailTip::showText(Mails(9, {}, 7)); // no such account: an empty address
    EXPECT_EQ(NewMailTip::shown().last()->accountLabel()->text(), "");
}

TEST_F(NewMailTipTest, OnePopUpPerMailStackedUpwards)
{
    NewMailTip::showText(Mails(4, {11, 12}, 2));
    ASSERT_EQ(ShownMails(), (std::vector<int>{11, 12}));
    EXPECT_EQ(NewMailTip::shown()[0]->pos(), Slot(0));
    EXPECT_EQ(NewMailTip::shown()[1]->pos(), Slot(1));
    EXPECT_EQ(NewMailTip::shown()[0]->accountLabel()->text(), "Alice Long");
    EXPECT_EQ(NewMailTip::shown()[1]->textLabel()->text(), "Subject 12");
    EXPECT_EQ(NewMailTip::shown()[0]->accountId(), 4);
}

TEST_F(NewMailTipTest, SummaryRemovesOnlyItsOwnAccountsMailPopUps)
{
    struct Case {
        int summaryAccount;
        std::vector<int> shownAfter;
    };
    // Both cases start from mail 11 of account 4. A summary of account 4 replaces it and takes the
    // lowest place; a summary of account 5 leaves it there and stands above it in Slot(1).
    for (const Case &c : {Case{4, {-1}}, Case{5, {11, -1}}}) {
        NewMailTip::showText(Mails(4, {11}, 1));
        NewMailTip::showText(Mails(c.summaryAccount, {}, 3));
        EXPECT_EQ(ShownMails(), c.shownAfter) << "summary of account " << c.summaryAccount;
        EXPECT_EQ(NewMailTip::shown().last()->pos(), Slot(int(c.shownAfter.size()) - 1));
        // The pool is counted as well, since a pop-up dropped from shown() could still be standing
        // on the screen.
        int visible = 0;
        for (NewMailTip *tip : NewMailTip::pool())
            visible += tip->isVisible();
        EXPECT_EQ(visible, int(c.shownAfter.size()));
        NewMailTip::closeAll();
    }
}

TEST_F(NewMailTipTest, AThirdMailReusesAPopUpRoundRobinAndPutsItOnTop)
{
    NewMailTip::showText(Mails(4, {11, 12}, 2));
    NewMailTip *first = NewMailTip::shown()[0];
    NewMailTip *second = NewMailTip::shown()[1];
    // Mail 13 takes the pop-up that held 11, the older one. The other sinks to Slot(0) and the
    // reused one moves above it, so the newest mail is on top; mail 14 then takes the other in
    // turn.
    NewMailTip::showText(Mails(4, {13}, 1));
    EXPECT_EQ(ShownMails(), (std::vector<int>{12, 13}));
    EXPECT_EQ(NewMailTip::shown()[1], first);
    EXPECT_EQ(second->pos(), Slot(0));
    EXPECT_EQ(first->pos(), Slot(1));
    NewMailTip::showText(Mails(4, {14}, 1));
    EXPECT_EQ(ShownMails(), (std::vector<int>{13, 14}));
    EXPECT_EQ(NewMailTip::shown()[1], second);
    EXPECT_EQ(NewMailTip::pool().size(), 2) << "never more than two pop-ups";

    // A pop-up closed by its button is taken first by the next mail.
    QTest::mouseClick(first->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(first->isHidden());
    NewMailTip::showText(Mails(4, {15}, 1));
    EXPECT_EQ(ShownMails(), (std::vector<int>{14, 15}));
    EXPECT_EQ(NewMailTip::shown()[1], first);
    EXPECT_EQ(second->pos(), Slot(0));
}

TEST_F(NewMailTipTest, SettingsSwitchOffThePopUpOrTheSound)
{
    struct Case {
        QString popUp; // item 3
        QString sound; // item 4
        int plays;
        int shown;
    };
    // Only the exact lower-case "false" switches something off: an empty setting and "False" both
    // leave it on. The two settings act separately, so a silent pop-up and a sound without a
    // pop-up are both possible.
    const Case cases[] = {
        {"", "", 1, 1},          {"true", "true", 1, 1},   {"false", "", 1, 0},
        {"", "false", 0, 1},     {"False", "False", 1, 1}, {"false", "false", 0, 0},
    };
    for (const Case &c : cases) {
        services.items[3] = c.popUp;
        services.items[4] = c.sound;
        // The counter is shared by the cases and has to start from zero in each.
        tips.plays = 0;
        NewMailTip::showText(Mails(4, {11}, 1));
        EXPECT_EQ(tips.plays, c.plays) << c.popUp.toStdString() << "/" << c.sound.toStdString();
        EXPECT_EQ(NewMailTip::shown().size(), c.shown) << c.popUp.toStdString() << "/" << c.sound.toStdString();
        NewMailTip::closeAll();
    }
}

TEST_F(NewMailTipTest, LongTextsEndInDotsWithinTheWidth)
{
    const QString suffix = " ...";
    const QString longName = QString("Bartholomew Maximilian Featherstonehaugh-Cholmondeley");
    // Makes sure the name is really too wide in the font at hand; otherwise nothing would be cut
    // and the checks below would prove nothing.
    ASSERT_GT(GetStringWidth(longName), 170);
    const QString cut = NewMailTip::shortened(longName, 170);
    EXPECT_TRUE(cut.endsWith(suffix)) << cut.toStdString();
    EXPECT_TRUE(longName.startsWith(cut.chopped(suffix.size())));
    // The limit holds for the text before the dots. The dots come on top of it, so the whole may
    // exceed 170 by their width.
    EXPECT_LE(GetStringWidth(cut.chopped(suffix.size())), 170);
    EXPECT_LE(GetStringWidth(cut), 170 + GetStringWidth(suffix));
    EXPECT_EQ(NewMailTip::shortened("Bob", 170), "Bob");
    EXPECT_EQ(NewMailTip::shortened("", 170), "");

    // The sender, in the label's bold face, ends in its dots within the
    // label, which stops short of the close button.
    tips.senders[20] = longName + " <bart@example.com>";
    NewMailTip::showText(Mails(4, {20}, 1));
    QLabel *account = NewMailTip::shown().first()->accountLabel();
    EXPECT_TRUE(account->font().bold());
    EXPECT_TRUE(account->text().endsWith(suffix)) << account->text().toStdString();
    EXPECT_TRUE(longName.startsWith(account->text().chopped(suffix.size())));
    // Measured with the label's own font, because the same text can be wider in bold.
    EXPECT_LE(QFontMetrics(account->font()).horizontalAdvance(account->text()), account->width());
    auto *close = NewMailTip::shown().first()->findChild<QPushButton *>(QStringLiteral("closeButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_LE(account->geometry().right(), close->geometry().left());
}

TEST_F(NewMailTipTest, PopUpsStayUntilInputThenGoUnlessThePointerRestsOnOne)
{
    NewMailTip::showText(Mails(4, {11, 12}, 2));
    QTimer *timer = NewMailTip::closeTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(tips.watcher.isWatching());
    // The countdown waits for input, so a user who is away still finds the pop-ups on coming back.
    EXPECT_FALSE(timer->isActive()) << "no countdown before the user is back";
    QTest::qWait(50);
    EXPECT_EQ(NewMailTip::shown().size(), 2);

    tips.watcher.input();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_TRUE(timer->isSingleShot());

    NewMailTip *tip = NewMailTip::shown().first();
    // Enter and Leave are sent straight to the pop-up, so the test does not depend on where the
    // real pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(tip, &enter);
    EXPECT_FALSE(timer->isActive()) << "the pointer on a pop-up keeps them all";
    EXPECT_TRUE(tip->closeButton()->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(tip, &leave);
    EXPECT_TRUE(timer->isActive());
    // The second of slack under the 5000 ms allows for a slow machine, while a resumed countdown
    // that had run down would still show.
    EXPECT_EQ(timer->remainingTime() > 4000, true) << "a full countdown again";
    EXPECT_FALSE(tip->closeButton()->isVisible());

    // Restarted with 30 ms to spare the test the full five seconds.
    timer->setInterval(30);
    timer->start();
    EXPECT_TRUE(testsupport::waitUntil([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return NewMailTip::shown().isEmpty();
    }));
    // The timer outlives the pop-ups it closed, so its interval is put back for whatever is shown
    // next.
    timer->setInterval(5000);
    // The time-out deletes the pair rather than hiding it, hence the new pair below.
    EXPECT_TRUE(NewMailTip::pool().isEmpty());

    NewMailTip::showText(Mails(4, {11}, 1));
    EXPECT_EQ(NewMailTip::pool().size(), 2) << "a fresh pair after the time-out";
    EXPECT_TRUE(tips.watcher.isWatching());
}

TEST(NewMailTipInput, TheApplicationsInputIsSeenOnce)
{
    AppInputWatcher watcher;
    QWidget widget;
    widget.show();
    int seen = 0;
    watcher.watch([&seen] { ++seen; });
    EXPECT_TRUE(watcher.isWatching());
    QTest::qWait(20);
    // Showing a widget is no input by itself.
    EXPECT_EQ(seen, 0);
    // Two inputs follow, yet the count stays at one, because the watcher lets go of its callback
    // at the first.
    QTest::keyClick(&widget, Qt::Key_A);
    QTest::mouseMove(&widget, QPoint(5, 5));
    QTest::qWait(20);
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(watcher.isWatching());

    // Under X11 the server's idle time, elsewhere the application's events.
    if (QGuiApplication::platformName() == "xcb")
        EXPECT_NE(dynamic_cast<XssInputWatcher *>(DefaultInputWatcher()), nullptr);
    else
        EXPECT_NE(dynamic_cast<AppInputWatcher *>(DefaultInputWatcher()), nullptr);
}

TEST_F(NewMailTipTest, ClickOpensTheInboxOrTheMail)
{
    MainWindow::setTrayAvailableForTests(1);
    NewMailTip::showText(Mails(4, {11}, 1));
    // The point (150, 60) is well away from the close button, which covers 24 pixels from (270,
    // 5), so the click lands on the body.
    QTest::mouseClick(NewMailTip::shown().first(), Qt::LeftButton, {}, QPoint(150, 60));
    MailReaderWindow *reader = MailReaderWindow::findWindow(11);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->isVisible());
    EXPECT_TRUE(NewMailTip::shown().first()->isVisible()) << "the pop-up stays";
    // A pop-up for a single mail opens that mail without asking for an inbox.
    EXPECT_TRUE(tips.inboxAsked.empty());
    MailReaderWindow::closeAll();

    NewMailTip::showText(Mails(5, {}, 4));
    // The right button works like the left one, and a summary leads to the inbox of its own
    // account.
    QTest::mouseClick(NewMailTip::shown().last(), Qt::RightButton, {}, QPoint(150, 60));
    EXPECT_EQ(tips.inboxAsked, std::vector<int>{5});
    EXPECT_TRUE(MainWindow::instance()->isVisible());
    MainWindow::instance()->hide();
    MainWindow::setTrayAvailableForTests(-1);
}

TEST_F(NewMailTipTest, Screenshot)
{
    NewMailTip::showText(Mails(4, {11}, 1));
    NewMailTip *tip = NewMailTip::shown().first();
    testsupport::shoot(tip, QStringLiteral("new-mail-tip"));
    // The close button in the top-right corner, whole inside the border.
    auto *close = tip->findChild<QPushButton *>(QStringLiteral("closeButton"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->geometry(), QRect(270, 5, 24, 24));
    // Shrinking the area by one pixel on each side leaves out the border, which the button must
    // not touch.
    EXPECT_TRUE(tip->rect().adjusted(1, 1, -1, -1).contains(close->geometry()));
}

// The core's announcement, posted from a worker thread, reaches the pop-ups
// through the main window's callback on the GUI thread.
TEST_F(NewMailTipTest, AnAnnouncementFromAWorkerThreadShowsAPopUpOnTheGuiThread)
{
    MainWindow::setTrayAvailableForTests(1);
    {
        MainWindow window;
        std::thread worker([] {
            // The data dies with the worker's function, before the GUI thread handles anything, so
            // the ids checked below can only come from a copy made during the call.
            NewMailData data = Mails(4, {11, 12}, 2);
            ExecNotify(kNotifyMail, kNewMailAnnounced, &data);
        });
        worker.join();
        EXPECT_TRUE(NewMailTip::shown().isEmpty()) << "nothing shown from the worker thread";
        QTest::qWait(50);
        ASSERT_EQ(ShownMails(), (std::vector<int>{11, 12}));
        for (NewMailTip *tip : NewMailTip::shown())
            EXPECT_EQ(tip->thread(), QCoreApplication::instance()->thread());
    }
    MainWindow::setTrayAvailableForTests(-1);
}
