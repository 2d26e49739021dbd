// The recipient bar: its drag format, drags between and inside bars, the
// clipboard, typing and editing chips, the close mark, the chips' colours and
// the bar's height.
#include "ComposeTestSupport.h"

#include "compose/AddressBar.h"
#include "compose/AddressBarDelegate.h"
#include "compose/AddressLineEdit.h"

#include "basewidgets/WidgetUtil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A bar whose drags are delivered, as a drop at `at`, to `target`.
class DraggingBar : public AddressBar {
public:
    // By default the bar drops on itself; a test points this at another bar for a drag between
    // two.
    AddressBar *target = this;
    // This is a position in the target's viewport, not in the bar where the drag starts.
    QPoint at;
    QStringList formats;

protected:
    // Stands in for the system's drag loop, which would wait for a real pointer. The enter and
    // drop events are sent directly, and the drop's action is returned so that the source can tell
    // a move from a refused drop.
    Qt::DropAction runDrag(QMimeData *data) override
    {
        // This override owns the data and frees it on return, after both events have been handled.
        std::unique_ptr<QMimeData> owned(data);
        formats = data->formats();
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &enter);
        QDropEvent drop(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target->viewport(), &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }
};

// Presses on `chip` and moves far enough for a drag to start.
void DragChip(AddressBar &bar, int chip)
{
    // The press lands near the chip's left edge, well away from the close mark at its right end.
    // The move goes two pixels past the platform's drag distance, and its event names the left
    // button as held, since a move without a button is no drag.
    const QPoint from = bar.visualItemRect(bar.item(chip)).topLeft() + QPoint(4, 8);
    QTest::mousePress(bar.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    const QPoint to = from + QPoint(QApplication::startDragDistance() + 2, 0);
    QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar.viewport(), &move);
    QTest::mouseRelease(bar.viewport(), Qt::LeftButton, Qt::NoModifier, to);
}

QByteArray Payload(const QList<QString> &texts)
{
    return AddressBar::packAddresses(texts);
}

// The data stays the caller's. A failed assertion ends only this helper, not the test that called
// it.
void Drop(AddressBar &bar, QMimeData *data, QPoint at = QPoint(-1, -1))
{
    // The point (-1, -1) stands for "not given" and becomes a spot four pixels in from the bottom
    // right corner, which is empty space as long as the chips do not reach that far.
    if (at == QPoint(-1, -1))
        at = QPoint(bar.viewport()->width() - 4, bar.viewport()->height() - 4);
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar.viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar.viewport(), &drop);
}

} // namespace

TEST(AddressBarDragFormat, OneChipIsOneBigEndianUtf16String)
{
    DraggingBar bar;
    ShowBar(bar);
    bar.addAddressList({QStringLiteral("a@b.c")});
    bar.target = new AddressBar;  // a bar elsewhere takes it
    std::unique_ptr<AddressBar> other(bar.target);
    bar.at = QPoint(4, 4);
    DragChip(bar, 0);
    EXPECT_EQ(bar.formats, QStringList{QStringLiteral("application/x-emailList")});
    // The first four bytes are the length in bytes, 0x0a = 10, for five characters of two bytes
    // each: 0061 is "a", 0040 is "@", and so on, high byte first.
    EXPECT_EQ(Payload({QStringLiteral("a@b.c")}),
              QByteArray::fromHex("0000000a006100400062002e0063"));
    EXPECT_EQ(Texts(*other), QStringList{QStringLiteral("a@b.c")});
}

