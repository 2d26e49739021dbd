// A large mail laid out in parts in the reader pane and in a mail's window is
// the mail laid out whole, only sooner: the mail's own rules select the same
// elements, the page is as wide, the first screen, the middle and the end
// draw the same pixels, a print holds every line, and one scroll by a
// person's mouse or key shows what it shows laid out whole.
#include "ReaderFixture.h"

#include "browse/MailReaderWindow.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// Last: it brings Xlib's macros.
#include "SameMailOnlySooner.h"

#include "PrintedAsAPerson.h"

namespace {

using samemail::Mail;

class SameMailOnlySooner : public MailReaderPane {
protected:
    void SetUp() override
    {
        MailReaderPane::SetUp();
        samemail::addTestScripts(reader->bodyView()->htmlPage());
        reader->resize(900, 700);
        whole = std::make_unique<MailReader>();
        samemail::addTestScripts(whole->bodyView()->htmlPage());
        whole->bodyView()->htmlPage()->setLaysOutInParts(false);
        whole->resize(900, 700);
        whole->show();
    }
    void TearDown() override
    {
        MailReaderWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        whole.reset();
        MailReaderPane::TearDown();
    }

    // Shows the mail in the pane (in parts) and in the pane that lays it out
    // whole.
    void showBoth(const Mail &mail)
    {
        const int id = importMail(mail.text, inbox);
        show(id);
        QSignalSpy shown(whole.get(), &MailReader::sigBodyShown);
        whole->setMailId(id);
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs)) << mail.name;
        // A mail of its own rules is laid out whole.
        ASSERT_EQ(reader->bodyView()->htmlPage()->hasParts(), !mail.ownRules) << mail.name;
    }

    // The mail as an .eml file shown in a window of its own; `inParts` false
    // lays its text out whole.
    MailReaderWindow *window(const Mail &mail, bool inParts)
    {
        const QString path = QString::fromStdString(m_dir.path()) +
                             QStringLiteral("/%1-%2.eml").arg(mail.name).arg(inParts ? "parts" : "whole");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(mail.text));
        file.close();
        const int id = IMail::instance()->openEmlFile(path);
        EXPECT_GT(id, 0) << mail.name;
        MailReaderWindow *shown = MailReaderWindow::showMail(id);
        EXPECT_NE(shown, nullptr);
        if (!shown)
            return nullptr;
        samemail::addTestScripts(shown->reader()->bodyView()->htmlPage());
        shown->reader()->bodyView()->htmlPage()->setLaysOutInParts(inParts);
        shown->setFilePath(path);
        shown->resize(900, 700);
        return shown;
    }

    // The text of a PDF's pages (pdftotext).
    static QString pdfText(const QString &pdf)
    {
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_TRUE(tool.waitForFinished(testsupport::kHangLimitMs));
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    // Every line's mark is printed, in order.
    static void expectEveryLine(const QString &printed, const Mail &mail, const char *where)
    {
        int at = 0, missing = 0;
        QString first;
        for (const QString &mark : mail.marks) {
            const int found = printed.indexOf(mark + QLatin1Char(' '), at);
            if (found < 0) {
                if (missing++ == 0)
                    first = mark;
                continue;
            }
            at = found + mark.size();
        }
        EXPECT_EQ(missing, 0) << mail.name << " printed from " << where << ": " << missing << " of "
                              << mail.marks.size() << " lines missing, the first " << first.toStdString();
    }

    std::unique_ptr<MailReader> whole;
    QTemporaryDir out;
};

using SameMailOnlySoonerLooks = SameMailOnlySooner;
using SameMailOnlySoonerPrints = SameMailOnlySooner;
using SameMailOnlySoonerScrolls = SameMailOnlySooner;

TEST_F(SameMailOnlySoonerLooks, InTheReaderPane)
{
    for (const Mail &mail : {samemail::plainWithWideLines(), samemail::paragraphs(false),
                             samemail::paragraphs(true), samemail::oneBlockUnderUniversalRules()}) {
        ASSERT_NO_FATAL_FAILURE(showBoth(mail));
        samemail::expectSameMail(reader->bodyView(), whole->bodyView(), mail, "reader");
        // The pane's own horizontal scroll bar takes its range from the view's
        // contents size, which comes from the renderer after the page's width
        // has changed: once it has come, it is the page's width, and as wide
        // as laid out whole.
        for (MailReader *r : {reader.get(), whole.get()}) {
            HtmlView *view = r->bodyView();
            EXPECT_TRUE(testsupport::waitUntil([&] {
                QTest::qWait(20);
                return view->contentsSize().width() == samemail::pageSize(view).width();
            })) << mail.name << ": contents " << view->contentsSize().width() << " wide, the page "
                << samemail::pageSize(view).width() << (r == reader.get() ? " in the pane" : " laid out whole");
        }
        EXPECT_EQ(reader->bodyView()->contentsSize().width(), whole->bodyView()->contentsSize().width()) << mail.name;
    }
}

