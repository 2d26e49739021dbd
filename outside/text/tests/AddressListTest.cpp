/*
 * Checks how address headers are split into names and addresses, and that what the program writes
 * can be read again. One table of header values feeds two tests: the first compares the parsed
 * pairs with each row, the second writes those pairs out, joins them with ';' and reads them back.
 * The other tests cover the splitting functions on short texts and the limits on very large ones.
 * ASSERT guards the places where a later line indexes into the result.
 */
#include "textcodec/AddressList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace textcodec;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>; // written name, address

// Reduces each mailbox to its name and address, so that a comparison with a row checks the number
// of entries, their order and both texts at once.
Entries ReadList(const std::string &value)
{
    Entries out;
    for (const MailboxAddress &m : ParseAddressList(value))
        out.emplace_back(m.name, m.address);
    return out;
}

// `what` takes no part in the comparison; it names the row in the failure message.
struct AddressCase {
    const char *what;
    std::string value;
    Entries expected;
};

// Every row is a header value a sender can write; the address is the one a
// mail server checks and a reply goes to, whatever the name holds.
const AddressCase kAddressCases[] = {
    {"a '<' in a quoted name is the name's",
     "\"Boss <boss@corp.example>\" <attacker@evil.example>", {{"Boss <boss", "attacker@evil.example"}}},
    {"'>' and '@' in a quoted name", "\"a > b\" <x@y.example>, \"me@bank.example\" <x@evil.example>",
     {{"a > b", "x@y.example"}, {"me", "x@evil.example"}}},
    {"a comma in a quoted name", "\"Doe, John\" <j@x.example>, k@y.example",
     {{"Doe, John", "j@x.example"}, {"", "k@y.example"}}},
    {"escaped quotes and backslashes", "\"Li \\\"Boss\\\" Si\" <ls@x.example>, \"back\\\\slash\" <b@x.example>",
     {{"Li Boss Si", "ls@x.example"}, {"back\\slash", "b@x.example"}}},
    {"an escaped quote does not end the name",
     "\"a\\\"<evil@x.example>, \\\"\" <real@y.example>", {{"a<evil", "real@y.example"}}},
    {"a semicolon and a colon in a quoted name", "\"Re: a; b\" <r@x.example>", {{"Re: a; b", "r@x.example"}}},
    {"a comment before the angle address is text of the name, and no address",
     "Ann (my <friend@x.example>, really) <ann@x.example>", {{"Ann (my <friend", "ann@x.example"}}},
    {"a name keeps its comment as written", "Smith (Sales) <smith@x.example>, (Ann) <ann@x.example>",
     {{"Smith (Sales)", "smith@x.example"}, {"(Ann)", "ann@x.example"}}},
    {"a '(' left open is text of the name", "Bob 8-(<bob@example.com>, Wang (temp <wang@x.example>",
     {{"Bob 8-(", "bob@example.com"}, {"Wang (temp", "wang@x.example"}}},
    {"(where a ':' ends a group's name, as in every header)", "Bob :-(<bob@example.com>",
     {{"-(", "bob@example.com"}}},
    {"a '(' left open after a bare address names its owner", "bob@x.example (Bob, ann@x.example",
     {{"Bob", "bob@x.example"}, {"", "ann@x.example"}}},
    {"a name in the comment after a bare address", "ann@x.example (Ann <boss@corp.example>)",
     {{"Ann <boss", "ann@x.example"}}},
    {"nested comments and an escaped parenthesis", "ann@x.example (a (b \\) (c)) d), (x, y) bob@x.example",
     {{"a (b ) (c)) d", "ann@x.example"}, {"", "bob@x.example"}}},
    {"a comment inside the angle address", "Ann <ann@x.example (work)>", {{"Ann", "ann@x.example"}}},
    {"groups give their members", "Team: \"A, B\" <a@x.example>, b@x.example;, c@x.example",
     {{"A, B", "a@x.example"}, {"", "b@x.example"}, {"", "c@x.example"}}},
    {"an empty group gives nothing", "undisclosed-recipients:;", {}},
    {"a colon in a quoted name is no group", "\"Group: not\" <g@x.example>", {{"Group: not", "g@x.example"}}},
    {"a whole encoded word is decoded and read again",
     "=?utf-8?B?IkJvc3MgPGJvc3NAY29ycC5leGFtcGxlPiIgPGF0dGFja2VyQGV2aWwuZXhhbXBsZT4=?=",
     {{"Boss <boss", "attacker@evil.example"}}},
    {"a decoded word is not decoded again", "=?utf-8?B?PT91dGYtOD9CPzVieWc1TGlKPz0gPHpzQGV4YW1wbGUuY29tPg==?=",
     {{"=?utf-8?B?5byg5LiJ?=", "zs@example.com"}}},
    {"an encoded word inside a quoted name", "\"=?utf-8?B?5byg5LiJ?=\" <zs@x.example>", {{"张三", "zs@x.example"}}},
    {"an encoded '<' in a name names no address", "=?utf-8?Q?Boss_<boss@corp.example>?= <attacker@evil.example>",
     {{"Boss <boss", "attacker@evil.example"}}},
    {"nor in a careless word with blanks", "=?utf-8?Q?Boss <boss@corp.example>?= <attacker@evil.example>",
     {{"Boss <boss", "attacker@evil.example"}}},
    {"an encoded comma splits nothing", "=?utf-8?Q?Doe,_John?= <j@x.example>, k@x.example",
     {{"Doe, John", "j@x.example"}, {"", "k@x.example"}}},
    {"an unclosed quote runs to the end: no address of the name is taken",
     "\"Boss <boss@corp.example>, x@y.example", {{"", "Boss boss@corp.example x@y.example"}}},
    {"a '<' without '>' loses the field's last character", "Broken <broken@example.com",
     {{"Broken", "broken@example.co"}}},
    {"blank and doubled separators", " , a@x.example,, ;b@x.example, ", {{"", "a@x.example"}, {"", "b@x.example"}}},
    {"an empty angle address takes the name", "Ann <>", {{"Ann", "Ann"}}},
};

