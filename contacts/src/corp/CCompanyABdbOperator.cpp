#include "ribbonet/CCompanyABdbOperator.h"

#include "../db/CAddressBookDB.h"

#include "sqlstore/Database.h"

struct CCompanyABdbOperator::Private {
    sqlstore::Database *db = nullptr;
};

CCompanyABdbOperator::CCompanyABdbOperator()
    : d(std::make_unique<Private>())
{
    if (CAddressBookDB *store = CAddressBookDB::getInstance())
        d->db = store->getDatabase();
}

CCompanyABdbOperator::~CCompanyABdbOperator() = default;
