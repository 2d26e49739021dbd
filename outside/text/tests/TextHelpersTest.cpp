#include "textcodec/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace textcodec;

namespace {

struct CharsetCase {
    const char *bytes;
    const char *charset;
    const char *utf8;
};

TEST(CharsetToUtf8, DecodesByDeclaredCharsetAndGuessesTheRest)
{
    const CharsetCase cases[] = {
        {"\xC4\xE3\xBA\xC3", "gbk", "你好"},
        {"\xC4\xE3\xBA\xC3", "GB2312", "你好"},
        {"\xC4\xE3\xBA\xC3", "\"gb2312\"", "你好"},
        {"\x95\x32\x82\x36", "gb18030", "\xF0\xA0\x80\x80"}, // four-byte GB18030: U+20000
        {"\x81\x30\x81\x30", "gbk", "\xC2\x80"},             // GBK label read as GB18030
        {"caf\xE9", "iso-8859-1", "café"},
        {"\x80 5", "ISO-8859-1", "€ 5"}, // Windows-1252 byte under a Latin-1 label
        {"\xA4\xA4\xA4\xE5", "big5", "中文"},
        {"\xC4\xE3\xBA\xC3", "", "你好"},         // no charset, not UTF-8: GB18030
        {"你好", "", "你好"},                      // no charset, valid UTF-8
        {"\xC4\xE3\xBA\xC3", "us-ascii", "你好"}, // 8-bit text under a 7-bit label
        {"\xC4\xE3\xBA\xC3", "x-no-such-charset", "你好"},
        {"\xC4\xE3\xBA\xC3", "utf-8", "你好"}, // GBK mislabelled as UTF-8
        {"中文中文\xFF中文", "utf-8", "中文中文\xEF\xBF\xBD中文"},
        {"\xC4\xE3\xFF\xBA\xC3", "gbk", "你\xEF\xBF\xBD好"}, // one bad byte does not cost the text
        {"plain ascii", "gbk", "plain ascii"},
    };
    for (const CharsetCase &c : cases)
        EXPECT_EQ(CharsetToUtf8(c.bytes, c.charset), c.utf8) << c.charset << " " << c.bytes;
}

TEST(CharsetToUtf8, RoundTripsThroughOtherCharsets)
{
    EXPECT_EQ(Utf8ToCharset("你好", "gb2312"), "\xC4\xE3\xBA\xC3");
    EXPECT_EQ(Utf8ToCharset("你好", "UTF-8"), "你好");
    EXPECT_EQ(CharsetToUtf8(Utf8ToCharset("中文 text", "big5"), "big5"), "中文 text");
}

TEST(LocalCodePage, IsUtf8WithGb18030Fallback)
{
    EXPECT_EQ(AnsiToUtf8("\xC4\xE3\xBA\xC3"), "你好");
    EXPECT_EQ(AnsiToUtf8(std::string("你好")), "你好");
    EXPECT_EQ(AnsiToUtf8(std::string()), "");
    EXPECT_EQ(AnsiToUtf8(static_cast<const char *>(nullptr)), "");
    EXPECT_EQ(Utf8ToAnsi("你好"), "你好");
    EXPECT_EQ(Utf8ToAnsi(nullptr), "");
    EXPECT_EQ(ToLocalCodePage("", "UTF-8"), "");
    EXPECT_EQ(ToLocalCodePage("a/你.txt", "utf-8"), "a/你.txt");
    EXPECT_EQ(ToLocalCodePage("abc", ""), "abc");
}

TEST(WideStringConverter, ConvertsBothWaysWithSurrogates)
{
    WideStringConverter c;
    EXPECT_EQ(c.wide(), nullptr);
    EXPECT_EQ(c.toUtf8(), nullptr);
    ASSERT_TRUE(c.fromUtf8("你好😀"));
    EXPECT_EQ(c.wideString().size(), 4u); // two BMP characters and a surrogate pair
    EXPECT_STREQ(c.toUtf8(), "你好😀");
    ASSERT_TRUE(c.fromAnsi("\xC4\xE3"));
    EXPECT_STREQ(c.toAnsi(), "你");
    ASSERT_TRUE(c.toMultiByte(kCodePageGbk));
    ASSERT_TRUE(c.fromUtf8(nullptr));
    EXPECT_STREQ(c.toUtf8(), "");
    EXPECT_EQ(Utf8ToWide("a你"), u"a你");
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD"); // lone surrogate
}

TEST(ByteTextTests, GuessAndDoubleByte)
{
    char charset[8];
    const struct {
        const char *text;
        const char *guess;
    } guesses[] = {{"abc", "gbk"}, {"中文", "utf-8"}, {"中\xE6\x96", "gbk"}, {"\xC4\xE3", "gbk"}, {"", "gbk"}};
    for (const auto &g : guesses) {
        EXPECT_EQ(GuessCharset(g.text, charset), 0);
        EXPECT_STREQ(charset, g.guess) << g.text;
    }
    EXPECT_FALSE(HasDoubleByteText("a\xC4z"));
    EXPECT_TRUE(HasDoubleByteText("a\xC4\xE3z"));
    EXPECT_FALSE(HasDoubleByteText(nullptr));
}

TEST(ByteTextTests, TruncateWithoutSplittingCharacters)
{
    char text[16];
    std::strcpy(text, "中文");
    EXPECT_EQ(TruncateUtf8(text, 5), 3u);
    EXPECT_STREQ(text, "中");

    std::strcpy(text, "ab");
    EXPECT_EQ(TruncateUtf8(text, 5), 0u);
    EXPECT_STREQ(text, "ab");

    std::strcpy(text, "a\xE4\xB8"); // incomplete last character, limit = own length
    EXPECT_EQ(TruncateUtf8(text, 3), 1u);
    EXPECT_STREQ(text, "a");

    std::strcpy(text, "ab\xE4" "cd"); // broken sequence: everything after it goes
    EXPECT_EQ(TruncateUtf8(text, 5), 2u);

    std::strcpy(text, "ab\xC4\xE3\xBA");
    EXPECT_EQ(TruncateGbk(text), 4u);
    EXPECT_STREQ(text, "ab\xC4\xE3");

    EXPECT_EQ(FindTrailingAscii("\xC4\xE3" "abc", 5, "gbk"), 2);
    EXPECT_EQ(FindTrailingAscii("ab\xC4\xE3", 4, "gb2312"), -1);
    EXPECT_EQ(FindTrailingAscii("中ab", 5, "utf-8"), 3);
    EXPECT_EQ(FindTrailingAscii("abc", 3, "big5"), -1);
    EXPECT_EQ(FindTrailingAscii("abc", 3, "UTF-8"), 0);
}

TEST(ByteTextTests, Comparisons)
{
    EXPECT_EQ(CompareIgnoreCase("base64", "BASE64"), 0);
    EXPECT_EQ(CompareIgnoreCase("", ""), -1);
    EXPECT_EQ(CompareIgnoreCase("a", ""), -1);
    EXPECT_LT(CompareIgnoreCase("abc", "abd"), 0);
    EXPECT_GT(CompareIgnoreCase("abcd", "ABC"), 0);
    EXPECT_EQ(CompareNoCase("Subject", "SUBJECT"), 0);
    EXPECT_LT(CompareNoCase("a", "b"), 0);
    EXPECT_EQ(CompareNoCaseN("abcX", "ABCy", 3), 0);
    EXPECT_NE(CompareNoCaseN("abcX", "ABCy", 4), 0);
}

} // namespace
