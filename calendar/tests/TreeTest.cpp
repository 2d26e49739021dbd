// The calendar-group tree: the model over the core, selection and the
// shared actions, ticking by the click's place, the context menu, and the
// new-calendar and delete roads; the tree's picture.
#include "BoxAnswers.h"
#include "FakeCalendar.h"

#include "dialog/NewCalendarDialog.h"
#include "tree/GroupModel.h"
#include "tree/GroupNavigation.h"

#include "basewidgets/Action.h"
#include "basewidgets/Messagebox.h"

#include "testsupport/EventLoop.h"
#include "testsupport/Screenshot.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::spin;

namespace {

// The tree of the tests:
//   10 "Local" container (1)
//      11 "Mine" calendar (4)
//      12 "Home" group (3)
//         13 "Family" calendar (4)
//   20 "alice@nimbo.cn" account (2)
//      21 "Team" synchronised group (5)
//         22 "Shared" synchronised calendar (6)
//         23 "Holidays" synchronised calendar (6), flags 5: not editable
class FennwickTree : public ::testing::Test {
protected:
    // Creates all the nodes first and then links them; the order within a `children` list is the
    // row order that the model tests rely on.
    void SetUp() override
    {
        node(10, LocalCalendarContainer, "Local");
        node(11, LocalCalendar, "Mine", "#50B74C");
        node(12, LocalCalendarGroup, "Home");
        node(13, LocalCalendar, "Family", "#ff6666");
        // node() returns the shared object, so fields that only some nodes need are set on it
        // directly.
        node(20, AccountCalendarNode, "alice@nimbo.cn")->accountId = 1;
        node(21, SyncCalendarGroup, "Team");
        node(22, SyncCalendar, "Shared", "#329EFF");
        node(23, SyncCalendar, "Holidays", "#CC9998")->flags = 5;
        // node() gives each entry state 2. These two differ, so that all of 0, 1 and 2 occur in
        // the tree.
        calendar.calendars[12]->checkState = 1;
        calendar.calendars[13]->checkState = 0;
        calendar.children[0] = {10, 20};
        calendar.children[10] = {11, 12};
        calendar.children[12] = {13};
        calendar.children[20] = {21};
        calendar.children[21] = {22, 23};
    }
    void TearDown() override
    {
        SetDialogHook({});
        // Editors left open by a test are deleted here, because the tests count dialogs() and
        // expect only their own.
        for (NewCalendarDialog *dialog : NewCalendarDialog::dialogs())
            delete dialog;
        spin(10);
    }

    QSharedPointer<CalendarData> node(int id, int type, const char *name, const char *color = "")
    {
        // Names go through UTF-8, while colours are plain ASCII.
        auto n = calendar.addCalendar(id, QString::fromLatin1(color), type, QString::fromUtf8(name));
        n->checkState = 2;
        return n;
    }
    // The row of node `id` in `tree`'s model.
    static QModelIndex rowOf(GroupNavigation &tree, int id)
    {
        QAbstractItemModel *model = tree.model();
        // Walks the model level by level from the invalid root index, taking parents from the
        // front and adding children at the back. An unknown id ends in an invalid index. Indexes
        // are looked up anew on each call, so none is kept across a change of the model.
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                if (GroupModel::nodeId(index) == id)
                    return index;
                pending << index;
            }
        }
        return QModelIndex();
    }
    static QStringList menuOf(GroupNavigation &tree, int id)
    {
        // The menu is filled for the current row, so the node has to be selected first. This also
        // changes the shared actions and the core's current group, which a caller counting calls
        // must allow for.
        tree.setCurrentIndex(rowOf(tree, id));
        QMenu menu;
        tree.fillContextMenu(menu);
        QStringList entries;
        // Separators have no text of their own and are written as "-", so that their place can be
        // compared too.
        for (QAction *action : menu.actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return entries;
    }

    FakeCalendar calendar;
};

} // namespace

