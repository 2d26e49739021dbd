// New mail from the core to the pop-ups: arrivals and the end of a receive
// pass posted on a worker thread go through the mail-list facade and the
// main window's callback to pop-ups made on the GUI thread.
#include "MailListFacadeFixture.h"
#include "ShellFakes.h"

#include "shell/InputWatcher.h"
#include "shell/MainWindow.h"
#include "shell/NewMailTip.h"

#include "kelvane/NotifyFolderMail.h"

#include <QLabel>
#include <QTest>

#include <thread>

namespace {

// Takes two unread mails and the end of a receive pass from a worker thread through to the
// pop-ups. The worker posts its notifications with ExecNotify and is joined first; the pop-ups may
// appear only once the GUI thread's event loop runs again. The services object supplies fixed
// texts, installs itself for its lifetime and counts the sounds.
class QuietTipServices : public NewMailTipServices {
public:
    QuietTipServices() { install(this); }
    ~QuietTipServices() override { install(nullptr); }
    QString senderOf(int) override { return QStringLiteral("someone@example.com"); }
    QString subject(int mailId) override { return QStringLiteral("Subject %1").arg(mailId); }
    void playSound() override { ++plays; }
    int plays = 0;
};

class NewMailTipEndToEnd : public MailListFacadeFixture {
protected:
    void TearDown() override
    {
        // Pop-ups waiting for deferred deletion are destroyed by hand here, as no event loop runs
        // between tests to do it before the fixture goes.
        NewMailTip::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MailListFacadeFixture::TearDown();
    }
};

} // namespace

TEST_F(NewMailTipEndToEnd, ArrivalsFromAWorkerThreadShowPopUpsOnTheGuiThread)
{
    RecordingServices services;
    QuietTipServices tips;
    MainWindow::setTrayAvailableForTests(1);
    {
        MainWindow window;
        const int inbox = folder(imap, FOLDER_TYPE_INBOX);
        const int first = mail(inbox, imap, "one", "7");
        const int second = mail(inbox, imap, "two", "8");
        const int account = imap;
        std::thread worker([&] {
            for (int id : {first, second}) {
                NotifyFolderMail m;
                m.folderId = static_cast<unsigned>(inbox);
                m.mailId = static_cast<unsigned>(id);
                ExecNotify(kNotifyStored, kStoredUnreadMail, &m);
            }
            int passAccount = account;
            ExecNotify(kNotifyStored, kAccountMailStored, &passAccount);
        });
        worker.join();
        // The GUI thread has been blocked in join() and has run no events since, so a pop-up found
        // here could only come from the worker.
        EXPECT_TRUE(NewMailTip::shown().isEmpty()) << "nothing made on the worker thread";
        QTest::qWait(100);
        ASSERT_EQ(NewMailTip::shown().size(), 2);
        EXPECT_EQ(NewMailTip::shown()[0]->mailId(), first);
        EXPECT_EQ(NewMailTip::shown()[1]->mailId(), second);
        EXPECT_EQ(NewMailTip::shown()[1]->textLabel()->text(), QStringLiteral("Subject %1").arg(second));
        for (NewMailTip *tip : NewMailTip::shown()) {
            EXPECT_EQ(tip->accountId(), imap);
            EXPECT_EQ(tip->thread(), QCoreApplication::instance()->thread());
        }
        // Two arrivals followed by one end of pass ring once, not once per mail.
        EXPECT_EQ(tips.plays, 1);
    }
    MainWindow::setTrayAvailableForTests(-1);
}
