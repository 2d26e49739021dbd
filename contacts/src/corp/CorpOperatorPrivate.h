#pragma once
// State of the corporate directory operator and the row helpers its two
// source files share.

#include "ribbonet/CCompanyABdbOperator.h"

#include "sqlstore/Database.h"

#include <string>
#include <vector>

struct CCompanyABdbOperator::Private {
    sqlstore::Database *db = nullptr;

    // An inert, failed transaction when the database is missing, so that
    // every operation then fails without touching it.
    sqlstore::Transaction read() { return db ? db->read() : sqlstore::Transaction(); }
    sqlstore::Transaction write() { return db ? db->write() : sqlstore::Transaction(); }
};

// In the queries, "+accountid" keeps SQLite from choosing the account's
// index (which holds every row of a large account) over the id's.

namespace corprows {

// Every stored field of a folder row, by its id.
bool updateFolder(sqlstore::Transaction &tx, const CFolderInfoTb &folder);

// A user row with its dept_id chain; the new autoid is written back. A
// folderRef naming no stored folder is stored as none.
bool insertUser(sqlstore::Transaction &tx, CUserTb &user);
// Every stored field of the user row `user.autoid`; its chain stays.
bool updateUser(sqlstore::Transaction &tx, const CUserTb &user);
std::vector<int> userDeptIds(sqlstore::Transaction &tx, int autoid);

// The other name under which the organisation root is found: the translated
// "Organization" that older stores may hold (abrows::kOrganizationRoot is
// the name roots are made with).
std::string organizationName();

} // namespace corprows