TEST_F(FennwickTree, ModelAsksTheCoreForEveryRow)
{
    GroupModel model;
    ASSERT_EQ(2, model.rowCount());
    EXPECT_EQ(1, model.columnCount());
    const QModelIndex account = model.index(1, 0);
    EXPECT_EQ(20, account.data(GroupModel::IdRole).toInt());
    EXPECT_EQ(QStringLiteral("alice@nimbo.cn"), account.data().toString());
    const QModelIndex team = model.index(0, 0, account);
    ASSERT_EQ(2, model.rowCount(team));
    const QModelIndex holidays = model.index(1, 0, team);
    EXPECT_EQ(23, holidays.data(GroupModel::IdRole).toInt());
    EXPECT_EQ(SyncCalendar, holidays.data(GroupModel::TypeRole).toInt());
    EXPECT_EQ(2, holidays.data(GroupModel::CheckStateRole).toInt());
    EXPECT_EQ(QStringLiteral("#CC9998"), holidays.data(GroupModel::ColorRole).toString());
    // Equal indexes need the same row, column, internal id and model, so parent() has to work out
    // the real row of the parent and not just its id.
    EXPECT_EQ(team, model.parent(holidays));
    EXPECT_EQ(account, model.parent(team));
    // A top row's parent is the invalid index, the root under which rowCount() counted 2.
    EXPECT_FALSE(model.parent(account).isValid());
    EXPECT_EQ(LocalCalendarGroup, model.index(1, 0, model.index(0, 0)).data(GroupModel::TypeRole).toInt());

    // A row past the end and a second column both give an invalid index.
    EXPECT_FALSE(model.index(2, 0).isValid());
    EXPECT_FALSE(model.index(0, 1).isValid());
    EXPECT_EQ(0, model.rowCount(holidays));
    // An invalid index has no node behind it, so each role must answer with an empty value and not
    // with data of id 0.
    for (int role : {int(Qt::DisplayRole), 256, 277, 279, 280})
        EXPECT_FALSE(model.data(QModelIndex(), role).isValid()) << role;
    EXPECT_FALSE(account.data(Qt::DecorationRole).isValid());
}