TEST(AddressBarDragFormat, ReadingStopsAtDamageAndKeepsToItsBounds)
{
    EXPECT_TRUE(AddressBar::unpackAddresses(QByteArray()).isEmpty());

    QByteArray truncated = Payload({QStringLiteral("a@b.c")});
    // The length still says 10 but only 9 bytes follow, so the string is dropped whole and not
    // returned in part.
    truncated.chop(1);
    EXPECT_TRUE(AddressBar::unpackAddresses(truncated).isEmpty());

    QByteArray lying;
    // The length claims about two billion bytes while only two follow. Reading must check it
    // against what is there before relying on it.
    QDataStream(&lying, QIODevice::WriteOnly) << quint32(0x7FFFFFF0) << quint16('a');
    EXPECT_TRUE(AddressBar::unpackAddresses(lying).isEmpty());

    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << QStringLiteral("user%1@x.com").arg(i);
    const QStringList read = AddressBar::unpackAddresses(Payload(many));
    // Of 5000 addresses the first 1000 are kept, so the last one read is number 999.
    ASSERT_EQ(read.size(), 1000);
    EXPECT_EQ(read.last(), QStringLiteral("user999@x.com"));

    // A string beyond 2,000 characters is passed over, the next one kept.
    const QStringList longOne = AddressBar::unpackAddresses(
        Payload({QString(2001, QLatin1Char('a')), QStringLiteral("b@x.com")}));
    // Unlike damage, an overlong string does not end the reading: 2001 characters are skipped and
    // the address behind them is still found.
    EXPECT_EQ(longOne, QStringList{QStringLiteral("b@x.com")});

    AddressBar bar;
    ShowBar(bar);
    auto *data = new QMimeData;
    data->setData(QStringLiteral("application/x-emailList"), Payload(many));
    // Drop() does not take the data over, so it is freed here.
    std::unique_ptr<QMimeData> owned(data);
    Drop(bar, data);
    // The limit of 1000 holds for a real drop as well as for the unpacking alone.
    EXPECT_EQ(bar.count(), 1000);
}

TEST(AddressBarDrag, ChipsMoveInsideABarAndBetweenBars)
{
    struct Case {
        const char *name;
        bool onChipA;
        QStringList expected;
    };
    // The dragged chip is B, in the middle. Dropped on A it takes the place before A; dropped on
    // empty space it goes to the end.
    const Case cases[] = {
        {"onto A", true, {"b@x.com", "a@x.com", "c@x.com"}},
        {"onto empty space", false, {"a@x.com", "c@x.com", "b@x.com"}},
    };
    for (const Case &c : cases) {
        DraggingBar bar;
        ShowBar(bar);
        bar.addAddressList({"a@x.com", "b@x.com", "c@x.com"});
        // The drop point depends on where the chips lie, so it is worked out after they are added.
        bar.at = c.onChipA ? bar.visualItemRect(bar.item(0)).center()
                           : QPoint(bar.viewport()->width() - 4, bar.viewport()->height() - 4);
        // Makes sure the point really hits a chip, or misses them all, as the case says; otherwise
        // font widths could quietly turn one case into the other.
        ASSERT_EQ(bar.itemAt(bar.at) != nullptr, c.onChipA) << c.name;
        DragChip(bar, 1);
        EXPECT_EQ(Texts(bar), c.expected) << c.name;
    }

    DraggingBar to;
    AddressBar cc;
    ShowBar(to);
    ShowBar(cc);
    to.addAddressList({"a@x.com", "b@x.com"});
    cc.addAddressList({"z@x.com"});
    to.target = &cc;
    to.at = QPoint(cc.viewport()->width() - 4, cc.viewport()->height() - 4);
    DragChip(to, 0);
    // A drag to another bar is a move: the chip leaves the source and is appended to the target.
    EXPECT_EQ(Texts(to), QStringList{"b@x.com"});
    EXPECT_EQ(Texts(cc), (QStringList{"z@x.com", "a@x.com"}));
}

TEST(AddressBarDrag, FilesBecomeAttachmentsAndTextBecomesChips)
{
    AddressBar bar;
    ShowBar(bar);
    Recorded<QStringList> files(&bar, &AddressBar::sigAddAttachmentList);

    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile("/tmp/one.txt"), QUrl::fromLocalFile("/tmp/two words.pdf"),
                     QUrl("https://example.com/page")});
    Drop(bar, &dropped);
    ASSERT_EQ(files.values.size(), 1);
    // Local files arrive as plain paths, with the space in the second name intact, while a web
    // address keeps its full form.
    EXPECT_EQ(files.values[0], (QStringList{"/tmp/one.txt", "/tmp/two words.pdf", "https://example.com/page"}));
    EXPECT_EQ(bar.count(), 0);

    // A URL list that is present but empty gives neither a second signal nor a chip.
    QMimeData noUrls;
    noUrls.setData(QStringLiteral("text/uri-list"), QByteArray());
    Drop(bar, &noUrls);
    EXPECT_EQ(files.values.size(), 1);
    EXPECT_EQ(bar.count(), 0);

    QMimeData text;
    text.setText(QStringLiteral(" a@x.com\n\tb@x.com   a@x.com "));
    Drop(bar, &text);
    EXPECT_EQ(Texts(bar), (QStringList{"b@x.com", "a@x.com"}));
}

