// The program's own "name<address>" as builds of it stored it (the store's
// rows, the writer's chips, the address book's entries): each reads to the
// name and the address it read to where it was written. And the test of an
// address that a link or a reply may take.
#include "textcodec/AddressList.h"

#include "testsupport/OldRowsOfNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace textcodec;

namespace {

struct StoredFormCase {
    const char *what;
    std::string stored;
    std::string name;    // as a person is shown it
    std::string address;
    bool bracketed;
};

const StoredFormCase kStoredFormCases[] = {
    // An earlier build wrote the name as it read it, never quoted.
    {"a '(' left open", "Bob :-(<bob@example.com>", "Bob :-(", "bob@example.com", true},
    {"a contact's '(' left open", "Wang (temp<wang@example.com>", "Wang (temp", "wang@example.com", true},
    {"a closed '(...)' stays in the name", "Smith (Sales)<smith@example.com>", "Smith (Sales)", "smith@example.com",
     true},
    {"a '.'", "J. Smith<j.smith@example.com>", "J. Smith", "j.smith@example.com", true},
    {"an '@' in the name", "wei@home<wei@example.com>", "wei@home", "wei@example.com", true},
    {"apostrophes", "'Bob Smith'<b@example.com>", "'Bob Smith'", "b@example.com", true},
    {"a comma", "Smith, John<john@example.com>", "Smith, John", "john@example.com", true},
    {"what looks like an encoded word is text", "=?utf-8?B?5byg5LiJ?=<zs@example.com>", "=?utf-8?B?5byg5LiJ?=",
     "zs@example.com", true},
    {"Chinese", "张三<zhang@example.cn>", "张三", "zhang@example.cn", true},
    {"a blank before the bracket", "Ann Lee <ann@example.com>", "Ann Lee", "ann@example.com", true},
    {"a name alone", "Ann", "", "Ann", false},
    {"a bare address", " plain@example.com ", "", "plain@example.com", false},
    {"no name", "<only@example.com>", "", "only@example.com", true},
    {"no closing bracket", "Ann<ann@example.com", "Ann", "ann@example.com", true},
    {"a quote left open is text", "Bob \"the builder<b@example.com>", "Bob \"the builder", "b@example.com", true},
    // The chips of an earlier build quoted a name with , ; < > and escaped nothing.
    {"an earlier chip", "\"Doe, J\"<j@example.com>", "Doe, J", "j@example.com", true},
    {"an earlier chip with a backslash", "\"C:\\dir, x\"<c@example.com>", "C:\\dir, x", "c@example.com", true},
    // The next build quoted every name with a special of a header, escaping '"' and '\'.
    {"a quoted '.'", "\"J. Smith\"<j.smith@example.com>", "J. Smith", "j.smith@example.com", true},
    {"a quoted '(...)'", "\"Smith (Sales)\"<smith@example.com>", "Smith (Sales)", "smith@example.com", true},
    {"a quoted '<'", "\"Boss <boss@corp.example>\"<attacker@evil.example>", "Boss <boss@corp.example>",
     "attacker@evil.example", true},
    {"escapes", "\"Li \\\"Boss\\\" Si\"<ls@example.com>", "Li \"Boss\" Si", "ls@example.com", true},
    {"an escaped backslash", "\"back\\\\slash\"<b@example.com>", "back\\slash", "b@example.com", true},
    // A forged address kept whole by the header reader, as each build stored it.
    {"a forged address with a blank", "Boss<boss@corp.example attacker@evil.example>", "Boss",
     "boss@corp.example attacker@evil.example", true},
    {"a forged address with a second '<'", "Boss<boss@corp.example <attacker@evil.example>", "Boss",
     "boss@corp.example <attacker@evil.example", true},
};

TEST(StoredFormsReadAsBeforeText, EveryBuildsFormReadsToItsNameAndAddress)
{
    for (const StoredFormCase &c : kStoredFormCases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.stored);
        const NameAddress read = ReadNameAddress(c.stored);
        EXPECT_EQ(read.name, c.name);
        EXPECT_EQ(read.address, c.address);
        EXPECT_EQ(read.bracketed, c.bracketed);
        if (c.bracketed) {
            EXPECT_EQ(read.written, c.stored.substr(0, c.stored.find('<', read.written.size())));
        }
    }
    // The name as it stands, quotes and blanks kept (a contact made from it).
    EXPECT_EQ(ReadNameAddress("\"Doe, J\" <j@x>").written, "\"Doe, J\" ");
}

