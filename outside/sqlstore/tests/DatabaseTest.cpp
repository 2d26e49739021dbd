/*
 * Checks the database from the outside: what open() answers for new, existing, damaged and
 * unreachable files, how closing meets running transactions, and which settings reach every
 * thread's connection. Most cases open a store in the fixture's folder, work through transactions
 * and then look at rows, files or the collected errors. Several repeat a step on a second thread,
 * because each thread gets a connection of its own and a setting applied only to the first would
 * go unnoticed.
 */
#include "Fixture.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

using sqlstore::Database;
using sqlstore::OpenResult;

namespace {
bool exists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void writeFile(const std::string &path, const std::string &bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}
} // namespace

using DatabaseTest = DatabaseFixture;

TEST_F(DatabaseTest, CreatesThenReopensWithSchemaAndWal)
{
    // The schema is given again when the file is reopened, so it has to accept tables that already
    // exist.
    const std::string schema = "CREATE TABLE IF NOT EXISTS t(id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);";
    {
        Database first(options(schema));
        EXPECT_EQ(first.open(), OpenResult::Created);
        EXPECT_TRUE(first.isOpen());
        auto tx = first.write();
        EXPECT_TRUE(tx.exec("INSERT INTO t(v) VALUES(?)", "kept"));
        EXPECT_TRUE(tx.commit());
        // A second transaction after the commit, so the journal mode is read from the store in
        // normal use.
        auto reading = first.read();
        auto mode = reading.query("PRAGMA journal_mode");
        ASSERT_TRUE(mode.next());
        EXPECT_EQ(mode.get<std::string>(0), "wal");
    }
    // The first Database has gone with its block, so the row found here comes from the file.
    Database again(options(schema));
    EXPECT_EQ(again.open(), OpenResult::Opened);
    auto tx = again.read();
    auto st = tx.query("SELECT v FROM t");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.get<std::string>(0), "kept");
    EXPECT_TRUE(errors.empty());
}

TEST_F(DatabaseTest, TellsAFileThatCannotBeOpenedFromNoFile)
{
    struct Case {
        const char *name;
        std::string content;  // empty: no file
        const char *folder;   // folder the file is in, relative to the test's
        OpenResult expected;
    };
    // The second content is 15 characters long, one byte short of SQLite's 16-byte header string
    // with its closing zero. The last case writes no file, and its folder does not exist either,
    // so nothing can be created there.
    const Case cases[] = {
        {"garbage", std::string(4096, 'x'), "", OpenResult::Unreadable},
        {"truncated header", "SQLite format 3", "", OpenResult::Unreadable},
        {"missing folder", "", "no/such/folder", OpenResult::Failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty folder puts the file straight into the test's own folder; otherwise a slash
        // joins the two.
        std::string path = dir.file(std::string(c.folder) + (*c.folder ? "/" : "") + c.name);
        if (!c.content.empty())
            writeFile(path, c.content);
        sqlstore::Options o = options();
        o.path = path;
        Database target(o);
        EXPECT_EQ(target.open(), c.expected);
        EXPECT_FALSE(target.isOpen());
        // After a failed open(), a transaction can still be asked for but carries an error.
        EXPECT_FALSE(target.write().ok());
    }
    EXPECT_FALSE(errors.empty());
}

TEST_F(DatabaseTest, SchemaThatDoesNotFitAnExistingFileMakesItUnreadable)
{
    {
        Database first(options("CREATE TABLE t(a INTEGER);"));
        ASSERT_EQ(first.open(), OpenResult::Created);
    }
    // The existing table has no column b. CREATE TABLE IF NOT EXISTS passes over it and the index
    // then fails, which for a file that was already there counts as Unreadable, not Failed.
    Database second(options("CREATE TABLE IF NOT EXISTS t(a INTEGER); CREATE INDEX IF NOT EXISTS i ON t(b);"));
    EXPECT_EQ(second.open(), OpenResult::Unreadable);
}

TEST_F(DatabaseTest, UnreadableFileCanBeReplacedByItsBackupCopy)
{
    const std::string schema = "CREATE TABLE IF NOT EXISTS t(v TEXT);";
    const std::string backup = dir.file("backup.db");
    {
        // The block closes the backup before its file is moved, so that its row is in backup.db
        // itself and not in a log left behind under the old name.
        sqlstore::Options o = options(schema);
        o.path = backup;
        Database b(o);
        ASSERT_EQ(b.open(), OpenResult::Created);
        auto tx = b.write();
        tx.exec("INSERT INTO t VALUES('from backup')");
        ASSERT_TRUE(tx.commit());
    }
    // A damaged store that leaves a WAL file behind: replaying it into the
    // restored copy would mix two databases.
    const std::string path = dir.file("store.db");
    writeFile(path, std::string(8192, '\x7f'));
    writeFile(path + "-wal", std::string(8192, '\x01'));
    writeFile(path + "-shm", std::string(32768, '\x02'));
    Database db(options(schema));
    ASSERT_EQ(db.open(), OpenResult::Unreadable);

    // Removing the store must take the -wal and -shm files along, or SQLite would find them beside
    // the restored copy.
    EXPECT_TRUE(Database::removeFiles(path));
    EXPECT_FALSE(exists(path + "-wal"));
    EXPECT_FALSE(exists(path + "-shm"));
    ASSERT_EQ(::rename(backup.c_str(), path.c_str()), 0);
    // The same object that answered Unreadable can open the replaced file; no new Database is
    // needed.
    EXPECT_EQ(db.open(), OpenResult::Opened);
    auto tx = db.read();
    auto st = tx.query("SELECT v FROM t");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.get<std::string>(0), "from backup");
}

