// A reply whose quoted text is laid out in parts is the reply laid out
// whole, only sooner: the same elements under the mail's rules, a page as
// wide, the same pixels on the first screen, in the middle and at the end,
// the whole text read as plain text, and one Ctrl+End or Shift+click shows
// what it shows laid out whole.
#include "WriterFixture.h"

#include "compose/MailWriterWindow.h"

#include "testsupport/EventLoop.h"

#include <algorithm>
#include <memory>

// Last: it brings Xlib's macros.
#include "SameMailOnlySooner.h"

namespace {

using samemail::Mail;

class SameMailOnlySoonerInTheWriter : public WriterBesideWholeFixture {
protected:
    // The reply in parts (`writer`) and the same reply laid out whole, the
    // one in parts settled.
    void openBoth(const Mail &mail)
    {
        ASSERT_NO_FATAL_FAILURE(
            WriterBesideWholeFixture::openBoth(parsedMailOf(mail.text, inbox), samemail::addTestScripts))
            << mail.name;
        ASSERT_TRUE(samemail::settled(writer->bodyEditor())) << mail.name;
    }

    // The writer's window has the keyboard, as the window a person clicks
    // or types in has (an editor without it hides its selection).
    static void giveKeyboard(MailWriter *w)
    {
        QWidget *input = w->bodyEditor()->inputWidget();
        ASSERT_NE(input, nullptr);
        w->raise();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        w->bodyEditor()->setFocus();
        ASSERT_TRUE(testsupport::waitUntil([input] { return input->hasFocus(); }));
    }

    // A reply in parts alone, shown (and settled where asked).
    QWebViewEdit *openInParts(const Mail &mail, bool settle = true)
    {
        open(parsedMailOf(mail.text, inbox), WriteType::WriteReply);
        QWebViewEdit *view = writer->bodyEditor();
        samemail::addTestScripts(view->htmlPage());
        view->htmlPage()->setLaysOutInParts(true);
        EXPECT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); })) << mail.name;
        if (settle) {
            EXPECT_TRUE(samemail::settled(view)) << mail.name;
        }
        return view;
    }

    // Neither editor has the keyboard: no caret is drawn.
    void noCaret()
    {
        for (MailWriter *w : {writer.get(), whole.get()})
            w->findChild<QWidget *>(QStringLiteral("m_subjectEdit"))->setFocus();
    }
};

using SameMailOnlySoonerLooks = SameMailOnlySoonerInTheWriter;
using SameMailOnlySoonerReads = SameMailOnlySoonerInTheWriter;
using SameMailOnlySoonerScrolls = SameMailOnlySoonerInTheWriter;

// The writer's scroll bar, WebEngine's own.
constexpr int kBar = 15;

// A quoted text whose mail carries its own rules is laid out whole in the
// writer (its divisions would stand among the mail's elements there).
TEST_F(SameMailOnlySoonerLooks, InTheWriter)
{
    for (const Mail &mail : {samemail::plainWithWideLines(), samemail::paragraphs(false),
                             samemail::paragraphs(true), samemail::oneBlockUnderUniversalRules()}) {
        ASSERT_NO_FATAL_FAILURE(openBoth(mail));
        EXPECT_EQ(writer->bodyEditor()->htmlPage()->hasParts(), !mail.ownRules) << mail.name;
        noCaret();
        samemail::expectSameMail(writer->bodyEditor(), whole->bodyEditor(), mail, "writer");
    }
}

TEST_F(SameMailOnlySoonerReads, ThePlainTextIsTheWholeText)
{
    const Mail mail = samemail::plainWithWideLines();
    ASSERT_NO_FATAL_FAILURE(openBoth(mail));
    ASSERT_TRUE(writer->bodyEditor()->htmlPage()->hasParts());
    bool ok = false;
    const QString text = writer->bodyEditor()->getPlainText(&ok);
    ASSERT_TRUE(ok);
    const QString laidOutWhole = whole->bodyEditor()->getPlainText();
    const auto at = std::mismatch(text.begin(), text.end(), laidOutWhole.begin(), laidOutWhole.end()).first - text.begin();
    EXPECT_TRUE(text == laidOutWhole) << text.size() << " characters in parts, " << laidOutWhole.size()
                                      << " laid out whole; from " << at << " in parts:\n"
                                      << text.mid(std::max(0, int(at) - 100), 200).toStdString()
                                      << "\nlaid out whole:\n"
                                      << laidOutWhole.mid(std::max(0, int(at) - 100), 200).toStdString();
    EXPECT_TRUE(text.contains(mail.marks.last())) << "the last line";
    // Read again after the reading: the parts far from the screen are
    // skipped again, and the text is the same.
    EXPECT_TRUE(writer->bodyEditor()->getPlainText() == text);
}