TEST(AddressBarClipboard, CopyPasteAndCut)
{
    QClipboard *clipboard = QApplication::clipboard();
    AddressBar bar;
    ShowBar(bar);
    bar.addAddressList({"a@x.com", "b@y.com", "c@z.com"});
    bar.item(0)->setSelected(true);
    bar.item(1)->setSelected(true);
    bar.slotCopy();
    // The separator follows the last address too.
    EXPECT_EQ(clipboard->text(), "a@x.com;b@y.com;");
    bar.clearSelection();
    bar.slotCopy();
    // Copying with nothing selected empties the clipboard text instead of leaving the previous
    // copy there.
    EXPECT_EQ(clipboard->text(), "");

    bar.item(2)->setSelected(true);
    bar.slotCut();
    EXPECT_EQ(clipboard->text(), "c@z.com;");
    EXPECT_EQ(Texts(bar), (QStringList{"a@x.com", "b@y.com"}));

    struct Case {
        const char *name;
        QStringList before;
        QString pasted;
        QStringList after;
    };
    const Case cases[] = {
        {"empty parts", {}, "a@x.com;;b@y.com;", {"a@x.com", "b@y.com"}},
        {"held address moves to the end", {"a@x.com", "b@y.com", "c@z.com"}, "A@X.com", {"b@y.com", "c@z.com", "A@X.com"}},
        {"a longer address that contains it stays", {"joann@x.com", "ann@x.com"}, "ann@x.com", {"joann@x.com", "ann@x.com"}},
        {"repeats in the pasted text stay", {}, "d@x.com;d@x.com", {"d@x.com", "d@x.com"}},
        {"a quoted name keeps its separators and brackets", {},
         "\"Doe; J\" <j@x.com>, \"Boss <boss@corp.com>\" <x@evil.com>",
         {"\"Doe; J\"<j@x.com>", "\"Boss <boss@corp.com>\"<x@evil.com>"}},
    };
    for (const Case &c : cases) {
        AddressBar target;
        ShowBar(target);
        target.addAddressList(c.before);
        clipboard->setText(c.pasted);
        QTest::keyClick(&target, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Texts(target), c.after) << c.name;
        // Texts() does not report an empty input chip, so only the count would show one left
        // behind.
        EXPECT_EQ(target.count(), c.after.size()) << c.name << ": no input chip is rebuilt";
    }

    QStringList many;
    for (int i = 0; i < 1500; ++i)
        many << QStringLiteral("p%1@x.com").arg(i);
    clipboard->setText(many.join(';'));
    AddressBar big;
    big.slotPaste();
    // Pasting stops at 1000 chips, the same limit that a drop has.
    EXPECT_EQ(big.count(), 1000);
}

TEST(AddressBarTyping, EndingAnEditAsATable)
{
    // A row gives the chips to start with, the chip to edit, the text put into its field and the
    // key that ends the edit. `after` leaves out the new input chip that follows.
    struct Case {
        const char *name;
        QString suffix;
        QStringList before;
        int editRow;  // -1: the input chip
        QString typed;
        Qt::Key end;
        QStringList after;
    };
    const Case cases[] = {
        {"bare name with Enter gets the domain", "@x.com", {}, -1, "bob", Qt::Key_Return, {"bob@x.com"}},
        {"bare name with Space does not", "@x.com", {}, -1, "bob", Qt::Key_Space, {"bob"}},
        {"bare name with ; does not", "@x.com", {}, -1, "bob", Qt::Key_Semicolon, {"bob"}},
        {"empty suffix adds nothing", "", {}, -1, "bob", Qt::Key_Enter, {"bob"}},
        {"Tab ends the edit without the suffix", "@x.com", {}, -1, "bob", Qt::Key_Tab, {"bob"}},
        {"an address already held moves to the end", "", {"a@x.com", "b@x.com"}, -1, "A@x.com", Qt::Key_Return, {"b@x.com", "A@x.com"}},
        {"a chip edited to another's address deletes the other", "", {"a@x.com", "b@x.com", "c@x.com"}, 2, "a@x.com", Qt::Key_Return, {"b@x.com", "a@x.com"}},
        {"an emptied chip goes", "", {"a@x.com", "b@x.com"}, 0, "", Qt::Key_Return, {"b@x.com"}},
        {"a named address keeps its form", "@x.com", {}, -1, "Bob <bob@y.com>", Qt::Key_Return, {"Bob<bob@y.com>"}},
    };
    for (const Case &c : cases) {
        AddressBar bar;
        ShowBar(bar);
        bar.setDomainSuffix(c.suffix);
        bar.addAddressList(c.before);
        if (c.editRow < 0)
            OpenInputChip(bar);
        else
            bar.slotDoubleClidked(bar.item(c.editRow));
        AddressLineEdit *editor = OpenEditor(bar);
        ASSERT_NE(editor, nullptr) << c.name;
        // Set whole: a typed space would end the edit.
        editor->setText(c.typed);
        QTest::keyClick(editor, c.end);
        EXPECT_EQ(Texts(bar), c.after) << c.name;
        ASSERT_GT(bar.count(), 0) << c.name;
        EXPECT_EQ(bar.item(bar.count() - 1)->text(), QString()) << c.name << ": a new input chip";
        // Ending an edit must leave exactly one empty chip, open for typing, even when an existing
        // chip was edited or emptied.
        EXPECT_EQ(bar.count(), c.after.size() + 1) << c.name << ": one input chip";
        EXPECT_NE(OpenEditor(bar), nullptr) << c.name;
    }
}

