// The mail list's selection by mail id: clicks, keys and moves.

#include "browse/IdSelectionModel.h"

#include "browse/MailListModel.h"

#include "kelvane/IMailList.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Keeps the selected mails as ids and works out their order only when needed, by asking IMailList
// for group and row positions. Mouse releases are recorded by the event filter and used by the
// click handler that follows, while keys are handled in the filter itself. Keyboard moves go
// through selectOnly, which restarts a single-shot timer instead of signalling. The anchor is the
// mail from which ranges and moves start; it is kept apart from the id set and can outlive it.
constexpr int kKeyPause = 500;   // ms after the last keyboard move
// Measured in viewport pixels from the left edge: a click at x 39 leaves the selection alone, one
// at x 40 changes it.
constexpr int kToggleStrip = 40; // the read and star toggles at the left of a row

IMailList *listFacade()
{
    return IMailList::instance();
}

} // namespace

IdSelectionModel::IdSelectionModel(QAbstractItemView *view, int folderId)
    : QObject(view), m_view(view), m_folderId(folderId)
{
    m_timer.setInterval(kKeyPause);
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may end 5% early
    connect(&m_timer, &QTimer::timeout, this, &IdSelectionModel::sigSelectionChanged);
    view->installEventFilter(this);
    // Key presses arrive at the view but mouse releases at its viewport, so both need the filter.
    // The filter installed last runs first, which lets it record a release before the view turns
    // it into clicked.
    view->viewport()->installEventFilter(this);
    connect(view, &QAbstractItemView::clicked, this, &IdSelectionModel::onClicked);
}

bool IdSelectionModel::isShown() const
{
    return listFacade()->currentMailFolder() == m_folderId;
}

// Pairs compare by group first and then by row, which gives list order. A group row gets row 0 and
// so shares the place of its first mail: the group at position 2 yields (2, 0).
IdSelectionModel::Place IdSelectionModel::placeOf(int id) const
{
    IMailList *list = listFacade();
    if (list->isGroupID(id))
        return {list->groupIndex(id), 0};
    return {list->groupIndex(list->group(id)), list->index(id)};
}

bool IdSelectionModel::isSelected(const QModelIndex &index) const
{
    return m_ids.contains(index.data(MailListModel::MailIdRole).toInt());
}

void IdSelectionModel::repaint()
{
    m_view->viewport()->update();
}

void IdSelectionModel::setCurrent(const QModelIndex &index)
{
    const QVariant id = index.data(MailListModel::MailIdRole);
    if (!id.isValid() || id.toInt() == -1 || listFacade()->isGroupID(id.toInt()))
        return;
    m_ids = {id.toInt()};
    m_anchor = id.toInt();
    emit sigSelectionChanged();
}

void IdSelectionModel::clear()
{
    m_ids.clear();
    m_anchor = -1;
    emit sigSelectionChanged();
}

void IdSelectionModel::setIds(const QSet<int> &ids)
{
    m_ids.clear();
    IMailList *list = listFacade();
    for (int id : ids)
        if (id != -1 && !list->isGroupID(id))
            m_ids.insert(id);
    // QSet has no defined order, so the anchor is an arbitrary member here; selectNext and
    // selectPrevious move it to an edge before they use it.
    m_anchor = m_ids.isEmpty() ? -1 : *m_ids.constBegin();
    repaint();
    emit sigSelectionChanged();
}

// A refused id leaves selection, anchor and timer untouched, so Up on the first mail changes
// nothing. Otherwise the timer starts afresh: moves at 0, 200 and 400 ms give one signal at about
// 900 ms.
void IdSelectionModel::selectOnly(int id)
{
    if (id == -1 || listFacade()->isGroupID(id))
        return;
    m_ids = {id};
    m_anchor = id;
    const QModelIndex row = MailListModel::instance()->indexOfId(id, 0);
    if (row.isValid())
        m_view->scrollTo(row);
    repaint();
    m_timer.start();
}

