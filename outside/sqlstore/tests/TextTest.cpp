/*
 * Checks the text rules the store adds to SQLite: a GB18030 collation, an upper() that also
 * changes letters outside ASCII, and a LIKE that minds case.
 */
#include "Fixture.h"

#include "sqlstore/Text.h"

#include <algorithm>
#include <thread>

using CollationTest = DatabaseFixture;

TEST_F(CollationTest, OrderByUsesTheCollationOnEveryConnection)
{
    // The index sorts by the collation, so GB18030 has to be registered on the connection before
    // the schema runs, or SQLite refuses to create it.
    auto &db = open("CREATE TABLE c(name TEXT COLLATE GB18030);"
                    "CREATE INDEX c_name ON c(name);"
                    "INSERT INTO c VALUES('张'),('阿'),('李'),('Li'),('王');");
    auto names = [&db] {
        std::vector<std::string> out;
        auto tx = db.read();
        auto st = tx.query("SELECT name FROM c ORDER BY name");
        while (st.next())
            out.push_back(st.get<std::string>(0));
        return out;
    };
    // This is the order of the GB18030 codes. Plain UTF-8 byte order would give Li, 张, 李, 王, 阿.
    const std::vector<std::string> expected = {"Li", "阿", "李", "王", "张"};
    EXPECT_EQ(names(), expected);
    std::vector<std::string> fromThread;
    // SQLite registers a collation per connection, so a read from another thread has to find it
    // too.
    std::thread([&] { fromThread = names(); }).join();
    EXPECT_EQ(fromThread, expected);

    auto tx = db.read();
    auto st = tx.query("SELECT count(*) FROM c WHERE name < ?", "李");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.get<int>(0), 2);
}

using TextSqlTest = DatabaseFixture;

TEST_F(TextSqlTest, UpperAndLikeBehaveAsTheStoresExpect)
{
    auto &db = open("CREATE TABLE c(name TEXT); INSERT INTO c VALUES('Zhang'),('zhao'),('张三'),('éclair'),('a%b');");
    struct Case {
        const char *where;
        const char *pattern;
        std::vector<std::string> names;
    };
    // Expected names stand in insertion order, as the query sorts by rowid. In the last pattern
    // "!" makes the middle "%" a literal one, so only a name containing a percent sign matches.
    const Case cases[] = {
        {"name LIKE ?", "Z%", {"Zhang"}},          // case matters
        {"name LIKE ?", "z%", {"zhao"}},
        {"upper(name) LIKE ?", "Z%", {"Zhang", "zhao"}},
        {"upper(name) LIKE ?", "%ÉCL%", {"éclair"}},
        {"name LIKE ?", "张_", {"张三"}},            // "_" is one character, not one byte
        {"name LIKE ?", "%a%", {"Zhang", "zhao", "éclair", "a%b"}},
        {"name LIKE ? ESCAPE '!'", "%!%%", {"a%b"}},
    };
    auto tx = db.read();
    for (const Case &c : cases) {
        std::vector<std::string> got;
        auto st = tx.query(std::string("SELECT name FROM c WHERE ") + c.where + " ORDER BY rowid", c.pattern);
        while (st.next())
            got.push_back(st.get<std::string>(0));
        EXPECT_EQ(got, c.names) << c.where << " " << c.pattern;
    }
    // NULL stays NULL instead of becoming an empty text, and a number is converted to text first.
    auto st = tx.query("SELECT upper(NULL) IS NULL, upper(12)");
    ASSERT_TRUE(st.next());
    EXPECT_TRUE(st.get<bool>(0));
    EXPECT_EQ(st.get<std::string>(1), "12");
}