TEST_F(SameMailOnlySoonerLooks, InTheMailsWindow)
{
    for (const Mail &mail : {samemail::plainWithWideLines(), samemail::paragraphs(false),
                             samemail::paragraphs(true), samemail::oneBlockUnderUniversalRules()}) {
        MailReaderWindow *inParts = window(mail, true);
        MailReaderWindow *laidOutWhole = window(mail, false);
        ASSERT_TRUE(inParts && laidOutWhole);
        ASSERT_TRUE(samemail::settled(inParts->reader()->bodyView()));
        EXPECT_EQ(inParts->reader()->bodyView()->htmlPage()->hasParts(), !mail.ownRules) << mail.name;
        samemail::expectSameMail(inParts->reader()->bodyView(), laidOutWhole->reader()->bodyView(), mail, "window");
        MailReaderWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The print lays the page out anew: every part, those never scrolled to
// among them.
TEST_F(SameMailOnlySoonerPrints, EveryLineFromTheReaderPaneAndTheMailsWindow)
{
    for (const Mail &mail : {samemail::plainWithWideLines(), samemail::paragraphs(false)}) {
        show(importMail(mail.text, inbox));
        ASSERT_TRUE(reader->bodyView()->htmlPage()->hasParts()) << mail.name;
        // The pane's print (its menu's road is PrintAsAPersonPrints'), through
        // the preview and its print dialog into a file.
        const QString pane = out.filePath(QStringLiteral("pane-%1.pdf").arg(QLatin1String(mail.name)));
        reader->printPreview();
        QPrintPreviewDialog *preview = printed::waitForPreview();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(printed::printPreviewToFile(preview, pane));
        expectEveryLine(pdfText(pane), mail, "the reader pane");

        MailReaderWindow *shown = window(mail, true);
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(samemail::settled(shown->reader()->bodyView()));
        ASSERT_TRUE(shown->reader()->bodyView()->htmlPage()->hasParts()) << mail.name;
        const QString windowPdf = out.filePath(QStringLiteral("window-%1.pdf").arg(QLatin1String(mail.name)));
        ASSERT_TRUE(testsupport::personPress(shown->findChild<QWidget *>(QStringLiteral("m_printPreviewButton"))));
        preview = printed::waitForPreview();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(printed::printPreviewToFile(preview, windowPdf));
        expectEveryLine(pdfText(windowPdf), mail, "the mail's window");
        MailReaderWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The reader pane's scroll bar: 14 px wide (webkit-scrollbar.css).
constexpr int kBar = 14;

// One scroll to the end, by the thumb dragged to the bottom and let go, or
// by End: once the view has settled the last line is on the screen, with no
// second move, though the parts near the end were not laid out when it came
// and the height above them was an estimate.
TEST_F(SameMailOnlySoonerScrolls, OneScrollToTheEndShowsTheLastLine)
{
    const Mail mail = samemail::plainOfUnevenLines();
    show(importMail(mail.text, inbox));
    HtmlView *view = reader->bodyView();
    ASSERT_TRUE(view->htmlPage()->hasParts());
    reader->raise();
    reader->activateWindow();
    samemail::drawn(view);
    samemail::dragThumb(view, kBar, view->height() + 40);
    ASSERT_TRUE(samemail::settled(view));
    samemail::drawn(view);
    EXPECT_TRUE(samemail::onScreen(view, mail.marks.last())) << "the thumb dragged to the end";

    // The same mail anew, and End.
    show(importMail(mail.text, inbox));
    ASSERT_TRUE(view->htmlPage()->hasParts());
    samemail::drawn(view);
    samemail::click(view, QPoint(100, 100));
    samemail::press(XK_End);
    ASSERT_TRUE(samemail::settled(view));
    samemail::drawn(view);
    EXPECT_TRUE(samemail::onScreen(view, mail.marks.last())) << "End";
}

// The thumb dragged to the middle shows what it shows laid out whole: the
// middle of the text.
TEST_F(SameMailOnlySoonerScrolls, TheThumbDraggedToTheMiddleShowsTheMiddle)
{
    const Mail mail = samemail::plainOfUnevenLines();
    ASSERT_NO_FATAL_FAILURE(showBoth(mail));
    QImage drawn[2];
    QString top[2];
    MailReader *readers[2] = {reader.get(), whole.get()};
    for (int i = 0; i < 2; ++i) {
        HtmlView *view = readers[i]->bodyView();
        ASSERT_TRUE(samemail::settled(view));
        readers[i]->raise();
        readers[i]->activateWindow();
        samemail::drawn(view);
        samemail::dragThumb(view, kBar, view->height() / 2);
        ASSERT_TRUE(samemail::settled(view));
        drawn[i] = samemail::drawn(view);
        top[i] = samemail::lineAt(view, 20);
    }
    EXPECT_EQ(top[0], top[1]) << samemail::describeParts(reader->bodyView());
    EXPECT_EQ(samemail::differentPixels(drawn[0], drawn[1], samemail::shotName("reader", mail.name, "thumb_middle")), 0);
}

} // namespace
