// The mail list's selection by id, driven through a plain tree view over the
// list model: clicks with and without Ctrl and Shift, keys, the pause after
// keyboard moves, neighbour moves and removals. The list is a fixed table
// of groups with an empty one among them: {1, 2, 3}, {}, {4, 5}, {6}.
#include "MailListTestFixture.h"

#include "browse/IdSelectionModel.h"
#include "browse/MailListModel.h"
#include "testsupport/HangLimit.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

constexpr int kFolder = 7;

class IdSelection : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        facade = std::make_unique<FixedMailList>(std::vector<std::vector<int>>{{1, 2, 3}, {}, {4, 5}, {6}}, kFolder);
        makeView();
    }
    void TearDown() override
    {
        selection.reset();
        view.reset();
        facade.reset();
        StorageFixture::TearDown();
    }

    void makeView()
    {
        selection.reset();
        view = std::make_unique<QTreeView>();
        view->setModel(MailListModel::instance());
        view->setUniformRowHeights(true);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setExpandsOnDoubleClick(false);
        view->expandAll();
        view->resize(600, 400);
        view->show();
        QApplication::processEvents();
        selection = std::make_unique<IdSelectionModel>(view.get(), kFolder);
    }

    // A click on the row of an id (a mail or a group) at x in the viewport.
    void click(int id, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int x = 200)
    {
        const QRect row = view->visualRect(MailListModel::instance()->indexOfId(id, 0));
        ASSERT_TRUE(row.isValid()) << id;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, QPoint(x, row.center().y()));
    }

    QSet<int> ids() const { return selection->ids(); }

    std::unique_ptr<FixedMailList> facade;
    std::unique_ptr<QTreeView> view;
    std::unique_ptr<IdSelectionModel> selection;
};

