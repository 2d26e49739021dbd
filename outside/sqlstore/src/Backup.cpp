// The online copy of a database file.

#include "sqlstore/Backup.h"

#include "sqlstore/Database.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqlstore {

namespace {

// Closes its connection on every return path. SQLite ignores a null handle, so code that closes
// early must also set db to nullptr, or it would be closed twice.
struct Handle {
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

// errno of a failed SQLite call: the system's own when SQLite kept one,
// else the nearest for the result codes that tell the cause.
int systemErrorOf(sqlite3 *db, int rc)
{
    const int err = db ? sqlite3_system_errno(db) : 0;
    if (err != 0)
        return err;
    // The low byte is the primary code: an extended 1032 & 0xff is 8, SQLITE_READONLY, which
    // becomes EROFS. Codes without a clear cause give 0.
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return ENOSPC;
    case SQLITE_READONLY:
        return EROFS;
    case SQLITE_NOMEM:
        return ENOMEM;
    default:
        return 0;
    }
}

} // namespace

bool isDatabaseFile(const std::string &path)
{
    static const char kHeader[16] = "SQLite format 3";  // with its NUL: 16 bytes
    // O_NONBLOCK keeps a FIFO with no writer from hanging the open; the S_ISREG test then turns it
    // down. O_NOFOLLOW makes a symbolic link fail here.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    char head[16];
    // A file shorter than 16 bytes, an empty one included, gives a short read and so false.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, head, sizeof head) == 16 &&
                    std::memcmp(head, kHeader, 16) == 0;
    ::close(fd);
    return ok;
}

bool backupTo(const std::string &source, const std::string &destination, int *systemError)
{
    if (systemError)
        *systemError = 0;
    struct stat st {};
    // lstat does not follow links, so even a dangling symbolic link counts as an existing
    // destination.
    if (::lstat(destination.c_str(), &st) == 0) {
        if (systemError)
            *systemError = EEXIST;
        return false;
    }

    Handle from, to;
    // Without SQLITE_OPEN_CREATE a missing source is an error instead of a new empty database.
    int rc = sqlite3_open_v2(source.c_str(), &from.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(from.db, 5000);
        sqlite3_extended_result_codes(from.db, 1);
    } else {
        if (systemError)
            *systemError = systemErrorOf(from.db, rc);
        return false;
    }
    rc = sqlite3_open_v2(destination.c_str(), &to.db,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    int failedErrno = 0;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(to.db, 1);
        sqlite3_backup *backup = sqlite3_backup_init(to.db, "main", from.db, "main");
        if (!backup) {
            rc = sqlite3_errcode(to.db);
        } else {
            // All pages in one step: one read snapshot of the source, which
            // writers in WAL mode do not wait for.
            do {
                rc = sqlite3_backup_step(backup, -1);
                // Neither code ends the backup: the same object may be stepped again after a
                // pause.
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    sqlite3_sleep(20);
            } while (rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            const int finish = sqlite3_backup_finish(backup);
            // An error from the step is kept; after SQLITE_DONE the result of finish decides.
            if (rc == SQLITE_DONE)
                rc = finish;
        }
    }
    // The error is read while the handle is open, since the close below discards it.
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        failedErrno = systemErrorOf(to.db ? to.db : from.db, rc);
    if (to.db && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
        const int closeRc = sqlite3_close_v2(to.db);
        to.db = nullptr;
        if (closeRc != SQLITE_OK)
            rc = closeRc;
    }
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        return true;
    // Closed before the unlink, so that SQLite no longer holds the partial copy or its side files.
    sqlite3_close_v2(to.db);
    to.db = nullptr;
    Database::removeFiles(destination);
    if (systemError)
        *systemError = failedErrno;
    return false;
}

} // namespace sqlstore
