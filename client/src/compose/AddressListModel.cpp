// The completion pop-up's rows over the contacts facade's last search.
#include "compose/AddressListModel.h"

#include "basewidgets/TextUtil.h"
#include "kelvane/IContactInfo.h"

AddressListModel::AddressListModel(QObject *parent) : QAbstractListModel(parent) {}

// Stores the new count but tells no view; refresh() has to follow, or the views keep working with
// the old number of rows.
void AddressListModel::search(const QString &text)
{
    m_searchText = text;
    m_count = static_cast<int>(IContactInfo::instance()->getAllContact(m_searchText, 0));
}

void AddressListModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int AddressListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : m_count;
}

QVariant AddressListModel::data(const QModelIndex &index, int role) const
{
    // An index kept from a longer, earlier search can lie past the new count; it gets an empty
    // value instead of a lookup.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= m_count)
        return QVariant();
    IContactInfo *contacts = IContactInfo::instance();
    int kind = 0;
    const auto id = static_cast<int>(contacts->getContactByindex(m_searchText, static_cast<unsigned>(index.row()), kind));
    const QString name = contacts->getContactName(id, kind).trimmed();
    const QString address = contacts->getEmail1(id, kind).trimmed();
    if (!name.isEmpty())
        return NameAddressText(name, address);
    return ChangeEmailToStandardAddress(address, false);
}
