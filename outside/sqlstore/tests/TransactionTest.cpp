/*
 * Checks when rows written in a transaction are kept, undone or visible to others, and how writers
 * wait for each other. A write() on a thread that already has a transaction on the same database
 * nests in it, so tests that need a competing writer or an outside reader start another thread.
 * Where the order of two writers matters, they poll waitingWriters() until the second one is
 * queued. A statement error marks its transaction as failed, and from then on commit() returns
 * false.
 */
#include "Fixture.h"
#include "testsupport/Polling.h"

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using sqlstore::Transaction;

using TransactionTest = DatabaseFixture;

TEST_F(TransactionTest, EveryWayOutButCommitRollsBack)
{
    // UNIQUE makes leftovers visible: each block inserts 1 again, which would fail if an earlier
    // block had left its row behind.
    auto &db = open("CREATE TABLE t(a INTEGER UNIQUE);");
    {
        auto tx = db.write();
        tx.exec("INSERT INTO t VALUES(1)");
    }  // dropped without commit
    {
        auto tx = db.write();
        tx.exec("INSERT INTO t VALUES(1)");
        tx.rollback();
        EXPECT_FALSE(tx.exec("INSERT INTO t VALUES(2)"));  // ended
    }
    try {
        auto tx = db.write();
        tx.exec("INSERT INTO t VALUES(1)");
        // Unwinding destroys tx before the handler runs, and that rolls it back.
        throw std::runtime_error("caller failed");
    } catch (const std::runtime_error &) {
    }
    {
        // A failed statement half-way dooms the whole operation.
        auto tx = db.write();
        EXPECT_TRUE(tx.exec("INSERT INTO t VALUES(1)"));
        EXPECT_TRUE(tx.exec("INSERT INTO t VALUES(2)"));
        // The duplicate 1 fails the transaction, so the valid insert of 3 is refused as well and
        // the accepted 1 and 2 are lost.
        EXPECT_FALSE(tx.exec("INSERT INTO t VALUES(1)"));
        EXPECT_FALSE(tx.exec("INSERT INTO t VALUES(3)"));
        EXPECT_FALSE(tx.ok());
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_EQ(count("t"), 0);
    auto tx = db.write();
    tx.exec("INSERT INTO t VALUES(1)");
    EXPECT_TRUE(tx.commit());
    EXPECT_EQ(count("t"), 1);
}

TEST_F(TransactionTest, FailureHalfWayBlocksNoOtherWriter)
{
    sqlstore::Options o = options("CREATE TABLE t(a INTEGER UNIQUE);");
    o.busyTimeoutMs = testsupport::kHangLimitMs;  // only the end of the failed one lets the other in
    auto &db = open({}, o);
    {
        auto tx = db.write();
        tx.exec("INSERT INTO t VALUES(1)");
        tx.exec("INSERT INTO t VALUES(1)");
        EXPECT_FALSE(tx.ok());
        // No commit, no rollback: the transaction is still in scope, failed.
        auto other = std::async(std::launch::async, [&db] {
            auto w = db.write();
            w.exec("INSERT INTO t VALUES(2)");
            return w.commit();
        });
        // The failed transaction still holds the write lock until it ends.
        ASSERT_TRUE(testsupport::pollUntil([&] { return db.waitingWriters() == 1; }));
        tx.rollback();
        // get() waits for the other writer to finish; its row 2 is the one counted below.
        EXPECT_TRUE(other.get());
    }
    EXPECT_EQ(count("t"), 1);
}

TEST_F(TransactionTest, PrecommitKeepsEarlierRowsWhenALaterOneFails)
{
    auto &db = open("CREATE TABLE t(a INTEGER UNIQUE);");
    auto tx = db.write();
    auto insert = tx.prepare("INSERT INTO t VALUES(?)");
    // 1 and 2 are each made permanent by precommit(). The second 2 breaks UNIQUE and ends the
    // loop, so 3 is never tried. The final commit() fails, yet the two earlier rows stay.
    for (int v : {1, 2, 2, 3}) {
        if (!insert.bind(1, v).exec())
            break;
        ASSERT_TRUE(tx.precommit());
    }
    EXPECT_FALSE(tx.commit());
    EXPECT_EQ(count("t"), 2);
}

TEST_F(TransactionTest, PrecommitLetsOtherWritersIn)
{
    auto &db = open("CREATE TABLE t(who TEXT);");
    auto tx = db.write();
    tx.exec("INSERT INTO t VALUES('batch')");
    auto other = std::async(std::launch::async, [&db] {
        auto w = db.write();
        w.exec("INSERT INTO t VALUES('other')");
        return w.commit();
    });
    // Without this wait precommit() might run before the other writer has queued, and the order of
    // the rows would be left to chance.
    ASSERT_TRUE(testsupport::pollUntil([&] { return db.waitingWriters() == 1; }));
    ASSERT_TRUE(tx.precommit());  // the waiting writer gets its turn here
    tx.exec("INSERT INTO t VALUES('batch')");
    EXPECT_TRUE(tx.commit());
    EXPECT_TRUE(other.get());
    auto read = db.read();
    auto st = read.query("SELECT group_concat(who) FROM (SELECT who FROM t ORDER BY rowid)");
    ASSERT_TRUE(st.next());
    // The order of the rows shows that the other writer ran between the two halves of the batch.
    EXPECT_EQ(st.get<std::string>(0), "batch,other,batch");
}

TEST_F(TransactionTest, PrecommitRefusedWhileRowsAreWalked)
{
    auto &db = open("CREATE TABLE t(a INTEGER); INSERT INTO t VALUES(1),(2);");
    auto tx = db.write();
    auto rows = tx.query("SELECT a FROM t");
    // The query stays on its first row, so it is still being walked when precommit() is called.
    // The refusal also fails the transaction: the inserted 3 is lost and the two rows of the
    // schema remain.
    ASSERT_TRUE(rows.next());
    tx.exec("INSERT INTO t VALUES(3)");
    EXPECT_FALSE(tx.precommit());
    EXPECT_FALSE(tx.commit());
    EXPECT_EQ(count("t"), 2);
}

TEST_F(TransactionTest, NestedTransactionsAreSavepoints)
{
    auto &db = open("CREATE TABLE t(a INTEGER);");
    auto outer = db.write();
    outer.exec("INSERT INTO t VALUES(1)");
    {
        // On the thread that holds outer this does not wait for the write lock but opens a
        // savepoint inside it.
        auto inner = db.write();
        ASSERT_TRUE(inner.ok());
        inner.exec("INSERT INTO t VALUES(2)");
    }  // undone alone
    {
        auto inner = db.write();
        inner.exec("INSERT INTO t VALUES(3)");
        auto innermost = db.read();
        auto st = innermost.query("SELECT count(*) FROM t");
        ASSERT_TRUE(st.next());
        // Rows 1 and 3 are there; 2 went with the first inner transaction.
        EXPECT_EQ(st.get<int>(0), 2);  // sees its own transaction's rows
        EXPECT_TRUE(inner.commit());   // kept for the outer one
    }
    {
        // An error in a nested transaction undoes that one alone, so outer stays usable and can
        // still commit 1 and 3.
        auto failing = db.write();
        EXPECT_FALSE(failing.exec("INSERT INTO nosuch VALUES(1)"));
    }
    EXPECT_TRUE(outer.ok());
    // Other threads see none of it before the outer commit.
    std::thread([this] { EXPECT_EQ(count("t"), 0); }).join();
    EXPECT_TRUE(outer.commit());
    auto tx = db.read();
    auto st = tx.query("SELECT group_concat(a) FROM t");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.get<std::string>(0), "1,3");
}

