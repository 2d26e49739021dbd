/*
 * Sends C++ values through bound parameters into SQLite and reads them back by type, then looks at
 * statements that fail, are bound again or are read outside a row. Each test opens a fresh store,
 * runs its SQL through a read or write transaction and steps through results with next().
 * Parameters given to bind() count from 1, while columns read with get() count from 0.
 */
#include "Fixture.h"

#include <cstdint>
#include <limits>

using sqlstore::DateTime;

namespace {
// The fixed 16-bit base gives the enum a definite width; UserFolder is stored and read back as 10.
enum FolderType : std::int16_t { Inbox = 3, UserFolder = 10 };
}

using StatementTest = DatabaseFixture;

TEST_F(StatementTest, IntegersKeepTheirCxxWidths)
{
    auto &db = open("CREATE TABLE r(u INTEGER, i16 INTEGER, i8 INTEGER, b INTEGER, big INTEGER, e INTEGER);");
    auto tx = db.write();
    // Bound as a signed 32-bit number this would be stored as -1, and the compare with 4294967295
    // below would find no row.
    const std::uint32_t allOnes = 0xFFFFFFFFu;
    ASSERT_TRUE(tx.exec("INSERT INTO r VALUES(?,?,?,?,?,?)", allOnes, std::int16_t(-1), std::int8_t(-128), true,
                        std::numeric_limits<std::int64_t>::min(), UserFolder));
    // The stored number is what the C++ value holds, so SQL compares see it too.
    auto found = tx.query("SELECT count(*) FROM r WHERE u = 4294967295 AND i16 = -1 AND u = ?", allOnes);
    ASSERT_TRUE(found.next());
    EXPECT_EQ(found.get<int>(0), 1);

    // u and i16 are selected a second time as columns 6 and 7, so that they can be read at other
    // widths after row() has filled the first six.
    auto st = tx.query("SELECT u, i16, i8, b, big, e, u, i16 FROM r");
    ASSERT_TRUE(st.next());
    std::uint32_t u = 0;
    std::int16_t i16 = 0;
    std::int8_t i8 = 0;
    bool b = false;
    std::int64_t big = 0;
    FolderType e = Inbox;
    st.row(u, i16, i8, b, big, e);
    EXPECT_EQ(u, allOnes);
    EXPECT_EQ(i16, -1);
    EXPECT_EQ(i8, -128);
    EXPECT_TRUE(b);
    EXPECT_EQ(big, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(e, UserFolder);
    EXPECT_EQ(st.get<std::int64_t>(6), 4294967295LL);
    // Narrow reads truncate as a C++ assignment would.
    EXPECT_EQ(st.get<std::uint8_t>(6), 0xFF);
    EXPECT_EQ(st.get<std::uint16_t>(7), 0xFFFF);
    EXPECT_TRUE(tx.commit());

    auto wide = db.write();
    // 70000 is 65536 + 4464, so the column holds 70000 and the 16-bit read below gives 4464.
    ASSERT_TRUE(wide.exec("UPDATE r SET i16 = ?", 70000u));
    auto read = wide.query("SELECT i16 FROM r");
    ASSERT_TRUE(read.next());
    EXPECT_EQ(read.get<std::int16_t>(0), static_cast<std::int16_t>(70000u));
}

TEST_F(StatementTest, TextsAndTimesRoundTripByteForByte)
{
    auto &db = open("CREATE TABLE r(id INTEGER PRIMARY KEY, s TEXT, t INTEGER);");
    const std::string texts[] = {
        "",
        "张三 <zhang@example.com>",
        std::string("a\0b", 3),
        "\xb0\xa2\xc0\xee",  // GBK bytes, not UTF-8
        "0042",              // stays a text, not the number 42
    };
    auto tx = db.write();
    int id = 0;
    for (const std::string &s : texts) {
        ++id;
        // Row 1 stores -1, the stamp of a default DateTime; the others store 1700000000 plus their
        // id, so row 2 must read back as 1700000002.
        ASSERT_TRUE(tx.exec("INSERT INTO r VALUES(?,?,?)", id, s, DateTime(id == 1 ? -1 : 1700000000 + id)));
    }
    ASSERT_TRUE(tx.exec("INSERT INTO r VALUES(?,NULL,NULL)", ++id));

    auto st = tx.query("SELECT s, t, typeof(s) FROM r ORDER BY id");
    for (const std::string &s : texts) {
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.get<std::string>(0), s);
        // This holds for the empty string too: it is stored as a text and not as NULL.
        EXPECT_EQ(st.get<std::string>(2), "text");
    }
    ASSERT_TRUE(st.next());
    // A NULL reads as an empty string or an invalid time, so only isNull() tells it from a stored
    // empty text.
    EXPECT_TRUE(st.isNull(0));
    EXPECT_EQ(st.get<std::string>(0), "");
    EXPECT_FALSE(st.get<DateTime>(1).isValid());
    EXPECT_FALSE(st.next());
    // next() returns false at the end of the rows and on an error alike; ok() tells which it was.
    EXPECT_TRUE(st.ok());

    auto times = tx.query("SELECT t FROM r WHERE id <= 2 ORDER BY id");
    ASSERT_TRUE(times.next());
    EXPECT_EQ(times.get<DateTime>(0), DateTime());
    ASSERT_TRUE(times.next());
    EXPECT_EQ(times.get<DateTime>(0).stamp(), 1700000002);
}

