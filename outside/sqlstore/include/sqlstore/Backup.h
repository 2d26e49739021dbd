#pragma once
// A whole, consistent copy of a live database file: SQLite's online backup
// reads one snapshot of the source (its WAL included) while other
// connections, in this process or another, go on writing, and writes it as
// a plain database file. Used where a store is copied while mail arrives
// (the USB-disk installation); copying the file with its "-wal" beside it
// could catch a half-written checkpoint.

#include <string>

namespace sqlstore {

// Copies the database `source` to `destination`, which must not exist yet.
// True when the whole copy is written. On failure nothing is left at
// `destination` and, when given, `systemError` holds the errno of the
// failing call (ENOSPC for a full disk, EROFS for a read-only one; 0 when
// SQLite reported no system error, e.g. for a source that is not a
// database).
bool backupTo(const std::string &source, const std::string &destination, int *systemError = nullptr);

// Whether the file begins with SQLite's header ("SQLite format 3").
bool isDatabaseFile(const std::string &path);

} // namespace sqlstore
