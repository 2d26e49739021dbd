/*
 * Drives the tree view over a two-level model whose rows change without signals, so that the view
 * learns of changes from posted notices alone. A notice may come from a worker thread, but its
 * work is done when the GUI thread next runs its events; the tests therefore post first and then
 * wait for a counter to move. A reset has to bring the expanded and current rows back by identity
 * and not by position, and to report removed ids afterwards. Other tests cover saving and
 * restoring a folder's look, presses on the branch mark, and a model that does announce its own
 * reset.
 */
#include "basewidgets/TreeView.h"
#include "basewidgets/TreeViewDelegate.h"

#include "base/Notify.h"
#include "base/NotifyIdList.h"
#include "testsupport/HangLimit.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Groups of ids, changed behind the view's back (no change signals), like
// the mail list and folder models. Qt::UserRole is the id.
class GroupModel : public QAbstractItemModel {
public:
    struct Group {
        QString name;
        std::vector<int> ids;
    };
    // Tests edit this directly. Until the view resets, indexes it holds may name rows that have
    // moved or gone.
    std::vector<Group> groups;

    // The internal id tells the levels apart: 0 for a group, the group's row plus 1 for a mail.
    // Row 7 under group 3 thus carries id 4, from which parent() gets back to row 3. The plus 1 is
    // needed because the first group's mails would otherwise look like groups.
    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        if (row < 0 || column < 0 || column >= 2)
            return QModelIndex();
        if (!parent.isValid())
            return row < int(groups.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
        // Mails have no children, so a parent with a nonzero id gives no index.
        if (parent.internalId() != 0 || parent.row() >= int(groups.size()))
            return QModelIndex();
        return row < int(groups[parent.row()].ids.size()) ? createIndex(row, column, quintptr(parent.row() + 1))
                                                           : QModelIndex();
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid() || child.internalId() == 0)
            return QModelIndex();
        // The parent is given in column 0 whatever the child's column, because children hang from
        // column 0 only, as rowCount() has it too.
        return createIndex(int(child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex &parent) const override
    {
        if (!parent.isValid())
            return int(groups.size());
        if (parent.internalId() != 0 || parent.column() != 0 || parent.row() >= int(groups.size()))
            return 0;
        return int(groups[parent.row()].ids.size());
    }
    int columnCount(const QModelIndex &) const override { return 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        if (index.internalId() == 0) {
            if (index.row() >= int(groups.size()))
                return QVariant();
            // A group answers with its name only; asked for Qt::UserRole it gives an invalid
            // value, as it has no id of its own.
            return role == Qt::DisplayRole ? QVariant(groups[index.row()].name) : QVariant();
        }
        const Group &g = groups[index.internalId() - 1];
        // An index made before the ids shrank can point past the end; it reads as an empty value.
        if (index.row() >= int(g.ids.size()))
            return QVariant();
        const int id = g.ids[index.row()];
        if (role == Qt::UserRole)
            return id;
        if (role == Qt::DisplayRole)
            return QStringLiteral("mail %1").arg(id);
        return QVariant();
    }
};

// Counts the resets and notes the thread they run on. The count goes up before the base class does
// its work, so a slot called from within that work already sees the new number.
class CountingView : public TreeView {
public:
    using TreeView::TreeView;
    void resetModel() override
    {
        ++resets;
        resetThread = QThread::currentThread();
        TreeView::resetModel();
    }
    int resets = 0;
    QThread *resetThread = nullptr;
};

constexpr int kType = 3;
constexpr int kCode = 1;

// Posts one notice from a thread of its own and returns when that thread has ended. The join also
// makes it right to capture the arguments by reference. The list lives on the worker's stack, so
// by the time the GUI thread handles the notice the pointer passed here is no longer valid.
void postFromWorker(int operation, std::vector<int> ids, int code = kCode)
{
    std::thread worker([&] {
        NotifyIdList list;
        list.operation = operation;
        list.ids = ids;
        ExecNotify(kType, code, &list);
    });
    worker.join();
}

// Ids run on from 1 across the groups, so the mail at row m of group g has id g * mailsPerGroup +
// m + 1. With 3 groups of 4, the last group holds 9 to 12.
std::vector<GroupModel::Group> someGroups(int groups, int mailsPerGroup)
{
    std::vector<GroupModel::Group> out;
    int id = 1;
    for (int g = 0; g < groups; ++g) {
        GroupModel::Group group{QStringLiteral("group %1").arg(g), {}};
        for (int m = 0; m < mailsPerGroup; ++m)
            group.ids.push_back(id++);
        out.push_back(group);
    }
    return out;
}

} // namespace

