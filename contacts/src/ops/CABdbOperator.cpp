// The address-book operator: construction, the default and account folders,
// and single contacts.

#include "ribbonet/CABdbOperator.h"

#include "ABRows.h"
#include "OperatorPrivate.h"
#include "../db/CAddressBookDB.h"


namespace {

// Stored in the database and compared there by AddDefault, so a changed text no longer matches the
// default folder of existing books.
constexpr const char *kDefaultFolderName = "未分组";

} // namespace

// The order matters: AddDefault writes to the database, so d->db has to be set first. The pinyin
// table belongs to this operator, and setCurrent publishes a plain pointer to it.
CABdbOperator::CABdbOperator()
    : d(std::make_unique<Private>())
{
    if (CAddressBookDB *store = CAddressBookDB::getInstance())
        d->db = store->getDatabase();
    d->pinyin = std::make_unique<PinyinTable>();
    PinyinTable::setCurrent(d->pinyin.get());
    AddDefault();
}

// The members are destroyed after this body has run, so clearing the pointer here keeps it from
// outliving the table that d owns.
CABdbOperator::~CABdbOperator()
{
    PinyinTable::setCurrent(nullptr);
}

const char *CABdbOperator::DefaultFolderName()
{
    return kDefaultFolderName;
}

// Looks for a row with the default name, id 1 and type 0 together, and adds one only when that
// exact row is missing, so repeated starts leave a good book unchanged.
bool CABdbOperator::AddDefault()
{
    return guarded("AddDefault", false, [&] {
        auto tx = d->write();
        bool found = false;
        {
            auto st = tx.query("SELECT 1 FROM CFolderInfoTb WHERE folderName=? AND id=1 AND folderType=0",
                               kDefaultFolderName);
            found = st.next();
        }
        if (!found) {
            // Everything files contacts under folder 1: when that id is free
            // (a new database, or the folder was deleted) the default folder
            // takes it again.
            const bool idFree = !abrows::folderExists(tx, 1);
            CFolderInfoTb folder;
            folder.folderName = kDefaultFolderName;
            folder.parentAutoid = 0;
            folder.folderType = 0;
            if (idFree) {
                // The id is spelled out because insertFolder lets the database choose one, and
                // other code refers to the default folder by the fixed id 1.
                tx.exec("INSERT INTO CFolderInfoTb(id, parentAutoid, folderName, folderType) VALUES(1, 0, ?, 0)",
                        folder.folderName);
            } else {
                abrows::insertFolder(tx, folder);
            }
        }
        return tx.commit();
    });
}

// Creates two folders in one transaction: the account (type 4, parent -1) and its organisation
// root (type 3) beneath it. When a type 4 folder already has the name, exists becomes 1,
// accountFolderId is not set, and the result is still true. A new account leaves exists as it was,
// so the caller should start it at 0.
bool CABdbOperator::addAccountInfo(const std::string &name, const int &mailAccountId, int &accountFolderId,
                                   int &exists)
{
    return guarded("addAccountInfo", false, [&] {
        auto tx = d->write();
        {
            auto st = tx.query("SELECT 1 FROM CFolderInfoTb WHERE folderName=? AND folderType=4", name);
            if (st.next()) {
                exists = 1;
                return tx.commit();
            }
        }
        CFolderInfoTb account;
        account.folderName = name;
        account.parentAutoid = -1;
        account.folderType = 4;
        account.mailAccountid = mailAccountId;
        // The account goes in first because the organisation root needs its new id, both as parent
        // and as accountid.
        if (!abrows::insertFolder(tx, account))
            return false;
        CFolderInfoTb organisation;
        organisation.folderName = abrows::kOrganizationRoot;
        organisation.folderType = 3;
        organisation.parentAutoid = account.id;
        organisation.accountid = account.id;
        if (!abrows::insertFolder(tx, organisation) || !tx.commit())
            return false;
        // Handed out only after the commit, so the caller does not receive the id of a folder that
        // was not stored.
        accountFolderId = account.id;
        return true;
    });
}

