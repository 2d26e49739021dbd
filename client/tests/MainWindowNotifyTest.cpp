// The main window's side of the notification bus: posts from the core's
// threads reach the GUI thread; login failures, bodies and new mail.
#include "ShellFakes.h"

#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "shell/MainWindow.h"
#include "shell/NotificationHub.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/ReloginDialog.h"

#include "base/Notify.h"

#include "kelvane/IMail.h"
#include "transport/imap/CReadMailThreadMgr.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Posts notifications the way the core does, from the test's own thread and from workers, and
// checks what the main window makes of them: a dialog, a reloaded reader, a signal of its
// notification hub, or nothing. ExecNotify gets a type, a code and a pointer to data owned by the
// poster; most tests then run the event loop for a moment, since dialogs and reloads may come
// through it. Services and dialogs are recorders, so results are compared as lists.
class MainWindowNotify : public ::testing::Test {
protected:
    void SetUp() override { MainWindow::setTrayAvailableForTests(1); }
    void TearDown() override { MainWindow::setTrayAvailableForTests(-1); }
    RecordingServices services;
};

// The mail facade without body threads: a body that is not cached stays
// pending, and no thread announces a failed fetch of its own.
class QuietReadMgr : public CReadMailThreadMgr {
protected:
    void startThread(unsigned) override {}
};

// Takes the place of the mail singleton while it lives and puts the previous one back at its end.
// Objects that use the facade must be destroyed before it, so declare it ahead of them.
class QuietMail : public IMail {
public:
    // The initialiser keeps the old instance before the body replaces it; saved afterwards,
    // m_previous would point to this object itself.
    QuietMail() : IMail(std::make_unique<QuietReadMgr>()), m_previous(m_pInstance) { m_pInstance = this; }
    ~QuietMail() override { m_pInstance = m_previous; }

private:
    IMail *m_previous;
};

} // namespace

// Failure kind 5 opens the relogin dialog. The password typed there is saved for account 4, and
// receiving starts again for that account alone.
TEST_F(MainWindowNotify, ReloginSavesTheNewPasswordAndReceivesAgain)
{
    services.accountList = {MakeAccount(4, "a@example.com")};
    MainWindow window;
    DialogAnswers answers([](QDialog *d) {
        auto *relogin = qobject_cast<ReloginDialog *>(d);
        EXPECT_NE(relogin, nullptr);
        if (!relogin)
            return int(QMessageBox::Cancel);
        relogin->findChild<QLineEdit *>()->setText("fresh");
        return int(QMessageBox::Ok);
    });
    LoginFailData data{4, 5, "wrong password"};
    ExecNotify(kNotifyLogin, kLoginRejected, &data);
    // Gives queued work time to run before the recorded lists are read.
    QTest::qWait(20);
    EXPECT_EQ(answers.seen, QStringList{"ReloginDialog"}) << "no failure box for a wrong password";
    ASSERT_EQ(services.saved.size(), 1u);
    EXPECT_EQ(services.saved[0].first, 4);
    EXPECT_EQ(services.saved[0].second.sPassword, "fresh");
    EXPECT_EQ(services.receivedAgain, std::vector<int>{4});
}

// Cancelling ends the matter: nothing is saved and no new receive is started, which would only
// fail again with the old password.
TEST_F(MainWindowNotify, ReloginCancelledKeepsTheOldPassword)
{
    services.accountList = {MakeAccount(4, "a@example.com")};
    MainWindow window;
    DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
    LoginFailData data{4, 5, ""};
    ExecNotify(kNotifyLogin, kLoginRejected, &data);
    QTest::qWait(20);
    EXPECT_TRUE(services.saved.empty());
    EXPECT_TRUE(services.receivedAgain.empty());
}

// Kinds other than 5 bring a message box under a common title: 1 reads "Timeout!" and 7 "unknown
// error!".
TEST_F(MainWindowNotify, OtherLoginFailuresShowTheirText)
{
    MainWindow window;
    QStringList texts;
    DialogAnswers answers([&](QDialog *d) {
        texts << qobject_cast<Messagebox *>(d)->windowTitle() + "|" + qobject_cast<Messagebox *>(d)->text();
        return int(QMessageBox::Ok);
    });
    for (int kind : {1, 7}) {
        LoginFailData data{4, kind, ""};
        ExecNotify(kNotifyLogin, kLoginRejected, &data);
    }
    QTest::qWait(20);
    EXPECT_EQ(texts, (QStringList{"Receive mail fail|Timeout!", "Receive mail fail|unknown error!"}));
}

TEST_F(MainWindowNotify, BodyReadyRefreshesOnlyViewsShowingThatMail)
{
    // Declared before the window, so it is destroyed after it and stays the active facade for as
    // long as the window may call it.
    QuietMail mail;
    MainWindow window;
    window.mailReader()->setMailId(5);
    MailReaderWindow *reader = MailReaderWindow::showMail(6);
    // Choosing a mail may already have loaded it, so the checks compare with these starting counts
    // and not with 0.
    const int previewLoads = window.mailReader()->loads();
    const int readerLoads = reader->reader()->loads();

    int other = 99;
    ExecNotify(kNotifyMail, kMailBodyReady, &other);
    QTest::qWait(20);
    EXPECT_EQ(window.mailReader()->loads(), previewLoads);
    EXPECT_EQ(reader->reader()->loads(), readerLoads);

    int preview = 5;
    ExecNotify(kNotifyMail, kMailBodyReady, &preview);
    int own = 6;
    ExecNotify(kNotifyMail, kMailBodyReady, &own);
    QTest::qWait(20);
    // Two posts were made but each view loads once more, because each answers only to its own id.
    EXPECT_EQ(window.mailReader()->loads(), previewLoads + 1);
    EXPECT_EQ(reader->reader()->loads(), readerLoads + 1);
    // The reader is a window of its own that the main window's end need not remove, so it goes
    // here, while the quiet facade is still in place.
    delete reader;
}