void IdSelectionModel::moveAnchorToEdge(int direction)
{
    if (listFacade()->isGroupID(m_anchor) || m_ids.isEmpty())
        return;
    int best = -1;
    Place bestPlace;
    for (int id : m_ids) {
        const Place place = placeOf(id);
        if (best == -1 || (direction == 1 ? bestPlace < place : place < bestPlace)) {
            best = id;
            bestPlace = place;
        }
    }
    m_anchor = best;
}

// Steps within the group while a row follows, otherwise to the first mail of the next group that
// has any. With groups of 3, 0 and 2 mails and the anchor at (0, 2), the test 2 < 2 fails,
// position 1 is skipped as empty, and row 0 of position 2 is chosen.
int IdSelectionModel::selectNext()
{
    if (m_anchor == -1)
        return -1;
    moveAnchorToEdge(1);
    IMailList *list = listFacade();
    const Place place = placeOf(m_anchor);
    const int group = list->groupAt(place.first);
    int result = -1;
    if (place.second < list->mailNumber(group) - 1) {
        result = list->mailAt(group, place.second + 1);
    } else {
        for (int g = place.first + 1; g < list->groupNumber() && result == -1; ++g)
            if (list->mailNumber(list->groupAt(g)) > 0)
                result = list->mailAt(list->groupAt(g), 0);
    }
    selectOnly(result);
    return result;
}

int IdSelectionModel::selectPrevious()
{
    if (m_anchor == -1)
        return -1;
    moveAnchorToEdge(0);
    IMailList *list = listFacade();
    const Place place = placeOf(m_anchor);
    int result = -1;
    if (place.second > 0) {
        result = list->mailAt(list->groupAt(place.first), place.second - 1);
    } else {
        for (int g = place.first - 1; g >= 0 && result == -1; --g) {
            const int count = list->mailNumber(list->groupAt(g));
            if (count > 0)
                result = list->mailAt(list->groupAt(g), count - 1);
        }
    }
    selectOnly(result);
    return result;
}

// The second call runs only when nothing follows the selection. With mails 3 and 4 of four
// selected, selectNext finds none, then selectPrevious moves the anchor to 3 and selects 2.
void IdSelectionModel::moveToNeighbour()
{
    if (selectNext() == -1 && selectPrevious() == -1)
        clear();
}

void IdSelectionModel::removeIds(const std::vector<int> &ids)
{
    bool removed = false;
    // The removal stands before the || so that it runs for each id; the other way round, the first
    // hit would end the removing.
    for (int id : ids)
        removed = m_ids.remove(id) || removed;
    if (removed)
        emit sigSelectionChanged();
}

void IdSelectionModel::removeId(int id)
{
    if (!m_ids.contains(id))
        return;
    if (m_ids.size() == 1)
        moveToNeighbour();
    else
        removeIds({id});
}

// Continues from the iterator erase() returns, since the erased one is no longer valid. The anchor
// is left as it was, even if its mail is dropped.
void IdSelectionModel::dropUnlisted()
{
    IMailList *list = listFacade();
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        if (list->group(*it) == -1)
            it = m_ids.erase(it);
        else
            ++it;
    }
}

// The ends may come in either order. From (2, 1) to (0, 3) they are swapped, giving group 0 from
// row 3 on, all of group 1, and rows 0 and 1 of group 2. Rows are clamped, so a row of -1 starts
// at 0.
void IdSelectionModel::collectRange(int a, int b, QList<int> &list) const
{
    if (a == -1 || b == -1)
        return;
    Place first = placeOf(a);
    Place last = placeOf(b);
    if (last < first)
        std::swap(first, last);
    IMailList *mails = listFacade();
    const int firstGroup = mails->groupAt(first.first);
    if (first.first == last.first) {
        const int end = std::min(last.second, mails->mailNumber(firstGroup) - 1);
        for (int i = std::max(first.second, 0); i <= end; ++i)
            list.append(mails->mailAt(firstGroup, i));
        return;
    }
    for (int i = std::max(first.second, 0); i < mails->mailNumber(firstGroup); ++i)
        list.append(mails->mailAt(firstGroup, i));
    appendGroups(first.first + 1, last.first, list);
    const int lastGroup = mails->groupAt(last.first);
    const int end = std::min(last.second, mails->mailNumber(lastGroup) - 1);
    for (int i = 0; i <= end; ++i)
        list.append(mails->mailAt(lastGroup, i));
}