TEST_F(DatabaseTest, OperationsOnAClosedDatabaseFailWithoutTouchingTheFile)
{
    const std::string path = dir.file("store.db");
    Database never(options());
    EXPECT_FALSE(never.read().ok());
    // A refused transaction is still an object that can be used: its calls return false and
    // nothing reaches the disk.
    auto unopened = never.write();
    EXPECT_FALSE(unopened.exec("CREATE TABLE t(a)"));
    EXPECT_FALSE(exists(path));

    Database db(options("CREATE TABLE IF NOT EXISTS t(a INTEGER);"));
    ASSERT_EQ(db.open(), OpenResult::Created);
    // Closing is not final: the same object refuses work from here on and accepts it again after
    // the open() below.
    db.close();
    EXPECT_FALSE(db.isOpen());
    auto refused = db.write();
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.exec("INSERT INTO t VALUES(1)"));
    EXPECT_FALSE(refused.commit());
    EXPECT_EQ(db.open(), OpenResult::Opened);
    auto tx = db.write();
    EXPECT_TRUE(tx.exec("INSERT INTO t VALUES(1)"));
    EXPECT_TRUE(tx.commit());
}

TEST_F(DatabaseTest, CloseWaitsForTheRunningTransaction)
{
    Database &db = open("CREATE TABLE IF NOT EXISTS t(a INTEGER);");
    auto tx = db.write();
    ASSERT_TRUE(tx.exec("INSERT INTO t VALUES(1)"));
    // close() returns although this very thread still has a transaction open; waiting for it here
    // would never end.
    db.close();
    // The running operation finishes normally; the next one is refused.
    EXPECT_TRUE(tx.exec("INSERT INTO t VALUES(2)"));
    EXPECT_TRUE(tx.commit());
    EXPECT_FALSE(db.read().ok());
    // Opened again only to count: both rows must be there, the one from before close() and the one
    // from after it.
    ASSERT_EQ(db.open(), OpenResult::Opened);
    EXPECT_EQ(count("t"), 2);
}

TEST_F(DatabaseTest, UserFunctionsAreBoundOnEveryThreadsConnection)
{
    // The lowest bit marks a mail as read here: 3 and 1 have it, 2 and 0 do not, so both threads
    // must count 2.
    sqlstore::Options o = options("CREATE TABLE m(iMailStatus INTEGER);"
                                  "INSERT INTO m VALUES(3),(2),(1),(0);");
    Database db(o);
    ASSERT_TRUE(db.addFunction("isMailRead", 1, [](const sqlstore::FunctionArgs &a) {
        return sqlstore::Value(a.integer(0) & 1);
    }));
    ASSERT_EQ(db.open(), OpenResult::Created);
    // Functions are fixed once the database is open, so a late one is refused.
    EXPECT_FALSE(db.addFunction("late", 0, [](const sqlstore::FunctionArgs &) { return sqlstore::Value(); }));

    std::int64_t readHere = -1;
    std::int64_t readThere = -1;
    auto countRead = [&db](std::int64_t &out) {
        auto tx = db.read();
        auto st = tx.query("SELECT count(*) FROM m WHERE isMailRead(iMailStatus) >= 1");
        // -1 stands for a query that gave no row, which keeps a failure apart from a count of 0.
        out = st.next() ? st.get<std::int64_t>(0) : -1;
    };
    countRead(readHere);
    // The second thread gets its own connection, where the function exists only if it was bound
    // there as well.
    std::thread other(countRead, std::ref(readThere));
    other.join();
    EXPECT_EQ(readHere, 2);
    EXPECT_EQ(readThere, 2);
}

