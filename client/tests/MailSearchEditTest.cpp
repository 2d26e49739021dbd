// The mail search box as one table of key sequences: after each the box's
// text, what the model was asked to search and the drop-down's rows.
#include "MailListTestFixture.h"

#include "browse/MailSearchEdit.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// What reaches the facade's search: a list of conditions, or "end".
class SearchRecordingList : public TestMailList {
public:
    using TestMailList::TestMailList;
    // Each condition is written as term/scope number and the conditions are joined by a space, so
    // subject foo with sender bar is kept as "foo/2 bar/0". The call then goes on to the base
    // class, so the list still runs the search as well as noting it.
    void search(QList<std::pair<QString, SearchScope_e>> conditions) override
    {
        QStringList text;
        for (const auto &c : conditions)
            text << QStringLiteral("%1/%2").arg(c.first).arg(int(c.second));
        searches << text.join(QLatin1Char(' '));
        TestMailList::search(conditions);
    }
    void search(const QString &text, int scope) override
    {
        // This overload leaves an entry that begins with "end" and quotes the text, so an emptied
        // box shows up as end "" 0 and can be told from a list of conditions.
        searches << QStringLiteral("end \"%1\" %2").arg(text).arg(scope);
        TestMailList::search(text, scope);
    }
    QStringList searches;
};

// Swaps the seeded list for a recording one on the same engine, then puts a real search box into a
// shown window, so tests can compare the box's text with what reached the search.
class MailSearchEditTest : public SeededMailList {
protected:
    void SetUp() override
    {
        SeededMailList::SetUp();
        // The old list is destroyed before its replacement is built, so the two never exist side
        // by side.
        list.reset();
        auto recording = std::make_unique<SearchRecordingList>(engine.get(), kInterval);
        // The plain pointer is taken before the move, which leaves the local unique_ptr null. The
        // list member owns the object from then on.
        searches = recording.get();
        list = std::move(recording);
        seed();
        show(96);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        box = new MailSearchEdit;
        // The box is created without a parent. Adding it to the window's layout makes the window
        // its parent, and so its owner.
        layout->addWidget(box);
        layout->addStretch();
        window->resize(400, 300);
        window->show();
        QApplication::setActiveWindow(window.get());
        box->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window goes first and deletes the box with it, while the list and engine the box was
        // used with are still there.
        window.reset();
        SeededMailList::TearDown();
    }

    // A hidden drop-down gives an empty list whatever items it still holds, so "hidden" is
    // compared as no rows.
    QStringList rows()
    {
        QStringList out;
        if (!box->dropdown()->isVisible())
            return out;
        for (int i = 0; i < box->dropdown()->count(); ++i)
            out << box->dropdown()->item(i)->text();
        return out;
    }
    // The row order matches the scope numbers seen in the searches: row 0 is sender, 1 recipients,
    // 2 subject, 3 text. The padding is part of each label and is compared exactly. An empty
    // pending text still means five rows, with nothing after the labels.
    static QStringList rowsFor(const QString &pending)
    {
        return {"  sender    " + pending, "  recipients    " + pending, "     subject    " + pending,
                "     text    " + pending, "  attachment    " + pending};
    }

    SearchRecordingList *searches = nullptr;
    std::unique_ptr<QWidget> window;
    MailSearchEdit *box = nullptr;
};

