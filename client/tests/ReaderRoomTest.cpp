// Room for reading in the main window (on Xvfb, for the reader's web view):
// a long text mail opened from the list shows a page of its body at the
// usual window sizes, in both languages; the split between the list and the
// reader is remembered, and moving it leaves the list its focus, selection
// and paging. A reply to that mail from the tool bar shows it quoted.
#include "ShellFakes.h"
#include "ShownAccountFixture.h"

#include "browse/MailList.h"
#include "browse/MailListView.h"
#include "browse/MailReader.h"
#include "browse/MailSubject.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"
#include "shell/MainWindow.h"
#include "shell/StartUp.h"
#include "shell/ToolBar.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailList.h"
#include "store/CTamsin.h"

#include "basewidgets/HtmlView.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/UiLanguage.h"
#include "basewidgets/WebWait.h"

#include "testsupport/HangLimit.h"

#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Five times the twelve lines that the size test asks for, so a low count there comes from the
// room in the pane and not from the end of the mail.
constexpr int kBodyLines = 60;

// Every test starts with sixty older mails plus one long mail dated now. The ids of the inbox and
// the long mail are kept in the fixture, and the helpers measure and draw a window that
// showWindow() has already opened on them.
class ReaderRoom : public ShownAccountFixture {
protected:
    void SetUp() override
    {
        ShownAccountFixture::SetUp();
        StartUp::applyStyle(); // the program's own look
        // A fatal assertion inside a helper only leaves that helper. The wrapper stops SetUp as
        // well, so the store is not read with an account that failed to start.
        ASSERT_NO_FATAL_FAILURE(startWithAccount("reader@example.com"));
        inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
        ASSERT_GT(inbox, 0);
        // Older mails below the long one, enough to page through.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Only these header fields go into the store, with no message text. Times run backwards by
        // the hour from three days ago: i = 0 is 259200 s old and i = 59 is 471600 s old, so each
        // of these mails is older than the long one.
        for (int i = 0; i < 60; ++i) {
            CMailInfo mail;
            mail.uFolderID = static_cast<unsigned>(inbox);
            mail.uAccountFolderID = static_cast<unsigned>(account);
            mail.sSubject = "Older note " + std::to_string(i);
            mail.sSender = "Ann Older <ann@example.com>";
            mail.cMailTime = sqlstore::DateTime(static_cast<std::int32_t>(now - 86400 * 3 - i * 3600));
            mail.uMailSize = 2000;
            mail.iMailStatus = 1;
            ASSERT_GT(CTamsin::getInstance()->addMail(mail), 0);
        }
        longMail = importLongMail();
    }

    void TearDown() override
    {
        // The application object outlives the fixture, so a style sheet left on it would reach
        // whichever test runs next in the same process.
        qApp->setStyleSheet(QString());
        ShownAccountFixture::TearDown();
    }

    int importLongMail()
    {
        std::string body;
        for (int line = 1; line <= kBodyLines; ++line)
            body += "Line " + std::to_string(line) + " of the minutes: who spoke, what was decided, what is next.\r\n";
        const std::string text = "From: Lena Long <lena@example.com>\r\nTo: reader@example.com\r\n"
                                 "Subject: Minutes of the long meeting\r\nDate: "
            + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toStdString()
            + "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body;
        return importMail(text, inbox);
    }

    // The window at that size, the inbox shown and the long mail open.
    void showWindow(MainWindow &window, QSize size) { showMailOpen(window, size, inbox, longMail); }

    // The body's lines a person sees without scrolling: text lines of the
    // page that end above the bottom of the reader's scroll area.
    int visibleBodyLines(MailReader *reader)
    {
        QWidget *viewport = reader->scrollArea()->viewport();
        const int top = reader->bodyView()->mapTo(viewport, QPoint(0, 0)).y();
        // Height left for the body below its own top edge. With a viewport 500 high and the body
        // starting at 120, the limit is 380. The script compares this with page coordinates, so
        // the page itself must be neither scrolled nor zoomed.
        const int visible = viewport->height() - top;
        QVariant lines;
        // Text nodes of white space alone are skipped; the others give one rectangle for each laid
        // out line. Rounded tops serve as keys, so two nodes side by side count once, while a
        // paragraph wrapped in two counts twice. With a limit of 380, a line ending at 380 counts
        // and one ending at 381 does not.
        const QString script = QStringLiteral(
            "(function(limit){var tops={};var walk=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT);"
            "var n;while((n=walk.nextNode())){if(!n.textContent.trim())continue;var r=document.createRange();"
            "r.selectNodeContents(n);var rects=r.getClientRects();for(var i=0;i<rects.length;i++)"
            "if(rects[i].bottom<=limit&&rects[i].height>0)tops[Math.round(rects[i].top)]=1;}"
            "return Object.keys(tops).length;})(%1)")
                                   .arg(visible);
        // A script that fails leaves the variant empty and the count 0. The failure stays recorded
        // even if a later poll succeeds.
        EXPECT_TRUE(WebRunScript(reader->bodyView()->htmlPage(), script, &lines));
        return lines.toInt();
    }