TEST_F(StatementTest, QuotesInBoundTextsAreStoredAsText)
{
    auto &db = open("CREATE TABLE c(name TEXT); CREATE TABLE other(x INTEGER); INSERT INTO other VALUES(1);");
    const std::string hostile[] = {
        "O'Brien",
        "x'); DROP TABLE other; --",
        "\" OR 1=1 --",
        "' OR '1'='1",
        "%_\\",
    };
    auto tx = db.write();
    for (const std::string &name : hostile)
        ASSERT_TRUE(tx.exec("INSERT INTO c VALUES(?)", name));
    ASSERT_TRUE(tx.commit());

    // Had the second text been pasted into the SQL, its DROP TABLE would have removed this table.
    EXPECT_EQ(count("other"), 1);
    auto read = db.read();
    for (const std::string &name : hostile) {
        auto st = read.query("SELECT count(*) FROM c WHERE name = ?", name);
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.get<int>(0), 1) << name;
    }
    // Pasted between quotes, this text would make the condition true for all five rows; bound, it
    // is a name that no row has.
    auto none = read.query("SELECT count(*) FROM c WHERE name = ?", "' OR 1=1 --");
    ASSERT_TRUE(none.next());
    EXPECT_EQ(none.get<int>(0), 0);
}

TEST_F(StatementTest, RefusesMoreThanOneStatementAndReportsSqlErrors)
{
    auto &db = open("CREATE TABLE t(a INTEGER);");
    auto tx = db.write();
    // The string is refused as a whole: not even its first INSERT leaves a row, and the
    // transaction counts as failed, so commit() returns false.
    EXPECT_FALSE(tx.exec("INSERT INTO t VALUES(1); DELETE FROM t"));
    EXPECT_FALSE(tx.ok());
    EXPECT_FALSE(tx.commit());
    EXPECT_EQ(count("t"), 0);

    auto bad = db.read();
    // A statement that cannot be prepared is still returned; its ok() and error() carry the
    // failure, and the error callback gets the SQL text as well.
    auto st = bad.prepare("SELECT nosuchcolumn FROM t");
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.error().message.find("nosuchcolumn"), std::string::npos);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("SELECT nosuchcolumn FROM t"), std::string::npos);
}

TEST_F(StatementTest, AutoincrementIdsAreWrittenBackAndNeverReused)
{
    // AUTOINCREMENT makes SQLite keep the highest id ever given in the database file. So after ids
    // 2 and 3 are deleted the next is 4, and after the table is emptied and the store reopened it
    // is 5, not 1.
    auto &db = open("CREATE TABLE IF NOT EXISTS f(uFolderId INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);");
    auto insert = [&db](const char *name) -> std::uint32_t {
        auto tx = db.write();
        // An id handed in by the caller is ignored: the table's counter decides.
        tx.exec("INSERT INTO f(uFolderId, name) VALUES(NULL, ?)", name);
        // Taken while the transaction is still open. A failed commit gives 0 instead, which
        // matches none of the expected ids.
        const auto id = static_cast<std::uint32_t>(tx.lastInsertId());
        return tx.commit() ? id : 0;
    };
    EXPECT_EQ(insert("root"), 1u);
    EXPECT_EQ(insert("a"), 2u);
    EXPECT_EQ(insert("b"), 3u);
    {
        auto tx = db.write();
        tx.exec("DELETE FROM f WHERE uFolderId >= 2");
        ASSERT_TRUE(tx.commit());
    }
    EXPECT_EQ(insert("c"), 4u);
    {
        auto tx = db.write();
        tx.exec("DELETE FROM f");
        ASSERT_TRUE(tx.commit());
    }
    db.close();
    ASSERT_EQ(db.open(), sqlstore::OpenResult::Opened);
    EXPECT_EQ(insert("d"), 5u);
}

TEST_F(StatementTest, StatementRunsAgainWithNewBindings)
{
    auto &db = open("CREATE TABLE t(a INTEGER, b TEXT);");
    auto tx = db.write();
    auto insert = tx.prepare("INSERT INTO t VALUES(?, ?)");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(insert.bindAll(i, std::to_string(i * i)).exec());
    // The rows are (0,'0'), (1,'1'), (2,'4'), (3,'9') and (4,'16'). Leaving out '4' drops the 2
    // from the total of 10, which gives 8; leaving out '0' later drops nothing.
    auto sum = tx.query("SELECT sum(a) FROM t WHERE b <> ?", "4");
    ASSERT_TRUE(sum.next());
    EXPECT_EQ(sum.get<int>(0), 8);
    // Rebinding a statement that was walking rows starts it over.
    sum.bind(1, "0");
    ASSERT_TRUE(sum.next());
    EXPECT_EQ(sum.get<int>(0), 10);
    EXPECT_TRUE(tx.commit());
}

TEST_F(StatementTest, ReadsOutsideARowGiveDefaults)
{
    // The stored 7 differs from the default 0, so a read that wrongly reached the row would show.
    auto &db = open("CREATE TABLE t(a INTEGER); INSERT INTO t VALUES(7);");
    auto tx = db.read();
    auto st = tx.query("SELECT a FROM t");
    EXPECT_EQ(st.get<int>(0), 0);  // before the first row
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.get<int>(0), 7);
    EXPECT_EQ(st.get<int>(5), 0);  // no such column
    EXPECT_FALSE(st.next());
    EXPECT_EQ(st.get<int>(0), 0);  // after the last row
    tx.commit();
    // Ending the transaction ends its statements: unlike the plain end of rows above, this next()
    // is an error, and ok() turns false.
    EXPECT_FALSE(st.next());
    EXPECT_FALSE(st.ok());
}