// A step: type text, paste text at the cursor, press a key, click a
// drop-down row, or put the cursor.
struct Step {
    enum Kind { Type, Paste, Key, Row, Cursor } kind;
    QString text;
    // A key code, a drop-down row or a cursor position, depending on kind. Type and Paste steps
    // use text instead.
    int value = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
Step type(const char *text) { return {Step::Type, QString::fromUtf8(text)}; }
Step paste(const char *text) { return {Step::Paste, QString::fromUtf8(text)}; }
Step key(int k) { return {Step::Key, QString(), k}; }
Step ctrl(int k) { return {Step::Key, QString(), k, Qt::ControlModifier}; }
Step row(int r) { return {Step::Row, QString(), r}; }
Step cursor(int position) { return {Step::Cursor, QString(), position}; }

TEST_F(MailSearchEditTest, KeySequences)
{
    struct Case {
        const char *name;
        std::vector<Step> steps;
        QString text;
        QStringList searches;  // since the case began
        QString pending;       // the drop-down's rows are those of this text; "-" when hidden
    };
    // Positions count the field name: in "subject:foo " the term starts at 8, so backspace at 10
    // leaves "fo", while at 8 it removes the colon and the condition goes. Pasting "X Y" at 9
    // gives "fX" and "Yoo", and the second part becomes a text condition. When the box is emptied,
    // the first backspace turns "text:foo " back into "foo", three more empty it, and the other
    // five must not add a second "end".
    const Case cases[] = {
        {"typing offers the fields", {type("foo")}, "foo", {}, "foo"},
        {"return searches all fields", {type("foo"), key(Qt::Key_Return)}, "text:foo ", {"foo/3"}, "-"},
        {"a chosen row", {type("foo"), row(2)}, "subject:foo ", {"foo/2"}, "-"},
        {"down to a row and return",
         {type("foo"), key(Qt::Key_Down), key(Qt::Key_Down), key(Qt::Key_Return)},
         "recipients:foo ",
         {"foo/1"},
         "-"},
        {"two conditions",
         {type("foo"), row(2), type("bar"), row(0)},
         "subject:foo sender:bar ",
         {"foo/2", "foo/2 bar/0"},
         "-"},
        {"a space at the end commits",
         {type("foo"), row(2), type("ba ")},
         "subject:foo text:ba ",
         {"foo/2", "foo/2 ba/3"},
         ""},
        {"backspace after a condition takes its term back",
         {type("foo"), row(2), key(Qt::Key_Backspace)},
         "foo",
         {"foo/2"},
         "foo"},
        // The box edits as a text field: what a key or a paste leaves is the search.
        {"a deletion inside a condition's term edits it and searches anew",
         {type("foo"), row(2), type("bar"), row(0), type("q"), cursor(10), key(Qt::Key_Backspace)},
         "subject:fo sender:bar q",
         {"foo/2", "foo/2 bar/0", "fo/2 bar/0"},
         "q"},
        {"a deletion reaching into a field's name takes its condition",
         {type("foo"), row(2), type("bar"), row(0), cursor(8), key(Qt::Key_Backspace)},
         "sender:bar ",
         {"foo/2", "foo/2 bar/0", "bar/0"},
         ""},
        {"typing inside a condition's term edits it, the caret kept",
         {type("foo"), row(2), cursor(10), type("XY")},
         "subject:foXYo ",
         {"foo/2", "foXo/2", "foXYo/2"},
         ""},
        {"a paste inside a condition's term edits it",
         {type("foo"), row(2), cursor(9), paste("X Y")},
         "subject:fX text:Yoo ",
         {"foo/2", "fX/2 Yoo/3"},
         ""},
        {"everything selected and typed over is the new search",
         {type("foo"), key(Qt::Key_Return), type("bar"), key(Qt::Key_Return), ctrl(Qt::Key_A), type("baz qu")},
         "text:baz qu",
         {"foo/3", "foo/3 bar/3", "end \"\" 0", "baz/3"},
         "qu"},
        {"emptying the box ends the search",
         {type("foo"), key(Qt::Key_Return), key(Qt::Key_End), key(Qt::Key_Backspace), key(Qt::Key_Backspace),
          key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Backspace),
          key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Backspace)},
         "",
         {"foo/3", "end \"\" 0"},
         "-"},
        {"hostile text is searched as it stands",
         {type("50%_\\\"x"), key(Qt::Key_Return)},
         "text:50%_\\\"x ",
         {"50%_\\\"x/3"},
         "-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        box->clear();  // ends the search of the last case
        // Emptied after the box is cleared, because clearing can itself record an "end" that is
        // not part of the case.
        searches->searches.clear();
        for (const Step &step : c.steps) {
            switch (step.kind) {
            case Step::Type:
                QTest::keyClicks(box, step.text);
                break;
            case Step::Paste:
                // The whole text goes in as one edit, so a paste inside a term records one search,
                // where typed characters record one each.
                box->insert(step.text);
                break;
            case Step::Key:
                QTest::keyClick(box, Qt::Key(step.value), step.modifiers);
                break;
            case Step::Row:
                // The slot is called directly with the item, so the row must already exist: Row
                // steps come after typing that fills the drop-down.
                box->slotOnItemClicked(box->dropdown()->item(step.value));
                break;
            case Step::Cursor:
                box->setCursorPosition(step.value);
                break;
            }
        }
        EXPECT_EQ(box->text(), c.text);
        EXPECT_EQ(searches->searches, c.searches);
        EXPECT_EQ(rows(), c.pending == "-" ? QStringList() : rowsFor(c.pending));
    }
}

TEST_F(MailSearchEditTest, UpAndDownWalkTheRowsThroughNone)
{
    QListWidget *dropdown = box->dropdown();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(dropdown->currentRow(), -1) << "an empty box has no rows to walk";
    QTest::keyClicks(box, "foo");
    // Five rows and "no row" form a ring of six: Down leaves row 4 for -1 and then returns to 0.
    // The Up presses below start from that last 0 and go back through -1 to 4 and 3.
    const int downs[] = {0, 1, 2, 3, 4, -1, 0};
    for (int expected : downs) {
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(dropdown->currentRow(), expected);
    }
    const int ups[] = {-1, 4, 3};
    for (int expected : ups) {
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(dropdown->currentRow(), expected);
    }
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), "text:foo ") << "row 3 chosen";
}

TEST_F(MailSearchEditTest, TheButtonAndLongTextsEndOrRunTheSearch)
{
    const QString longText(5000, QLatin1Char('w'));
    QTest::keyClicks(box, "x");
    // Set in one call rather than by 5000 key presses.
    box->setText(box->text() + longText);  // a paste at the end
    QTest::keyClick(box, Qt::Key_Return);
    // Exactly one entry shows that neither the typing nor the long text searched before Return. It
    // also guards the index below, where all 5001 characters must arrive uncut.
    ASSERT_EQ(searches->searches.size(), 1);
    EXPECT_EQ(searches->searches[0], "x" + longText + "/3");
    box->searchButton()->click();
    // One click has to do three things: end the search, empty the box and leave the model without
    // keys.
    EXPECT_EQ(searches->searches.last(), "end \"\" 0");
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(MailListModel::instance()->isKeysEmpty());
}

} // namespace