TEST_F(DatabaseTest, UserFunctionSeesArgumentTypesAndMayFail)
{
    // The address book's otherContact: true for a text that does not start
    // with A-Z, false for any other kind of value.
    sqlstore::Options o = options();
    Database db(o);
    db.addFunction("otherContact", 1, [](const sqlstore::FunctionArgs &a) {
        if (a.type(0) != sqlstore::ValueType::Text)
            return sqlstore::Value(false);
        const std::string_view t = a.text(0);
        // As a signed char, the first byte of a multi-byte UTF-8 character is negative and so
        // below 'A'; that is why the Chinese name counts as other. An empty text gives 0, with the
        // same result.
        const int first = t.empty() ? 0 : static_cast<signed char>(t[0]);
        return sqlstore::Value(first < 'A' || first > 'Z');
    });
    db.addFunction("boom", 0, [](const sqlstore::FunctionArgs &) -> sqlstore::Value {
        // The exception has to turn into an SQL error on the way, and its text must still be found
        // in the statement's message.
        throw std::runtime_error("boom");
    });
    ASSERT_EQ(db.open(), OpenResult::Created);

    struct Case {
        const char *sql;
        std::int64_t expected;
    };
    // Upper-casing 'li' moves it into A-Z and turns 1 into 0. The number 65 is the code of 'A' but
    // gives 0 because it is not a text.
    const Case cases[] = {
        {"SELECT otherContact('Zhang')", 0},  {"SELECT otherContact(upper('li'))", 0},
        {"SELECT otherContact('li')", 1},     {"SELECT otherContact('9a')", 1},
        {"SELECT otherContact('')", 1},       {"SELECT otherContact('张')", 1},
        {"SELECT otherContact(65)", 0},       {"SELECT otherContact(NULL)", 0},
    };
    auto tx = db.read();
    for (const Case &c : cases) {
        auto st = tx.query(c.sql);
        ASSERT_TRUE(st.next()) << c.sql;
        EXPECT_EQ(st.get<std::int64_t>(0), c.expected) << c.sql;
    }
    auto failing = tx.query("SELECT boom()");
    EXPECT_FALSE(failing.next());
    EXPECT_FALSE(failing.ok());
    EXPECT_NE(failing.error().message.find("boom"), std::string::npos);
    // The failed statement has failed its transaction as well.
    EXPECT_FALSE(tx.ok());
}

TEST_F(DatabaseTest, PageCacheSizeHoldsOnEveryThreadsConnection)
{
    // 0 leaves SQLite's own size (2,000 KiB, told as a negative number).
    for (const auto &[kib, told] : {std::pair<int, std::int64_t>{0, -2000}, {16384, -16384}}) {
        sqlstore::Options o = options("CREATE TABLE IF NOT EXISTS t(a INTEGER);");
        // Each size gets a file of its own, so both rounds start with a new store.
        o.path = dir.file("cache-" + std::to_string(kib) + ".db");
        o.cacheKiB = kib;
        Database &opened = open({}, o);
        auto cacheSize = [&opened] {
            auto tx = opened.read();
            auto st = tx.query("PRAGMA cache_size");
            return st.next() ? st.get<std::int64_t>(0) : 0;
        };
        EXPECT_EQ(cacheSize(), told) << kib;
        std::int64_t onThread = 0;
        std::thread([&] { onThread = cacheSize(); }).join();
        EXPECT_EQ(onThread, told) << kib;
    }
}

TEST_F(DatabaseTest, ThreadsThatEndLeaveNoConnectionBehind)
{
    Database &db = open("CREATE TABLE t(a INTEGER);");
    // Counts this process's open descriptors by asking for the flags of each number below 4096; a
    // closed one gives -1.
    auto openFiles = [] {
        int n = 0;
        for (int fd = 0; fd < 4096; ++fd)
            if (::fcntl(fd, F_GETFD) != -1)
                ++n;
        return n;
    };
    const int before = openFiles();
    for (int i = 0; i < 50; ++i) {
        std::thread t([&db, i] {
            auto tx = db.write();
            tx.exec("INSERT INTO t VALUES(?)", i);
            tx.commit();
        });
        // Joined at once, so the 50 threads run one after another and each has ended before the
        // next begins.
        t.join();
    }
    // Connections left behind would hold at least one descriptor per thread, 50 or more, far above
    // the slack of 3.
    EXPECT_LE(openFiles(), before + 3);
    EXPECT_EQ(count("t"), 50);
}

