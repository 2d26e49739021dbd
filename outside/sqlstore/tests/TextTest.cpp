#include "Fixture.h"

#include "sqlstore/Text.h"

#include <algorithm>
#include <thread>

using sqlstore::compareGb18030;
using sqlstore::toUpper;

TEST(Gb18030Collation, OrdersAsGb18030Bytes)
{
    struct Case {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {
        {"阿", "李", -1},                 // B0A2 < C0EE
        {"李", "张", -1},                 // C0EE < D5C5
        {"张", "张", 0},
        {"Zhang", "阿", -1},              // ASCII before every two-byte code
        {"张", "张三", -1},               // a prefix first
        {"李四", "张三", -1},
        {"\xc2\x80", "\xef\xbf\xbf", -1},  // U+0080 (81308130) before U+FFFF (8431A439)
        {"\xef\xbf\xbf", "\xf0\x90\x80\x80", -1},  // the BMP before U+10000 (90308130)
        {"\xee\x80\x80", "阿", -1},       // U+E000 is AAA1 in GB18030
        {"\xff", "\xff", 0},              // bytes that are not UTF-8 have a fixed place
        {"a\xff", "a\xfe", 1},
        {"\xe5\xbc", "张", 1},            // a cut-off character sorts by its bytes (E5 > D5)
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareGb18030(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(compareGb18030(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

using CollationTest = DatabaseFixture;

TEST_F(CollationTest, OrderByUsesTheCollationOnEveryConnection)
{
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
    const std::vector<std::string> expected = {"Li", "阿", "李", "王", "张"};
    EXPECT_EQ(names(), expected);
    std::vector<std::string> fromThread;
    std::thread([&] { fromThread = names(); }).join();
    EXPECT_EQ(fromThread, expected);

    auto tx = db.read();
    auto st = tx.query("SELECT count(*) FROM c WHERE name < ?", "李");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.get<int>(0), 2);
}

TEST(UnicodeUpper, UpperCasesLettersAndKeepsTheRest)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"zhang@example.com", "ZHANG@EXAMPLE.COM"},
        {"éàüß", "ÉÀÜß"},
        {"αβγ", "ΑΒΓ"},
        {"привет", "ПРИВЕТ"},
        {"ａｂｃ１", "ＡＢＣ１"},
        {"张三abc", "张三ABC"},
        {"\xff\x61", "\xff\x41"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toUpper(c.in), c.out) << c.in;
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
    auto st = tx.query("SELECT upper(NULL) IS NULL, upper(12)");
    ASSERT_TRUE(st.next());
    EXPECT_TRUE(st.get<bool>(0));
    EXPECT_EQ(st.get<std::string>(1), "12");
}
