/*
 * Checks the roster's text helpers against small tables: sorting keys into letter groups, telling
 * which texts fall outside the letters, and quoting and unquoting export cells.
 */
#include "db/ABSchema.h"
#include "roster/RosterText.h"

#include <gtest/gtest.h>

TEST(RosterText, LetterBucketAndGroup)
{
    // Bucket 27 takes whatever does not start with a letter; "[" and "`" sit right after "Z" and
    // right before "a" in ASCII. The empty key shares bucket 27 but has no group text.
    struct Case {
        const char *key;
        int bucket;
        const char *group;
    } const cases[] = {
        {"", 27, ""},        {"ZS", 26, "Z"}, {"adam", 1, "A"}, {"9x", 27, "其他"},
        {"王", 27, "其他"}, {"[", 27, "其他"}, {"`", 27, "其他"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rosterBucket(c.key), c.bucket) << c.key;
        EXPECT_EQ(rosterGroupText(c.key), QString::fromUtf8(c.group)) << c.key;
    }
}

TEST(RosterText, OtherContact)
{
    // Case matters here, unlike in rosterBucket: "abc" counts as other, "Abc" does not.
    const std::string texts[] = {"", "abc", "9", "王", "Abc", "Zed", "@"};
    const bool other[] = {true, true, true, true, false, false, true};
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(otherContact(&texts[i]), other[i]) << texts[i];
    EXPECT_FALSE(otherContact(nullptr)); // not a text
}

TEST(RosterText, ExportCellQuoting)
{
    struct Case {
        const char *text;
        const char *cell;
    } const cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},   // a bare line break would split the row
        {"cr\rhere", "\"cr\rhere\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quoteExportCell(c.text), c.cell) << c.text;
}

TEST(RosterText, CollapseDoubledQuotes)
{
    EXPECT_EQ(collapseDoubledQuotes("a\"\"b"), "a\"b");
    // Five quotes are two pairs and a single one: each pair becomes one quote and the last stays,
    // giving three.
    EXPECT_EQ(collapseDoubledQuotes("\"\"\"\"\""), "\"\"\"");
    EXPECT_EQ(collapseDoubledQuotes("\"x\""), "\"x\"");
}
