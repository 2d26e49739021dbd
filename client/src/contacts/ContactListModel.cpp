// The address-book page's contact list.
#include "contacts/ContactListModel.h"

#include "contacts/ContactFields.h"

#include "kelvane/IContactInfo.h"

namespace {
// The facade's answer for a row beyond its folder list.
constexpr unsigned kNoRow = 0xFFFF;
} // namespace

// Shows one folder as a table, fetching rows lazily. Until the first reload() it is empty, with a
// folder number that reload() also treats as no folder. reload() asks the facade only for the
// count and the letters; row() fetches the id and texts when data() or contactId() first needs a
// row and keeps them until the next reload. Both check the row against m_count before they call
// row(), which has no check of its own.
ContactListModel::ContactListModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void ContactListModel::reload(int folder)
{
    beginResetModel();
    m_folder = folder;
    // The cache is keyed by row number, so it must go whenever the list changes; an old entry
    // would show a contact of the former list.
    m_rows.clear();
    m_letters.clear();
    // Any folder below -1 lists nothing, without asking the facade.
    m_count = folder < -1 ? 0 : IContactInfo::instance()->getContactCountByFolderID(folder, m_letters, false);
    // A negative count is taken as an empty list, so rowCount() does not go below zero.
    if (m_count < 0)
        m_count = 0;
    endResetModel();
}

int ContactListModel::contactId(int r) const
{
    return r >= 0 && r < m_count ? row(r).id : -1;
}

int ContactListModel::rowOf(int contactId) const
{
    // Looks through the cache only and fetches nothing, so a contact in the folder whose row was
    // not asked for yet gives -1.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (it.value().id == contactId)
            return it.key();
    return -1;
}

const ContactListModel::Row &ContactListModel::row(int r) const
{
    auto it = m_rows.find(r);
    if (it != m_rows.end())
        return it.value();
    Row fetched;
    const unsigned id = IContactInfo::instance()->getContactIdByFolderID(static_cast<unsigned>(m_folder), r);
    // Both 0 and the facade's mark for a missing row leave the id at -1 and the texts empty.
    if (id != 0 && id != kNoRow) {
        fetched.id = static_cast<int>(id);
        // A name or a remark may hold line breaks or markup: the list shows
        // plain text on one line.
        fetched.texts[NameColumn] = ContactFields::oneLine(ContactFields::read(fetched.id, ContactFields::Name));
        fetched.texts[EmailColumn] = ContactFields::oneLine(ContactFields::read(fetched.id, ContactFields::Email1));
        // The first mobile number is shown, and the first fixed one only when there is no mobile.
        QString phone = ContactFields::read(fetched.id, ContactFields::Mobile1);
        if (phone.isEmpty())
            phone = ContactFields::read(fetched.id, ContactFields::Phone1);
        fetched.texts[PhoneColumn] = ContactFields::oneLine(phone);
        fetched.texts[CompanyColumn] = ContactFields::oneLine(ContactFields::read(fetched.id, ContactFields::Company));
    }
    // A row without a contact is cached as well, so it is not asked for again before the next
    // reload. The reference points into the hash and should be used before another row is fetched.
    return m_rows.insert(r, fetched).value();
}

int ContactListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int ContactListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ContactListModel::data(const QModelIndex &index, int role) const
{
    // A view may still hold an index from a longer list; without this check such a row would be
    // fetched and cached.
    if (!index.isValid() || index.row() >= m_count)
        return QVariant();
    const Row &r = row(index.row());
    if (role == Qt::DisplayRole)
        return r.texts[index.column()];
    if (role == ContactIdRole)
        return r.id;
    return QVariant();
}

QVariant ContactListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn: return tr("Name");
    case EmailColumn: return tr("E-mail");
    case PhoneColumn: return tr("Phone");
    case CompanyColumn: return tr("Company");
    default: return QVariant();
    }
}
