/*
 * Pins the text helpers by giving them literal bytes and comparing exact results, from charset
 * decoding and local code page conversion to strict UTF-8 decoding, UTF-32 and UTF-16 conversion,
 * truncation and comparison. Many cases use the bytes C4 E3 BA C3, which are 你好 in GBK and cannot
 * be UTF-8, because C4 opens a two-byte sequence and E3 does not continue it. The tests share no
 * state and can run in any order. Return values for empty and null input are pinned too, and they
 * differ between functions that look alike.
 */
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
    // A UTF-8 label is given up when the bytes read as GBK throughout, but kept when a single FF
    // stands in otherwise valid UTF-8. There only the bad byte turns into U+FFFD (EF BF BD).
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

TEST(CharsetToUtf8, KnownLabelsAreReadByNameTheRestGuessed)
{
    // Quotes around a label and its letter case do not matter.
    for (const char *known : {"utf-8", "GBK", "\"gb2312\"", "iso-8859-1", "big5", "koi8-r", "UTF-16"})
        EXPECT_TRUE(IsKnownCharset(known)) << known;
    // "us-ascii" counts as unknown because 8-bit text under that label has to be guessed; a blank
    // label is treated like an empty one.
    for (const char *guessed : {"", "us-ascii", "unknown-8bit", "x-no-such-charset", "  "})
        EXPECT_FALSE(IsKnownCharset(guessed)) << guessed;
}

TEST(CharsetToUtf8, RoundTripsThroughOtherCharsets)
{
    EXPECT_EQ(Utf8ToCharset("你好", "gb2312"), "\xC4\xE3\xBA\xC3");
    EXPECT_EQ(Utf8ToCharset("你好", "UTF-8"), "你好");
    EXPECT_EQ(CharsetToUtf8(Utf8ToCharset("中文 text", "big5"), "big5"), "中文 text");
}

TEST(LocalCodePage, IsUtf8WithGb18030Fallback)
{
    // The local code page is UTF-8, so valid UTF-8 passes unchanged and only other bytes are
    // converted from GB18030.
    EXPECT_EQ(AnsiToUtf8("\xC4\xE3\xBA\xC3"), "你好");
    EXPECT_EQ(AnsiToUtf8(std::string("你好")), "你好");
    EXPECT_EQ(AnsiToUtf8(std::string()), "");
    // A null pointer reads as empty text in both directions.
    EXPECT_EQ(AnsiToUtf8(static_cast<const char *>(nullptr)), "");
    EXPECT_EQ(Utf8ToAnsi("你好"), "你好");
    EXPECT_EQ(Utf8ToAnsi(nullptr), "");
    EXPECT_EQ(ToLocalCodePage("", "UTF-8"), "");
    EXPECT_EQ(ToLocalCodePage("a/你.txt", "utf-8"), "a/你.txt");
    EXPECT_EQ(ToLocalCodePage("abc", ""), "abc");
}

