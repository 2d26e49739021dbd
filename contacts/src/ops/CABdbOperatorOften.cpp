// The address-book operator: often-used contacts and address completion.

#include "ribbonet/CABdbOperator.h"

#include "ABRows.h"
#include "OperatorPrivate.h"

#include "base/CTrans.h"
#include "sqlstore/DateTime.h"
#include "textcodec/AddressList.h"

namespace {

// The limit covers the three completion stages together, not each one: often-used entries come
// first, then corporate users, then local contacts share what room is left.
constexpr int kCompletionLimit = 100;

// These numbers are stored in ContactType and are compared in SQL, so changing them would part the
// code from existing rows. getContactIDByindex() hands out the same 2 for a corporate user.
enum OftenKind { kLocalContact = 1, kCorporateUser = 2 };

// Raises the weight of the often-used row of (id, kind), or makes it with
// weight 1. The row is found by id and kind together: a local contact and a
// corporate user may share a number.
bool countRecipient(sqlstore::Transaction &tx, int id, OftenKind kind)
{
    bool found = false;
    {
        auto st = tx.query("SELECT 1 FROM COftenContactTb WHERE ContactID=? AND ContactType=?", id, kind);
        found = st.next();
    }
    // Only the weight changes here. WeightUpdateTime keeps the value it had, unlike in the form of
    // UpdateOftenContact() that takes a list of entries.
    if (found)
        return tx.exec("UPDATE COftenContactTb SET ContactWeight=ContactWeight+1 WHERE ContactID=? AND ContactType=?",
                       id, kind);
    // ?1 is used twice, as the ContactID and as the reference. Just one of UserRef and ContactRef
    // is named in each insert, and the completion queries tell the two kinds of row apart by which
    // of them is not NULL.
    const char *sql = kind == kCorporateUser
        ? "INSERT INTO COftenContactTb(ContactID, ContactType, UserRef, ContactWeight, WeightUpdateTime) "
          "VALUES(?1, ?2, ?1, 1, ?3)"
        : "INSERT INTO COftenContactTb(ContactID, ContactType, ContactRef, ContactWeight, WeightUpdateTime) "
          "VALUES(?1, ?2, ?1, 1, ?3)";
    return tx.exec(sql, id, kind, sqlstore::DateTime::current());
}

// "Name<address>" as the writer's chips write it: the name exactly as it
// stands before the '<' (quotes and blanks kept) and the address. The '<' is
// the one textcodec::ReadNameAddress takes, so a name holding one makes no
// contact of an address never written to. False for a bare address, one with
// no name before it, and one that is no single address (a row kept whole, a
// forged pair): no contact is made of such a text.
bool splitRecipient(const std::string &entry, std::string &name, std::string &address)
{
    const textcodec::NameAddress written = textcodec::ReadNameAddress(entry);
    if (!written.bracketed || !textcodec::IsSingleAddress(written.address)
        || written.written.find_first_not_of(" \t") == std::string::npos)
        return false;
    // Both outputs are set only once the checks have passed. The name is converted to the local
    // encoding, while the address is kept as it was parsed.
    address = written.address;
    name = CTrans::utf8string2localstring(written.written);
    return true;
}

// Gives the first column of the first row, or 0 when there is none. The callers use the result as
// a condition, so this works only for ids other than 0. The SQL must take the address as its one
// parameter.
int firstId(sqlstore::Transaction &tx, const char *sql, const std::string &address)
{
    auto st = tx.query(sql, address);
    return st.next() ? st.get<int>(0) : 0;
}

// The conditions of the completion stages; ?1 is the pattern.
constexpr const char *kOftenMatch =
    "(o.ContactRef IS NOT NULL AND (c.ContactMailAddress LIKE ?1 OR c.ContactMailAddress2 LIKE ?1 "
    "OR c.ContactMailAddress3 LIKE ?1 OR c.ContactName LIKE ?1)) "
    "OR (o.UserRef IS NOT NULL AND (u.email LIKE ?1 OR u.name LIKE ?1))";
// The form without the name columns, used for counting in getAllContact().
constexpr const char *kOftenMatchAddress =
    "(o.ContactRef IS NOT NULL AND (c.ContactMailAddress LIKE ?1 OR c.ContactMailAddress2 LIKE ?1 "
    "OR c.ContactMailAddress3 LIKE ?1)) "
    "OR (o.UserRef IS NOT NULL AND u.email LIKE ?1)";
// The left joins keep often-used rows of both kinds: for a local contact the "u" columns are NULL,
// for a corporate user the "c" columns. The text ends in WHERE, so a condition has to follow
// directly.
constexpr const char *kOftenFrom =
    " FROM COftenContactTb o LEFT JOIN CContactInfoTb c ON c.ContactID=o.ContactRef "
    "LEFT JOIN CUserTb u ON u.autoid=o.UserRef WHERE ";
// Keeps a later stage from listing again what the often-used stage covers. It refers to the outer
// row as "u", so the query around it must give the user table that alias, and it ends in AND, so a
// further condition must follow.
constexpr const char *kUserNotOften =
    "NOT EXISTS (SELECT 1 FROM COftenContactTb o WHERE o.UserRef=u.autoid) AND ";
// The same for local contacts, whose table must carry the alias "c".
constexpr const char *kContactNotOften =
    "NOT EXISTS (SELECT 1 FROM COftenContactTb o WHERE o.ContactRef=c.ContactID) AND ";

// The limit sits inside the subquery, so counting stops there: 250 matches with a limit of 100
// give 100. The select text may use ?1 for the pattern but must leave ?2 to the limit.
unsigned countUpTo(sqlstore::Transaction &tx, const std::string &select, const std::string &pattern, int limit)
{
    auto st = tx.query("SELECT count(*) FROM (" + select + " LIMIT ?2)", pattern, limit);
    return st.next() ? st.get<unsigned>(0) : 0;
}

} // namespace