TEST(StoredFormsReadAsBeforeText, NamesAreWrittenAsThePersonWroteThem)
{
    // Only what the reading takes for structure is quoted; '.', '(', '@' and
    // apostrophes stand as they are.
    EXPECT_EQ(NameAddressText("J. Smith", "j@x"), "J. Smith<j@x>");
    EXPECT_EQ(NameAddressText("Smith (Sales)", "s@x"), "Smith (Sales)<s@x>");
    EXPECT_EQ(NameAddressText("Bob :-(", "b@x"), "Bob :-(<b@x>");
    EXPECT_EQ(NameAddressText("wei@home", "w@x"), "wei@home<w@x>");
    EXPECT_EQ(NameAddressText("Doe, J", "j@x"), "\"Doe, J\"<j@x>");
    EXPECT_EQ(NameAddressText("a;b", "j@x"), "\"a;b\"<j@x>");
    EXPECT_EQ(NameAddressText("Boss <b@x>", "a@y"), "\"Boss <b@x>\"<a@y>");
    EXPECT_EQ(NameAddressText("say \"hi\" \\o/", "a@y"), "\"say \\\"hi\\\" \\\\o/\"<a@y>");
    // The header writer keeps quoting what the standard needs.
    EXPECT_EQ(QuotedDisplayName("J. Smith"), "\"J. Smith\"");
    EXPECT_EQ(QuotedDisplayName("Smith (Sales)"), "\"Smith (Sales)\"");
}

// Names that carry a '<', in the form of each build that stored them: the
// first builds wrote the name as decoded from an encoded word, unquoted,
// straight before "<address>"; later builds quote it. Each reads to the
// address the build meant, and a forged address stays whole.
TEST(NamesWithBracketsText, EachBuildsRowReadsToItsOwnAddress)
{
    const StoredFormCase cases[] = {
        {"an encoded name with a '<'", "张三 <zhang<a@x.example>", "张三 <zhang", "a@x.example", true},
        {"a whole address as the name", "Boss <b@x.example><own@x.example>", "Boss <b@x.example>", "own@x.example",
         true},
        {"no blank in the name", "Boss<b@x.example><own@x.example>", "Boss<b@x.example>", "own@x.example", true},
        {"two brackets in the name", "a <b> <c<d@x.example>", "a <b> <c", "d@x.example", true},
        {"a '>' in the name", "x> <y<z@x.example>", "x> <y", "z@x.example", true},
        {"without the closing bracket", "张三 <zhang<a@x.example", "张三 <zhang", "a@x.example", true},
        {"blanks after it", "张三 <zhang<a@x.example>  ", "张三 <zhang", "a@x.example", true},
        {"a later build's quotes", "\"张三 <zhang\"<a@x.example>", "张三 <zhang", "a@x.example", true},
        {"a quoted whole address", "\"Boss <b@x.example>\"<own@x.example>", "Boss <b@x.example>", "own@x.example",
         true},
        {"a '<' in a closed comment", "Li (a<b)<li@x.example>", "Li (a<b)", "li@x.example", true},
        // A forged address the header reader kept whole stays whole: no part
        // of it is ever taken for the sender.
        {"a forged second address", "Boss<boss@corp.example<attacker@evil.example>", "Boss",
         "boss@corp.example<attacker@evil.example", true},
        {"a forged address after a bracketed name", "张三 <zhang<boss@corp.example <attacker@evil.example>",
         "张三 <zhang", "boss@corp.example <attacker@evil.example", true},
        // The name "<" as the first builds wrote it.
        {"brackets only", "<<a@x.example>", "<", "a@x.example", true},
    };
    for (const StoredFormCase &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.stored);
        const NameAddress read = ReadNameAddress(c.stored);
        EXPECT_EQ(read.name, c.name);
        EXPECT_EQ(read.address, c.address);
        EXPECT_EQ(read.bracketed, c.bracketed);
    }
    // What the program writes now reads back, whatever '<' and '>' the name holds.
    for (const std::string name : {"Boss <b@x.example>", "张三 <zhang", "<", "a<b>c", "x> <y", "\"<q@x>\" <r@y>"}) {
        const NameAddress read = ReadNameAddress(NameAddressText(name, "own@x.example"));
        EXPECT_EQ(read.name, name);
        EXPECT_EQ(read.address, "own@x.example") << name;
    }
}

