// A large mail laid out in parts in the reader pane and in a mail's window is
// the mail laid out whole, only sooner: the mail's own rules select the same
// elements, the page is as wide, the first screen, the middle and the end
// draw the same pixels, a print holds every line, and one scroll by a
// person's mouse or key shows what it shows laid out whole. The pane shows
// a tall mail with one scroll bar whose end is the mail's end, and a
// selection keeps the page and the clicked line as laid out whole.
#include "ReaderFixture.h"

#include "browse/MailReaderWindow.h"

#include <QFile>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>
#include <vector>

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

namespace {

using SameMailInThePaneScrolls = SameMailOnlySooner;
using SameMailInThePaneSelects = SameMailOnlySooner;

// A reader pane, or the one of a mail's window, that shows a mail too tall
// to be drawn in one piece, scrolled to its end once by the person (End, or
// the thumb dragged to its track's end): the mail's last line stands in the
// visible pane, drawn, and the pane shows one vertical scroll bar, the
// body's.
void expectTheEndInThePane(MailReader *pane, const Mail &mail, bool byKey, const QString &shot)
{
    HtmlView *view = pane->bodyView();
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->contentsSize().height() > 12000; })) << mail.name;
    QWidget *top = pane->window();
    top->raise();
    top->activateWindow();
    samemail::drawn(view);
    if (byKey) {
        samemail::click(view, QPoint(100, 100));
        samemail::press(XK_End);
    } else {
        samemail::dragThumb(view, kBar, view->height() + 40);
    }
    // A text of many MB is looked at once what is on the screen is laid out.
    const bool large = mail.text.size() > 2 * largebody::kMiB;
    ASSERT_TRUE(large ? samemail::settledOnTheScreen(view) : samemail::settled(view)) << mail.name;
    samemail::drawn(view);
    const char *act = byKey ? "End" : "the thumb dragged to the end";
    EXPECT_EQ(samemail::paneShowsLine(pane, pane->scrollArea()->viewport(), view, mail.marks.last()), "")
        << mail.name << ", " << act << "\n" << samemail::describeParts(view);
    EXPECT_FALSE(pane->scrollArea()->verticalScrollBar()->isVisible()) << mail.name << ": the pane's own bar";
    EXPECT_GE(samemail::thumb(view, kBar).first, 0) << mail.name << ": the body's bar";
    testsupport::saveShot(top->grab().toImage(), shot);
}

// The mails the pane and the window scroll to their end: HTML paragraphs
// with their margins, and the 5 MB text.
std::vector<Mail> tallMails()
{
    Mail text{"plain 5 MB", largebody::message(largebody::kCases[2]), {}, false};
    text.marks << largebody::lastLine();
    return {samemail::paragraphs(false, 3000, samemail::kLonger), text};
}

TEST_F(SameMailInThePaneScrolls, EndAndTheThumbReachTheMailsLastLine)
{
    for (const Mail &mail : tallMails()) {
        for (bool byKey : {true, false}) {
            const QString shot = samemail::shotName("pane", mail.name, byKey ? "end" : "thumb_at_the_end");
            show(importMail(mail.text, inbox));
            ASSERT_TRUE(reader->bodyView()->htmlPage()->hasParts()) << mail.name;
            expectTheEndInThePane(reader.get(), mail, byKey, shot);

            MailReaderWindow *shown = window(mail, true);
            ASSERT_NE(shown, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] {
                return shown->reader()->bodyView()->loadStage() == HtmlView::LoadStage::Shown;
            }));
            ASSERT_TRUE(shown->reader()->bodyView()->htmlPage()->hasParts()) << mail.name;
            expectTheEndInThePane(shown->reader(), mail,
                                  byKey, samemail::shotName("window", mail.name, byKey ? "end" : "thumb_at_the_end"));
            MailReaderWindow::closeAll();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// The mails a Shift+click crosses: paragraphs with their margins, floats,
// headings and divisions, with a float in each that reaches over the next,
// and under a header that sticks to the screen's top.
std::vector<Mail> selectedMails()
{
    return {samemail::paragraphs(false, 3000, samemail::kLonger), samemail::floatsOverTheEdges(3000),
            samemail::stickyHeader(3000)};
}

TEST_F(SameMailInThePaneSelects, AShiftClickKeepsTheClickedLineAndThePagesHeight)
{
    for (const Mail &mail : selectedMails()) {
        ASSERT_NO_FATAL_FAILURE(showBoth(mail));
        ASSERT_TRUE(reader->bodyView()->htmlPage()->hasParts()) << mail.name;
        samemail::expectTheSameSelection(reader->bodyView(), reader.get(), whole->bodyView(), whole.get(), mail, "pane");

        MailReaderWindow *inParts = window(mail, true);
        MailReaderWindow *laidOutWhole = window(mail, false);
        ASSERT_TRUE(inParts && laidOutWhole);
        ASSERT_TRUE(samemail::settled(inParts->reader()->bodyView()));
        ASSERT_TRUE(inParts->reader()->bodyView()->htmlPage()->hasParts()) << mail.name;
        samemail::expectTheSameSelection(inParts->reader()->bodyView(), inParts, laidOutWhole->reader()->bodyView(), laidOutWhole,
                               mail, "window");
        MailReaderWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
