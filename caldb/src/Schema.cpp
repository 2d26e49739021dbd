/*
 * Formats database errors for the storage log and registers an SQL function that returns the
 * lowest bit of its argument.
 */
#include "Schema.h"

#include "base/LogInit.h"

#include <log4cpp/Category.hh>

#include <sqlstore/Value.h>

#include <cstdio>

void LogDatabaseError(int code, const std::string &message)
{
    // The prefix takes at most 39 characters; the message is appended outside this buffer.
    char line[64];
    std::snprintf(line, sizeof line, "error code: %d---- error msg: ", code);
    mail_storage_log.error(line + message);
}

void AddReadBitFunction(dbDatabase &db, const char *name)
{
    db.addFunction(name, 1, [](const sqlstore::FunctionArgs &a) {
        return sqlstore::Value(static_cast<std::int64_t>(a.integer(0) & 1));
    });
}
