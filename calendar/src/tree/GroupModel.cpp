// The calendar-group tree's model over ICalendar.
#include "tree/GroupModel.h"

#include "util/CalendarStyle.h"

#include "kelvane/ICalendar.h"

namespace {
// Presents the calendar groups as a Qt item model that reads ICalendar on every call and stores no
// nodes itself. Each index carries its node's id as internal id, and the invisible root is id 0.
// Views go down through rowCount() and index(), up through parent(), and fetch values by id in
// data().
constexpr int kMaxDepth = 32;
} // namespace

GroupModel::GroupModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

int GroupModel::nodeId(const QModelIndex &index)
{
    return index.isValid() ? static_cast<int>(index.internalId()) : 0;
}

QModelIndex GroupModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // hasIndex() has already checked the row against rowCount(), so only rows in range are asked
    // for.
    const int child = ICalendar::instance()->groupChildAt(nodeId(parent), row);
    return createIndex(row, column, static_cast<quintptr>(child));
}

QModelIndex GroupModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    ICalendar *calendar = ICalendar::instance();
    const int parentId = calendar->groupParent(nodeId(index));
    // Nodes directly under the root get an invalid parent, by which GroupDelegate::sizeHint()
    // recognises top-level rows.
    if (parentId == 0 || parentId == -1)
        return QModelIndex();
    // The row must be the parent's own position among its siblings, as index() would use it;
    // otherwise the two indexes of one node would not compare equal.
    return createIndex(calendar->groupIndex(parentId), 0, static_cast<quintptr>(parentId));
}

int GroupModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return ICalendar::instance()->groupChildNumber(nodeId(parent));
}

int GroupModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant GroupModel::data(const QModelIndex &index, int role) const
{
    const int id = nodeId(index);
    if (!index.isValid() || id == 0 || id == -1)
        return QVariant();
    ICalendar *calendar = ICalendar::instance();
    switch (role) {
    case Qt::DisplayRole:
        return calendar->groupName(id);
    case IdRole:
        return id;
    case TypeRole:
        return calendar->groupType(id);
    case CheckStateRole:
        return calendar->groupCheckState(id);
    case ColorRole:
        return calendar->groupColor(id);
    default:
        return QVariant();
    }
}

void GroupModel::printToLog() const
{
    qCDebug(fennwickLog) << "GroupModel::printToLog" << "begin";
    printNode(0, 0);
    qCDebug(fennwickLog) << "GroupModel::printToLog" << "end";
}

void GroupModel::printNode(int id, int depth) const
{
    // A tree is a few levels deep; the bound keeps a loop in damaged node
    // data from recursing without end.
    if (depth > kMaxDepth)
        return;
    ICalendar *calendar = ICalendar::instance();
    const int children = calendar->groupChildNumber(id);
    // The arguments fill only the literal after the name, so a percent sign in a group's name is
    // left alone. One space per level shows the depth.
    qCDebug(fennwickLog).noquote() << QString(depth, QLatin1Char(' ')) + calendar->groupName(id)
        + QStringLiteral("  id:%1 ChildNumber:%2 index:%3 parent:%4")
              .arg(id).arg(children).arg(calendar->groupIndex(id)).arg(calendar->groupParent(id));
    for (int i = 0; i < children; ++i)
        printNode(calendar->groupChildAt(id, i), depth + 1);
}