TEST_F(DatabaseTest, ForeignKeysCascadeOnlyWhenAskedFor)
{
    const std::string schema = "CREATE TABLE IF NOT EXISTS contact(id INTEGER PRIMARY KEY AUTOINCREMENT);"
                               "CREATE TABLE IF NOT EXISTS often(id INTEGER PRIMARY KEY,"
                               " contact INTEGER REFERENCES contact(id) ON DELETE CASCADE);";
    for (bool enforced : {true, false}) {
        SCOPED_TRACE(enforced);
        sqlstore::Options o = options(schema);
        o.path = dir.file(enforced ? "fk.db" : "nofk.db");
        // SQLite's foreign key setting belongs to a connection and is not stored in the file.
        o.foreignKeys = enforced;
        Database db(o);
        ASSERT_EQ(db.open(), OpenResult::Created);
        // On another thread's connection, so the setting holds for every connection.
        std::thread([&db, enforced] {
            auto tx = db.write();
            tx.exec("INSERT INTO contact DEFAULT VALUES");
            tx.exec("INSERT INTO often VALUES(1, ?)", tx.lastInsertId());
            // There is no contact 99, so this insert fails exactly when keys are enforced.
            EXPECT_EQ(tx.exec("INSERT INTO often VALUES(2, 99)"), !enforced);
            // With keys enforced, the failed insert has spoiled this transaction, so the cascade
            // is tried in a fresh one.
            tx.rollback();
            auto again = db.write();
            again.exec("INSERT INTO contact DEFAULT VALUES");
            // The contact's id is read as an argument, before this insert changes the last id.
            again.exec("INSERT INTO often VALUES(1, ?)", again.lastInsertId());
            // Enforced, the delete takes the row in often along and leaves 0; otherwise that row
            // stays without its contact.
            again.exec("DELETE FROM contact");
            auto left = again.query("SELECT count(*) FROM often");
            ASSERT_TRUE(left.next());
            EXPECT_EQ(left.get<int>(0), enforced ? 0 : 1);
            EXPECT_TRUE(again.commit());
        }).join();
    }
}

TEST_F(DatabaseTest, TransactionRefusesUseFromAnotherThread)
{
    Database &db = open("CREATE TABLE t(a INTEGER);");
    auto tx = db.write();
    // Starts as true, so only a refused call can make the check below pass.
    bool ran = true;
    std::thread([&] { ran = tx.exec("INSERT INTO t VALUES(1)"); }).join();
    EXPECT_FALSE(ran);
    // The refusal on the other thread must not spoil the transaction for its owner. Only this row
    // is stored, which is why the count is 1.
    EXPECT_TRUE(tx.exec("INSERT INTO t VALUES(2)"));
    EXPECT_TRUE(tx.commit());
    EXPECT_EQ(count("t"), 1);
}

TEST_F(DatabaseTest, FailedCreationLeavesNoFile)
{
    // The first statement is good and the second is not, so creation fails halfway. The new file
    // must go again, or the next open() would find a store with half a schema.
    Database db(options("CREATE TABLE t(a INTEGER); THIS IS NOT SQL;"));
    EXPECT_EQ(db.open(), OpenResult::Failed);
    EXPECT_FALSE(exists(dir.file("store.db")));
    EXPECT_FALSE(exists(dir.file("store.db-wal")));
}

TEST_F(DatabaseTest, LogCopiedBackAsideStaysBoundedAndLosesNothing)
{
    sqlstore::Options o = options("CREATE TABLE IF NOT EXISTS t(a INTEGER, b BLOB);");
    // With the mark at 40 pages, the commits themselves step in at eight times that, 320 pages.
    o.checkpointAsidePages = 40;
    Database &db = open({}, o);
    const std::string wal = dir.file("store.db") + "-wal";
    auto walBytes = [&wal] {
        struct stat st {};
        // A log that is not there counts as empty.
        return ::stat(wal.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0LL;
    };
    // 100 commits of about 20 pages each: 8 MiB of log if nothing were
    // copied back. The commits copy it back themselves at eight times the
    // mark, so whatever the thread manages, the log stays far below that.
    long long largest = 0;
    for (int round = 0; round < 100; ++round) {
        auto tx = db.write();
        // Five blobs of 16,000 bytes make 80,000 bytes per commit, about 20 pages of 4,096 bytes.
        // The value in a runs from 0 to 499 over all rounds.
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(tx.exec("INSERT INTO t VALUES(?, zeroblob(16000))", round * 5 + i));
        ASSERT_TRUE(tx.commit());
        // Measured after every commit, because the log may be gone or short again by the end.
        largest = std::max(largest, walBytes());
        if (round == 80) {
            // Closed and opened again while the thread may be copying.
            db.close();
            ASSERT_EQ(db.open(), OpenResult::Opened);
        }
    }
    // 4 MiB is half of what the log would reach if nothing were copied back.
    EXPECT_LT(largest, 4LL << 20);
    // Closed and opened once more, so the rows are counted and the integrity is checked on what
    // the store kept.
    db.close();
    ASSERT_EQ(db.open(), OpenResult::Opened);
    // 100 rounds of 5 rows, including those written around the reopening in round 80.
    EXPECT_EQ(count("t"), 500);
    auto tx = db.read();
    auto st = tx.query("PRAGMA integrity_check");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.get<std::string>(0), "ok");
    EXPECT_TRUE(errors.empty()) << errors.front();
}
