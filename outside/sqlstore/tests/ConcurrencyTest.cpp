/*
 * Runs writers and readers on many threads against one store and checks that nothing is lost, half
 * seen or given out twice. The threads count failures in atomics, and the main thread checks these
 * after joining them.
 */
#include "Fixture.h"

#include <atomic>
#include <thread>

using ConcurrencyTest = DatabaseFixture;

// Writers move money between accounts and log each move, in one transaction
// per move, while readers check that every snapshot they get is whole: the
// total never changes and the log matches the balances.
TEST_F(ConcurrencyTest, ThreadsSeeOnlyWholeTransactionsAndCountsAddUp)
{
    constexpr int kAccounts = 8;
    constexpr int kWriters = 6;
    constexpr int kMovesPerWriter = 150;
    constexpr int kReaders = 3;
    constexpr std::int64_t kStart = 1000;

    std::string schema = "CREATE TABLE account(id INTEGER PRIMARY KEY, balance INTEGER NOT NULL);"
                         "CREATE TABLE move(id INTEGER PRIMARY KEY AUTOINCREMENT, src INTEGER, dst INTEGER, amount INTEGER);";
    // Eight accounts of 1,000 each, so every snapshot must add up to 8,000.
    for (int i = 0; i < kAccounts; ++i)
        schema += "INSERT INTO account VALUES(" + std::to_string(i) + "," + std::to_string(kStart) + ");";
    auto &db = open(schema);

    std::atomic<int> failedWrites{0};
    std::atomic<int> brokenSnapshots{0};
    std::atomic<int> snapshots{0};
    std::atomic<bool> writing{true};

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < kMovesPerWriter; ++i) {
                // Source and target never coincide: they differ by 2w + 6i + 1, which is odd,
                // while the number of accounts is even. Writer 1 in round 0, for example, moves 1
                // from account 1 to account 4.
                const int src = (w + i) % kAccounts;
                const int dst = (w * 3 + i * 7 + 1) % kAccounts;
                const int amount = 1 + (i % 13);
                auto tx = db.write();
                tx.exec("UPDATE account SET balance = balance - ? WHERE id = ?", amount, src);
                // The log entry stands between the two updates, so a snapshot taken halfway would
                // show a wrong total or a balance that does not fit the log.
                tx.exec("INSERT INTO move(src, dst, amount) VALUES(?,?,?)", src, dst, amount);
                tx.exec("UPDATE account SET balance = balance + ? WHERE id = ?", amount, dst);
                if (!tx.commit())
                    ++failedWrites;
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            while (writing) {
                // Both queries run in one read transaction and so see the same snapshot.
                auto tx = db.read();
                auto total = tx.query("SELECT sum(balance) FROM account");
                // Counts the accounts whose balance is not 1,000 less what the log says went out
                // plus what came in. The coalesce gives 0 for an account without moves, where
                // sum() would give NULL and hide a mismatch.
                auto fromLog = tx.query(
                    "SELECT count(*) FROM account a WHERE a.balance <> ? "
                    "- coalesce((SELECT sum(amount) FROM move WHERE src = a.id), 0) "
                    "+ coalesce((SELECT sum(amount) FROM move WHERE dst = a.id), 0)",
                    kStart);
                if (!total.next() || total.get<std::int64_t>(0) != kStart * kAccounts || !fromLog.next()
                    || fromLog.get<int>(0) != 0 || !tx.ok())
                    ++brokenSnapshots;
                ++snapshots;
            }
        });
    }
    // The writers are the first six threads in the vector. They are joined first, so the readers
    // keep checking until the last move is committed.
    for (int w = 0; w < kWriters; ++w)
        threads[w].join();
    writing = false;
    for (std::size_t i = kWriters; i < threads.size(); ++i)
        threads[i].join();

    EXPECT_EQ(failedWrites, 0);
    EXPECT_EQ(brokenSnapshots, 0);
    // Without a single snapshot, the check for broken ones would prove nothing.
    EXPECT_GT(snapshots, 0);
    // 6 writers with 150 moves each make 900 log rows.
    EXPECT_EQ(count("move"), kWriters * kMovesPerWriter);
    auto tx = db.read();
    auto st = tx.query("SELECT sum(balance) FROM account");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.get<std::int64_t>(0), kStart * kAccounts);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Many threads inserting and deleting at once never get an id twice.
TEST_F(ConcurrencyTest, IdsStayUniqueUnderConcurrentInsertsAndDeletes)
{
    // AUTOINCREMENT keeps SQLite from giving the id of a deleted row out again, which a plain
    // integer key may do.
    auto &db = open("CREATE TABLE m(id INTEGER PRIMARY KEY AUTOINCREMENT, owner INTEGER);"
                    "CREATE TABLE seen(id INTEGER PRIMARY KEY);");
    constexpr int kThreads = 6;
    constexpr int kEach = 100;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto tx = db.write();
                tx.exec("INSERT INTO m(owner) VALUES(?)", t);
                // Read before the next insert, which would replace the connection's last id.
                const std::int64_t id = tx.lastInsertId();
                // "seen" has a primary key: a reused id would fail here.
                tx.exec("INSERT INTO seen VALUES(?)", id);
                // Odd rounds delete their row again, so 50 of each thread's 100 rows stay: 300 in
                // m, against 600 ids in seen.
                if (i % 2)
                    tx.exec("DELETE FROM m WHERE id = ?", id);
                if (!tx.commit())
                    ++failures;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(count("seen"), kThreads * kEach);
    EXPECT_EQ(count("m"), kThreads * kEach / 2);
}