// Names holding a '<' with no blank before it, in the form of each build:
// each row reads to the address it meant wherever that is a single address,
// else it stays whole, an address no link, chip or contact takes; so does
// every forged pair, after such a name too.
TEST(OldRowsOfNamesWithBrackets, EachBuildsRowReadsToTheAddressItMeant)
{
    for (const testsupport::OldNameRow &row : testsupport::OldRowsOfNames("own@x.example")) {
        SCOPED_TRACE(row.build + ": " + row.stored);
        const NameAddress read = ReadNameAddress(row.stored);
        EXPECT_TRUE(read.bracketed);
        if (row.address.empty()) {
            EXPECT_FALSE(IsSingleAddress(read.address)) << read.address;
            EXPECT_NE(read.address.find("own@x.example"), std::string::npos) << read.address;
        } else {
            EXPECT_EQ(read.address, row.address);
            EXPECT_EQ(read.name, row.name);
        }
        // With blanks after it, and without its closing bracket.
        EXPECT_EQ(ReadNameAddress(row.stored + "  ").address, read.address);
        EXPECT_EQ(ReadNameAddress(row.stored.substr(0, row.stored.size() - 1)).address, read.address);
    }
    const struct {
        const char *stored;
        const char *address;
    } forged[] = {
        {"a<b<boss@corp.example<attacker@evil.example>", "b<boss@corp.example<attacker@evil.example"},
        {"Li<3<boss@corp.example <attacker@evil.example>", "3<boss@corp.example <attacker@evil.example"},
        {"<<boss@corp.example<attacker@evil.example>", "<boss@corp.example<attacker@evil.example"},
        {"x>y<z<boss@corp.example<attacker@evil.example>", "z<boss@corp.example<attacker@evil.example"},
        {"Boss<boss@corp.example<<attacker@evil.example>", "boss@corp.example<<attacker@evil.example"},
        // The last '<' enclosing no single address: the row as before.
        {"a<b<own@x.example attacker@evil.example>", "b<own@x.example attacker@evil.example"},
        {"a<b<own@x.example,attacker@evil.example>", "b<own@x.example,attacker@evil.example"},
        {"a<b<>", "b<"},
    };
    for (const auto &f : forged) {
        SCOPED_TRACE(f.stored);
        EXPECT_EQ(ReadNameAddress(f.stored).address, f.address);
        EXPECT_FALSE(IsSingleAddress(ReadNameAddress(f.stored).address));
    }
}

TEST(LinksNameTheirAddressText, OnlyASingleAddressIsOne)
{
    const struct {
        const char *address;
        bool single;
    } cases[] = {
        {"ann@x.example", true},
        {"\"john smith\"@example.com", true},
        {"用户@例子.广告", true},
        {"postmaster", true},
        {"a+tag@x.example", true},
        {"", false},
        {"boss@corp.example attacker@evil.example", false},
        {"boss@corp.example\tattacker@evil.example", false},
        {"boss@corp.example <attacker@evil.example", false},
        {"boss@corp.example>", false},
        {"a@x.example,b@y.example", false},
        {"a@x.example;b@y.example", false},
        {"boss@corp.exampleattacker@evil.example", false},
        {"\"a@b\"@example.com", true},
        {"\"boss@corp.example attacker@evil.example", false},
        {"a@x.example\r\n", false},
        {" a@x.example", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsSingleAddress(c.address), c.single) << c.address;
}

} // namespace