TEST(BaseWidgetsTreeView, PostFromWorkerResetsOnceOnTheGuiThread)
{
    // setModel() takes no ownership. The model is declared before the view so that it is destroyed
    // after it; the other tests keep this order too.
    GroupModel model;
    model.groups = someGroups(2, 3);
    CountingView view(kType, kCode, true);
    view.setModel(&model);

    postFromWorker(0, {});
    postFromWorker(0, {}, kCode + 1); // another code of the same type: not this view's
    EXPECT_EQ(view.resets, 0);        // nothing runs on the posting thread
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.resets > 0; }, testsupport::kHangLimitMs));
    // One more run of the events gives a second reset, had one been queued, the chance to show
    // before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.resets, 1);
    EXPECT_EQ(view.resetThread, QThread::currentThread());
}

TEST(BaseWidgetsTreeView, PostsBeforeTheGuiThreadRunsGiveOneReset)
{
    GroupModel model;
    CountingView view(kType, kCode, true);
    view.setModel(&model);
    for (int i = 0; i < 5; ++i)
        postFromWorker(0, {});
    // This one is posted from the GUI thread itself and still must not reset at once: with the
    // five before it, six posts come to one reset.
    ExecNotify(kType, kCode, nullptr); // a post without data is a plain reload
    QCoreApplication::processEvents();
    // The second pass picks up events that were posted while the first was running.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.resets, 1);
}

TEST(BaseWidgetsTreeView, RemovedIdsFollowTheReset)
{
    GroupModel model;
    model.groups = someGroups(1, 4);
    CountingView view(kType, kCode, true);
    view.setModel(&model);

    std::vector<std::pair<int, std::vector<int>>> seen; // (resets so far, ids)
    QObject::connect(&view, &TreeView::sigItemDeleted, [&](std::vector<int> ids) {
        seen.emplace_back(view.resets, ids);
    });
    // The model has to change before the post, as the view reads it again during the reset.
    model.groups[0].ids = {1, 4};
    postFromWorker(3, {2, 3});
    postFromWorker(4, {1}); // a change, not a removal: its ids are not reported
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, testsupport::kHangLimitMs));
    // The two posts share one reset, and the ids of the removal alone come through: 1 from the
    // other post is not mixed in.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, 1); // after the reset
    EXPECT_EQ(seen[0].second, (std::vector<int>{2, 3}));

    postFromWorker(0, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.resets == 2; }, testsupport::kHangLimitMs));
    // Ids once reported must be forgotten, or this plain reload would announce 2 and 3 a second
    // time.
    EXPECT_EQ(seen.size(), 1u);

    // A removal without ids (a deleted folder is posted so) is still one.
    postFromWorker(3, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, testsupport::kHangLimitMs));
    // The third reset: the first served the two posts together, the second the plain reload.
    EXPECT_EQ(seen[1].first, 3);
    EXPECT_TRUE(seen[1].second.empty());
}

