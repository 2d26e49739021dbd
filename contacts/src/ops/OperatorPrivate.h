#pragma once
// State of the address-book operator and the frame every one of its
// operations runs in.

#include "ribbonet/CABdbOperator.h"

#include "../pinyin/PinyinTable.h"

#include "base/LogInit.h"
#include "sqlstore/Database.h"

#include <log4cpp/Category.hh>

#include <exception>
#include <memory>
#include <string_view>

struct CABdbOperator::Private {
    sqlstore::Database *db = nullptr;
    std::unique_ptr<PinyinTable> pinyin;

    // A transaction on the calling thread's connection; an inert, failed one
    // when the database is missing, so that every operation then fails.
    sqlstore::Transaction read() { return db ? db->read() : sqlstore::Transaction(); }
    sqlstore::Transaction write() { return db ? db->write() : sqlstore::Transaction(); }

    std::string fullKey(const std::string &name) const { return pinyin->fullKey(name); }
    std::string shortKey(const std::string &name) const { return pinyin->shortKey(name); }
    void setKeys(CContactInfoTb &c) const
    {
        c.ContactFullPinyin = fullKey(c.ContactName);
        c.ContactShortPinyin = shortKey(c.ContactName);
    }
};

// Reads the first column of the first row into `out`, which keeps its value
// when there is no row. True when there was one.
template <class T, class... A>
bool readFirst(sqlstore::Transaction &tx, T &out, std::string_view sql, const A &...args)
{
    auto st = tx.query(sql, args...);
    if (!st.next())
        return false;
    st.get(0, out);
    return true;
}

// Runs one operation; an exception (out of memory, for instance) becomes the
// operation's failure result. Database errors come back as failed
// transactions, which the operations turn into the same result; the open
// transaction is rolled back as it unwinds.
template <class R, class Work>
R guarded(const char *operation, R failure, Work &&work)
{
    try {
        return work();
    } catch (const std::exception &e) {
        mail_storage_log.error("%s: %s", operation, e.what());
    } catch (...) {
        mail_storage_log.error("%s: unknown exception", operation);
    }
    return failure;
}
