#include "textcodec/HeaderDecoder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace textcodec;

namespace {

struct HeaderCase {
    const char *raw;
    const char *decoded;
};

TEST(DecodeMimeHeader, EncodedWordsOfRealMailers)
{
    const HeaderCase cases[] = {
        {"Hello world", "Hello world"},
        {"\xC4\xE3\xBA\xC3 there", "你好 there"}, // raw GBK, no encoded word
        {"Re: =?utf-8?B?5L2g5aW9?=", "Re: 你好"},
        {"=?UTF-8?b?5L2g?= =?utf-8?B?5aW9?=", "你好"},
        {"=?utf-8?B?5L2g?=\t\r\n =?utf-8?B?5aW9?=", "你好"}, // folding between words
        {"=?utf-8?B?5L0=?= =?utf-8?B?oOWlvQ==?=", "你好"},     // a character split between two words
        {"=?gb2312?B?xA==?==?gb2312?B?47rD?=", "你好"},        // the same in GB2312, no blank
        {"=?utf-8?B?5L0=?= =?utf-8?Q?=A0?=", "你"},           // split between a B and a Q word
        {"=?gb2312?Q?a_b?=", "a b"},
        {"=?gb2312?Q?=C4=E3=BA=C3?=", "你好"},
        {"=?GBK?Q?=C4=E3 =BA=C3?=", "你 好"}, // a blank inside a Q word from a careless mailer
        {"=?utf-8?B?YQ==?= =?utf-8?B?Yg==?= =?utf-8?B?Yw==?=", "abc"},
        {"=?utf-8?X?abc?= tail", "=?utf-8?X?abc?= tail"},
        {"=?utf-8?B?5L2g", "=?utf-8?B?5L2g"}, // no closing "?="
        {"=?iso-8859-1?Q?caf=E9?=", "café"},
        {"=?big5?B?pKSk5Q==?=", "中文"},
        {"=?utf-8?B?5L2g?= world", "你 world"}, // the blank before plain text stays
        {"=?utf-8?B?xOO6ww==?=", "你好"},       // GBK bytes labelled UTF-8
        {"=?utf-8*zh?B?5L2g?=", "你"},          // RFC 2231 language in the charset
        {"=??B?5L2g?=", "你"},                  // no charset: guessed
        {"=?utf-8?B?5L2g?= =?gb2312?B?usM=?=", "你好"},
    };
    for (const HeaderCase &c : cases)
        EXPECT_EQ(DecodeMimeHeader(c.raw), c.decoded) << c.raw;
}

// A word longer than 16 KiB is text; the words after it still decode, and the "?=" that
// closed nothing before is found again for them.
TEST(DecodeMimeHeader, AWordTooLongIsTextAndLaterWordsDecode)
{
    const std::string tooLong = "=?utf-8?B?" + std::string(16400, 'a');
    EXPECT_EQ(DecodeMimeHeader(tooLong + " =?utf-8?B?5L2g?= =?utf-8?B?5aW9", 100000), tooLong + " 你 =?utf-8?B?5aW9");
    EXPECT_EQ(DecodeMimeHeader(tooLong + "?= =?utf-8?B?5L2g?=", 100000), tooLong + "?= 你");
}

TEST(DecodeMimeHeader, OutputIsBoundedAndWholeCharacters)
{
    EXPECT_EQ(DecodeMimeHeader("=?utf-8?B?5L2g5aW9?=", 4), "你");
    char out[5];
    DecodeMimeHeader("=?utf-8?B?5L2g5aW9?=", 20, out, sizeof out);
    EXPECT_STREQ(out, "你");
    DecodeMimeHeader(nullptr, 0, out, sizeof out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(DecodeMimeHeader("=?utf-8?B?YQBi?="), "ab"); // a decoded NUL carries nothing
    // A charset name longer than 64 characters is cut (and then unknown: guessed).
    const std::string longName = "=?" + std::string(80, 'x') + "?B?5L2g?=";
    EXPECT_EQ(DecodeMimeHeader(longName), "你");
}

TEST(DecodeMimeHeaderEx, ReportsLastWordAndCanSkipConversion)
{
    char out[64], charset[65], letter = 0;
    DecodeMimeHeaderEx("x =?gb2312?B?xOO6ww==?=", 64, out, sizeof out, 0, charset, &letter);
    EXPECT_STREQ(out, "x \xC4\xE3\xBA\xC3");
    EXPECT_STREQ(charset, "gb2312");
    EXPECT_EQ(letter, 'B');
    DecodeMimeHeaderEx("x =?gb2312?B?xOO6ww==?=", 64, out, sizeof out, 1, charset, &letter);
    EXPECT_STREQ(out, "x 你好");
    DecodeMimeHeaderEx("plain", 64, out, sizeof out, 1, charset, &letter);
    EXPECT_EQ(letter, 'q');
    DecodeMimeHeaderEx("=?bad", 64, out, sizeof out, 1, charset, &letter);
    EXPECT_EQ(letter, ' ');
}

TEST(JoinEncodedWords, MergesOnlyNeighboursOfOneCharsetAndLetter)
{
    const HeaderCase cases[] = {
        {"=?utf-8?B?5L2g?= =?UTF-8?B?5aW9?=", "=?utf-8?B?5L2g5aW9?="},
        {"=?utf-8?B?YQ==?= =?utf-8?Q?b?=", "=?utf-8?B?YQ==?==?utf-8?Q?b?="},
        {"=?a?B?x?= mid =?a?B?y?=", "=?a?B?x?=mid =?a?B?y?="},
        {"=?utf-8?X?abc?= =?utf-8?B?5L2g?=", "=?utf-8?X?abc?= =?utf-8?B?5L2g?="}, // malformed: untouched
    };
    for (const HeaderCase &c : cases) {
        char buffer[128];
        std::strcpy(buffer, c.raw);
        JoinEncodedWords(buffer, std::strlen(buffer));
        EXPECT_STREQ(buffer, c.decoded) << c.raw;
    }
}

TEST(MakeEncodedWord, BuildsBAndQWordsOnly)
{
    char out[64];
    MakeEncodedWord("你好", out, sizeof out, 32, 'B', "utf-8");
    EXPECT_STREQ(out, "=?utf-8?B?5L2g5aW9?=");
    MakeEncodedWord("a=b", out, sizeof out, 32, 'Q', "utf-8");
    EXPECT_STREQ(out, "=?utf-8?Q?a=3Db?=");
    std::strcpy(out, "untouched");
    MakeEncodedWord("abc", out, sizeof out, 32, 'X', "utf-8");
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(DecodeMimeHeader("=?utf-8?B?5L2g5aW9?="), "你好");
}

} // namespace
