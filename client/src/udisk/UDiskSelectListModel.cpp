/*
 * Turns the core's list of removable drives into display rows and keeps track of the selected one.
 * Loading fills the rows and picks the first drive; a click moves the selection. The selected flag
 * of the rows and m_selected describe the same choice, so they must change together.
 */
#include "udisk/UDiskSelectListModel.h"

#include "services/ShellServices.h"

#include "basewidgets/TextUtil.h"

UDiskSelectListModel::UDiskSelectListModel(QObject *parent) : QAbstractTableModel(parent)
{
    load();
}

int UDiskSelectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

int UDiskSelectListModel::columnCount(const QModelIndex &parent) const
{
    // data() ignores which of the four columns is asked: the role alone decides the value.
    return parent.isValid() ? 0 : 4;
}

QVariant UDiskSelectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size() || index.column() >= 4)
        return QVariant();
    const UDiskDriveItem &item = m_items.at(index.row());
    switch (role) {
    case NameRole: return item.name;
    case FreeRole: return item.freeText;
    case TotalRole: return item.totalText;
    case SelectedRole: return item.selected;
    default: return QVariant();
    }
}

void UDiskSelectListModel::refresh()
{
    // setDrives sends no model signals of its own, so this bracket is what tells attached views to
    // read the rows again.
    beginResetModel();
    // Cleared here because load() leaves the rows alone when the core reports no drive; without
    // this, unplugged drives would stay listed.
    m_items.clear();
    m_selected = 0;
    load();
    endResetModel();
}

void UDiskSelectListModel::load()
{
    std::vector<U_STORAGE> drives = ShellServices::instance()->removableDrives();
    if (!drives.empty())
        setDrives(drives);
}

void UDiskSelectListModel::setDrives(std::vector<U_STORAGE> &drives)
{
    m_items.clear();
    m_selected = 0;
    for (const U_STORAGE &drive : drives) {
        UDiskDriveItem item;
        // A drive shows its volume's label and where it is mounted.
        item.name = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(drive.label), QString::fromUtf8(drive.name));
        item.freeText = tr("free capacity%1").arg(GetHumanSize(qint64(drive.freeBytes)));
        item.totalText = tr("/total capacity%1").arg(GetHumanSize(qint64(drive.totalBytes)));
        item.letter = drive.letter;
        // The list is still empty only for the first drive, as the append comes last.
        item.selected = m_items.isEmpty();
        if (item.selected)
            m_selected = item.letter;
        m_items.append(item);
    }
}

void UDiskSelectListModel::slotIndexClicked(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= m_items.size())
        return;
    // With three rows and a click on row 2, rows 0 and 1 lose the flag and row 2 gains it. The
    // reset makes views redraw old and new choice alike.
    beginResetModel();
    for (int row = 0; row < m_items.size(); ++row)
        m_items[row].selected = row == index.row();
    m_selected = m_items.at(index.row()).letter;
    endResetModel();
}
