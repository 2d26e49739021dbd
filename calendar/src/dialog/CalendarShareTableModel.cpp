// The unused members-table model of calendar sharing.
#include "dialog/CalendarShareTableModel.h"

// Answers each query from fixed values and the index alone, so the table has the same three rows
// and two columns under any parent and no state that could change.
CalendarShareTableModel::CalendarShareTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_columnCount(2)
{
}

int CalendarShareTableModel::rowCount(const QModelIndex &) const
{
    return 3;
}

int CalendarShareTableModel::columnCount(const QModelIndex &) const
{
    return m_columnCount;
}

QVariant CalendarShareTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Row 2 shows "2" in column 0 and an empty string in column 1; other roles get an invalid
    // variant.
    return index.column() == 0 ? QString::number(index.row()) : QString();
}

QVariant CalendarShareTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section == 0)
            return tr("member list");
        if (section == 1)
            return tr("limit");
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}