// Has no expectations of its own; it fails by a crash or a sanitizer report. The poster never
// pauses, so over 200 rounds the views are destroyed at many different points of a post.
TEST(BaseWidgetsTreeView, NoCallbackAfterTheViewIsDestroyedWhileAThreadKeepsPosting)
{
    GroupModel model;
    model.groups = someGroups(3, 5);
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop) {
            NotifyIdList list;
            list.operation = kIdsRemoved;
            list.ids = {1, 2};
            ExecNotify(kType, kCode, &list);
        }
    });
    for (int round = 0; round < 200; ++round) {
        auto view = std::make_unique<CountingView>(kType, kCode, true);
        view->setModel(&model);
        QCoreApplication::processEvents();
        view.reset(); // ASan reports any callback that still reaches it
        // Runs what was queued for the view before it went; a callback still bound to it would
        // fire here.
        QCoreApplication::processEvents();
    }
    // Must come before the join, which would otherwise wait forever. Leaving without the join
    // would end the program, as a std::thread may not be destroyed while joinable.
    stop = true;
    poster.join();
}

TEST(BaseWidgetsTreeView, SaveAndRecoveryStateRoundTrip)
{
    GroupModel model;
    // With 30 mails in each group, two open groups are far taller than the 200 pixels of the view,
    // so there is room to scroll to 25.
    model.groups = someGroups(4, 30);
    TreeView view(kType, kCode, true);
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    view.expand(model.index(1, 0, QModelIndex()));
    view.expand(model.index(3, 0, QModelIndex()));
    view.header()->resizeSection(0, 140);
    const QModelIndex mail = model.index(7, 1, model.index(3, 0, QModelIndex()));
    view.selectionModel()->setCurrentIndex(mail, QItemSelectionModel::ClearAndSelect);
    // Pending layout has to run first: a scroll bar clamps its value to the range it has at that
    // moment. The scroll position is set last because making a row current may scroll the view as
    // well.
    QCoreApplication::processEvents();
    view.verticalScrollBar()->setValue(25);

    TreeViewState state;
    view.saveState(state);
    EXPECT_EQ(state.sectionWidths.value(0), 140);
    EXPECT_EQ(state.expandedRows.size(), 2);
    EXPECT_EQ(state.currentColumn, 1);
    EXPECT_EQ(state.verticalScroll, 25);

    // Another folder's look, then back.
    TreeViewState other;
    // A state never saved into stands for an untouched view: nothing expanded and no current row.
    // Restoring it must clear what the last folder left.
    view.recoveryState(other);
    EXPECT_FALSE(view.isExpanded(model.index(1, 0, QModelIndex())));
    EXPECT_FALSE(view.currentIndex().isValid());

    view.recoveryState(state);
    EXPECT_TRUE(view.isExpanded(model.index(1, 0, QModelIndex())));
    EXPECT_FALSE(view.isExpanded(model.index(2, 0, QModelIndex())));
    EXPECT_TRUE(view.isExpanded(model.index(3, 0, QModelIndex())));
    // Groups 0 to 2 use up ids 1 to 90, so row 7 of group 3 is 98.
    EXPECT_EQ(view.currentIndex().data(Qt::UserRole).toInt(), 3 * 30 + 8);
    EXPECT_EQ(view.currentIndex().column(), 1);
    EXPECT_EQ(view.header()->sectionSize(0), 140);
    // The scroll range depends on which rows are open, so the value can come back only if the
    // groups are expanded before it is set.
    EXPECT_EQ(view.verticalScrollBar()->value(), 25);
}

