// The calendar-group tree: selection, ticking, the context menu and the
// shared actions' handlers.
#include "tree/GroupNavigation.h"

#include "dialog/NewCalendarDialog.h"
#include "editor/NewActivitiesWindow.h"
#include "tree/GroupDelegate.h"
#include "tree/GroupModel.h"
#include "util/CalendarStyle.h"

#include "base/Notify.h"
#include "basewidgets/Action.h"
#include "basewidgets/Messagebox.h"
#include "kelvane/ICalendar.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/NotifyIdList.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Types in neither this set nor isGroup's, such as LocalCalendarContainer and AccountCalendarNode,
// take no tick and leave the new-calendar action switched off.
bool isCalendar(int type)
{
    return type == LocalCalendar || type == SyncCalendar;
}

bool isGroup(int type)
{
    return type == LocalCalendarGroup || type == SyncCalendarGroup;
}

} // namespace

// The slots are connected before the first row is selected at the end, so a selection signal
// raised by that step already finds its handler.
GroupNavigation::GroupNavigation(QWidget *parent)
    : TreeView(kNotifyCalendar, kCalendarGroupsChanged, false, parent)
    , m_model(std::make_unique<GroupModel>())
{
    setObjectName(QStringLiteral("GroupNavigation"));
    setStyleSheet(calendarStyleSheet("GroupNavigation"));
    setIndentation(kIndent);
    setRootIsDecorated(false);
    // The view does not take ownership of a model; m_model keeps it, which is why the destructor
    // has to detach it.
    setModel(m_model.get());
    setItemDelegate(new GroupDelegate(this));

    connect(this, &QTreeView::clicked, this, &GroupNavigation::onClicked);
    connect(this, &TreeView::sigSelectionChanged, this, &GroupNavigation::slotSelectionChanged);
    connect(Action(ActionNewActivity, tr("New Action")), &QAction::triggered, this, &GroupNavigation::newAction);
    connect(Action(ActionNewCalendar, tr("New Calendar")), &QAction::triggered, this, &GroupNavigation::newCalendar);
    connect(Action(ActionDeleteCalendar, tr("Delete Calendar")), &QAction::triggered, this,
            &GroupNavigation::deleteCalendar);

    // Every tree on (14, 22), this one included, reloads from the core.
    NotifyIdList reload;
    reload.operation = kIdsReload;
    // Must come before expandAll and firstCalendar: both work on the rows the model reports at
    // that moment.
    ExecNotify(kNotifyCalendar, kCalendarGroupsChanged, &reload);

    // Every calendar in sight from the start; the view keeps what the user
    // opens or closes across reloads.
    expandAll();

    // The first calendar, depth first, is selected, so that "New Action"
    // saves at once on a fresh store (whose one calendar sits right under
    // the local container); a tree without calendars starts unselected.
    const QModelIndex first = firstCalendar(QModelIndex());
    if (first.isValid())
        setCurrentIndex(first);
}