// A negative first is raised to 0, but end is not clamped, so callers must keep it within
// groupNumber().
void IdSelectionModel::addGroups(int first, int end, QSet<int> &set) const
{
    IMailList *list = listFacade();
    for (int g = std::max(first, 0); g < end; ++g) {
        const int group = list->groupAt(g);
        const int count = list->mailNumber(group);
        for (int i = 0; i < count; ++i)
            set.insert(list->mailAt(group, i));
    }
}

void IdSelectionModel::appendGroups(int first, int end, QList<int> &list) const
{
    IMailList *mails = listFacade();
    for (int g = std::max(first, 0); g < end; ++g) {
        const int group = mails->groupAt(g);
        const int count = mails->mailNumber(group);
        for (int i = 0; i < count; ++i)
            list.append(mails->mailAt(group, i));
    }
}

// ---- Mouse and keys ---------------------------------------------------------

void IdSelectionModel::onClicked(const QModelIndex &index)
{
    // Where and how the click was made comes from its release, which the
    // filter saw just before the view reported the click.
    QPoint pos = m_releasePos;
    Qt::KeyboardModifiers modifiers = m_releaseModifiers;
    // Without a recorded release the current cursor position and modifiers stand in. The flag is
    // cleared below so that one release serves one click only.
    if (!m_haveRelease) {
        pos = m_view->viewport()->mapFromGlobal(QCursor::pos());
        modifiers = QGuiApplication::keyboardModifiers();
    }
    m_haveRelease = false;
    if (pos.x() < kToggleStrip || !isShown())
        return;
    IMailList *list = listFacade();
    const int id = index.data(MailListModel::MailIdRole).toInt();
    const bool isGroup = list->isGroupID(id);
    if (modifiers & Qt::ControlModifier) {
        if (!isGroup) {
            if (!m_ids.remove(id))
                m_ids.insert(id);
            // The anchor moves here even when the click has just deselected the mail.
            m_anchor = id;
        }
    } else if ((modifiers & Qt::ShiftModifier) && m_anchor != -1) {
        // The range is added to what is already selected and the anchor stays, so further Shift
        // clicks extend from the same mail.
        QList<int> range;
        collectRange(m_anchor, id, range);
        for (int mail : range)
            m_ids.insert(mail);
    } else {
        // A plain click on a group row empties the selection but keeps the anchor, so a later
        // Shift click still has a start.
        m_ids.clear();
        if (!isGroup) {
            m_ids.insert(id);
            m_anchor = id;
        }
    }
    emit sigSelectionChanged();
    repaint();
}

bool IdSelectionModel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_haveRelease = true;
        m_releasePos = mouse->pos();
        m_releaseModifiers = mouse->modifiers();
        // Not consumed: the view needs the release to report the click.
        return false;
    }
    if (watched != m_view || event->type() != QEvent::KeyPress || !isShown())
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->matches(QKeySequence::SelectAll)) {
        // Adds to the set without touching the anchor; returning true then keeps the view's own
        // key handling from running.
        addGroups(0, listFacade()->groupNumber(), m_ids);
        emit sigSelectionChanged();
        repaint();
        return true;
    }
    if (key->key() == Qt::Key_Up) {
        selectPrevious();
        return true;
    }
    if (key->key() == Qt::Key_Down) {
        selectNext();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