TEST(BaseWidgetsTreeView, ResetKeepsExpandedAndCurrentRowsByTheirIds)
{
    GroupModel model;
    model.groups = someGroups(3, 4); // ids 1..12
    CountingView view(kType, kCode, true);
    view.setModel(&model);
    view.show();
    int selectionSignals = 0;
    QObject::connect(&view, &TreeView::sigSelectionChanged, [&] { ++selectionSignals; });
    view.expand(model.index(2, 0, QModelIndex()));
    view.setCurrentIndex(model.index(1, 0, model.index(2, 0, QModelIndex()))); // id 10
    EXPECT_EQ(selectionSignals, 1);

    // A new group arrives in front, and mail 9 goes: rows move under the view.
    model.groups.insert(model.groups.begin(), GroupModel::Group{QStringLiteral("today"), {20}});
    // The old group 2 is now group 3, and with 9 gone id 10 moves from row 1 to row 0, so neither
    // level keeps its position.
    model.groups[3].ids = {10, 11, 12};
    postFromWorker(0, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.resets == 1; }, testsupport::kHangLimitMs));

    EXPECT_TRUE(view.isExpanded(model.index(3, 0, QModelIndex())));
    // Row 2 now holds the old group 1, which was closed; a view that remembered row numbers would
    // have opened it.
    EXPECT_FALSE(view.isExpanded(model.index(2, 0, QModelIndex())));
    EXPECT_EQ(view.currentIndex().data(Qt::UserRole).toInt(), 10);
    EXPECT_EQ(selectionSignals, 1); // the same row again is no change

    // The current mail goes: the current row is gone, which is a change.
    model.groups[3].ids = {11, 12};
    postFromWorker(3, {10});
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.resets == 2; }, testsupport::kHangLimitMs));
    EXPECT_FALSE(view.currentIndex().isValid());
    // One signal more than before, so the loss of the current row is announced once.
    EXPECT_EQ(selectionSignals, 2);
}

TEST(BaseWidgetsTreeView, CountIndexLevel)
{
    GroupModel model;
    model.groups = someGroups(1, 1);
    EXPECT_EQ(CountIndexLevel(QModelIndex()), 0);
    EXPECT_EQ(CountIndexLevel(model.index(0, 0, QModelIndex())), 1);
    // The level is the number of steps up to the root, whatever the column: a mail gives 2, its
    // group 1, the invalid root index 0.
    EXPECT_EQ(CountIndexLevel(model.index(0, 1, model.index(0, 0, QModelIndex()))), 2);
}

TEST(BaseWidgetsTreeView, PressOnTheBranchMarkOpensAndClosesTheRow)
{
    GroupModel model;
    model.groups = someGroups(2, 3);
    TreeView view(kType, kCode, false);
    view.setModel(&model);
    view.setItemDelegate(new TreeViewDelegate(&view, 20));
    view.resize(300, 200);
    view.show();
    const QModelIndex group = model.index(0, 0, QModelIndex());
    const QPoint onMark = view.visualRect(group).topLeft() + QPoint(5, 5);
    // Both points lie in the first group's row, which stays in place as its mails open below it,
    // so they hold for the three presses.
    const QPoint onText = view.visualRect(group).topLeft() + QPoint(60, 5);

    // No release follows, so the row has to open and close on the press itself. A press on the
    // text must leave it closed.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, onText);
    EXPECT_FALSE(view.isExpanded(group));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, onMark);
    EXPECT_TRUE(view.isExpanded(group));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, onMark);
    EXPECT_FALSE(view.isExpanded(group));
}

TEST(BaseWidgetsTreeView, ModelThatResetsItselfIsReadAgain)
{
    struct SortingModel : GroupModel {
        void sort(int, Qt::SortOrder) override
        {
            // Announces the reset while the old order can still be read, the last moment to note
            // which rows are open; QTreeView itself forgets them on a model reset.
            beginResetModel();
            std::reverse(groups.begin(), groups.end());
            endResetModel();
        }
    } model;
    model.groups = someGroups(2, 2);
    CountingView view(kType, kCode, true);
    view.setModel(&model);
    view.expand(model.index(0, 0, QModelIndex()));
    model.sort(0, Qt::AscendingOrder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.resets == 1; }, testsupport::kHangLimitMs));
    EXPECT_TRUE(view.isExpanded(model.index(1, 0, QModelIndex()))); // the same group, now second
    // Detaching and reattaching the same model inside a reset, as the mail
    // list does, starts no second reset.
    view.setModel(nullptr);
    view.setModel(&model);
    QCoreApplication::processEvents();
    // The count still stands at 1 after the events have run, so detaching and attaching left no
    // reset waiting.
    EXPECT_EQ(view.resets, 1);
}
