// The subject field's text edit and the file-drop line edit: the character
// limit, the height, single-line mode, files as attachments, selections,
// links and highlighting.
#include "ComposeTestSupport.h"

#include "compose/CustomLineEdit.h"
#include "compose/CustomTextEdit.h"

#include "basewidgets/WidgetUtil.h"
#include "testsupport/HangLimit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The cursor from textCursor() is a copy, so the move takes effect only once setTextCursor hands
// it back. Without KeepAnchor, setPosition also drops any selection.
void SetCursor(QTextEdit &edit, int position)
{
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(position);
    edit.setTextCursor(cursor);
}

// Pastes through the application's clipboard, as a person would, and leaves the text there until a
// later paste replaces it.
void Paste(QTextEdit &edit, const QString &text)
{
    QApplication::clipboard()->setText(text);
    edit.paste();
}

// Sends the enter and then the drop straight to the widget, both handled before the call returns,
// so `data` may live on the caller's stack. The drop follows even where the enter was refused. For
// a QTextEdit the target is its viewport.
void DropOn(QWidget *target, const QMimeData &data)
{
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

TEST(CustomTextEditLimit, ExcessGoesBeforeTheCursorOrAtTheEnd)
{
    CustomTextEdit edit;
    edit.setCharacterLimit(100);

    const QString hundred(100, QLatin1Char('a'));
    edit.setPlainText(hundred);
    SetCursor(edit, 40);
    // Typing puts the x at 40 and the cursor at 41. The one character too many is taken from just
    // before the cursor, so the x itself goes and the cursor is back at 40; had an "a" been cut,
    // the text would still hold the x.
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_EQ(edit.toPlainText(), hundred) << "the 101st character typed in the middle goes again";
    EXPECT_EQ(edit.textCursor().position(), 40);

    edit.setPlainText(QString(90, QLatin1Char('b')));
    SetCursor(edit, 90);
    // 90 + 30 makes 120 characters with the cursor at the end. The 20 too many go before it, which
    // leaves "0" to "9" of the pasted text and the cursor at 100.
    Paste(edit, QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(edit.toPlainText(), QString(90, QLatin1Char('b')) + QStringLiteral("0123456789"));
    EXPECT_EQ(edit.textCursor().position(), 100);

    // A text set beyond the limit with the cursor at its start: cut at the end.
    edit.setPlainText(QString(60, QLatin1Char('c')) + QString(90, QLatin1Char('d')));
    // With the cursor at 0 nothing stands before it to remove, so the 50 characters beyond 100
    // come off the end: 60 c and 40 of the 90 d.
    EXPECT_EQ(edit.toPlainText(), QString(60, QLatin1Char('c')) + QString(40, QLatin1Char('d')));
    SetCursor(edit, 5);
    // The paste makes 130 characters with the cursor at 35. Removing 30 before it reaches back to
    // 5, so the first five c stay.
    Paste(edit, QString(30, QLatin1Char('e')));
    EXPECT_EQ(edit.toPlainText().size(), 100);
    EXPECT_TRUE(edit.toPlainText().startsWith(QStringLiteral("ccccc")));
}

TEST(CustomTextEditHeight, FollowsTheTextWidth)
{
    const QFontMetrics metrics(GetCommonFont());
    CustomTextEdit edit;
    edit.setFixedWidth(300);
    // High enough that the limit never cuts these texts: the longest stays under 3.2 * 300 = 960
    // pixels before its last "m", hence under 1000 characters.
    edit.setCharacterLimit(1000);
    // Adds "m" until the width in the common font plus 10 reaches `times` edit widths, so the
    // result overshoots by less than one letter. The cases keep away from whole multiples, where
    // that letter could tip the row count.
    auto textOf = [&](double times) {
        QString text;
        while (metrics.horizontalAdvance(text) + 10 < int(times * 300))
            text += QLatin1Char('m');
        return text;
    };
    struct Case {
        double times;
        int height;
    };
    // One row is 26 high, and each further edit width of text adds 26 up to three rows: 2.5 widths
    // give 78, and 3.2 widths stay there.
    for (const Case c : {Case{0.5, 26}, Case{1.5, 52}, Case{2.5, 78}, Case{3.2, 78}}) {
        edit.setPlainText(textOf(c.times));
        EXPECT_EQ(edit.height(), c.height) << c.times;
    }
    CustomTextEdit narrow;
    // A width of zero must still give the height of one row, though the text is not empty.
    narrow.setFixedWidth(0);
    narrow.setPlainText(QStringLiteral("x"));
    narrow.adjustHeight();
    EXPECT_EQ(narrow.height(), 26);
}

TEST(CustomTextEditSingleLine, EnterAndPastedLines)
{
    CustomTextEdit edit;
    edit.setIgnoreEnter(true);
    edit.setPlainText(QStringLiteral("Subject"));
    SetCursor(edit, 7);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Enter);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Subject"));

    // Only the part before the first line break is inserted. The next paste begins with a break,
    // so its first line is empty and nothing is added.
    Paste(edit, QStringLiteral(" one\ntwo"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Subject one"));
    Paste(edit, QStringLiteral("\nthree"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("Subject one"));

    // Without setIgnoreEnter(true), Return starts a second block.
    CustomTextEdit multi;
    multi.setPlainText(QString());
    QTest::keyClick(&multi, Qt::Key_A);
    QTest::keyClick(&multi, Qt::Key_Return);
    EXPECT_EQ(multi.document()->blockCount(), 2);
}

TEST(CustomTextEditFiles, DropsAndPastesOfFilesBecomeAttachments)
{
    CustomTextEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit, testsupport::kHangLimitMs));
    Recorded<QStringList> files(&edit, &CustomTextEdit::sigAddAttachmentList);

    QMimeData two;
    two.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b c.pdf")});
    DropOn(edit.viewport(), two);
    ASSERT_EQ(files.values.size(), 1);
    EXPECT_EQ(files.values[0], (QStringList{"/tmp/a.txt", "/tmp/b c.pdf"}));
    EXPECT_TRUE(edit.toPlainText().isEmpty());

    QMimeData link;
    link.setUrls({QUrl("https://example.com/x")});
    DropOn(edit.viewport(), link);
    ASSERT_EQ(files.values.size(), 2);
    EXPECT_EQ(files.values[1], QStringList{"https://example.com/x"}) << "a web link comes as its text, to be named";

    // The clipboard takes ownership of the data, so it is allocated with new and not deleted here,
    // unlike the dropped data above.
    auto *copied = new QMimeData;
    copied->setUrls({QUrl::fromLocalFile("/tmp/c.txt")});
    QApplication::clipboard()->setMimeData(copied);
    edit.paste();
    ASSERT_EQ(files.values.size(), 3);
    EXPECT_TRUE(edit.toPlainText().isEmpty());

    // The URL format is present but lists nothing, so a check for the format alone would pass.
    // Neither a signal with an empty list nor any text may come of it.
    auto *empty = new QMimeData;
    empty->setData(QStringLiteral("text/uri-list"), QByteArray());
    QApplication::clipboard()->setMimeData(empty);
    edit.paste();
    EXPECT_EQ(files.values.size(), 3);
    EXPECT_TRUE(edit.toPlainText().isEmpty());
}

TEST(CustomTextEditMouse, SelectionIsReportedThenClearedAndLinksDoNotMoveTheCursor)
{
    CustomTextEdit edit;
    edit.resize(300, 80);
    edit.setHtml(QStringLiteral("<p>plain words <a href=\"https://example.com/\">a link here</a></p>"));
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit, testsupport::kHangLimitMs));
    Recorded<QString> selected(&edit, &CustomTextEdit::sigSelectText);

    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    ASSERT_EQ(selected.values.size(), 1);
    EXPECT_TRUE(selected.values[0].isEmpty());

    QTextCursor cursor(edit.document());
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    // Drops the value of the first release and whatever setting the selection may have reported,
    // so that only the next release is counted.
    selected.values.clear();
    // A release without a press, because a press would clear the selection first. The selected
    // text is reported, then an empty string.
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    ASSERT_EQ(selected.values.size(), 2);
    EXPECT_TRUE(selected.values[0].contains(QStringLiteral("plain")));
    EXPECT_TRUE(selected.values[1].isEmpty());

    SetCursor(edit, 2);
    Recorded<QString> anchor(&edit, &CustomTextEdit::sigAnchor);
    // A separate cursor on the same document, used only to find the link's place; the edit's own
    // cursor stays at 2. cursorRect answers in viewport coordinates, which the press below needs.
    QTextCursor inLink(edit.document());
    inLink.setPosition(edit.toPlainText().indexOf(QStringLiteral("link")) + 1);
    const QPoint onLink = edit.cursorRect(inLink).center();
    QTest::mousePress(edit.viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    ASSERT_EQ(anchor.values.size(), 1);
    EXPECT_EQ(anchor.values[0], QStringLiteral("https://example.com/"));
    // An ordinary press there would have moved the cursor to about 15, inside the word "link".
    EXPECT_EQ(edit.textCursor().position(), 2);
}

TEST(CustomTextEditHighlight, EveryCaseSensitiveOccurrence)
{
    CustomTextEdit edit;
    edit.setPlainText(QStringLiteral("secret, Secret and secret"));
    edit.highlightText(QStringLiteral("secret"));
    // An empty search text must leave the earlier marks standing.
    edit.highlightText(QString());
    QList<int> marked;
    // A fragment is a run of one character format, so each marked word is its own fragment and its
    // position is where the match starts. "Secret" at 8 differs in case and stays unmarked.
    for (QTextBlock::iterator it = edit.document()->begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.charFormat().background().color() == QColor(Qt::yellow))
            marked << fragment.position();
    }
    EXPECT_EQ(marked, (QList<int>{0, 19}));
}

