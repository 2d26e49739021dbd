/*
 * Shows a tree that re-reads its model after a matching bus notice or a model reset and keeps
 * expanded rows, current row, column widths and scroll position. Requests meet in scheduleReset,
 * which merges them under m_pendingMutex into one queued runPendingReset. That saves the state,
 * resets the view, restores the state and then reports removals. Model indexes do not survive a
 * reset, so rows are remembered by key, a path of ids or names from the top level down.
 */
#include "basewidgets/TreeView.h"

#include "base/Notify.h"
#include "base/NotifyCodes.h"
#include "base/NotifyIdList.h"

#include "basewidgets/TreeViewDelegate.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// One level of a row key, read from column 0 whichever column is asked about. The prefix keeps ids
// and names apart: a row with id 5 gives "#5", one without an id but named "5" gives "=5".
QString levelKey(const QModelIndex &index)
{
    const QModelIndex first = index.sibling(index.row(), 0);
    const QVariant id = first.data(Qt::UserRole);
    if (id.isValid() && !id.toString().isEmpty())
        return QLatin1Char('#') + id.toString();
    return QLatin1Char('=') + first.data(Qt::DisplayRole).toString();
}

} // namespace

TreeView::TreeView(int notifyType, int notifyCode, bool showHeader, QWidget *parent)
    : QTreeView(parent)
    , m_notifyType(notifyType)
    , m_notifyCode(notifyCode)
{
    setHeaderHidden(!showHeader);
    setIndentation(15);
    setRootIsDecorated(false);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Expansion is recorded as it happens, because after a model change the old rows can no longer
    // be asked. Collapsing a parent leaves the entries of its expanded children in place, so they
    // reopen with it.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        const QStringList key = rowKey(index);
        if (!m_expanded.contains(key))
            m_expanded.append(key);
    });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { m_expanded.removeAll(rowKey(index)); });
    AddNotify(m_notifyType, &TreeView::onNotify, this);
}

TreeView::~TreeView()
{
    // After this returns no bus callback for this view runs or starts; a reset
    // it already queued dies with the object.
    DeleteNotify(&TreeView::onNotify, this);
}

// Static callback; the view arrives as the context given to AddNotify. Null data, or any operation
// other than a removal, still causes a reset but reports no deletion.
void TreeView::onNotify(int code, void *data, void *context)
{
    auto *view = static_cast<TreeView *>(context);
    if (code != view->m_notifyCode)
        return;
    const auto *list = static_cast<const NotifyIdList *>(data);
    view->scheduleReset(list && list->operation == kIdsRemoved ? &list->ids : nullptr);
}

// Touches only mutex-guarded members and posts the rest to the view's thread, so it may run on
// another thread. The ids are copied, so the caller's list need not outlive the call. Removals of
// {4} and {7, 9} plus a plain change, all before the event loop runs, give one reset and one
// sigItemDeleted with 4, 7, 9.
void TreeView::scheduleReset(const std::vector<int> *deletedIds)
{
    bool schedule = false;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        if (deletedIds) {
            m_deletedIds.insert(m_deletedIds.end(), deletedIds->begin(), deletedIds->end());
            m_removalPending = true;
        }
        schedule = !m_resetPending;
        m_resetPending = true;
    }
    if (schedule)
        QMetaObject::invokeMethod(this, [this] { runPendingReset(); }, Qt::QueuedConnection);
}

void TreeView::onModelReset()
{
    // A model that resets itself while the view re-reads it would otherwise
    // keep the two resetting each other.
    if (!m_inReset)
        scheduleReset(nullptr);
}

// Runs the waiting reset at once, or does nothing if none waits. It works on widgets, so call it
// on the view's thread.
void TreeView::applyPendingReset()
{
    runPendingReset();
}

void TreeView::runPendingReset()
{
    std::vector<int> deleted;
    bool removal = false;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        // Already run early by applyPendingReset.
        if (!m_resetPending)
            return;
        // Cleared before the reset starts, so a notice arriving during it queues another instead
        // of being lost. The lock is released first too, since the reset or a slot may call
        // scheduleReset, which takes the same mutex.
        m_resetPending = false;
        deleted.swap(m_deletedIds);
        removal = m_removalPending;
        m_removalPending = false;
    }
    m_inReset = true;
    resetModel();
    m_inReset = false;
    // A removal that names no ids (a folder delete posts none) is reported too.
    if (removal)
        emit sigItemDeleted(deleted);
}

void TreeView::setModel(QAbstractItemModel *model)
{
    QTreeView::setModel(model);
    connectSelection();
    // Setting the same model again must not connect modelReset twice.
    if (m_watchedModel != model) {
        if (m_watchedModel)
            disconnect(m_watchedModel, &QAbstractItemModel::modelReset, this, &TreeView::onModelReset);
        m_watchedModel = model;
        if (model)
            connect(model, &QAbstractItemModel::modelReset, this, &TreeView::onModelReset);
    }
}

void TreeView::setSelectionModel(QItemSelectionModel *selectionModel)
{
    QTreeView::setSelectionModel(selectionModel);
    connectSelection();
}

void TreeView::connectSelection()
{
    if (QItemSelectionModel *selection = selectionModel())
        connect(selection, &QItemSelectionModel::currentRowChanged, this, &TreeView::onCurrentRowChanged,
                Qt::UniqueConnection);
}