// Walks the rows in order and looks below each one before going to the next. With 10 > 12 > 13 and
// a sibling 20, where 13 is a calendar, it goes down through 10 and 12, returns 13 and does not
// visit 20.
QModelIndex GroupNavigation::firstCalendar(const QModelIndex &parent) const
{
    for (int row = 0; row < m_model->rowCount(parent); ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        if (isCalendar(index.data(GroupModel::TypeRole).toInt()))
            return index;
        const QModelIndex below = firstCalendar(index);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

// Members are destroyed before the TreeView base, so m_model would go while the view part still
// exists; detaching here keeps the order right.
GroupNavigation::~GroupNavigation()
{
    // The view lets go of the model before the model goes.
    setModel(nullptr);
}

// Without a current row the datum is an invalid QVariant and the result is 0, the same as the
// root's id. A caller that must tell the two apart checks currentIndex() itself, as
// fillContextMenu does.
int GroupNavigation::currentId() const
{
    return currentIndex().data(GroupModel::IdRole).toInt();
}

// Switches everything off first and then on again by type: a group enables only the new calendar,
// a calendar enables both, other nodes enable nothing. Without a selection it returns early, so
// the core is not given a new current group.
void GroupNavigation::slotSelectionChanged()
{
    for (ActionType_e action : {ActionNewActivity, ActionNewCalendar, ActionNewGroup})
        Action(action)->setEnabled(false);
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const int type = current.data(GroupModel::TypeRole).toInt();
    if (isGroup(type) || isCalendar(type))
        Action(ActionNewCalendar)->setEnabled(true);
    if (isCalendar(type))
        Action(ActionNewActivity)->setEnabled(true);
    ICalendar::instance()->setCurrentGroup(current.data(GroupModel::IdRole).toInt());
}

void GroupNavigation::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class emits clicked() from inside its release handler, and that signal carries only
    // the index. The position has to be stored first, or onClicked would judge by the previous
    // click.
    m_clickX = event->pos().x();
    TreeView::mouseReleaseEvent(event);
}

// A click ticks or clears a node only on its box.
void GroupNavigation::onClicked(const QModelIndex &index)
{
    const int type = index.data(GroupModel::TypeRole).toInt();
    if (!isGroup(type) && !isCalendar(type))
        return;
    // Takes off 15 pixels for each level beyond the first. At level 3 a click at 55 becomes 55 -
    // 30 = 25: inside 20 to 33, so on the box of a node with children, but past 13, so beside the
    // box of a leaf.
    const int x = m_clickX - kIndent * (CountIndexLevel(index) - 1);
    const bool onBox = m_model->hasChildren(index) ? (x > kBranchBoxFrom && x < kBranchBoxTo) : x < kLeafBox;
    if (onBox)
        ICalendar::instance()->toggleGroupCheckState(index.data(GroupModel::IdRole).toInt());
}

// Leaves the menu empty for a container or when no row is current; contextMenuEvent relies on that
// to show nothing.
void GroupNavigation::fillContextMenu(QMenu &menu)
{
    const int id = currentId();
    if (!currentIndex().isValid())
        return;
    ICalendar *calendar = ICalendar::instance();
    const int type = calendar->groupType(id);
    if (type == AccountCalendarNode) {
        // The id is captured by value, so the entry acts on the node the menu was built for.
        connect(menu.addAction(tr("Synchronous")), &QAction::triggered, this, [id] { ICalendar::instance()->syncGroup(id); });
    } else if (isGroup(type)) {
        // A menu does not own an action added this way, so the shared action outlives it, and its
        // enabled state is the one slotSelectionChanged set.
        menu.addAction(Action(ActionNewCalendar));
    } else if (isCalendar(type)) {
        // Editing and deleting are offered only for a calendar without flags; the entries after
        // this block are there for every calendar.
        if (calendar->groupFlags(id) == 0) {
            connect(menu.addAction(tr("Edit Calendar")), &QAction::triggered, this,
                    [id] { NewCalendarDialog::open(id, NewCalendarDialog::EditMode); });
            menu.addAction(Action(ActionDeleteCalendar));
        }
        menu.addAction(Action(ActionNewCalendar));
        menu.addSeparator();
        menu.addAction(Action(ActionNewActivity));
    }
}

void GroupNavigation::contextMenuEvent(QContextMenuEvent *)
{
    QMenu menu;
    fillContextMenu(menu);
    if (!menu.isEmpty())
        menu.exec(QCursor::pos());
}

void GroupNavigation::newAction()
{
    NewActivitiesWindow::openNew(currentId());
}

void GroupNavigation::newCalendar()
{
    int id = currentId();
    // On a calendar, the new one goes beside it, under its group.
    if (isCalendar(ICalendar::instance()->groupType(id)))
        id = currentIndex().parent().data(GroupModel::IdRole).toInt();
    NewCalendarDialog::open(id, NewCalendarDialog::NewMode);
}

void GroupNavigation::deleteCalendar()
{
    // Read before the question, so the calendar asked about is the one deleted even if the
    // selection moves while the box is open.
    const int id = currentId();
    const QMessageBox::StandardButton answer = Messagebox::question(
        tr("Delete Calendar"),
        tr("Are you sure you want to delete the selected calendar? Delete, the actions of the calendar will be deleted after the event."),
        QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    ICalendar::instance()->deleteGroup(id);
    // An editor still open on this calendar would otherwise stay behind for a node that has been
    // deleted.
    NewCalendarDialog::closeFor(id);
}
