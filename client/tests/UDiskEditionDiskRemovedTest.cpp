// The main window when the disk the program runs from is removed, in both
// editions, with a writer whose mail was changed and a reader window open
// (on Xvfb: the writer's body is a WebEngine view).
#include "UDiskEditionTest.h"
#include "UDiskTestHelpers.h"
#include "WriterFixture.h"

#include "browse/MailReaderWindow.h"
#include "compose/MailWriterWindow.h"
#include "shell/MainWindow.h"

#include "kelvane/NotifyCodes.h"

#include <QPointer>

namespace {

// The core's services, except that quitting is counted.
class QuitCounter : public ShellServices {
public:
    QuitCounter() { install(this); }
    ~QuitCounter() override { install(nullptr); }
    void quit() override { ++quits; }
    int quits = 0;
};

class UDiskEditionDiskRemoved : public WriterFixture {
protected:
    void SetUp() override
    {
        WriterFixture::SetUp();
        MainWindow::setTrayAvailableForTests(1);
    }
    void TearDown() override
    {
        MailWriterWindow::closeAll();
        MailReaderWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindow::setTrayAvailableForTests(-1);
        WriterFixture::TearDown();
    }
};

} // namespace

TEST_F(UDiskEditionDiskRemoved, ClosesAChangedWriterWithoutAskingAndTheReaderThenQuits)
{
    QuitCounter services;
    RecordingSender sender;
    MainWindow window;
    window.show();
    QPointer<MailWriterWindow> writer = MailWriterWindow::createWindow();
    ASSERT_TRUE(writer);
    writer->show();
    writer->mailWriter()->findChild<AddressBar *>(QStringLiteral("m_addresseeEdit"))->addAddressList({"a@x.example"});
    ASSERT_TRUE(writer->mailWriter()->hasUnsavedChanges());
    const int mailId = importMail("From: a@x.example\r\nSubject: shown\r\n\r\nbody\r\n", inbox);
    QPointer<MailReaderWindow> reader = MailReaderWindow::showMail(mailId);
    ASSERT_TRUE(reader);
    reader->show();

    DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
    PostFromThread(kNotifyUDisk, kUDiskRemoved, nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(answers.seen.isEmpty()) << "no question about the changed mail";
    EXPECT_EQ(services.quits, ForEdition(0, 1));
    EXPECT_EQ(writer && writer->isVisible(), !kUDiskEdition);
    EXPECT_EQ(reader && reader->isVisible(), !kUDiskEdition);
}