TEST_F(TransactionTest, WriteCannotNestInARead)
{
    auto &db = open("CREATE TABLE t(a INTEGER);");
    auto reading = db.read();
    // A write inside a read is refused at once, without harm to the read. Once the read has ended,
    // write() works again on the same thread.
    auto writing = db.write();
    EXPECT_FALSE(writing.ok());
    EXPECT_FALSE(writing.exec("INSERT INTO t VALUES(1)"));
    EXPECT_TRUE(reading.ok());
    EXPECT_TRUE(reading.commit());
    EXPECT_TRUE(db.write().ok());
}

TEST_F(TransactionTest, OuterEndFinishesNestedOnes)
{
    auto &db = open("CREATE TABLE t(a INTEGER);");
    // Held by pointer so that it can be destroyed before inner, the reverse of the usual scope
    // order.
    auto outer = std::make_unique<Transaction>(db.write());
    auto inner = db.write();
    auto st = inner.prepare("INSERT INTO t VALUES(?)");
    ASSERT_TRUE(st.bind(1, 1).exec());
    // The commit succeeds even though the only row belonged to inner, which had not committed and
    // is therefore undone.
    EXPECT_TRUE(outer->commit());  // ends `inner` first, undoing its rows
    outer.reset();
    // The statement outlives its transaction but refuses to run, even though the Transaction
    // object it was nested in is gone.
    EXPECT_FALSE(st.bind(1, 2).exec());
    EXPECT_FALSE(inner.commit());
    EXPECT_EQ(count("t"), 0);
    EXPECT_TRUE(db.write().ok());
}

