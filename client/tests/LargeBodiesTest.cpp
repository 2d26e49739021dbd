// Mails whose body is one large block of text (a log or a digest of a few MB
// sent as plain text, or HTML of one division) shown whole in the reader
// pane and in the window of an .eml file, over the real body road: the store,
// the body thread, the parser, the web view.
#include "LargeBodyMails.h"
#include "ReaderFixture.h"

#include "browse/MailReaderWindow.h"

#include "testsupport/Screenshot.h"

#include <QFile>

namespace {

using largebody::kCases;

class LargeBodies : public MailReaderPane {
protected:
    void SetUp() override
    {
        MailReaderPane::SetUp();
        AddNotify(kNotifyMail, &LargeBodies::windowBodyReady, this);
    }
    void TearDown() override
    {
        DeleteNotify(&LargeBodies::windowBodyReady, this);
        MailReaderWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MailReaderPane::TearDown();
    }

    // What the main window does for the reader windows: a body that became
    // ready goes to the window showing its mail.
    static void windowBodyReady(int code, void *data, void *)
    {
        if (code != kMailBodyReady || !data)
            return;
        const int id = *static_cast<int *>(data);
        QMetaObject::invokeMethod(qApp, [id] {
            if (MailReaderWindow *window = MailReaderWindow::findWindow(id))
                window->reader()->bodyReady(id);
        }, Qt::QueuedConnection);
    }

    static QString whole(MailReader *pane, const QStringList &lines)
    {
        QVariant answer;
        EXPECT_TRUE(WebRunScript(pane->bodyView()->htmlPage(), largebody::wholeCheck(lines), &answer));
        return answer.toString();
    }
};

TEST_F(LargeBodies, ShowWholeInTheReaderPane)
{
    reader->resize(900, 700);
    for (const largebody::Case &c : kCases) {
        QStringList lines;
        const int id = importMail(largebody::message(c, &lines), inbox);
        show(id);
        EXPECT_EQ(reader->pending(), 0) << c.name;
        EXPECT_FALSE(reader->loadingLabel()->isVisible()) << c.name;
        EXPECT_EQ(whole(reader.get(), lines), "whole") << c.name;
        EXPECT_GT(reader->bodyView()->height(), 300) << c.name << ": the body has the pane's room";
        if (c.bytes == largebody::kCases[2].bytes && c.kind == largebody::Kind::Plain)
            testsupport::saveShot(reader->grab().toImage(), QStringLiteral("largebodies_reader_plain5MB"));
    }
}

TEST_F(LargeBodies, ShowWholeInTheWindowOfAnEmlFile)
{
    for (const largebody::Case &c : kCases) {
        QStringList lines;
        const QString path = QString::fromStdString(m_dir.path()) + QStringLiteral("/%1.eml").arg(c.bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(largebody::message(c, &lines)));
        file.close();
        const int id = IMail::instance()->openEmlFile(path);
        ASSERT_GT(id, 0) << c.name;
        MailReaderWindow *window = MailReaderWindow::showMail(id);
        ASSERT_NE(window, nullptr);
        window->setFilePath(path);
        QSignalSpy shown(window->reader(), &MailReader::sigBodyShown);
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs)) << c.name;
        EXPECT_EQ(whole(window->reader(), lines), "whole") << c.name;
        if (c.kind == largebody::Kind::OneBlockHtml)
            testsupport::saveShot(window->grab().toImage(), QStringLiteral("largebodies_eml_window_html5MB"));
        window->close();
    }
}

} // namespace