TEST_F(MainWindowNotify, NewMailGoesToThePopUpAndNullDataIsDropped)
{
    MainWindow window;
    QSignalSpy spy(window.notifications(), &NotificationHub::sigNewMail);
    QSignalSpy notify(window.notifications(), &NotificationHub::sigNotify);
    ExecNotify(kNotifyMail, kNewMailAnnounced, nullptr);
    EXPECT_EQ(spy.count(), 0);
    NewMailData data;
    data.accountId = 3;
    data.mailIds = {10, 11};
    data.mailCount = 2;
    ExecNotify(kNotifyMail, kNewMailAnnounced, &data);
    // No events are processed between the post and this check, so a post from the GUI thread has
    // to emit the signal before ExecNotify returns.
    ASSERT_EQ(spy.count(), 1);
    const auto copy = spy.at(0).at(0).value<NewMailData>();
    EXPECT_EQ(copy.accountId, 3);
    EXPECT_EQ(copy.mailIds, (std::vector<int>{10, 11}));
    EXPECT_EQ(notify.count(), 0) << "(1,14) stops in the callback";
}

TEST_F(MainWindowNotify, NetworkEventsAndTheirData)
{
    MainWindow window;
    QSignalSpy net(window.notifications(), &NotificationHub::sigNetNotify);
    bool online = true;
    ExecNotify(kNotifyMail, kPop3Online, &online);      // (1,25) with data: no event
    ExecNotify(kNotifySend, kSendOffline, nullptr);     // (7,25) without: event 0
    ExecNotify(kNotifyUDisk, kUDiskNetwork, &online);   // (6,10) true: 2
    ExecNotify(kNotifyUDisk, kUDiskRemoved, nullptr);   // (6,7): 4
    QList<int> events;
    for (const QList<QVariant> &args : net)
        events << args.at(0).toInt();
    // Four posts give three events, in the order of posting; the first one, which carries data,
    // adds nothing.
    EXPECT_EQ(events, (QList<int>{0, 2, 4}));
    // The desktop edition connects no receiver: nothing closes or quits.
    QTest::qWait(20);
    EXPECT_EQ(services.quits, 0);
}

// Types share code numbers: 25 is an offline send only under the send type.
// A gone window hears none of its five types (a registration left behind
// would read the freed window: the sanitizer build stops there).
TEST_F(MainWindowNotify, ACodeIsReadAsItsTypeMeansIt)
{
    {
        MainWindow window;
        QSignalSpy net(window.notifications(), &NotificationHub::sigNetNotify);
        QSignalSpy notify(window.notifications(), &NotificationHub::sigNotify);
        ExecNotify(kNotifyMail, kPop3Online, nullptr);
        EXPECT_EQ(net.count(), 0);
        ExecNotify(kNotifySend, kSendOffline, nullptr);
        ASSERT_EQ(net.count(), 1);
        EXPECT_EQ(net.at(0).at(0).toInt(), int(NotificationHub::NetSendOffline));
        EXPECT_EQ(notify.count(), 0);
    }
    // The window is gone here. One post for each of the five types must pass without reaching it.
    int id = 1;
    bool online = true;
    LoginFailData data;
    QString text = "after the window";
    ExecNotify(kNotifyMail, kMailBodyReady, &id);
    ExecNotify(kNotifyLogin, kLoginRejected, &data);
    ExecNotify(kNotifySend, kSendOffline, nullptr);
    ExecNotify(kNotifyUDisk, kUDiskNetwork, &online);
    ExecNotify(kNotifyWorkList, kSessionFailed, &text);
    QApplication::processEvents();
}

// The string is a local of the worker and is gone by the time the box opens, so its text has to be
// copied while ExecNotify still runs.
TEST_F(MainWindowNotify, SessionMessageFromAWorkerIsShownOnTheGuiThread)
{
    MainWindow window;
    QThread *shownOn = nullptr;
    QString shown;
    DialogAnswers answers([&](QDialog *d) {
        shownOn = QThread::currentThread();
        shown = qobject_cast<Messagebox *>(d)->text();
        return int(QMessageBox::Ok);
    });
    std::thread worker([] {
        QString text = "calendar session expired";
        ExecNotify(kNotifyWorkList, kSessionFailed, &text);
    });
    worker.join(); // returns without waiting for anyone to close a box
    QTest::qWait(50);
    EXPECT_EQ(shownOn, QApplication::instance()->thread());
    EXPECT_EQ(shown, "calendar session expired");
    EXPECT_EQ(answers.seen, QStringList{"Messagebox"});
}

// A worker posts without pause while five windows are built and destroyed. If registering and
// posting waited for each other, the test would hang.
TEST_F(MainWindowNotify, PostsDuringConstructionFinish)
{
    std::atomic<bool> stop{false};
    std::atomic<int> posts{0};
    std::thread worker([&] {
        while (!stop) {
            int id = 1;
            ExecNotify(kNotifyMail, kMailBodyReady, &id);
            bool online = false;
            ExecNotify(kNotifyUDisk, kUDiskNetwork, &online);
            ++posts;
        }
    });
    for (int i = 0; i < 5; ++i) {
        MainWindow window;
        QApplication::processEvents();
    }
    // The worker uses stop and posts by reference, so it has to end before they do; a std::thread
    // destroyed without a join would also end the program.
    stop = true;
    worker.join();
    EXPECT_GT(posts.load(), 0);
}
