#pragma once
// Row-level helpers shared by the address-book operators: the column lists of
// the folder and contact tables, reading and inserting their records, and the
// dept_id arrays kept in child tables. Every helper works inside a transaction
// its caller began.

#include "ribbonet/CContactInfoTb.h"
#include "ribbonet/CFolderInfoTb.h"

#include "sqlstore/Transaction.h"

class PinyinTable;

#include <string>
#include <vector>

namespace abrows {

// The name of an account's organisation root, as both the local address book
// and the corporate directory make it. A stored name: it never follows the
// language the windows show.
constexpr const char *kOrganizationRoot = "组织架构";

// The text fields of a contact row, in the table's order.
struct ContactTextField {
    const char *name;
    std::string CContactInfoTb::*member;
};
constexpr int kContactTextFieldCount = 24;
extern const ContactTextField kContactTextFields[kContactTextFieldCount];

// The twenty fields a roster can export, in their fixed column order; the
// first twenty values of the field selector (1..20) name them in this order.
extern const ContactTextField *const kRosterFields[20];

// Contact rows of folder N: "N in dept_id".
extern const char *const kInFolder;        // "ContactID IN (... value=?)"
extern const char *const kUserInFolder;    // the same for corporate users (autoid)

// "id, parentAutoid, ..." in the order readFolder expects.
extern const char *const kFolderColumns;
void readFolder(const sqlstore::Statement &st, CFolderInfoTb &folder, int firstColumn = 0);
// Inserts the record as it stands (its id aside) and writes the new id back.
bool insertFolder(sqlstore::Transaction &tx, CFolderInfoTb &folder);
bool folderExists(sqlstore::Transaction &tx, int id);

// Inserts the record as it stands (its ContactID aside) with its dept_id; a
// folderRef naming no folder is stored as none. Writes the new ContactID back.
bool insertContact(sqlstore::Transaction &tx, CContactInfoTb &contact);
// Writes every text field of the record to the stored row of its ContactID.
bool updateContactTexts(sqlstore::Transaction &tx, const CContactInfoTb &contact);
// Reads every text field and ContactType of a row; false when there is none.
bool readContact(sqlstore::Transaction &tx, int contactId, CContactInfoTb &contact);

// Adds the record with its pinyin keys unless exactly one stored row already
// has its first address, and commits it on its own (so a later failure keeps
// it). True also when the record was skipped.
bool insertLocalContact(sqlstore::Transaction &tx, const PinyinTable &pinyin, CContactInfoTb &contact);

std::vector<int> deptIds(sqlstore::Transaction &tx, int contactId);
bool setDeptIds(sqlstore::Transaction &tx, int contactId, const std::vector<int> &ids);

} // namespace abrows