// Appends the type 4 folders that addAccountInfo makes, in id order. The vector is not cleared
// first, so a reused one keeps its old entries.
bool CABdbOperator::getSyncAccount(std::vector<CFolderInfoTb> &folders)
{
    return guarded("getSyncAccount", false, [&] {
        auto tx = d->read();
        auto st = tx.query(std::string("SELECT ") + abrows::kFolderColumns
                           + " FROM CFolderInfoTb WHERE folderType=4 ORDER BY id");
        while (st.next()) {
            CFolderInfoTb folder;
            abrows::readFolder(st, folder);
            folders.push_back(folder);
        }
        return tx.commit();
    });
}

// The same folders in the same order as getSyncAccount, but ids only; these too are appended.
bool CABdbOperator::getSyncAccountId(std::vector<unsigned> &ids)
{
    return guarded("getSyncAccountId", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT id FROM CFolderInfoTb WHERE folderType=4 ORDER BY id");
        while (st.next())
            ids.push_back(st.get<unsigned>(0));
        return tx.commit();
    });
}

// Stores a row with nothing but its type set, for the caller to fill in afterwards through the
// returned id. No folder relation is written, and id is unchanged on failure.
bool CABdbOperator::AddEmptyContact(unsigned &id, unsigned type)
{
    return guarded("AddEmptyContact", false, [&] {
        auto tx = d->write();
        CContactInfoTb contact;
        contact.ContactType = static_cast<int>(type);
        if (!abrows::insertContact(tx, contact) || !tx.commit())
            return false;
        id = static_cast<unsigned>(contact.ContactID);
        return true;
    });
}

// The record carries the key in and the answer out: ContactID selects the row, and only the
// address, name and first phone number are filled. An unknown id leaves the record as it was and
// is not reported through the result.
bool CABdbOperator::GetContactInfoByID(CContactInfoTb &record)
{
    return guarded("GetContactInfoByID", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT ContactMailAddress, ContactName, ContactPhoneNum FROM CContactInfoTb "
                           "WHERE ContactID=?",
                           record.ContactID);
        if (st.next())
            st.row(record.ContactMailAddress, record.ContactName, record.ContactPhoneNum);
        return tx.commit();
    });
}

// Writes one field chosen by the selector. An unknown contact id or a selector outside the range
// changes nothing, yet the result is still that of the commit.
bool CABdbOperator::SetContactInfoByID(int &id, e_setValue_Type field, std::string &value)
{
    return guarded("SetContactInfoByID", false, [&] {
        auto tx = d->write();
        {
            auto st = tx.query("SELECT 1 FROM CContactInfoTb WHERE ContactID=?", id);
            if (!st.next())
                return tx.commit();
        }
        // The name has columns derived from it, so its pinyin keys are rebuilt in the same
        // transaction; otherwise searches by initials would go on using the old name.
        if (field == eSetContactName) {
            const std::string shortKey = d->shortKey(value);
            tx.exec("UPDATE CContactInfoTb SET ContactName=?, ContactFullPinyin=?, ContactShortPinyin=? "
                    "WHERE ContactID=?",
                    value, d->fullKey(value), shortKey, id);
            // ContactNameFirst is derived from the short key, so an empty key leaves the stored
            // value as it was.
            if (!shortKey.empty())
                tx.exec("UPDATE CContactInfoTb SET ContactNameFirst=? WHERE ContactID=?",
                        PinyinTable::nameFirst(shortKey), id);
        } else if (field > eSetContactName && field <= eSetHomeAddress) {
            // A column name cannot be a bound parameter, so it is taken from the fixed table,
            // while the value is bound. The selector counts from 1 and the table from 0, hence the
            // minus one.
            const std::string sql = std::string("UPDATE CContactInfoTb SET ")
                + abrows::kRosterFields[field - 1]->name + "=? WHERE ContactID=?";
            tx.exec(sql, value, id);
        }
        return tx.commit();
    });
}