// Ctrl+End pressed once, right after the reply shows, its parts near the
// end never laid out and the height above them an estimate: once the view
// has settled, the last line and the caret's line are on the screen, and
// typed words land at the end.
TEST_F(SameMailOnlySoonerScrolls, CtrlEndInTheWriterShowsTheLastLineAndTheCaret)
{
    const Mail mail = samemail::plainOfUnevenLines();
    QWebViewEdit *view = openInParts(mail, false);
    ASSERT_TRUE(view->htmlPage()->hasParts());
    writer->raise();
    writer->activateWindow();
    samemail::drawn(view);
    samemail::click(view, QPoint(100, 30));
    samemail::press(XK_End, true);
    ASSERT_TRUE(samemail::settled(view));
    samemail::drawn(view);
    EXPECT_TRUE(samemail::onScreen(view, mail.marks.last())) << "the last line";
    const QVariantList caret = samemail::call(view, "orvanaTestCaretBox").toList();
    ASSERT_EQ(caret.size(), 2);
    EXPECT_GE(caret[0].toDouble(), 0) << "the caret's line";
    EXPECT_LE(caret[1].toDouble(), samemail::screenHeight(view)) << "the caret's line";
}

// A caret placed near the top, the thumb dragged down, and a Shift+click
// far below the caret: the clicked line stays where it was on the screen
// and the selection is drawn, as in the reply laid out whole.
TEST_F(SameMailOnlySoonerScrolls, AShiftClickKeepsTheClickedLineAndDrawsTheSelection)
{
    const Mail mail = samemail::plainOfUnevenLines();
    ASSERT_NO_FATAL_FAILURE(openBoth(mail));
    ASSERT_TRUE(writer->bodyEditor()->htmlPage()->hasParts());
    QImage drawn[2];
    QString selected[2];
    MailWriter *writers[2] = {writer.get(), whole.get()};
    for (int i = 0; i < 2; ++i) {
        QWebViewEdit *view = writers[i]->bodyEditor();
        ASSERT_TRUE(samemail::settled(view));
        ASSERT_NO_FATAL_FAILURE(giveKeyboard(writers[i]));
        samemail::drawn(view);
        const QVariantList near = samemail::lineBox(view, mail.marks[2]);
        ASSERT_EQ(near.size(), 2);
        samemail::click(view, QPoint(60, int(near[0].toDouble()) + 3));
        samemail::dragThumb(view, kBar, view->height() * 3 / 4);
        const QImage unselected = samemail::drawn(view);
        const QString clicked = samemail::lineAt(view, view->height() / 2);
        ASSERT_FALSE(clicked.isEmpty());
        const QVariantList before = samemail::lineBox(view, clicked);
        ASSERT_EQ(before.size(), 2);
        samemail::click(view, QPoint(120, int(before[0].toDouble()) + 3), true);
        ASSERT_TRUE(samemail::settled(view));
        // The clicked line's start, up to the click, drawn selected.
        drawn[i] = samemail::drawnAfter(
            view, unselected, QRect(QPoint(0, int(before[0].toDouble())), QPoint(110, int(before[1].toDouble()) - 1)),
            samemail::kSelectedShare);
        EXPECT_TRUE(view->inputWidget()->hasFocus()) << "the keyboard left the writer";
        const QVariantList after = samemail::lineBox(view, clicked);
        ASSERT_EQ(after.size(), 2);
        EXPECT_NEAR(after[0].toDouble(), before[0].toDouble(), 1) << "the clicked line moved";
        // From the caret's line to the clicked one.
        selected[i] = samemail::run(view, QStringLiteral("getSelection().toString()")).toString();
        EXPECT_TRUE(selected[i].startsWith(mail.marks[2].mid(4))) << selected[i].left(60).toStdString();
        EXPECT_TRUE(samemail::call(view, "orvanaTestSelectionEndsIn", {clicked}).toBool())
            << "the selection ends elsewhere than in " << clicked.toStdString();
    }
    EXPECT_EQ(selected[0].size(), selected[1].size());
    EXPECT_EQ(samemail::differentPixels(drawn[0], drawn[1], samemail::shotName("writer", mail.name, "shift_click")), 0);
}

// The thumb dragged to the bottom as soon as the reply shows, and held
// there while the heights of the parts above are measured: once the view
// has settled the last line is on the screen, the button still down.
TEST_F(SameMailOnlySoonerScrolls, TheThumbHeldAtTheBottomShowsTheLastLine)
{
    const Mail mail = samemail::plainOfUnevenLines();
    QWebViewEdit *view = openInParts(mail, false);
    ASSERT_TRUE(view->htmlPage()->hasParts());
    ASSERT_NO_FATAL_FAILURE(giveKeyboard(writer.get()));
    samemail::drawn(view);
    samemail::dragThumb(view, kBar, view->height() + 40, true);
    EXPECT_TRUE(samemail::settled(view));
    samemail::drawn(view);
    EXPECT_TRUE(samemail::onScreen(view, mail.marks.last())) << samemail::describeParts(view);
    samemail::letGo();
}

