/*
 * Presents the work list as a read-only table of three columns, with the status under a role of
 * its own. A row is simply a position in the list held by ShellServices, and each request reads
 * that list again. No signals are sent when the list changes, so the owner must reset or repaint
 * the view, as Work does on notifications.
 */
#include "shell/WorkModel.h"

#include "services/ShellServices.h"

#include "basewidgets/TextUtil.h"

#include <QIcon>

WorkModel::WorkModel(QObject *parent) : QAbstractTableModel(parent)
{
}

int WorkModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, hence 0 below a valid parent.
    return parent.isValid() ? 0 : ShellServices::instance()->workTotal();
}

int WorkModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant WorkModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    ShellServices *services = ShellServices::instance();
    const int row = index.row();
    if (role == kStatusRole)
        return services->workStatus(row);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return services->workAccountAddress(row);
    case 1:
        return services->workDescription(row);
    case 2: {
        int done = 0;
        int total = 0;
        QString unit;
        services->workProgress(row, done, total, unit);
        // Without a known total the cell stays empty; the zeros set above also cover a call that
        // fills in nothing.
        if (total == 0)
            return QString();
        // The unit is compared with the translated word, so both must come from the same language.
        // Bytes are shown as readable sizes; for another unit, 3 of 10 gives "3/10" followed
        // directly by the unit.
        if (unit == tr("byte"))
            return QStringLiteral("%1/%2").arg(GetHumanSize(done), GetHumanSize(total));
        return QStringLiteral("%1/%2").arg(done).arg(total) + unit;
    }
    default:
        return QVariant();
    }
}

QVariant WorkModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        switch (section) {
        case 0: return tr("Account");
        case 1: return tr("Status");
        case 2: return tr("Progress");
        default: break;
        }
    } else if (role == Qt::DecorationRole) {
        return QIcon(QStringLiteral(":/rs/mainframe/line.png"));
    } else if (role == Qt::TextAlignmentRole) {
        // Passed as int, the form in which views read an alignment from a QVariant.
        return int(Qt::AlignLeft);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

void WorkModel::cancelAll()
{
    ShellServices::instance()->stopAllWork();
}

// Passes on the row as the position in the list at the time of the call.
void WorkModel::cancelWork(const QModelIndex &index)
{
    if (index.isValid())
        ShellServices::instance()->stopWork(index.row());
}