// Accepts the same selectors as the setter, plus the short pinyin key, which the setter derives
// from the name. Any other selector leaves column null, and value is then not touched.
bool CABdbOperator::GetContactInfoByID(int &id, e_setValue_Type field, std::string &value)
{
    return guarded("GetContactInfoByID", false, [&] {
        const char *column = nullptr;
        if (field >= eSetContactName && field <= eSetHomeAddress)
            column = abrows::kRosterFields[field - 1]->name;
        else if (field == eSetShortPinyin)
            column = "ContactShortPinyin";
        auto tx = d->read();
        if (column)
            readFirst(tx, value, std::string("SELECT ") + column + " FROM CContactInfoTb WHERE ContactID=?", id);
        return tx.commit();
    });
}

// Returns 0 when the row was updated, 1 when no contact has the id and -1 on failure. The type in
// the passed record, not the stored one, decides what is written: type 1 updates name, address and
// phone number, and other types update the name alone.
int CABdbOperator::AlterContact(const CContactInfoTb &record)
{
    return guarded("AlterContact", -1, [&] {
        auto tx = d->write();
        {
            auto st = tx.query("SELECT 1 FROM CContactInfoTb WHERE ContactID=?", record.ContactID);
            if (!st.next())
                return tx.commit() ? 1 : -1;
        }
        if (record.ContactType == 1)
            tx.exec("UPDATE CContactInfoTb SET ContactName=?, ContactMailAddress=?, ContactPhoneNum=? "
                    "WHERE ContactID=?",
                    record.ContactName, record.ContactMailAddress, record.ContactPhoneNum, record.ContactID);
        else
            tx.exec("UPDATE CContactInfoTb SET ContactName=? WHERE ContactID=?", record.ContactName,
                    record.ContactID);
        return tx.commit() ? 0 : -1;
    });
}

// The flag is inverted: absent is 0 when a contact matches and 1 when none does. A match on either
// the name or the first address is enough. The flag is set only after the commit, so it means
// nothing when the result is false.
bool CABdbOperator::contactIsExist(const std::string &name, const std::string &address, unsigned char &absent)
{
    return guarded("contactIsExist", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT 1 FROM CContactInfoTb WHERE ContactName=? OR ContactMailAddress=? LIMIT 1",
                           name, address);
        const bool found = st.next();
        if (!tx.commit())
            return false;
        absent = found ? 0 : 1;
        return true;
    });
}

// insertLocalContact has already committed an added record with precommit; the commit here ends
// the transaction. A record skipped as a duplicate also gives true.
bool CABdbOperator::AddLocalContact(CContactInfoTb &record)
{
    return guarded("AddLocalContact", false, [&] {
        auto tx = d->write();
        return abrows::insertLocalContact(tx, *d->pinyin, record) && tx.commit();
    });
}

// Stops at the first failure, but the records before it stay stored because each was committed on
// its own: if the third of five fails, the first two remain.
bool CABdbOperator::AddLocalContact(std::list<CContactInfoTb> &records)
{
    return guarded("AddLocalContact", false, [&] {
        auto tx = d->write();
        for (CContactInfoTb &record : records) {
            if (!abrows::insertLocalContact(tx, *d->pinyin, record))
                return false;
        }
        return tx.commit();
    });
}

bool CABdbOperator::AddMultiContactToDefuatGroup(const std::list<CContactInfoTb> &records)
{
    return guarded("AddMultiContactToDefuatGroup", false, [&] {
        auto tx = d->write();
        // Taken by value because insertContact writes the new ContactID into it and the list is
        // const. The caller therefore does not see the new ids.
        for (CContactInfoTb record : records) {
            // The contact and its relation to folder 1 are committed as a pair, so a failure keeps
            // earlier pairs without leaving this contact half filed. Unlike AddLocalContact, there
            // is no check for a shared address and the pinyin keys are not computed.
            if (!abrows::insertContact(tx, record)
                || !tx.exec("INSERT INTO CFolderMemberRltTb(FolderID, FolderMemberID) VALUES(1, ?)",
                            record.ContactID)
                || !tx.precommit())
                return false;
        }
        return tx.commit();
    });
}