TEST_F(TransactionTest, WriterGivesUpAfterTheBusyTimeout)
{
    sqlstore::Options o = options("CREATE TABLE IF NOT EXISTS t(a INTEGER);");
    o.busyTimeoutMs = 200;
    auto &db = open({}, o);
    // The writer ahead is of this database object, or of another one on the
    // same file (as another process would be).
    sqlstore::Database second(o);
    ASSERT_EQ(second.open(), sqlstore::OpenResult::Opened);
    for (sqlstore::Database *ahead : {&db, &second}) {
        auto holder = ahead->write();
        ASSERT_TRUE(holder.exec("INSERT INTO t VALUES(1)"));
        // Runs on its own thread, because a write() here would nest in holder when both use db,
        // and would not have to wait.
        auto late = std::async(std::launch::async, [&db] {
            auto w = db.write();
            return std::make_pair(w.ok(), w.error().code);
        }).get();
        EXPECT_FALSE(late.first);
        // SQLite's extended codes keep the primary code in the low byte, so any kind of
        // SQLITE_BUSY passes.
        EXPECT_EQ(late.second & 0xFF, SQLITE_BUSY);
        // Readers never wait for a writer.
        auto seen = std::async(std::launch::async, [this] { return count("t"); }).get();
        EXPECT_EQ(seen, 0);
        // Frees the lock and leaves the table empty, so the next round can expect a count of 0
        // again.
        holder.rollback();
    }
}

TEST_F(TransactionTest, UnboundedWaitOutlastsALongWriter)
{
    sqlstore::Options o = options("CREATE TABLE t(a INTEGER);");
    o.busyTimeoutMs = sqlstore::kWaitForever;
    auto &db = open({}, o);
    auto holder = db.write();
    holder.exec("INSERT INTO t VALUES(1)");
    auto waiter = std::async(std::launch::async, [&db] {
        auto w = db.write();
        w.exec("INSERT INTO t VALUES(2)");
        return w.commit();
    });
    // The timeout shows that the waiter is still blocked and has not given up; its commit succeeds
    // only after holder ends.
    EXPECT_EQ(waiter.wait_for(300ms), std::future_status::timeout);
    EXPECT_TRUE(holder.commit());
    EXPECT_TRUE(waiter.get());
    EXPECT_EQ(count("t"), 2);
}