// A click in a line far from the caret, in the middle of the text: the
// caret goes there and the view stays where it was.
TEST_F(SameMailOnlySoonerScrolls, AClickInALineLeavesTheViewWhereItIs)
{
    const Mail mail = samemail::plainOfUnevenLines();
    QWebViewEdit *view = openInParts(mail);
    ASSERT_TRUE(view->htmlPage()->hasParts());
    ASSERT_NO_FATAL_FAILURE(giveKeyboard(writer.get()));
    samemail::drawn(view);
    samemail::dragThumb(view, kBar, view->height() / 2);
    ASSERT_TRUE(samemail::settled(view));
    const QImage unclicked = samemail::drawn(view);
    const QString clicked = samemail::lineAt(view, view->height() / 2);
    ASSERT_FALSE(clicked.isEmpty());
    const QVariantList before = samemail::lineBox(view, clicked);
    ASSERT_EQ(before.size(), 2);
    const int top = int(before[0].toDouble()), bottom = int(before[1].toDouble());
    samemail::click(view, QPoint(200, top + 3));
    ASSERT_TRUE(samemail::settled(view));
    // The caret drawn in the clicked line.
    samemail::drawnAfter(view, unclicked, QRect(QPoint(150, top), QPoint(250, bottom - 1)));
    const QVariantList after = samemail::lineBox(view, clicked);
    ASSERT_EQ(after.size(), 2);
    EXPECT_NEAR(after[0].toDouble(), before[0].toDouble(), 1) << "the view moved";
    const QVariantList caret = samemail::call(view, "orvanaTestCaretBox").toList();
    ASSERT_EQ(caret.size(), 2);
    EXPECT_NEAR(caret[0].toDouble(), after[0].toDouble(), 1) << "the caret is not in the clicked line";
}

// Ctrl+A in the reply: the selection drawn over the first screen is the
// one the reply laid out whole draws.
TEST_F(SameMailOnlySoonerScrolls, CtrlADrawsTheSelectionAsLaidOutWhole)
{
    const Mail mail = samemail::plainOfUnevenLines();
    ASSERT_NO_FATAL_FAILURE(openBoth(mail));
    ASSERT_TRUE(writer->bodyEditor()->htmlPage()->hasParts());
    QImage drawn[2];
    MailWriter *writers[2] = {writer.get(), whole.get()};
    for (int i = 0; i < 2; ++i) {
        QWebViewEdit *view = writers[i]->bodyEditor();
        ASSERT_TRUE(samemail::settled(view));
        ASSERT_NO_FATAL_FAILURE(giveKeyboard(writers[i]));
        // The first quoted line (the caret stands above the quote).
        const QImage unselected = samemail::drawn(view);
        const QVariantList first = samemail::lineBox(view, mail.marks.first());
        ASSERT_EQ(first.size(), 2);
        samemail::press(XK_a, true);
        drawn[i] = samemail::drawnAfter(
            view, unselected, QRect(QPoint(0, int(first[0].toDouble())), QPoint(300, int(first[1].toDouble()) - 1)),
            samemail::kSelectedShare);
    }
    EXPECT_EQ(samemail::differentPixels(drawn[0], drawn[1], samemail::shotName("writer", mail.name, "ctrl_a")), 0);
}

using SameMailInThePaneSelects = SameMailOnlySoonerInTheWriter;

// A reply's quote of paragraphs with their margins, floats and a sticky
// header: a click in line 10 and a Shift+click in line 2,900 keep the
// clicked line where it was and the page's height, as in the reply laid out
// whole; and so does reading the plain text afterwards (what a save does).
TEST_F(SameMailInThePaneSelects, AShiftClickInTheWriterKeepsTheClickedLineAndThePagesHeight)
{
    for (const Mail &mail : {samemail::paragraphs(false, 3000, samemail::kLonger), samemail::floatsOverTheEdges(3000),
                             samemail::stickyHeader(3000)}) {
        ASSERT_NO_FATAL_FAILURE(openBoth(mail));
        QWebViewEdit *view = writer->bodyEditor();
        ASSERT_TRUE(view->htmlPage()->hasParts()) << mail.name;
        samemail::expectTheSameSelection(view, writer.get(), whole->bodyEditor(), whole.get(), mail, "writer",
                                         false);
        ASSERT_TRUE(samemail::settled(whole->bodyEditor()));
        const QSize laidOut = samemail::pageSize(whole->bodyEditor());
        const QVariantList before = samemail::lineBox(view, QStringLiteral("line 2900:"));
        bool ok = false;
        const QString text = view->getPlainText(&ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(text.contains(mail.marks.last())) << mail.name;
        EXPECT_EQ(samemail::pageSize(view), laidOut) << mail.name << ": read as plain text";
        EXPECT_EQ(samemail::lineBox(view, QStringLiteral("line 2900:")), before) << mail.name << ": read as plain text";
    }
}

} // namespace