TEST(AddressBarTyping, EscapeAndLosingTheFocusLeaveTheEditOpen)
{
    AddressBar bar;
    QLineEdit elsewhere;
    ShowBar(bar);
    OpenInputChip(bar);
    AddressLineEdit *editor = OpenEditor(bar);
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("half"));
    QTest::keyClick(editor, Qt::Key_Escape);
    // The event is sent by hand, so the test does not depend on the window system really moving
    // the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(editor, &out);
    QApplication::processEvents();
    // The same editor object must still be open; a closed and reopened one would have lost the
    // typed "half".
    EXPECT_EQ(OpenEditor(bar), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("half"));
    EXPECT_TRUE(Texts(bar).isEmpty());
}

TEST(AddressBarTyping, KeysOfTheEmptyInputChip)
{
    AddressBar bar;
    ShowBar(bar);
    OpenInputChip(bar);
    QTest::keyClick(OpenEditor(bar), Qt::Key_Backspace);
    // The one chip counted is the input chip itself, which has nothing before it to delete.
    EXPECT_EQ(bar.count(), 1) << "Backspace on the first row does nothing";

    bar.clear();
    bar.addAddressList({"a@x.com", "b@x.com"});
    OpenInputChip(bar);
    QTest::keyClick(OpenEditor(bar), Qt::Key_Backspace);
    EXPECT_EQ(Texts(bar), QStringList{"a@x.com"});
    EXPECT_EQ(bar.count(), 2);

    QTest::keyClick(OpenEditor(bar), Qt::Key_Left);
    // Lets queued work run before the row and the count are read.
    QApplication::processEvents();
    EXPECT_EQ(bar.currentRow(), 0);
    EXPECT_EQ(Texts(bar), QStringList{"a@x.com"});
    EXPECT_EQ(bar.count(), 1) << "the empty input chip closes";
}