void TreeView::onCurrentRowChanged(const QModelIndex &current)
{
    // A restore that finds the same row again is no change.
    const QStringList key = current.isValid() ? rowKey(current) : QStringList();
    m_currentColumn = current.isValid() ? current.column() : 0;
    if (key == m_currentKey)
        return;
    m_currentKey = key;
    emit sigSelectionChanged();
}

// resetModel saves into this object and restores from it, so the reference must stay valid and
// unchanged across the reset.
TreeViewState &TreeView::currentState()
{
    return m_ownState;
}

void TreeView::saveState(TreeViewState &state) const
{
    // Read from what the view recorded and from the widgets, never from the
    // model: by now it may already hold the new rows.
    state.sectionWidths.clear();
    for (int i = 0; i < header()->count(); ++i)
        state.sectionWidths.append(header()->sectionSize(i));
    state.expandedRows = m_expanded;
    state.currentRow = m_currentKey;
    state.currentColumn = m_currentColumn;
    state.verticalScroll = verticalScrollBar()->value();
    state.horizontalScroll = horizontalScrollBar()->value();
}

// Puts a saved state back by looking each key up in the present model. Widths are applied only to
// columns that both the state and the header have.
void TreeView::recoveryState(const TreeViewState &state)
{
    for (int i = 0; i < state.sectionWidths.size() && i < header()->count(); ++i)
        header()->resizeSection(i, state.sectionWidths.at(i));
    // The list is rebuilt: expand() emits expanded, and the constructor's handler records the row
    // again.
    m_expanded.clear();
    collapseAll();
    for (const QStringList &key : state.expandedRows) {
        const QModelIndex row = rowOfKey(key);
        if (row.isValid())
            expand(row);
        else
            m_expanded.append(key); // gone for now; opens again when it comes back
    }
    const QModelIndex current = state.currentRow.isEmpty() ? QModelIndex()
                                                           : rowOfKey(state.currentRow, state.currentColumn);
    if (current.isValid() && selectionModel()) {
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else if (selectionModel() && selectionModel()->currentIndex().isValid()) {
        selectionModel()->clearSelection();
        selectionModel()->clearCurrentIndex(); // reported through onCurrentRowChanged
    } else if (!m_currentKey.isEmpty()) {
        // reset() drops the current index without a signal, so onCurrentRowChanged has not heard
        // that the row is gone. The lost selection is reported here.
        m_currentKey.clear();
        m_currentColumn = 0;
        emit sigSelectionChanged();
    }
    // The scroll ranges follow the rows only after the layout is done.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(state.verticalScroll);
    horizontalScrollBar()->setValue(state.horizontalScroll);
}

void TreeView::resetModel()
{
    TreeViewState &state = currentState();
    saveState(state);
    reset();
    recoveryState(state);
}

// Built from the row upwards but stored top level first: a row with id 7 under one with id 3 gives
// "#3", "#7".
QStringList TreeView::rowKey(const QModelIndex &index) const
{
    QStringList key;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        key.prepend(levelKey(i));
    return key;
}

// Walks down one level per key entry and gives an invalid index as soon as a level has no match.
// Among siblings with equal keys the first wins. Only rows the model already counts are searched;
// nothing is fetched.
QModelIndex TreeView::rowOfKey(const QStringList &key, int column) const
{
    QAbstractItemModel *m = model();
    if (!m || key.isEmpty())
        return QModelIndex();
    QModelIndex parent = rootIndex();
    QModelIndex found;
    for (const QString &level : key) {
        found = QModelIndex();
        const int rows = m->rowCount(parent);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex candidate = m->index(r, 0, parent);
            if (levelKey(candidate) == level) {
                found = candidate;
                break;
            }
        }
        if (!found.isValid())
            return QModelIndex();
        parent = found;
    }
    // A column the model no longer has falls back to 0: column 2 of a model now two columns wide
    // gives column 0.
    return found.sibling(found.row(), column < m->columnCount(found.parent()) ? column : 0);
}

// Left empty to suppress the standard branch marks; TreeViewDelegate paints its own inside the
// cell.
void TreeView::drawBranches(QPainter *, const QRect &, const QModelIndex &) const
{
}

// A left click on the branch slot toggles the row, then the base class handles the press as usual.
// With a cell starting at x = 15 and a branch width of 16, the slot reaches to x = 30.
void TreeView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    auto *delegate = qobject_cast<TreeViewDelegate *>(itemDelegate(index));
    if (event->button() == Qt::LeftButton && delegate && index.isValid()) {
        const QModelIndex first = index.sibling(index.row(), 0);
        int firstShown = -1;
        // Columns can be moved or hidden, so the slot belongs to the first visible one in visual
        // order, not to column 0.
        for (int visual = 0; visual < header()->count() && firstShown < 0; ++visual) {
            if (!header()->isSectionHidden(header()->logicalIndex(visual)))
                firstShown = header()->logicalIndex(visual);
        }
        const QRect cell = visualRect(index);
        if (index.column() == firstShown && model()->hasChildren(first)
            && event->pos().x() < cell.left() + delegate->branchWidth())
            setExpanded(first, !isExpanded(first));
    }
    QTreeView::mousePressEvent(event);
}

// Depth counted from 1: an invalid index gives 0, a top-level row 1, its child 2.
int CountIndexLevel(const QModelIndex &index)
{
    int level = 0;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        ++level;
    return level;
}