TEST_F(TransactionTest, SizeLimitFailsTheWriteAndKeepsTheStoreUsable)
{
    sqlstore::Options o = options("CREATE TABLE t(blob TEXT);");
    // Sixteen chunks of 16 KiB would fill the 256 KiB exactly. The schema and page overhead need
    // room too, so fewer than 16 fit.
    o.sizeLimit = 256 * 1024;
    auto &db = open({}, o);
    const std::string chunk(16 * 1024, 'x');
    int stored = 0;
    for (int i = 0; i < 100; ++i) {
        auto tx = db.write();
        tx.exec("INSERT INTO t VALUES(?)", chunk);
        // The result of exec() is not looked at, since a failed insert makes commit() fail as well
        // and leaves the error in tx.
        if (!tx.commit()) {
            EXPECT_EQ(tx.error().code & 0xFF, SQLITE_FULL);
            break;
        }
        ++stored;
    }
    EXPECT_GT(stored, 5);
    EXPECT_LT(stored, 16);
    // The insert that hit the limit left nothing behind.
    EXPECT_EQ(count("t"), stored);
    // Room comes back after a delete; lifting the limit lets it grow.
    {
        auto tx = db.write();
        tx.exec("DELETE FROM t");
        tx.exec("INSERT INTO t VALUES(?)", chunk);
        EXPECT_TRUE(tx.commit());
    }
    // Zero lifts the limit: the 20 chunks that follow take 320 KiB, more than the old limit
    // allowed.
    db.setSizeLimit(0);
    for (int i = 0; i < 20; ++i) {
        auto tx = db.write();
        tx.exec("INSERT INTO t VALUES(?)", chunk);
        ASSERT_TRUE(tx.commit());
    }
}

TEST_F(TransactionTest, PagesWrittenOutStayUnseenUntilTheCommit)
{
    const std::string schema = "CREATE TABLE IF NOT EXISTS t(a INTEGER, b BLOB);";
    // 200 blobs of 3000 bytes make about 600 kB, so writeOut() has many pages to write. The lambda
    // returns nothing because ASSERT_TRUE can only be used in a void function.
    auto fill = [](Transaction &tx) {
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(tx.exec("INSERT INTO t VALUES(?, zeroblob(3000))", i));
    };
    auto &db = open(schema);
    {
        auto tx = db.write();
        fill(tx);
        ASSERT_TRUE(tx.writeOut());
        // Counted from another thread, since a read on this one would nest in tx and see its rows.
        EXPECT_EQ(std::async(std::launch::async, [this] { return count("t"); }).get(), 0);
        tx.rollback();
    }
    EXPECT_EQ(count("t"), 0);
    {
        auto tx = db.write();
        fill(tx);
        ASSERT_TRUE(tx.writeOut());
        EXPECT_TRUE(tx.exec("INSERT INTO t VALUES(200, NULL)"));  // the transaction goes on
        EXPECT_EQ(std::async(std::launch::async, [this] { return count("t"); }).get(), 0);
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_FALSE(db.read().writeOut());  // a read has nothing to write
    EXPECT_EQ(count("t"), 201);

    // A process that dies after writing out, before its commit, leaves
    // nothing of the transaction.
    db.close();
    // The store is closed before this, as an SQLite connection must not be carried across a fork;
    // the child opens its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlstore::Database other(sqlstore::Options(dir.file("store.db")));
        bool written = other.open() == sqlstore::OpenResult::Opened;
        auto tx = other.write();
        for (int i = 0; i < 200 && written; ++i)
            written = tx.exec("INSERT INTO t VALUES(?, zeroblob(3000))", 1000 + i);
        ::_exit(written && tx.writeOut() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Without this check a child that failed early would also leave 201 rows, and the count below
    // would prove nothing.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(db.open(), sqlstore::OpenResult::Opened);
    EXPECT_EQ(count("t"), 201);
    auto tx = db.read();
    // Besides the row count, SQLite checks the structure of the whole file; a single row "ok"
    // means it found no damage.
    auto st = tx.query("PRAGMA integrity_check");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.get<std::string>(0), "ok");
}