TEST(CustomTextEditMenu, DeleteRemovesTheSelectionOrTheNextCharacter)
{
    CustomTextEdit edit;
    edit.setPlainText(QStringLiteral("abcdef"));
    SetCursor(edit, 1);
    // Found by its object name, so renaming the action breaks this test.
    QAction *remove = edit.findChild<QAction *>(QStringLiteral("m_deleteAction"));
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("acdef"));
    QTextCursor cursor = edit.textCursor();
    // The cursor stayed at 1 after the "b" went, so the selection covers 1 to 3, "cd".
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    remove->trigger();
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("aef"));
    EXPECT_TRUE(edit.isModify());
    edit.setModify(false);
    EXPECT_FALSE(edit.isModify());
}

TEST(CustomLineEditFiles, FilesButNoTextAndNoPastedText)
{
    CustomLineEdit edit;
    Recorded<QStringList> files(&edit, &CustomLineEdit::sigAddAttachmentList);

    QMimeData text;
    text.setText(QStringLiteral("hello"));
    // Built here and not through DropOn, since the answer is read from the event afterwards.
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enter);
    EXPECT_FALSE(enter.isAccepted());

    QMimeData two;
    two.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.txt")});
    QDragEnterEvent enterFiles(QPoint(2, 2), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enterFiles);
    EXPECT_TRUE(enterFiles.isAccepted());
    QDropEvent drop(QPoint(2, 2), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &drop);
    ASSERT_EQ(files.values.size(), 1);
    EXPECT_EQ(files.values[0], (QStringList{"/tmp/a.txt", "/tmp/b.txt"}));
    EXPECT_TRUE(edit.text().isEmpty());

    auto *copied = new QMimeData;
    copied->setUrls({QUrl::fromLocalFile("/tmp/c.txt")});
    // The same clipboard holds the path as text too; the files must win, or the path would end up
    // in the field.
    copied->setText(QStringLiteral("/tmp/c.txt"));
    QApplication::clipboard()->setMimeData(copied);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(files.values.size(), 2);
    EXPECT_TRUE(edit.text().isEmpty());

    // Plain text is refused only when dragged: pasted, it goes into the field and adds no
    // attachment.
    QApplication::clipboard()->setText(QStringLiteral("words"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("words"));
    EXPECT_EQ(files.values.size(), 2);
}