    // The window's picture once the body's text in sight is drawn.
    QImage drawnWindow(MainWindow &window)
    {
        MailReader *reader = window.mailReader();
        QWidget *viewport = reader->scrollArea()->viewport();
        const QRect body(reader->bodyView()->mapTo(&window, QPoint(0, 0)), reader->bodyView()->size());
        // Both rectangles are in window coordinates, as the grabbed picture is. The intersection
        // drops the part of the body that is scrolled out or covered by the rest of the window.
        const QRect seen = body.intersected(QRect(viewport->mapTo(&window, QPoint(0, 0)), viewport->size()));
        QImage shot;
        // Grabs again until the body area holds more than one colour. On a timeout the last
        // picture is still returned, with the failure recorded.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shot = window.grab().toImage();
                return !testsupport::holdsOneColour(shot.copy(seen));
            },
            testsupport::kHangLimitMs))
            << "the body is drawn";
        return shot;
    }

    int inbox = 0;
    int longMail = 0;
};

} // namespace

TEST_F(ReaderRoom, ALongMailShowsAPageOfItsBodyAtTheUsualSizesInBothLanguages)
{
    struct Case {
        UiLanguage language;
        const char *tag;
    };
    for (const Case language : {Case{UiLanguage::English, "en"}, Case{UiLanguage::Chinese, "zh"}}) {
        // Made before the window, so the window's texts are built in this language, and destroyed
        // after it, since the window lives in the inner scope.
        const UiTranslation translation(language.language);
        ASSERT_TRUE(translation.problem().isEmpty()) << translation.problem().toStdString();
        for (const QSize size : {QSize(1280, 800), QSize(1100, 860)}) {
            const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " "
                + language.tag;
            MainWindow window;
            ASSERT_NO_FATAL_FAILURE(showWindow(window, size));
            MailReader *reader = window.mailReader();
            // The pane lays itself out after the body has loaded: its last
            // word is waited for (a minute only catches a hang).
            const auto bodyShown = [reader] {
                // The room from the body's top to the bottom of the viewport, whether or not text
                // fills it. A top at 120 in a viewport of 500 gives 380, which passes the half
                // test below for a reader up to 760 high.
                return reader->scrollArea()->viewport()->height()
                    - reader->bodyView()->mapTo(reader->scrollArea()->viewport(), QPoint(0, 0)).y();
            };
            // The wait's result is dropped on purpose: the checks below repeat both conditions,
            // and so report the last measured values with the size and language.
            int lines = 0;
            (void)QTest::qWaitFor(
                [&] {
                    lines = visibleBodyLines(reader);
                    return lines >= 12 && bodyShown() * 2 >= window.previewStack()->height();
                },
                testsupport::kHangLimitMs);
            EXPECT_GE(lines, 12) << at;
            EXPECT_GE(bodyShown() * 2, window.previewStack()->height()) << at << ": the body is most of the reader";
            EXPECT_GE(window.mailList()->mailListView()->viewport()->height(), 150) << at << ": a page of rows stays";
            // geometry() is in the coordinates of the star's parent and contentsRect() in those of
            // the subject, so the comparison below relies on the star being a child of the
            // subject.
            const QRect star = reader->starButton()->geometry();
            EXPECT_LT(star.right(), reader->subject()->contentsRect().left()) << at << ": the star beside the subject";
            EXPECT_LE(star.height(), reader->subject()->height()) << at;
            testsupport::saveShot(drawnWindow(window), QStringLiteral("reader-room-%1x%2-%3")
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(QLatin1String(language.tag)));
        }
    }
}