TEST_F(FennwickTree, SelectionSwitchesTheSharedActionsAndTheCurrentGroup)
{
    GroupNavigation tree;
    tree.expandAll();
    // The rule in pairs: a container or account allows neither action, a group of either kind only
    // a new calendar, and a calendar of either kind both.
    const struct {
        int id;
        bool newAction;
        bool newCalendar;
    } cases[] = {
        {10, false, false}, {20, false, false}, {12, false, true}, {21, false, true}, {11, true, true}, {22, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // Enabled again in each round, so that finding it disabled is the work of this selection
        // and not left from the one before.
        Action(ActionNewGroup)->setEnabled(true);
        tree.setCurrentIndex(rowOf(tree, c.id));
        EXPECT_EQ(c.newAction, Action(ActionNewActivity)->isEnabled());
        EXPECT_EQ(c.newCalendar, Action(ActionNewCalendar)->isEnabled());
        EXPECT_FALSE(Action(ActionNewGroup)->isEnabled());
        EXPECT_EQ(c.id, calendar.current);
    }
}

TEST_F(FennwickTree, FirstSelectionIsTheFirstCalendar)
{
    // 10 → 11 is a calendar right under the local container (a fresh store).
    {
        // The constructor selects by itself. The inner scope destroys this tree before the fake's
        // children are rearranged for the next one.
        GroupNavigation tree;
        EXPECT_EQ(11, GroupModel::nodeId(tree.currentIndex()));
        EXPECT_EQ(11, calendar.current);
        EXPECT_TRUE(Action(21)->isEnabled());
    }
    // 20 → 21 → 22: the calendar below the account's group.
    calendar.children[0] = {20, 10};
    {
        // The search goes down one branch before trying the next: 22 lies three levels deep, and
        // is taken before 11, which is only two deep but under the second top node.
        GroupNavigation tree;
        EXPECT_EQ(22, GroupModel::nodeId(tree.currentIndex()));
        EXPECT_EQ(22, calendar.current);
    }
    // No calendar anywhere: nothing is selected.
    calendar.children[0] = {30};
    node(30, LocalCalendarContainer, "Empty");
    GroupNavigation tree;
    // The empty container is not selected in place of a calendar.
    EXPECT_FALSE(tree.currentIndex().isValid());
}

TEST_F(FennwickTree, ClickTicksOnlyOnTheBox)
{
    GroupNavigation tree;
    tree.resize(300, 400);
    // The rows need a laid-out, visible view before they have rectangles to click on.
    tree.show();
    // Groups start with an arrow, so x = 5 hits the arrow and 25 the box; calendars have no arrow
    // and their box is at the start. At 40 the name begins for both. Accounts and containers have
    // no box, so no place on them toggles.
    const struct {
        const char *name;
        int id;
        int x; // within the row's level
        bool toggles;
    } cases[] = {
        {"calendar box", 13, 5, true},
        {"calendar name", 13, 40, false},
        {"local group box after the arrow", 12, 25, true},
        {"local group arrow", 12, 5, false},
        {"local group name", 12, 40, false},
        {"synchronised group box", 21, 25, true},
        {"synchronised calendar box", 22, 2, true},
        {"account", 20, 25, false},
        {"account start", 20, 5, false},
        {"container", 10, 25, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Expanded in every round, as a click on an arrow may have folded a branch and left the
        // next row without a rectangle.
        tree.expandAll();
        QCoreApplication::processEvents();
        const QModelIndex index = rowOf(tree, c.id);
        const QRect row = tree.visualRect(index);
        ASSERT_TRUE(row.isValid());
        calendar.clearCalls();
        // Adds the indentation of the levels above the row. Calendar 13 is two levels below the
        // top, so its box is clicked at 2 * kIndent + 5.
        const int x = GroupNavigation::kIndent * (CountIndexLevel(index) - 1) + c.x;
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(x, row.center().y()));
        EXPECT_EQ(c.toggles ? 1 : 0, calendar.count(QStringLiteral("toggleGroupCheckState %1").arg(c.id)));
        // The count without an id catches a click that toggles some other row, which the check
        // with the id would miss.
        EXPECT_EQ(c.toggles ? 1 : 0, calendar.count(QStringLiteral("toggleGroupCheckState")));
    }
}

TEST_F(FennwickTree, ContextMenuByTypeAndFlags)
{
    GroupNavigation tree;
    tree.expandAll();
    // The full menu, expected for an editable calendar whether local (11) or synchronised (22).
    // Node 23, which is not editable, loses the first two entries but keeps the rest.
    const QStringList calendarEntries{QStringLiteral("Edit Calendar"), QStringLiteral("Delete Calendar"),
                                      QStringLiteral("New Calendar"), QStringLiteral("-"), QStringLiteral("New Action")};
    EXPECT_EQ(QStringList{QStringLiteral("Synchronous")}, menuOf(tree, 20));
    EXPECT_EQ(QStringList{QStringLiteral("New Calendar")}, menuOf(tree, 12));
    EXPECT_EQ(QStringList{QStringLiteral("New Calendar")}, menuOf(tree, 21));
    EXPECT_EQ(calendarEntries, menuOf(tree, 11));
    EXPECT_EQ(calendarEntries, menuOf(tree, 22));
    EXPECT_EQ((QStringList{QStringLiteral("New Calendar"), QStringLiteral("-"), QStringLiteral("New Action")}),
              menuOf(tree, 23));
    EXPECT_TRUE(menuOf(tree, 10).isEmpty());

    tree.setCurrentIndex(rowOf(tree, 20));
    // Filled again here, because the menu inside menuOf() is gone when it returns and its actions
    // could not be triggered.
    QMenu menu;
    tree.fillContextMenu(menu);
    // Drops the calls made while selecting and filling, so that only the trigger's call is
    // compared.
    calendar.clearCalls();
    menu.actions().first()->trigger();
    EXPECT_EQ(QStringList{QStringLiteral("syncGroup 20")}, calendar.calls());

    tree.setCurrentIndex(rowOf(tree, 22));
    QMenu edit;
    tree.fillContextMenu(edit);
    edit.actions().first()->trigger();
    // A second "Edit Calendar" for the same calendar must reuse the open dialog, hence the single
    // entry below.
    edit.actions().first()->trigger();
    ASSERT_EQ(1, NewCalendarDialog::dialogs().size());
    EXPECT_EQ(22, NewCalendarDialog::dialogs().first()->id());
    EXPECT_EQ(NewCalendarDialog::EditMode, NewCalendarDialog::dialogs().first()->mode());
}

TEST_F(FennwickTree, NewCalendarGoesUnderTheGroup)
{
    GroupNavigation tree;
    tree.expandAll();
    // A new calendar goes into a group: 13 leads to its parent 12, 12 is a group and is used
    // itself, and 22 leads to 21.
    for (int id : {13, 12, 22}) {
        tree.setCurrentIndex(rowOf(tree, id));
        Action(ActionNewCalendar)->trigger();
    }
    // Three dialogs although two of them are for group 12: in new mode an open dialog is not
    // reused, unlike in edit mode.
    ASSERT_EQ(3, NewCalendarDialog::dialogs().size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(NewCalendarDialog::NewMode, NewCalendarDialog::dialogs()[i]->mode());
    EXPECT_EQ(12, NewCalendarDialog::dialogs()[0]->id());
    EXPECT_EQ(12, NewCalendarDialog::dialogs()[1]->id());
    EXPECT_EQ(21, NewCalendarDialog::dialogs()[2]->id());
}

TEST_F(FennwickTree, DeleteAsksThenClosesTheCalendarsEditors)
{
    GroupNavigation tree;
    tree.expandAll();
    tree.setCurrentIndex(rowOf(tree, 13));
    NewCalendarDialog *editor = NewCalendarDialog::open(13, NewCalendarDialog::EditMode);
    // A second editor, for a calendar that is not deleted, shows that only the editors of 13 are
    // closed.
    NewCalendarDialog *other = NewCalendarDialog::open(11, NewCalendarDialog::EditMode);
    calendar.clearCalls();
    {
        BoxAnswers answers({QMessageBox::Cancel});
        Action(ActionDeleteCalendar)->trigger();
        // After Cancel there is no second question: the editors are not touched until the deletion
        // is confirmed.
        EXPECT_EQ(1, answers.texts.size());
    }
    EXPECT_TRUE(calendar.calls().isEmpty());
    EXPECT_EQ(2, NewCalendarDialog::dialogs().size());

    // A changed editor asks about its changes first.
    editor->findChild<QLineEdit *>(QStringLiteral("m_calendarNameLineEdit"))->setText(QStringLiteral("Kids"));
    // setText() clears the modified flag of a QLineEdit, so the flag has to be set after it for
    // the text to count as typed by the user.
    editor->findChild<QLineEdit *>(QStringLiteral("m_calendarNameLineEdit"))->setModified(true);
    {
        // The answers are used in order: Ok confirms the deletion, Discard then answers the
        // changed editor's own question.
        BoxAnswers answers({QMessageBox::Ok, QMessageBox::Discard});
        Action(ActionDeleteCalendar)->trigger();
        EXPECT_EQ((QStringList{QStringLiteral("Are you sure you want to delete the selected calendar? Delete, the "
                                              "actions of the calendar will be deleted after the event."),
                               QStringLiteral("The content had changed,if save?")}),
                  answers.texts);
    }
    EXPECT_EQ(QStringList{QStringLiteral("deleteGroup 13")}, calendar.calls()); // and no save
    // Deletions asked for with deleteLater() are not carried out by a plain processEvents() here,
    // so they are sent explicitly before the list is compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The editor of 11 is the one that remains, still open and untouched.
    EXPECT_EQ(QList<NewCalendarDialog *>{other}, NewCalendarDialog::dialogs());
}

TEST_F(FennwickTree, Screenshot)
{
    GroupNavigation tree;
    tree.resize(240, 330);
    tree.expandAll();
    // Selects a calendar under the account, so that the picture holds a selected row beside rows
    // in each of the three check states.
    tree.setCurrentIndex(rowOf(tree, 22));
    testsupport::shoot(&tree, QStringLiteral("calendar-tree"));
}
