#pragma once
// What every public header of the calendar-notes library shares: its export
// mark and the database and time types its interface speaks in.
//
// Both databases are SQLite files reached through sqlstore: `dbDatabase` is
// a sqlstore::Database, `dbDateTime` a sqlstore::DateTime (signed 32-bit
// seconds since 1970 UTC, -1 not set; calendar parts in local time).

#include <sqlstore/Database.h>
#include <sqlstore/DateTime.h>

#define TAMSIN_EXPORT __attribute__((visibility("default")))

using dbDatabase = sqlstore::Database;
using dbDateTime = sqlstore::DateTime;