// Counts the whole contact table, whatever the type or folder of the rows.
bool CABdbOperator::GetAllLocalContact(unsigned &count)
{
    return guarded("GetAllLocalContact", false, [&] {
        auto tx = d->read();
        readFirst(tx, count, "SELECT count(*) FROM CContactInfoTb");
        return tx.commit();
    });
}

bool CABdbOperator::GetContactType(unsigned &id, unsigned &type)
{
    return guarded("GetContactType", false, [&] {
        auto tx = d->read();
        readFirst(tx, type, "SELECT ContactType FROM CContactInfoTb WHERE ContactID=?", id);
        return tx.commit();
    });
}

// Finds the text anywhere in the name or first address, and returns at most 500 contacts with four
// fields filled. An empty text gives the pattern "%%", which matches any name, so it yields the
// first 500 by id. Matches are appended to the list.
bool CABdbOperator::SearchContact(const std::string &text, std::list<CContactInfoTb> &found)
{
    return guarded("SearchContact", false, [&] {
        const std::string pattern = "%" + text + "%";
        auto tx = d->read();
        // The numbered placeholder ?1 appears twice, so the pattern is passed once.
        auto st = tx.query("SELECT ContactID, ContactName, ContactMailAddress, ContactPhoneNum FROM CContactInfoTb "
                           "WHERE ContactName LIKE ?1 OR ContactMailAddress LIKE ?1 ORDER BY ContactID LIMIT 500",
                           pattern);
        while (st.next()) {
            CContactInfoTb contact;
            st.row(contact.ContactID, contact.ContactName, contact.ContactMailAddress, contact.ContactPhoneNum);
            found.push_back(contact);
        }
        return tx.commit();
    });
}

// Members of a folder whose initials key starts with the text.
bool CABdbOperator::SearchContact(unsigned folder, const std::string &text, std::list<CContactInfoTb> &found)
{
    // Membership comes from the relation table here, not from dept_id. The text is matched only at
    // the start of the key: "zs" becomes "zs%". Sorting by the relation's rowid lists the members
    // by their relation rows, and there is no limit on their number.
    return guarded("SearchContact", false, [&] {
        auto tx = d->read();
        auto st = tx.query("SELECT c.ContactID, c.ContactName, c.ContactMailAddress, c.ContactPhoneNum "
                           "FROM CFolderMemberRltTb m JOIN CContactInfoTb c ON c.ContactID=m.FolderMemberID "
                           "WHERE m.FolderID=? AND c.ContactShortPinyin LIKE ? ORDER BY m.rowid",
                           folder, text + "%");
        while (st.next()) {
            CContactInfoTb contact;
            st.row(contact.ContactID, contact.ContactName, contact.ContactMailAddress, contact.ContactPhoneNum);
            found.push_back(contact);
        }
        return tx.commit();
    });
}

// Load trials: fills the book with the sample contacts "name 100" to
// "name 10999". Nothing of the system calls it.
bool CABdbOperator::test()
{
    // Adds 10900 contacts in a single transaction, so a failed insert returns before anything is
    // committed. The keys are set first because insertContact stores them as they stand.
    return guarded("test", false, [&] {
        auto tx = d->write();
        for (int n = 100; n <= 10999; ++n) {
            CContactInfoTb contact;
            contact.ContactName = "name " + std::to_string(n);
            d->setKeys(contact);
            if (!abrows::insertContact(tx, contact))
                return false;
        }
        return tx.commit();
    });
}
