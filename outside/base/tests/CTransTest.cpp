/*
 * Checks the CTrans conversions for numbers, encodings, splitting and addresses, together with the
 * address and mail flag functions built beside them. The address cases run one table through each
 * function, so the bare address and the parts derived from it are checked against each other.
 */
#include "base/CTrans.h"
#include "base/EMailAddress.h"
#include "base/MailFlags.h"

#include <gtest/gtest.h>

#include <set>

TEST(CTransTest, Numbers)
{
    EXPECT_EQ(CTrans::ITOS(0), "0");
    EXPECT_EQ(CTrans::ITOS(-42, -1, -1, ' ', 0x2000), "-42");
    // One below 2^32, a value that a signed 32-bit conversion could not hold.
    EXPECT_EQ(CTrans::ITOS(4294967295LL), "4294967295");
    EXPECT_EQ(CTrans::STOI("  123"), 123);
    // Reading stops at the first character that is no digit; text without a leading number gives
    // 0.
    EXPECT_EQ(CTrans::STOI("-7x"), -7);
    EXPECT_EQ(CTrans::STOI("abc"), 0);
    // 2^32 + 1 would come back as 1 if cut to 32 bits.
    EXPECT_EQ(CTrans::STOI("4294967297"), 4294967297LL);
    // Too large a number stops at the type's maximum instead of wrapping.
    EXPECT_EQ(CTrans::STOI("99999999999999999999"), INT64_MAX);
    // The largest value itself, then one more, which must give the same result.
    EXPECT_EQ(CTrans::StrToULL("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(CTrans::StrToULL("18446744073709551616"), UINT64_MAX);
}

TEST(CTransTest, TextConversionsKeepUtf8AndReadGbkBytes)
{
    const std::string utf8 = "收件箱 Inbox";
    EXPECT_EQ(CTrans::StdString2QString(utf8), QStringLiteral("收件箱 Inbox"));
    EXPECT_EQ(CTrans::QString2StdString(QStringLiteral("收件箱 Inbox")), utf8);
    // The local pair must also return UTF-8 text unchanged.
    EXPECT_EQ(CTrans::QString2StdString_local(CTrans::StdString2QString_local(utf8)), utf8);

    const std::string gbk = "\xca\xd5\xbc\xfe\xcf\xe4"; // 收件箱 in GBK
    // These bytes are not valid UTF-8, so the local conversions have to read them as GBK.
    EXPECT_EQ(CTrans::StdString2QString_local(gbk), QStringLiteral("收件箱"));
    EXPECT_EQ(CTrans::localstring2utf8string(gbk), "收件箱");
    EXPECT_EQ(CTrans::utf8string2localstring(utf8), utf8);

    const auto list = CTrans::QList2List({QStringLiteral("a"), QStringLiteral("张三")});
    EXPECT_EQ(list, (std::vector<std::string>{"a", "张三"}));
}

TEST(CTransTest, SplitJoinLower)
{
    using V = std::vector<std::string>;
    // Empty fields are kept, including the one after a trailing separator, but an empty input
    // gives no fields at all.
    EXPECT_EQ(CTrans::StringSplit("a;;b;", ";"), (V{"a", "", "b", ""}));
    EXPECT_EQ(CTrans::StringSplit("", ";"), V{});
    EXPECT_EQ(CTrans::StringSplit("user@host", "@"), (V{"user", "host"}));
    // The separator counts as a whole; splitting at each ':' would leave an empty field between.
    EXPECT_EQ(CTrans::StringSplit("a::b", "::"), (V{"a", "b"}));
    EXPECT_EQ(CTrans::StringJoin({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(CTrans::StringJoin({}, ";"), "");
    // Only the letters change; the multi-byte character must come through intact.
    EXPECT_EQ(CTrans::toLower("Zhang.SAN@Example.COM 张"), "zhang.san@example.com 张");
}

TEST(CTransTest, AddressHelpers)
{
    struct Case { const char *in; const char *real; const char *user; const char *server; const char *show; };
    const Case cases[] = {
        {"\"Zhang San\" <zs@example.org>", "zs@example.org", "zs", "example.org", "Zhang San"},
        {"张三 <zhangsan@mail.example.cn>", "zhangsan@mail.example.cn", "zhangsan", "mail.example.cn", "张三"},
        {"  plain@example.com ", "plain@example.com", "plain", "example.com", "plain"},
        {"<only@example.com>", "only@example.com", "only", "example.com", "only"},
        {"no-at-sign", "no-at-sign", "no-at-sign", "", "no-at-sign"},
        // A '<' in a quoted name is the name's; the name stands as written.
        {"\"Boss <boss@corp.example>\" <x@evil.example>", "x@evil.example", "x", "evil.example",
         "Boss <boss@corp.example>"},
        {"Bob :-(<bob@example.com>", "bob@example.com", "bob", "example.com", "Bob :-("},
        {"wei@home<wei@example.com>", "wei@example.com", "wei", "example.com", "wei@home"},
        {"\"J. Smith\"<j@example.com>", "j@example.com", "j", "example.com", "J. Smith"},
        // A forged address is kept whole, never cut to a part.
        {"Boss<boss@corp.example attacker@evil.example>", "boss@corp.example attacker@evil.example",
         "boss@corp.example attacker", "evil.example", "Boss"},
        {"", "", "", "", ""},
    };
    for (const auto &c : cases) {
        // Names the input in a failure message, since the cases share the same checks.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CTrans::GetRealEmailAddr(c.in), c.real);
        // The explicit std::string picks that overload; the QString one of EMailServer is checked
        // below.
        EXPECT_EQ(EMailUserName(std::string(c.in)), c.user);
        EXPECT_EQ(EMailServer(std::string(c.in)), c.server);
        EXPECT_EQ(EMailShowName(QString::fromUtf8(c.in)), QString::fromUtf8(c.show));
        EXPECT_EQ(EMailServer(QString::fromUtf8(c.in)), QString::fromUtf8(c.server));
    }
}

TEST(CTransTest, MailFlags)
{
    // The first digit stands for encrypt, the second for groupSingle; the two mixed cases would
    // expose a swap.
    EXPECT_EQ(GenerateExtendMimeFlag(true, false), QStringLiteral("10"));
    EXPECT_EQ(GenerateExtendMimeFlag(false, true), QStringLiteral("01"));
    std::set<std::string> flags;
    for (int i = 0; i < 100; ++i)
        flags.insert(GeneratePCFlag(1, 2)); // same mail, same millisecond: still distinct
    // The set drops duplicates, so 100 entries mean that no flag was repeated.
    EXPECT_EQ(flags.size(), 100u);
    EXPECT_FALSE(flags.begin()->empty());
}