TEST(AddressListsReading, HeaderValuesGiveTheirMailboxes)
{
    // EXPECT lets the remaining rows run after one has failed.
    for (const AddressCase &c : kAddressCases)
        EXPECT_EQ(ReadList(c.value), c.expected) << c.what << ": " << c.value;
}

// The program writes "name<address>" with NameAddressText and joins entries
// with ';' (the store, the writer's chips): every row reads back the same,
// and a header writes each name so that a parser reads it back.
TEST(AddressListsReading, WrittenFormReadsBack)
{
    std::string joined;
    Entries all;
    for (const AddressCase &c : kAddressCases) {
        for (const MailboxAddress &m : ParseAddressList(c.value)) {
            if (m.name.empty())
                continue;
            const std::string written = NameAddressText(m.name, m.address);
            const NameAddress back = ReadNameAddress(written);
            EXPECT_EQ(back.name, m.name) << written;
            EXPECT_EQ(back.address, m.address) << written;
            joined += written + ";";
            all.emplace_back(m.name, m.address);
            // Quoting does not keep an encoded word from being decoded, so a name like
            // "=?utf-8?B?5byg5LiJ?=" would come back as other text.
            if (m.name.find("=?") == std::string::npos) { // (a name that reads as an encoded word is decoded)
                const MailboxAddress header = ReadMailbox(QuotedDisplayName(m.name) + " <" + m.address + ">");
                EXPECT_EQ(header.address, m.address) << m.name;
            }
        }
    }
    // Names such as "Re: a; b" hold the separator themselves, so the count below is right only if
    // the written form protects it.
    const std::vector<std::string> pieces = SplitAtSeparator(joined, ';', true);
    ASSERT_EQ(pieces.size(), all.size() + 1); // the trailing ';' gives a last, empty piece
    EXPECT_EQ(pieces.back(), "");
    // The count checked above makes pieces[i] belong to all[i] and keeps the index in range. The
    // names were compared one by one earlier, so the address is enough here.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(ReadNameAddress(pieces[i]).address, all[i].second) << pieces[i];
    EXPECT_EQ(QuotedDisplayName("Ann Lee"), "Ann Lee");
    // The quote and the backslash each get a backslash in front, and the whole name is put in
    // quotes.
    EXPECT_EQ(QuotedDisplayName("a \"b\" \\ c"), "\"a \\\"b\\\" \\\\ c\"");
    // '.' stands in no atom: a header's phrase holds it only quoted.
    EXPECT_EQ(QuotedDisplayName("J. Smith"), "\"J. Smith\"");
    // Blanks at either end force the quotes too, since the blank between a bare name and its '<'
    // is not part of the name.
    EXPECT_EQ(QuotedDisplayName(" Ann "), "\" Ann \"");
}