TEST_F(IdSelection, Clicks)
{
    struct Step {
        int id;
        Qt::KeyboardModifiers modifiers;
        int x;
        int folder;  // shown while clicking
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    struct Case {
        const char *name;
        std::vector<Step> steps;
        QSet<int> selected;
        int anchor;
    };
    const Case cases[] = {
        {"plain", {{2, none, 200, kFolder}}, {2}, 2},
        {"plain replaces", {{2, none, 200, kFolder}, {5, none, 200, kFolder}}, {5}, 5},
        {"ctrl adds", {{2, none, 200, kFolder}, {4, ctrl, 200, kFolder}}, {2, 4}, 4},
        {"ctrl removes", {{2, none, 200, kFolder}, {2, ctrl, 200, kFolder}}, {}, 2},
        {"ctrl on a group", {{2, none, 200, kFolder}, {-10, ctrl, 200, kFolder}}, {2}, 2},
        {"shift across the empty group", {{2, none, 200, kFolder}, {5, shift, 200, kFolder}}, {2, 3, 4, 5}, 2},
        {"shift upwards", {{5, none, 200, kFolder}, {2, shift, 200, kFolder}}, {2, 3, 4, 5}, 5},
        {"shift adds to the selection",
         {{6, none, 200, kFolder}, {1, ctrl, 200, kFolder}, {5, shift, 200, kFolder}},
         {1, 2, 3, 4, 5, 6},
         1},
        {"shift to a group row reaches its first mail",
         {{6, none, 200, kFolder}, {-12, shift, 200, kFolder}},
         {4, 5, 6},
         6},
        {"shift without anchor is a plain click", {{4, shift, 200, kFolder}}, {4}, 4},
        {"a group row empties the selection", {{2, none, 200, kFolder}, {-12, none, 200, kFolder}}, {}, 2},
        {"the toggle strip is left alone", {{2, none, 200, kFolder}, {4, none, 39, kFolder}}, {2}, 2},
        {"x 40 selects", {{2, none, 200, kFolder}, {4, none, 40, kFolder}}, {4}, 4},
        {"another folder shown", {{2, none, 200, kFolder}, {4, none, 200, 8}}, {2}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeView();
        QSignalSpy changed(selection.get(), &IdSelectionModel::sigSelectionChanged);
        int signalled = 0;
        for (const Step &step : c.steps) {
            facade->folder = step.folder;
            click(step.id, step.modifiers, step.x);
            signalled += step.x >= 40 && step.folder == kFolder;
        }
        facade->folder = kFolder;
        EXPECT_EQ(ids(), c.selected);
        EXPECT_EQ(selection->anchor(), c.anchor);
        EXPECT_EQ(changed.count(), signalled) << "each effective click signals at once";
        const QModelIndex four = MailListModel::instance()->indexOfId(4, 2);
        EXPECT_EQ(selection->isSelected(four), c.selected.contains(4));
    }
}

TEST_F(IdSelection, UpAndDownAcrossGroupsAndAtTheEnds)
{
    struct Case {
        const char *name;
        QSet<int> ctrlClicks;  // after a plain click on the first
        int first;
        Qt::Key key;
        QSet<int> selected;
    };
    const Case cases[] = {
        {"down within a group", {}, 1, Qt::Key_Down, {2}},
        {"down over the empty group", {}, 3, Qt::Key_Down, {4}},
        {"up over the empty group", {}, 4, Qt::Key_Up, {3}},
        {"down to the next group", {}, 5, Qt::Key_Down, {6}},
        {"down at the end stays", {}, 6, Qt::Key_Down, {6}},
        {"up at the start stays", {}, 1, Qt::Key_Up, {1}},
        {"down after the last of several", {5}, 2, Qt::Key_Down, {6}},
        {"up before the first of several", {5}, 2, Qt::Key_Up, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeView();
        click(c.first);
        for (int id : c.ctrlClicks)
            click(id, Qt::ControlModifier);
        QTest::keyClick(view.get(), c.key);
        EXPECT_EQ(ids(), c.selected);
    }
    // Without an anchor the keys do nothing; with another folder shown they
    // are not taken.
    makeView();
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_TRUE(ids().isEmpty());
    click(1);
    facade->folder = 8;
    QTest::keyClick(view.get(), Qt::Key_Down);
    facade->folder = kFolder;
    EXPECT_EQ(ids(), QSet<int>{1});
}

// Told by the order of timers, not by a clock: each next press comes from
// a timer of 300 ms started just before the previous press, and Qt runs
// expired timers in the order of their ends, so every press falls inside the
// pause of the one before however slow the machine is. A timer of 450 ms
// started just before the last press must have run before the signal.
TEST_F(IdSelection, KeyboardMovesSignalOnceAfterThePause)
{
    click(1);
    view->resize(300, 70);  // a row or two
    QApplication::processEvents();
    QSignalSpy changed(selection.get(), &IdSelectionModel::sigSelectionChanged);
    int presses = 0;
    int signalsBeforeLastPress = -1;
    bool pauseAlmostOver = false;
    std::function<void()> press = [&] {
        if (++presses < 4) {
            QTimer::singleShot(300, Qt::PreciseTimer, press);
        } else {
            signalsBeforeLastPress = changed.count();
            QTimer::singleShot(450, Qt::PreciseTimer, [&] { pauseAlmostOver = changed.isEmpty(); });
        }
        QTest::keyClick(view.get(), Qt::Key_Down);
        const QRect row = view->visualRect(MailListModel::instance()->indexOfId(*ids().constBegin(), 0));
        EXPECT_TRUE(view->viewport()->rect().contains(row.center())) << "scrolled into view, press " << presses;
    };
    press();
    ASSERT_TRUE(changed.wait(testsupport::kHangLimitMs));
    EXPECT_EQ(presses, 4);
    EXPECT_EQ(signalsBeforeLastPress, 0) << "a press signalled within the pause";
    EXPECT_TRUE(pauseAlmostOver) << "signalled before the pause was over";
    EXPECT_EQ(ids(), QSet<int>{5});
    QTest::qWait(600);  // time for a second signal, which must not come
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(IdSelection, CtrlASelectsEveryMailAtOnce)
{
    QSignalSpy changed(selection.get(), &IdSelectionModel::sigSelectionChanged);
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ids(), (QSet<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(IdSelection, MovingToANeighbour)
{
    // The last mail selected: the one before it.
    click(6);
    selection->moveToNeighbour();
    EXPECT_EQ(ids(), QSet<int>{5});
    // Every mail selected: nothing is left.
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    selection->moveToNeighbour();
    EXPECT_TRUE(ids().isEmpty());
    EXPECT_EQ(selection->anchor(), -1);
    // The only selected mail removed: its neighbour takes over.
    click(3);
    selection->removeId(3);
    EXPECT_EQ(ids(), QSet<int>{4});
}

TEST_F(IdSelection, RemovingIdsSignalsOnlyForSelectedOnes)
{
    click(2);
    click(4, Qt::ControlModifier);
    click(6, Qt::ControlModifier);
    QSignalSpy changed(selection.get(), &IdSelectionModel::sigSelectionChanged);
    selection->removeIds({7, 8});
    EXPECT_EQ(changed.count(), 0);
    selection->removeIds({4, 6, 9});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(), QSet<int>{2});
    EXPECT_EQ(selection->anchor(), 6) << "the anchor stays";
    selection->removeId(5);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(IdSelection, RangesAndGroupsInListOrder)
{
    QList<int> range;
    selection->collectRange(5, 2, range);
    EXPECT_EQ(range, (QList<int>{2, 3, 4, 5}));
    range.clear();
    selection->collectRange(-10, 6, range);
    EXPECT_EQ(range, (QList<int>{1, 2, 3, 4, 5, 6}));
    range.clear();
    selection->collectRange(-1, 6, range);
    EXPECT_TRUE(range.isEmpty());
    selection->appendGroups(1, 4, range);
    EXPECT_EQ(range, (QList<int>{4, 5, 6}));
}

} // namespace