// The first argument is not used. Each recipient is looked up among the corporate users, then
// among the three addresses of the local contacts, and only if both fail is a new contact made. An
// address known in both places therefore raises the corporate user.
bool CABdbOperator::UpdateOftenContact(const std::vector<std::string> &, const std::vector<std::string> &recipients)
{
    return guarded("UpdateOftenContact", false, [&] {
        auto tx = d->write();
        for (const std::string &entry : recipients) {
            std::string name;
            std::string address;
            // An entry that yields no name and address is passed over and does not fail the call.
            if (!splitRecipient(entry, name, address))
                continue;
            // When several rows share an address, the lowest id wins, so repeated mails raise the
            // same row.
            if (const int user = firstId(tx, "SELECT autoid FROM CUserTb WHERE email=? ORDER BY autoid LIMIT 1",
                                         address)) {
                countRecipient(tx, user, kCorporateUser);
            } else if (const int contact = firstId(tx,
                                                   "SELECT ContactID FROM CContactInfoTb WHERE ContactMailAddress=?1 "
                                                   "OR ContactMailAddress2=?1 OR ContactMailAddress3=?1 "
                                                   "ORDER BY ContactID LIMIT 1",
                                                   address)) {
                countRecipient(tx, contact, kLocalContact);
            } else {
                CContactInfoTb fresh;
                fresh.ContactName = name;
                fresh.ContactMailAddress = address;
                d->setKeys(fresh);
                // Department list and folder reference are both set to 1, so that the new contact
                // is found by queries on either of them.
                fresh.dept_id.push_back(1);
                fresh.folderRef = 1;
                // The row is counted only after a successful insert, and with the id the record
                // holds by then.
                if (abrows::insertContact(tx, fresh))
                    countRecipient(tx, fresh.ContactID, kLocalContact);
            }
            if (!tx.precommit())
                return false;
        }
        return tx.commit();
    });
}