TEST(AddressListsReading, PiecesAsWrittenForTheWriter)
{
    // Commas and semicolons both separate here, but not inside quotes. The pieces keep their
    // quotes, while the group's label "Team:" is dropped.
    EXPECT_EQ(SplitAddressList("\"Doe; J\" <j@x>; k@y, Team: a@x;"),
              (std::vector<std::string>{"\"Doe; J\" <j@x>", "k@y", "a@x"}));
    // The last argument decides whether empty pieces are kept: three separators then give four
    // pieces, otherwise only "a" and "b" remain.
    EXPECT_EQ(SplitAtSeparator("a;;b;", ';', true), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(SplitAtSeparator("a;;b;", ';', false), (std::vector<std::string>{"a", "b"}));
    // An empty text gives no piece at all, even when empty pieces are kept.
    EXPECT_TRUE(SplitAtSeparator("", ';', true).empty());
    // Written names quote a parenthesis, so in a joined list it is text.
    EXPECT_EQ(SplitAtSeparator("Ann :-(<a@x>;b<b@y>", ';', false),
              (std::vector<std::string>{"Ann :-(<a@x>", "b<b@y>"}));
    // Without a name the part before the '@' is shown; if nothing stands there, the whole address
    // is.
    EXPECT_EQ(ShownName(MailboxAddress{"", "ann@x"}), "ann");
    EXPECT_EQ(ShownName(MailboxAddress{"", "@x"}), "@x");
    EXPECT_EQ(ShownName(MailboxAddress{"Ann", "ann@x"}), "Ann");
}

// Hostile sizes: deep nesting costs a counter, long texts one pass, and a list
// is read up to its bound.
TEST(AddressListsReading, BoundsOnHostileInput)
{
    // Half a million nested comments: a reader that called itself for each '(' would need as many
    // stack frames.
    const std::string deep = "ann@x.example " + std::string(500000, '(') + "x" + std::string(500000, ')');
    ASSERT_EQ(ReadList(deep).size(), 1u);
    EXPECT_EQ(ReadList(deep)[0].second, "ann@x.example");
    // The '(' left open are text: the ',' after them splits.
    const std::string unclosed = "ann@x.example " + std::string(500000, '(') + ", b@x.example";
    ASSERT_EQ(ReadList(unclosed).size(), 2u);
    EXPECT_EQ(ReadList(unclosed)[0].second, "ann@x.example");
    EXPECT_EQ(ReadList(unclosed)[1].second, "b@x.example");
    // Neither the parentheses nor the quote are ever closed. Searching for the end anew from each
    // '(' would take billions of steps, and the address at the very end must still be found.
    const std::string openNames = std::string(300000, '(') + "\"" + std::string(300000, '(') + "<a@x>";
    EXPECT_EQ(ReadNameAddress(openNames).address, "a@x");

    const std::string longName = "\"" + std::string(3000000, '<') + "\" <real@x.example>";
    ASSERT_EQ(ReadList(longName).size(), 1u);
    EXPECT_EQ(ReadList(longName)[0].second, "real@x.example");
    // The name may be cut to the bound, but the three million '<' in it must not be taken for the
    // start of the address.
    EXPECT_LE(ReadList(longName)[0].first.size(), 10239u);

    std::string many;
    // Each name holds a comma inside its quotes, so a wrong split would show in the addresses.
    for (int i = 0; i < 30000; ++i)
        many += "\"n, " + std::to_string(i) + "\" <a" + std::to_string(i) + "@x>,";
    const std::vector<MailboxAddress> read = ParseAddressList(many);
    ASSERT_EQ(read.size(), kMaxAddressesPerList);
    // The numbering starts at a0, so a9999 as the last one shows that the first 10000 entries are
    // kept and the rest is dropped.
    EXPECT_EQ(read.back().address, "a9999@x");
    // Kept empty pieces count towards the bound as well; without it there would be 50001.
    EXPECT_EQ(SplitAtSeparator(std::string(50000, ';'), ';', true).size(), kMaxAddressesPerList);
    // The second argument sets a lower bound for a single call.
    EXPECT_EQ(ParseAddressList(many, 3).size(), 3u);
    EXPECT_EQ(ReadMailbox(std::string(100000, '\\')).address.size(), 10239u); // decoded texts are bounded
}

} // namespace
