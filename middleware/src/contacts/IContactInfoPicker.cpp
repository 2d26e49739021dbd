// The contacts facade's picker entries: often-used correspondents, the local
// book's contacts and groups, and the corporate directory's users, read
// straight from the address-book library so that the address-book page's
// lists in the cache stay as they are.

#include "kelvane/IContactInfo.h"

#include "contacts/CAddressBookCache.h"

#include "base/CTrans.h"
#include "ribbonet/ribbonet.h"

#include <QSet>

#include <list>
#include <string>
#include <vector>

namespace {

QString text(const std::string &bytes)
{
    return CTrans::StdString2QString_local(bytes);
}

// The often-used rows' and the completion query's kind of a corporate user.
constexpr short kOftenCorporate = 2;

class Entries {
public:
    Entries(const QString &filter, int limit) : m_filter(filter), m_limit(limit) {}

    bool matches(const QString &name, const QString &address) const
    {
        return m_filter.isEmpty() || name.contains(m_filter, Qt::CaseInsensitive)
            || address.contains(m_filter, Qt::CaseInsensitive);
    }

    // False when the kind is full or the address is listed already.
    bool add(ContactPickEntry::Kind kind, int id, const QString &name, const QString &address)
    {
        if (m_counts[kind] >= m_limit)
            return false;
        if (!address.isEmpty()) {
            const QString key = address.trimmed().toLower();
            if (m_addresses.contains(key))
                return false;
            m_addresses.insert(key);
        }
        ContactPickEntry entry;
        entry.kind = kind;
        entry.id = id;
        entry.name = name;
        entry.address = address;
        m_list.append(entry);
        ++m_counts[kind];
        return true;
    }

    QList<ContactPickEntry> take() { return std::move(m_list); }

private:
    QString m_filter;
    int m_limit;
    int m_counts[4] = {0, 0, 0, 0};
    QSet<QString> m_addresses;
    QList<ContactPickEntry> m_list;
};

void corporateUser(CCompanyABdbOperator *directory, int autoid, QString &name, QString &address)
{
    std::string value;
    if (directory->getRosterinfo(autoid, eRosterName, value))
        name = text(value);
    value.clear();
    if (directory->getRosterinfo(autoid, eRosterEmail, value))
        address = text(value);
}

} // namespace

QList<ContactPickEntry> IContactInfo::pickerEntries(const QString &filter, int limit)
{
    const QString wanted = filter.trimmed();
    Entries entries(wanted, limit);
    CABdbOperator *book = CAddressBookCache::local();
    CCompanyABdbOperator *directory = CAddressBookCache::companyBook();
    if (!book)
        return {};

    std::list<COftenContactTb> often;
    book->GetAllOftenContactEx(0, often);
    for (const COftenContactTb &row : often) {
        QString name;
        QString address;
        int id = 0;
        if (row.ContactType == kOftenCorporate) {
            if (directory)
                corporateUser(directory, row.ContactID, name, address);
        } else {
            CContactInfoTb contact;
            contact.ContactID = row.ContactID;
            book->GetContactInfoByID(contact);
            name = text(contact.ContactName);
            address = text(contact.ContactMailAddress);
            id = row.ContactID;
        }
        if (!address.isEmpty() && entries.matches(name, address))
            entries.add(ContactPickEntry::Often, id, name, address);
    }

    // Contacts and groups of the whole local book: a row's type tells them
    // apart (a group has no address of its own).
    std::list<CContactInfoTb> rows;
    book->SearchContact(CTrans::QString2StdString_local(wanted), rows);
    std::vector<std::pair<int, QString>> groups;
    for (const CContactInfoTb &row : rows) {
        unsigned id = static_cast<unsigned>(row.ContactID);
        unsigned type = 0;
        book->GetContactType(id, type);
        const QString name = text(row.ContactName);
        if (type == eContactGroup)
            groups.emplace_back(row.ContactID, name);
        else if (type == eContact && !row.ContactMailAddress.empty())
            entries.add(ContactPickEntry::Contact, row.ContactID, name, text(row.ContactMailAddress));
    }
    for (const auto &group : groups)
        entries.add(ContactPickEntry::Group, group.first, group.second, QString());

    // The directory can hold tens of thousands: it is searched, not listed.
    if (!wanted.isEmpty() && directory) {
        std::vector<int> hits;
        book->getContactidByindex_wirteMail(CTrans::QString2StdString_local(wanted), hits);
        for (int hit : hits) {
            if (hit % 2 == 0)
                continue;
            QString name;
            QString address;
            corporateUser(directory, hit / 2, name, address);
            if (!address.isEmpty())
                entries.add(ContactPickEntry::Corporate, 0, name, address);
        }
    }
    m_cache->setLocalMode(true);
    return entries.take();
}