// Raises the given entries; an entry without a row gets one when the contact
// or user it names exists.
bool CABdbOperator::UpdateOftenContact(std::list<COftenContactTb> &entries)
{
    return guarded("UpdateOftenContact", false, [&] {
        auto tx = d->write();
        // Taken once, so that all entries raised by one call carry the same time.
        const sqlstore::DateTime now = sqlstore::DateTime::current();
        for (COftenContactTb &entry : entries) {
            // A type other than 2 is treated as a local contact, so only the values 1 and 2 reach
            // the table from here.
            const int kind = entry.ContactType == kCorporateUser ? kCorporateUser : kLocalContact;
            tx.exec("UPDATE COftenContactTb SET ContactWeight=ContactWeight+1, WeightUpdateTime=? "
                    "WHERE ContactID=? AND ContactType=?",
                    now, entry.ContactID, kind);
            // No changed row means the entry is new. Updating first saves a separate lookup, but
            // the count must be read before another statement changes it.
            if (tx.changes() == 0) {
                // The insert takes its row from a select on the user or contact table. If the id
                // is unknown there, the select is empty and nothing is inserted, which is not an
                // error.
                const char *sql = kind == kCorporateUser
                    ? "INSERT INTO COftenContactTb(ContactID, ContactType, UserRef, LastContactTime, "
                      "WeightUpdateTime, ContactWeight) SELECT ?1, ?2, autoid, ?3, ?4, ?5 FROM CUserTb WHERE autoid=?1"
                    : "INSERT INTO COftenContactTb(ContactID, ContactType, ContactRef, LastContactTime, "
                      "WeightUpdateTime, ContactWeight) SELECT ?1, ?2, ContactID, ?3, ?4, ?5 FROM CContactInfoTb "
                      "WHERE ContactID=?1";
                // A new row starts with the entry's own weight if that is positive, otherwise with
                // 1: a weight of 5 stays 5, a weight of 0 becomes 1.
                tx.exec(sql, entry.ContactID, kind, entry.LastContactTime, now,
                        entry.ContactWeight > 0 ? entry.ContactWeight : 1);
            }
            if (!tx.precommit())
                return false;
        }
        return tx.commit();
    });
}

// The first argument is not used. Entries are added behind those already in the list.
bool CABdbOperator::GetAllOftenContact(unsigned, std::list<COftenContactTb> &entries)
{
    return guarded("GetAllOftenContact", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT ContactID, LastContactTime, WeightUpdateTime, ContactWeight, ContactType "
                           "FROM COftenContactTb ORDER BY rowid");
        while (st.next()) {
            COftenContactTb entry;
            // The fields are filled by position, so their order must follow the columns of the
            // select.
            st.row(entry.ContactID, entry.LastContactTime, entry.WeightUpdateTime, entry.ContactWeight,
                   entry.ContactType);
            entries.push_back(entry);
        }
        return tx.commit();
    });
}

bool CABdbOperator::GetAllOftenContactEx(unsigned, std::list<COftenContactTb> &entries)
{
    return guarded("GetAllOftenContactEx", false, [&] {
        auto tx = d->read();
        // At most 20 rows, the heaviest first, and among equal weights the most recently updated
        // first. LastContactTime is not selected, so it keeps the value a new entry starts with.
        auto st = tx.query("SELECT ContactID, ContactWeight, WeightUpdateTime, ContactType FROM COftenContactTb "
                           "ORDER BY ContactWeight DESC, WeightUpdateTime DESC LIMIT 20");
        while (st.next()) {
            COftenContactTb entry;
            st.row(entry.ContactID, entry.ContactWeight, entry.WeightUpdateTime, entry.ContactType);
            entries.push_back(entry);
        }
        return tx.commit();
    });
}

