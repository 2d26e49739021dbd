/*
 * Checks that backing up a store gives a sound copy while another thread keeps writing, and that a
 * refused backup leaves no files behind. The copy is read over a plain SQLite connection, so the
 * result does not depend on the database layer.
 */
#include "Fixture.h"

#include "sqlstore/Backup.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

bool fileExists(const std::string &path)
{
    struct stat st {};
    // lstat does not follow links, so a dangling link would also count as something left behind.
    return ::lstat(path.c_str(), &st) == 0;
}

// integrity_check's answer and the row count of t, read over a plain
// connection of the copy.
std::pair<std::string, long long> inspect(const std::string &path)
{
    sqlite3 *db = nullptr;
    // These values stay when the copy cannot be opened, and match neither expected result.
    std::pair<std::string, long long> out{"cannot open", -1};
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out.first = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM t", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out.second = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    // SQLite usually hands out a handle even when opening fails, so it is closed in both cases.
    sqlite3_close_v2(db);
    return out;
}

} // namespace

using BackupTest = DatabaseFixture;

TEST_F(BackupTest, CopiesALiveStoreWholeWhileAnotherThreadWrites)
{
    auto &store = open("CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);");
    const std::string filler(2000, 'x');
    // 200 rows of 2,000 characters, about 400,000 bytes, give the backup many pages to copy while
    // the writer adds more.
    for (int i = 0; i < 200; ++i) {
        auto tx = store.write();
        tx.exec("INSERT INTO t(v) VALUES(?)", filler);
        tx.commit();
    }
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done) {
            auto tx = store.write();
            tx.exec("INSERT INTO t(v) VALUES(?)", filler);
            tx.commit();
        }
    });
    int err = -1;
    const bool copied = sqlstore::backupTo(dir.file("store.db"), dir.file("copy.db"), &err);
    // The writer is stopped and joined before the first ASSERT, which returns on failure;
    // destroying a thread not yet joined would end the process.
    done = true;
    writer.join();
    ASSERT_TRUE(copied) << err;
    EXPECT_EQ(err, 0);
    const auto [check, rows] = inspect(dir.file("copy.db"));
    EXPECT_EQ(check, "ok");
    // The 200 rows committed before the backup must be there; how many of the writer's rows follow
    // depends on timing.
    EXPECT_GE(rows, 200);
    EXPECT_TRUE(sqlstore::isDatabaseFile(dir.file("copy.db")));
}

TEST_F(BackupTest, RefusesWithoutLeavingAnything)
{
    open("CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY, v TEXT);");
    // Longer than the 16 bytes of SQLite's header string, so the file is refused for its content
    // and not for being short.
    std::ofstream(dir.file("plain.txt")) << "not a database at all, long enough to have a header of sixteen";
    std::ofstream(dir.file("taken.db")) << "x";

    int err = 0;
    EXPECT_FALSE(sqlstore::backupTo(dir.file("plain.txt"), dir.file("out.db"), &err));
    EXPECT_FALSE(fileExists(dir.file("out.db")));
    EXPECT_FALSE(fileExists(dir.file("out.db-journal")));
    EXPECT_FALSE(sqlstore::isDatabaseFile(dir.file("plain.txt")));

    // A target that already exists is refused with EEXIST.
    EXPECT_FALSE(sqlstore::backupTo(dir.file("store.db"), dir.file("taken.db"), &err));
    EXPECT_EQ(err, EEXIST);
    // The target's missing folder is not created either.
    EXPECT_FALSE(sqlstore::backupTo(dir.file("store.db"), dir.file("missing/out.db"), &err));
    EXPECT_FALSE(fileExists(dir.file("missing")));
}