TEST(LocalCodePage, Utf8StaysOtherBytesAreGb18030)
{
    // Unlike AnsiToUtf8, no guess that mostly-UTF-8 text is damaged UTF-8: the
    // rule of CTrans and the stores.
    const struct {
        // A std::string rather than a C string, so that the last case keeps all three bytes of
        // "a\0b" instead of ending at the zero byte.
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"", ""},
        {"收件箱 Inbox", "收件箱 Inbox"},
        {"\xca\xd5\xbc\xfe\xcf\xe4", "收件箱"},
        {"\x95\x32\x82\x36", "\xF0\xA0\x80\x80"},
        // One GBK character makes the whole text GB18030, UTF-8 bytes included.
        {"中文\xC4\xE3", "\xE6\xB6\x93\xEE\x85\x9F\xE6\x9E\x83\xE4\xBD\xA0"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // In the mixed case the six UTF-8 bytes of 中文 are read as the GB18030 pairs E4B8, ADE6 and
    // 9687, and C4E3 then gives 你, so four characters come out.
    for (const auto &c : cases)
        EXPECT_EQ(Utf8OrGb18030ToUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(Utf8Characters, DecodeOneCharacterStrictly)
{
    // A refused sequence gives -1 with length 1, so a caller can step over one byte and try again.
    // For a good one, E4 BD A0 gives 4000 + F40 + 20 = 4F60 in hex, and the "x" after it is not
    // consumed.
    const struct {
        std::string bytes;
        int32_t cp;
        size_t length;
    } cases[] = {
        {"a", 'a', 1},
        {"\xC2\x80", 0x80, 2},
        {"\xE4\xBD\xA0x", 0x4F60, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC0\xAF", -1, 1},         // overlong
        {"\xE0\x80\xAF", -1, 1},     // overlong
        {"\xED\xA0\x80", -1, 1},     // surrogate
        {"\xF4\x90\x80\x80", -1, 1}, // above U+10FFFF
        {"\xE4\xBD", -1, 1},          // cut short
        {"\x80", -1, 1},              // a lone continuation byte
        {"\xFF", -1, 1},
    };
    for (const auto &c : cases) {
        size_t length = 0;
        EXPECT_EQ(DecodeUtf8Char(c.bytes.data(), c.bytes.size(), length), c.cp) << c.bytes;
        EXPECT_EQ(length, c.length) << c.bytes;
    }
    size_t length = 0;
    // Empty input is refused as well; what the length is then is left open.
    EXPECT_EQ(DecodeUtf8Char("", 0, length), -1);
}

TEST(Utf8Characters, Utf32BothWaysReplacesWhatIsNoCharacter)
{
    EXPECT_EQ(Utf8ToUtf32("tamsin 收件箱😀"), U"tamsin 收件箱😀");
    // The literal is split because a hex escape takes every hex digit after it, and "b" is one.
    EXPECT_EQ(Utf8ToUtf32("a\xff" "b"), U"a\uFFFDb");
    // Each byte of the cut-off character gives its own U+FFFD, matching the length of 1 that
    // DecodeUtf8Char reports for a refused byte.
    EXPECT_EQ(Utf8ToUtf32("a\xE4\xBD"), U"a\uFFFD\uFFFD"); // nothing is dropped
    EXPECT_EQ(Utf32ToUtf8(U"tamsin 收件箱😀"), "tamsin 收件箱😀");
    EXPECT_EQ(Utf32ToUtf8(std::u32string{U'a', char32_t(0xD800), char32_t(0x110000), U'b'}),
              "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
    std::string appended;
    // The values sit at the edges of the encoded lengths: 7F is the last one-byte character, 7FF
    // the last of two bytes, FFFF the last of three and 10000 the first of four.
    AppendUtf8(appended, 0x7F);
    AppendUtf8(appended, 0x7FF);
    AppendUtf8(appended, 0xFFFF);
    AppendUtf8(appended, 0x10000);
    EXPECT_EQ(appended, "\x7F\xDF\xBF\xEF\xBF\xBF\xF0\x90\x80\x80");
}

TEST(WideStringConverter, ConvertsBothWaysWithSurrogates)
{
    WideStringConverter c;
    // Before the first conversion the results are null, not empty strings.
    EXPECT_EQ(c.wide(), nullptr);
    EXPECT_EQ(c.toUtf8(), nullptr);
    ASSERT_TRUE(c.fromUtf8("你好😀"));
    EXPECT_EQ(c.wideString().size(), 4u); // two BMP characters and a surrogate pair
    EXPECT_STREQ(c.toUtf8(), "你好😀");
    ASSERT_TRUE(c.fromAnsi("\xC4\xE3"));
    EXPECT_STREQ(c.toAnsi(), "你");
    ASSERT_TRUE(c.toMultiByte(kCodePageGbk));
    // Null input succeeds and replaces the earlier text with an empty one.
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
    // Plain ASCII and empty text are guessed as "gbk". "utf-8" needs valid multi-byte characters,
    // and one cut-off character at the end is enough to lose it.
    for (const auto &g : guesses) {
        EXPECT_EQ(GuessCharset(g.text, charset), 0);
        EXPECT_STREQ(charset, g.guess) << g.text;
    }
    // C4 before "z" does not count as a double-byte character, although GBK allows 7A as a second
    // byte.
    EXPECT_FALSE(HasDoubleByteText("a\xC4z"));
    EXPECT_TRUE(HasDoubleByteText("a\xC4\xE3z"));
    EXPECT_FALSE(HasDoubleByteText(nullptr));
}

TEST(ByteTextTests, TruncateWithoutSplittingCharacters)
{
    char text[16];
    std::strcpy(text, "中文");
    // The result is the new length: 中文 takes six bytes, a limit of 5 would split the second
    // character, so 3 bytes remain.
    EXPECT_EQ(TruncateUtf8(text, 5), 3u);
    EXPECT_STREQ(text, "中");

    std::strcpy(text, "ab");
    // Text shorter than the limit stays as it is and gives 0, not its length of 2.
    EXPECT_EQ(TruncateUtf8(text, 5), 0u);
    EXPECT_STREQ(text, "ab");

    std::strcpy(text, "a\xE4\xB8"); // incomplete last character, limit = own length
    EXPECT_EQ(TruncateUtf8(text, 3), 1u);
    EXPECT_STREQ(text, "a");

    std::strcpy(text, "ab\xE4" "cd"); // broken sequence: everything after it goes
    EXPECT_EQ(TruncateUtf8(text, 5), 2u);

    std::strcpy(text, "ab\xC4\xE3\xBA");
    // No limit is passed here; only the lone lead byte BA at the end is dropped, taking five bytes
    // to four.
    EXPECT_EQ(TruncateGbk(text), 4u);
    EXPECT_STREQ(text, "ab\xC4\xE3");

    // The result is the offset where the ASCII run at the end begins. An offset of 0 means the
    // whole text is ASCII, so callers must test for -1, which also comes back for "big5".
    EXPECT_EQ(FindTrailingAscii("\xC4\xE3" "abc", 5, "gbk"), 2);
    EXPECT_EQ(FindTrailingAscii("ab\xC4\xE3", 4, "gb2312"), -1);
    EXPECT_EQ(FindTrailingAscii("中ab", 5, "utf-8"), 3);
    EXPECT_EQ(FindTrailingAscii("abc", 3, "big5"), -1);
    EXPECT_EQ(FindTrailingAscii("abc", 3, "UTF-8"), 0);
}

TEST(ByteTextTests, Comparisons)
{
    EXPECT_EQ(CompareIgnoreCase("base64", "BASE64"), 0);
    // Two empty strings do not compare equal here, so a result of 0 also says that there was text
    // to compare.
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