// Kind and number are packed into one int: twice the id, plus 1 for a corporate user. Local
// contact 7 becomes 14 and user 7 becomes 15, so the low bit gives the kind and half the value the
// id.
bool CABdbOperator::getContactidByindex_wirteMail(const std::string &text, std::vector<int> &ids)
{
    return guarded("getContactidByindex_wirteMail", false, [&] {
        const std::string pattern = "%" + text + "%";
        // Ids already in the caller's vector count against the limit. The size is cast to int so
        // that 120 entries give -20 and not a huge unsigned number. The stages test for room first
        // because SQLite takes a negative LIMIT as no limit.
        auto room = [&] { return kCompletionLimit - static_cast<int>(ids.size()); };
        auto tx = d->read();
        if (room() > 0) {
            // kOftenMatch has an OR at its top level. That works here because only ORDER BY
            // follows; a further AND would need brackets around it, as getAllContact() has.
            auto st = tx.query(std::string("SELECT o.ContactID, o.ContactType") + kOftenFrom + kOftenMatch
                                   + " ORDER BY o.ContactWeight DESC, o.rowid LIMIT ?2",
                               pattern, room());
            while (st.next())
                ids.push_back(st.get<int>(0) * 2 + (st.get<int>(1) == kLocalContact ? 0 : 1));
        }
        if (room() > 0) {
            auto st = tx.query(std::string("SELECT autoid FROM CUserTb u WHERE ") + kUserNotOften
                                   + "(nameFirstChar LIKE ?1 OR nameFullChar LIKE ?1 OR email LIKE ?1 "
                                     "OR name LIKE ?1) ORDER BY autoid LIMIT ?2",
                               pattern, room());
            while (st.next())
                ids.push_back(st.get<int>(0) * 2 + 1);
        }
        // The last stage fills what the first two left over. Its ids are even, as they are local
        // contacts.
        if (room() > 0) {
            auto st = tx.query(std::string("SELECT ContactID FROM CContactInfoTb c WHERE ") + kContactNotOften
                                   + "(ContactMailAddress LIKE ?1 OR ContactMailAddress2 LIKE ?1 "
                                     "OR ContactMailAddress3 LIKE ?1 OR ContactName LIKE ?1) "
                                     "ORDER BY ContactID LIMIT ?2",
                               pattern, room());
            while (st.next())
                ids.push_back(st.get<int>(0) * 2);
        }
        return tx.commit();
    });
}

// Counts in the same three stages as getContactidByindex_wirteMail(), but leaves out the display
// names. With 30 often-used matches the corporate stage may count up to 70; if it finds 70, the
// total is 100 and the local stage is skipped.
bool CABdbOperator::getAllContact(const std::string &text, unsigned &count)
{
    return guarded("getAllContact", false, [&] {
        const std::string pattern = "%" + text + "%";
        auto tx = d->read();
        m_oftenCount = countUpTo(tx, std::string("SELECT 1") + kOftenFrom + "(" + kOftenMatchAddress + ")", pattern,
                                 kCompletionLimit);
        // Both are reset first, because a stage that is skipped would otherwise leave the number
        // of an earlier search.
        m_corpCount = 0;
        m_localCount = 0;
        unsigned total = m_oftenCount;
        if (total < kCompletionLimit) {
            const int limit = kCompletionLimit - static_cast<int>(total);
            m_corpCount = countUpTo(tx,
                                    std::string("SELECT 1 FROM CUserTb u WHERE ") + kUserNotOften
                                        + "(nameFirstChar LIKE ?1 OR nameFullChar LIKE ?1 OR email LIKE ?1)",
                                    pattern, limit);
            // A full stage brings the total to exactly the limit, which closes the local stage
            // below.
            total = m_corpCount == static_cast<unsigned>(limit) ? kCompletionLimit : total + m_corpCount;
        }
        if (total < kCompletionLimit) {
            m_localCount = countUpTo(tx,
                                     std::string("SELECT 1 FROM CContactInfoTb c WHERE ") + kContactNotOften
                                         + "(ContactMailAddress LIKE ?1 OR ContactMailAddress2 LIKE ?1 "
                                           "OR ContactMailAddress3 LIKE ?1)",
                                     pattern, kCompletionLimit - static_cast<int>(total));
            total += m_localCount;
        }
        if (!tx.commit())
            return false;
        // The total is handed out only after a good commit, whereas the three member counts have
        // been set by then in any case.
        count = total;
        return true;
    });
}

bool CABdbOperator::getContactIDByindex(const std::string &text, unsigned &index, unsigned &id, int &type)
{
    return guarded("getContactIDByindex", false, [&] {
        auto tx = d->read();
        // The index is an offset from 0 among the matching users without an often-used row. The
        // value returned is the "id" column, while autoid only sets the order. Past the last
        // match, id and type are left as they were and the call still succeeds.
        auto st = tx.query(std::string("SELECT id FROM CUserTb u WHERE ") + kUserNotOften
                               + "email LIKE ?1 ORDER BY autoid LIMIT 1 OFFSET ?2",
                           "%" + text + "%", index);
        if (st.next()) {
            id = st.get<unsigned>(0);
            type = 2;
        }
        return tx.commit();
    });
}