TEST(AddressBarTyping, DeleteCopyAndPasteInTheField)
{
    QClipboard *clipboard = QApplication::clipboard();
    AddressBar bar;
    ShowBar(bar);
    bar.addAddressList({"a@x.com", "b@y.com", "c@z.com"});
    OpenInputChip(bar);
    // The field is still empty here, which is what sends Ctrl+C to the selected chips and not to
    // the text.
    AddressLineEdit *editor = OpenEditor(bar);
    bar.item(0)->setSelected(true);
    bar.item(1)->setSelected(true);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), "a@x.com;b@y.com;") << "an empty field copies the selected chips";

    QTest::keyClicks(editor, "abc");
    // With the cursor at the start, an ordinary Delete would take the "a". The text must stay
    // "abc" while the two chips selected above go.
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->text(), "abc") << "Delete never removes characters";
    EXPECT_EQ(Texts(bar), QStringList{"c@z.com"}) << "it deletes the selected chips";
    // The menu action is found by its object name. It does remove a character, the "a" after the
    // cursor, which leaves "bc".
    editor->findChild<QAction *>("m_deleteAction")->trigger();
    EXPECT_EQ(editor->text(), "bc") << "the menu's Delete does";

    Recorded<QStringList> files(&bar, &AddressBar::sigAddAttachmentList);
    auto *copied = new QMimeData;
    copied->setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.txt")});
    // The clipboard takes ownership of the data, so it is not freed here.
    clipboard->setMimeData(copied);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(files.values.size(), 1);
    EXPECT_EQ(files.values[0], (QStringList{"/tmp/a.txt", "/tmp/b.txt"}));
    // Pasted files go out through the signal and leave the text being typed alone.
    EXPECT_EQ(editor->text(), "bc");

    clipboard->setText(QStringLiteral(" d@x.com ;"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    // The blanks and the separator around the address are dropped, and the "bc" that stood in the
    // field shows up in no chip.
    EXPECT_EQ(Texts(bar), (QStringList{"c@z.com", "d@x.com"})) << "one pasted address ends the edit";

    clipboard->setText(QStringLiteral("e@x.com;f@x.com"));
    // The last paste ended the edit, so the editor is looked up again instead of using the old
    // pointer.
    QTest::keyClick(OpenEditor(bar), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Texts(bar), (QStringList{"c@z.com", "d@x.com", "e@x.com", "f@x.com"}));
}

TEST(AddressBarCloseMark, PressAndReleaseInPlaceDeletes)
{
    struct Case {
        const char *name;
        QPoint moved;
        Qt::KeyboardModifiers modifiers;
        bool deleted;
    };
    // Deleting takes a plain click released on the very pixel where it was pressed; a move of one
    // pixel or a held modifier keeps the chip.
    const Case cases[] = {
        {"press and release", {0, 0}, Qt::NoModifier, true},
        {"one pixel between", {1, 0}, Qt::NoModifier, false},
        {"Ctrl+click", {0, 0}, Qt::ControlModifier, false},
        {"Shift+click", {0, 0}, Qt::ShiftModifier, false},
    };
    for (const Case &c : cases) {
        AddressBar bar;
        ShowBar(bar);
        bar.addAddressList({"a@x.com", "b@x.com"});
        const QRect chip = bar.visualItemRect(bar.item(0));
        // The mark is hit 14 pixels in from the chip's right edge, at half its height.
        const QPoint mark(chip.right() - 14, chip.center().y());
        QTest::mousePress(bar.viewport(), Qt::LeftButton, c.modifiers, mark);
        QTest::mouseRelease(bar.viewport(), Qt::LeftButton, c.modifiers, mark + c.moved);
        QApplication::processEvents();
        EXPECT_EQ(Texts(bar).contains("a@x.com"), !c.deleted) << c.name;
        // Waits past the double-click time, so that the next case's press at the same place cannot
        // count as the second half of a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    }
}

TEST(AddressBarDelegatePaint, ValidWhiteInvalidRedSelectedGrey)
{
    struct Case {
        const char *text;
        bool selected;
        QRgb fill;
    };
    const QRgb white = qRgb(255, 255, 255);
    const QRgb red = qRgb(255, 236, 231);
    const QRgb grey = qRgb(221, 221, 221);
    const Case cases[] = {
        {"a.b@x.com", false, white}, {"A.B@X.COM", false, white}, {"Bob<bob@x.com>", false, white},
        {"a_b-c,d@mail-1.x.com", false, white},
        {"a+b@x.com", false, red},   {".a@x.com", false, red},   {"a.@x.com", false, red},
        {"a@localhost", false, red}, {"Bob", false, red},        {"\u00e9@x.com", false, red},
        {"a+b@x.com", true, grey},   {"a.b@x.com", true, grey},
        // The address as the chip's text reads: a '<' in the quoted name is the name's.
        {"\"Boss <b@x.com>\"<a@y.com>", false, white}, {"Boss<b@x.com a@y.com>", false, red},
    };
    AddressBarDelegate delegate;
    for (const Case &c : cases) {
        const QImage image = PaintChip(delegate, QString::fromUtf8(c.text), 200, c.selected);
        // One pixel near the left edge is enough, since it shows the fill and not the text.
        EXPECT_EQ(image.pixel(2, 16), c.fill) << c.text << (c.selected ? " selected" : "");
    }
    // Thousands of letters and a bad end: judged at once, not by backtracking.
    EXPECT_FALSE(AddressBarDelegate::isValidAddress(QString(5000, QLatin1Char('a')) + QStringLiteral("!@x.com")));
}

TEST(AddressBarDelegatePaint, LongAddressIsCutAtItsEndBeforeTheCloseMark)
{
    AddressBarDelegate delegate;
    const int width = 200;
    const QImage image = PaintChip(delegate, QString(60, QLatin1Char('w')) + QStringLiteral("@x.com"), width, false);
    // Counts the pixels darker than 110 in the columns from `from` up to but not including `to`,
    // which tells text from the much lighter fill.
    auto darkIn = [&](int from, int to) {
        int dark = 0;
        for (int x = from; x < to; ++x)
            for (int y = 2; y < image.height() - 3; ++y)  // inside the chip's outline
                dark += qGray(image.pixel(x, y)) < 110;
        return dark;
    };
    EXPECT_GT(darkIn(5, 5 + width - 28), 0);
    // With a width of 200 the text may run up to column 5 + 200 - 28 = 177. Some must show in
    // columns 150 to 176, so that cutting it far too early is noticed too.
    EXPECT_GT(darkIn(width - 50, 5 + width - 28), 0) << "the text reaches its limit";
    // Columns 177 to 193 must hold no dark pixel, although sixty letters would run far beyond
    // them.
    EXPECT_EQ(darkIn(5 + width - 28, width - 6), 0) << "nothing beyond the chip width minus 28";
}

TEST(AddressBarHeight, FitsTheChipsToOneTwoOrThreeLines)
{
    const QFontMetrics metrics(GetCommonFont());
    AddressBar bar;
    ShowBar(bar, 300);
    bar.setAdjustSize();
    // An empty bar has one line of 26 pixels; two lines make 52 and three make 78, the most it
    // grows to.
    EXPECT_EQ(bar.height(), 26);

    // Chips until their measured widths, plus 30 each, reach a multiple of the width.
    auto fill = [&](int times) {
        // Starting from an empty bar makes calls with the same number give the same chips and the
        // same total, so a call can be repeated inside an expectation just to get its total.
        bar.clear();
        QStringList chips;
        int total = 0;
        for (int i = 0; total < times * bar.width(); ++i) {
            chips << QStringLiteral("person%1@example.com").arg(i);
            total += metrics.horizontalAdvance(chips.last()) + 30;
        }
        bar.addAddressList(chips);
        return total;
    };
    ASSERT_GE(fill(1), 300);
    // The last chip can carry the total past the next multiple. At a width of 300 a total from 300
    // to 599 needs two lines, and from 600 on three.
    EXPECT_EQ(bar.height(), fill(1) >= 600 ? 78 : 52);
    fill(2);
    EXPECT_EQ(bar.height(), 78);
    // Three lines hold a total below 900. From there on the height stays at 78 and the scroll bar
    // appears instead.
    EXPECT_EQ(bar.verticalScrollBarPolicy(), fill(2) >= 900 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    fill(3);
    EXPECT_EQ(bar.height(), 78);
    EXPECT_EQ(bar.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Adding the chips has marked the bar as modified, so the check after the resize starts from
    // true.
    EXPECT_TRUE(bar.getIsModify());
    bar.resize(320, bar.height());
    QApplication::processEvents();
    EXPECT_FALSE(bar.getIsModify()) << "a resize leaves the bar not modified";

    AddressBar narrow;
    // With no width the chips' total is beyond any multiple of it, yet the bar must keep the
    // height of one line.
    narrow.setFixedWidth(0);
    narrow.addAddressList({"a@x.com"});
    EXPECT_EQ(narrow.height(), 26);
}

TEST(AddressBarHeight, HasTextFollowsChipsAndTyping)
{
    AddressBar bar;
    ShowBar(bar);
    QSignalSpy hasText(&bar, &AddressBar::sigHasText);
    OpenInputChip(bar);
    // Opening the input chip must emit the signal at least once. After that only the latest value
    // is looked at, so repeated signals do no harm.
    ASSERT_FALSE(hasText.isEmpty());
    EXPECT_FALSE(hasText.last()[0].toBool());
    QTest::keyClicks(OpenEditor(bar), "x");
    // Text still being typed counts as content before it has become a chip.
    EXPECT_TRUE(hasText.last()[0].toBool());
    QTest::keyClick(OpenEditor(bar), Qt::Key_Backspace);
    EXPECT_FALSE(hasText.last()[0].toBool());
    bar.addAddressList({"a@x.com"});
    EXPECT_TRUE(hasText.last()[0].toBool());
}
