/*
 * Lists the accounts that can go onto the disk, with a tick for each and one login account among
 * them. The rows are read from the core once, at construction; afterwards only the ticks and the
 * login mark change. Each such change resets the model and then reports through checkInstallable()
 * whether the installation can start.
 */
#include "udisk/UDiskAccountListModel.h"

#include "services/ShellServices.h"

// Nothing can be connected yet, so no signal is sent here; whoever needs the starting state calls
// checkInstallable().
UDiskAccountListModel::UDiskAccountListModel(QObject *parent) : QAbstractListModel(parent)
{
    ShellServices *services = ShellServices::instance();
    const QString domain = services->serviceDomain();
    if (!domain.isEmpty())
        m_domainTail = QLatin1Char('@') + domain;
    for (const MailAccount &account : services->accounts()) {
        UDiskAccountItem item;
        item.address = QString::fromUtf8(account.sAccount.c_str());
        item.accountId = account.iID;
        m_items.append(item);
    }
    loginToFirstServiceAddress();
}

int UDiskAccountListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_items.size();
}

QVariant UDiskAccountListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return QVariant();
    const UDiskAccountItem &item = m_items.at(index.row());
    switch (role) {
    case AddressRole: return item.address;
    case ChosenRole: return item.chosen;
    case LoginRole: return item.login;
    default: return QVariant();
    }
}

bool UDiskAccountListModel::isServiceAddress(const QString &address) const
{
    return !m_domainTail.isEmpty() && address.endsWith(m_domainTail, Qt::CaseSensitive);
}

// Ignores the ticks, so it is called only while every row is chosen.
void UDiskAccountListModel::loginToFirstServiceAddress()
{
    bool given = false;
    for (UDiskAccountItem &item : m_items) {
        item.login = !given && isServiceAddress(item.address);
        given = given || item.login;
    }
}

void UDiskAccountListModel::selectAll(bool b)
{
    beginResetModel();
    for (UDiskAccountItem &item : m_items) {
        item.chosen = b;
        item.login = false;
    }
    if (b)
        loginToFirstServiceAddress();
    endResetModel();
    checkInstallable();
}

int UDiskAccountListModel::checkInstallable()
{
    ShellServices *services = ShellServices::instance();
    int count = 0;
    // At most one row has the login mark, so the count is 0 or 1.
    for (const UDiskAccountItem &item : m_items)
        if (item.chosen && item.login && services->hasStoredMail(item.accountId))
            ++count;
    emit sigInstallAble(count > 0);
    return count;
}

void UDiskAccountListModel::slotAccountChecked(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= m_items.size())
        return;
    beginResetModel();
    UDiskAccountItem &item = m_items[index.row()];
    // Unticking the login account leaves no login account: the mark does not move to another row,
    // nor does it return when the row is ticked again.
    if (item.chosen)
        item.login = false;
    item.chosen = !item.chosen;
    endResetModel();
    checkInstallable();
}

void UDiskAccountListModel::slotSelectLogin(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= m_items.size())
        return;
    // Only a chosen address of the service's domain shows the box; a call
    // for any other row is refused, so the login account stays one of them.
    const UDiskAccountItem &target = m_items.at(index.row());
    if (!target.chosen || !isServiceAddress(target.address))
        return;
    beginResetModel();
    // Sets one mark and clears the others in the same pass, which keeps the login account single.
    for (int row = 0; row < m_items.size(); ++row)
        m_items[row].login = row == index.row();
    endResetModel();
    checkInstallable();
}