TEST_F(ReaderRoom, TheSplitIsRememberedAndTheListKeepsFocusSelectionAndPaging)
{
    // Carries the dragged height from the first window to the second. The first is destroyed at
    // the end of its block, so the second can only get the height from what was saved.
    int listHeight = 0;
    {
        MainWindow window;
        ASSERT_NO_FATAL_FAILURE(showWindow(window, QSize(1280, 800)));
        MailListView *view = window.mailList()->mailListView();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        view->setFocus();
        QApplication::processEvents();
        // The drag can only prove that focus stays if the list holds it beforehand.
        ASSERT_EQ(window.focusWidget(), view);
        QSplitter *split = window.listReaderSplitter();
        const int before = split->sizes().value(0);

        // The handle dragged 150 px down, as a person drags it.
        QSplitterHandle *handle = split->handle(1);
        const QPoint grip(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
        // Built by hand because a splitter handle follows a move only while the event reports the
        // left button as held. It takes its new place from the global position, which is therefore
        // mapped before the handle moves.
        QMouseEvent move(QEvent::MouseMove, grip + QPoint(0, 150), handle->mapToGlobal(grip + QPoint(0, 150)),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, 150));
        QApplication::processEvents();
        listHeight = split->sizes().value(0);
        EXPECT_NEAR(listHeight, before + 150, 3);
        // The saved value must be the height the splitter really took, which may differ by a few
        // pixels from the one asked for.
        EXPECT_EQ(services.settings.value(QStringLiteral("MailList_HEIGHT")).toInt(), listHeight);

        EXPECT_EQ(window.focusWidget(), view) << "the list keeps the keys";
        EXPECT_EQ(view->selectedIds(), QSet<int>{longMail});
        EXPECT_EQ(window.mailReader()->mailId(), longMail);

        // A page down from the top moves by the taller list's page.
        const QModelIndex first = view->currentIndex();
        ASSERT_TRUE(first.isValid());
        const int rowHeight = view->visualRect(first).height();
        ASSERT_GT(rowHeight, 0);
        QTest::keyClick(view, Qt::Key_PageDown);
        const QModelIndex paged = view->currentIndex();
        // The row's centre is tested, so a row slightly cut off at the edge still counts as in
        // sight.
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(paged).center())) << "the new row is in sight";
        int rows = 0;
        // Counts the steps down from the old row to the new one. If the key moved nothing the
        // count is 0, and the check below fails for a list more than three rows high.
        for (QModelIndex at = first; at.isValid() && at != paged; at = view->indexBelow(at))
            ++rows;
        // Three rows of slack are allowed: with a viewport of 450 and rows of 50, at least 6 rows
        // must be passed.
        EXPECT_GE(rows * rowHeight, view->viewport()->height() - 3 * rowHeight) << "a page is the list's new height";
    }
    {
        MainWindow window;
        // Opened at the same size as the first window, since the heights are compared exactly and
        // the splitter shares out the window's height.
        ASSERT_NO_FATAL_FAILURE(showWindow(window, QSize(1280, 800)));
        EXPECT_EQ(window.listReaderSplitter()->sizes().value(0), listHeight) << "the next start keeps the split";
    }
}

// The reply as a person starts it: the mail open in the main window, the
// tool bar's Reply, the writer window with the quoted mail.
using ReplyQuoteFromTheMainWindow = ReaderRoom;

TEST_F(ReplyQuoteFromTheMainWindow, TheWriterShowsTheQuotedMailInBothLanguages)
{
    struct Case {
        UiLanguage language;
        const char *tag;
    };
    for (const Case language : {Case{UiLanguage::English, "en"}, Case{UiLanguage::Chinese, "zh"}}) {
        const UiTranslation translation(language.language);
        MainWindow window;
        ASSERT_NO_FATAL_FAILURE(showWindow(window, QSize(1280, 800)));
        // Found by its object name, so renaming the button breaks this test.
        auto *reply = window.toolBar()->findChild<QPushButton *>(QStringLiteral("m_replyButton"));
        ASSERT_NE(reply, nullptr);
        QTest::mouseClick(reply, Qt::LeftButton);
        ASSERT_FALSE(MailWriterWindow::windows().isEmpty());
        MailWriterWindow *writer = MailWriterWindow::windows().last();
        EXPECT_TRUE(writer->isVisible());
        // The writer reports the id of the mail being answered.
        EXPECT_EQ(writer->mailId(), longMail);
        QWebViewEdit *body = writer->mailWriter()->bodyEditor();
        ASSERT_TRUE(body->getContent().contains(QStringLiteral("Line 1 of the minutes"))) << language.tag;

        QVariant box;
        // Text in the editor is not enough: it must stand inside the cite blockquote. Without such
        // a quote the script returns an empty list, and the size check stops the test before the
        // four numbers are read.
        ASSERT_TRUE(WebRunScript(body->htmlPage(),
                                 "(function () { var q = document.querySelector('blockquote[type=cite]');"
                                 " if (!q || q.textContent.indexOf('Line 1 of the minutes') < 0) return [];"
                                 " var r = q.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()",
                                 &box));
        const QVariantList place = box.toList();
        ASSERT_EQ(place.size(), 4) << language.tag << ": the mail is quoted";
        // Moves the quote's box from page to writer coordinates, to match the grabbed picture, and
        // clips it to the editor. A quote starting at 40 and 1200 high in an editor of 500 keeps
        // 460.
        const QRect quote = QRect(body->mapTo(writer, QPoint(place[0].toInt(), place[1].toInt())),
                                  QSize(place[2].toInt(), place[3].toInt()))
                                .intersected(QRect(body->mapTo(writer, QPoint(0, 0)), body->size()));
        ASSERT_FALSE(quote.isEmpty()) << language.tag << ": the quote is in sight";
        QImage shot;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shot = writer->grab().toImage();
                return QuoteBarDrawn(shot, quote);
            },
            testsupport::kHangLimitMs))
            << language.tag << ": the quote is drawn with its bar";
        testsupport::saveShot(shot, QStringLiteral("reply-writer-%1").arg(QLatin1String(language.tag)));
        MailWriterWindow::closeAll();
        // Runs the deletions queued with deleteLater now, so that objects waiting there are gone
        // before the window and the translation go out of scope and the next language starts.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
