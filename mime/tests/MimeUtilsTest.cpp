/*
 * Checks mail helper functions by fixed input and expected output: dates, Base64 and
 * quoted-printable coding, encoded words, strings, file names, content types and C file access.
 * Most tests compare literal results; the coding tests also walk the encoded lines and decode them
 * again, so encoder and decoder are held to each other. File-based tests write their inputs into a
 * temporary directory of their own, and the tests share no state, so they can run in any order.
 */
#include "codec/MimeUtils.h"
#include "codec/TransferCodec.h"
#include "textcodec/ByteCodecs.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace quarlen;
using namespace textcodec;

namespace {

// Binary mode keeps line ends and other bytes untranslated. The temporary stream is closed at the
// end of the statement, so the file is complete before a test reads it.
void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The expected values follow the index order of `MailDate::field`: year, month, day, hour, minute,
// second.
struct DateCase {
    const char *text;
    int expected[6];
};

TEST(ParseMailDate, ReadsMailerDateForms)
{
    // The zone is not applied: 09:46:37 stays so with +0800 or without it. Two-digit years are
    // widened (98 to 1998, 15 to 2015), missing seconds become 0, a leap second 60 is kept, and an
    // unknown month gives 0 without losing the other fields.
    const DateCase cases[] = {
        {"Wed, 13 Jan 2016 09:46:37 +0800", {2016, 1, 13, 9, 46, 37}},
        {"13 Jan 2016 09:46:37 +0800", {2016, 1, 13, 9, 46, 37}},
        {"13 Jan 2016 09:46:37", {2016, 1, 13, 9, 46, 37}},
        {"2016-01-13 09:46:37", {2016, 1, 13, 9, 46, 37}},
        {"Wed,  3 Jan 2016 09:46:37 +0800", {2016, 1, 3, 9, 46, 37}}, // two blanks before the day
        {"Wed, 13 JAN 2016 09:46:37 +0800", {2016, 1, 13, 9, 46, 37}},
        {"Tues, 12 Jan 2016 23:59:60 -0500 (EST)", {2016, 1, 12, 23, 59, 60}},
        {"Wednesday, 13 Jan 2016 09:46:37", {2016, 1, 13, 9, 46, 37}},
        {"Sat, 1 Jan 98 08:05 GMT", {1998, 1, 1, 8, 5, 0}},
        {"Mon, 2 Feb 15 10:00:00 +0000", {2015, 2, 2, 10, 0, 0}},
        {"\t13\tDec 2020 01:02:03", {2020, 12, 13, 1, 2, 3}},
        {"13 Foo 2016 09:46:37", {2016, 0, 13, 9, 46, 37}},
        {"garbage", {0, 0, 0, 0, 0, 0}},
    };
    for (const DateCase &c : cases) {
        const MailDate date = ParseMailDate(c.text);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(date.field[i], c.expected[i]) << c.text << " field " << i;
    }
    // No day or year, or no text at all: the local time now.
    const MailDate now = GetLocalDateTime();
    // Just the year is compared, because the clock moves on between the two calls.
    for (const char *text : {"", "Wed, 0 Jan 2016 09:46:37", "Fri, xx Jan 0 00:00:00"})
        EXPECT_EQ(ParseMailDate(text).field[0], now.field[0]) << text;
    MailDate untouched;
    EXPECT_FALSE(TryParseMailDate("from mx.example.com", untouched));
    // A failed parse must leave the caller with the zero year of a fresh `MailDate`, not the
    // current time.
    EXPECT_EQ(untouched.field[0], 0);
    EXPECT_EQ(MakeTimeStamp().size(), 14u);
}

TEST(FileBase64, FiftySevenAndFiftyEightByteLineRules)
{
    testsupport::TempDir dir;
    // 57 bytes are 19 groups of three, which encode to exactly 76 characters, one full line. The
    // sizes around it show when a line break is added.
    WriteBytes(dir.file("57"), std::string(57, 'a'));
    WriteBytes(dir.file("58"), std::string(58, 'a'));
    WriteBytes(dir.file("56"), std::string(56, 'a'));
    WriteBytes(dir.file("empty"), "");
    const std::string e57 = EncodeFileBase64(dir.file("57"));
    // 76 characters plus CR LF: a full line is ended even when nothing follows it.
    EXPECT_EQ(e57.size(), 78u);
    EXPECT_EQ(e57.substr(76), "\r\n");
    const std::string e58 = EncodeFileBase64(dir.file("58"));
    // The 58th byte starts a second line of four characters, which gets no line break since it is
    // not full.
    EXPECT_EQ(e58, e57 + "YQ==");
    const std::string e56 = EncodeFileBase64(dir.file("56"));
    EXPECT_EQ(e56.size(), 78u); // the tail completes the line
    // 56 bytes give 18 groups (72 characters) and two bytes left over; their padded group fills
    // the line to 76, so CR LF follows.
    EXPECT_EQ(e56.substr(72), "YWE=\r\n");
    for (size_t n : {1, 55, 56, 57, 58, 114, 1000}) {
        WriteBytes(dir.file("n"), std::string(n, 'b'));
        // The predicted length must count the line breaks too. For 1000 bytes that is 1336
        // characters in 17 full lines and a rest, so 1336 + 34 = 1370.
        EXPECT_EQ(Base64EncodedLength(n, 76), EncodeFileBase64(dir.file("n")).size()) << n;
    }
    EXPECT_EQ(EncodeFileBase64(dir.file("empty")), "");
    // A missing file gives the same result as an empty one, so callers cannot tell them apart by
    // it.
    EXPECT_EQ(EncodeFileBase64(dir.file("missing")), "");
    EXPECT_EQ(DecodeBase64(e58), std::string(58, 'a'));
}

TEST(TransferCodec, TextsByEncodingName)
{
    EXPECT_EQ(DecodeMimeText("BASE64", "5L2g5aW9"), "你好");
    // Encoding names match regardless of case and surrounding blanks. A name such as 7bit returns
    // the text unchanged, whereas an empty name returns nothing.
    EXPECT_EQ(DecodeMimeText(" base64 ", "5L2g5aW9"), "你好");
    EXPECT_EQ(DecodeMimeText("Quoted-Printable", "a=3Db"), "a=b");
    EXPECT_EQ(DecodeMimeText("7bit", "a=3Db"), "a=3Db");
    EXPECT_EQ(DecodeMimeText("", "abc"), "");
    EXPECT_EQ(DecodedMimeTextSize("base64", "5L2g5aW9"), 6u);
    EXPECT_EQ(DecodedMimeTextSize("8bit", "abc"), 3u);
    EXPECT_EQ(EncodeMimeText("你好", "B", "utf-8", true), "=?utf-8?B?5L2g5aW9?=");
    // With the last argument false the bare encoded text comes back, without the charset and the
    // `=?...?=` frame.
    EXPECT_EQ(EncodeMimeText("a=b", "Q", "utf-8", false), "a=3Db");
    EXPECT_EQ(EncodeMimeText("", "B", "utf-8", true), "");
    // 300 bytes encode to 400 characters, so the decoder has to skip the line breaks in between.
    const std::string big(300, 'z');
    EXPECT_EQ(DecodeMimeText("B", EncodeMimeText(big, "B", "", false)), big);
}

TEST(TransferCodec, Base64OfTextsInLinesOf76)
{
    // The explicit length 3 is needed for the last vector: without it the string would stop at its
    // zero byte.
    const std::pair<std::string, std::string> vectors[] = {
        {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},  {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\0", 3), "//4A"},
    };
    for (const auto &v : vectors)
        EXPECT_EQ(EncodeMimeText(v.first, "BASE64", "", false), v.second) << v.first;

    // Lines are separated by CR LF, never ended: 57 bytes make exactly one line.
    EXPECT_EQ(EncodeMimeText(std::string(57, '\xFF'), "b", "", false), std::string(76, '/'));
    const std::string e58 = EncodeMimeText(std::string(58, 'a'), "B", "", false);
    // 76 characters, CR LF and four more make 82; offset 74 below is thus the last two characters
    // of the first line.
    EXPECT_EQ(e58.size(), 82u);
    EXPECT_EQ(e58.substr(74), "Fh\r\nYQ==");
    // Two full lines with one separator: 76 + 2 + 76. `EncodeFileBase64` would give 156, as it
    // ends the second line as well.
    EXPECT_EQ(EncodeMimeText(std::string(114, 'a'), "B", "", false).size(), 154u);

    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // 512 bytes encode to 684 characters, exactly nine full lines, so a break wrongly added after
    // the last one would show.
    const std::string encoded = EncodeMimeText(all + all, "B", "", false);
    for (size_t start = 0; start < encoded.size();) {
        size_t end = encoded.find("\r\n", start);
        if (end == std::string::npos)
            end = encoded.size();
        EXPECT_LE(end - start, 76u);
        // The first CR or LF after the start must be the one of the pair found above, which rules
        // out a lone CR or LF inside a line.
        EXPECT_EQ(encoded.find_first_of("\r\n", start), end == encoded.size() ? std::string::npos : end);
        start = end + 2;
    }
    EXPECT_EQ(DecodeMimeText("B", encoded), all + all);

    // An encoded word stays on one line however long its text.
    const std::string word = EncodeMimeText(all, "B", "utf-8", true);
    // A raw line break here would end the header line in the middle of the word.
    EXPECT_EQ(word.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(DecodeEncodedWords(word).text, all);
}

TEST(TransferCodec, QuotedPrintableOfTexts)
{
    // In a run of blanks at a line end just the last is escaped, since it shields those before it.
    // Lone CR or LF becomes CR LF. "From " at a line start and a line of a single dot are escaped
    // because mailbox files and SMTP give them a meaning. 76 plain characters fit one line; 160
    // split into 75 + 75 + 10, as the soft break's "=" takes the 76th column.
    const std::pair<std::string, std::string> vectors[] = {
        {"a=b", "a=3Db"},
        {"caf\xC3\xA9", "caf=C3=A9"},
        {"trailing  ", "trailing =20"},
        {"blank \r\nnext\t\r\nend", "blank=20\r\nnext=09\r\nend"},
        {"one\ntwo\rthree\r\n\r\n", "one\r\ntwo\r\nthree\r\n\r\n"},
        // Line ends after 8-bit text stay line breaks, not "=0D=0A".
        {"\xE4\xBD\xA0\xE5\xA5\xBD world\r\nsecond line\r\n", "=E4=BD=A0=E5=A5=BD=20world\r\nsecond line\r\n"},
        {"From here\r\n.\r\n", "=46rom here\r\n=2E\r\n"},
        {std::string(76, 'a'), std::string(76, 'a')},
        {std::string(160, 'a'),
         std::string(75, 'a') + "=\r\n" + std::string(75, 'a') + "=\r\n" + std::string(10, 'a')},
    };
    for (const auto &v : vectors)
        EXPECT_EQ(EncodeMimeText(v.first, "quoted-printable", "", false), v.second) << v.first;

    // Line ends are left out because a lone CR or LF is turned into CR LF and would not decode to
    // the same text.
    std::string bytes; // every byte but the line ends
    for (int i = 0; i < 256; ++i)
        if (i != '\r' && i != '\n')
            bytes += static_cast<char>(i);
    std::string chinese;
    for (int i = 0; i < 60; ++i)
        chinese += "\xE4\xBD\xA0\xE5\xA5\xBD, ";
    // The last text puts a blank after 74 characters and a tab after 75: escaped they need three
    // columns, giving 77 and 78, so a soft break must come in before the limit.
    const std::string texts[] = {
        bytes + "\r\n" + bytes,
        "\r\nfirst\r\n\r\n" + chinese + "\r\n" + std::string(300, '=') + " \t\r\nlast ",
        std::string(74, 'x') + " \r\n" + std::string(75, 'x') + "\t",
    };
    for (const std::string &text : texts) {
        const std::string encoded = EncodeMimeText(text, "Q", "", false);
        size_t hardBreaks = 0;
        for (size_t start = 0; start < encoded.size();) {
            size_t end = encoded.find("\r\n", start);
            if (end == std::string::npos)
                end = encoded.size();
            EXPECT_LE(end - start, 76u);
            if (end > start) {
                EXPECT_NE(encoded[end - 1], ' ');
                EXPECT_NE(encoded[end - 1], '\t');
                // A literal "=" is written as =3D, so a line ending in "=" is a soft break and
                // does not count. The last line counts only if CR LF follows it.
                if (encoded[end - 1] != '=' && end < encoded.size())
                    ++hardBreaks;
            } else if (end < encoded.size()) {
                // An empty line comes from a line end in the text itself, such as the one opening
                // the second text.
                ++hardBreaks;
            }
            start = end + 2;
        }
        size_t lineEnds = 0;
        for (size_t pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n", pos + 2))
            ++lineEnds;
        EXPECT_EQ(hardBreaks, lineEnds);
        // DEL and the first 8-bit value both occur in `bytes`, so they must have been escaped.
        EXPECT_EQ(encoded.find_first_of("\x80\x7F"), std::string::npos);
        EXPECT_EQ(DecodeMimeText("Q", encoded), text);
    }
}

TEST(TransferCodec, AttachmentNamesOfEncodedWords)
{
    // Blanks outside encoded words are dropped, even in a plain name; the charset stays empty if
    // there is no encoded word. An underscore in Q text decodes to a blank that is kept.
    stString r = DecodeEncodedWords("abc =?utf-8?B?5byg?=");
    EXPECT_EQ(r.text, "abc张");
    EXPECT_EQ(r.charset, "utf-8");
    r = DecodeEncodedWords("report 2016.doc");
    EXPECT_EQ(r.text, "report2016.doc");
    EXPECT_EQ(r.charset, "");
    r = DecodeEncodedWords("=?gbk?Q?a_b?=");
    EXPECT_EQ(r.text, "a b");
}

TEST(StringHelpers, SplitTrimFindReplace)
{
    // Empty parts are kept, so n separators give n + 1 parts, also when the text ends with one.
    EXPECT_EQ(SplitString("a  b", ' '), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(SplitString("a,", ','), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("   "), "");
    EXPECT_EQ(FindIgnoreCase("Apple Mail (2.3)", "APPLE MAIL"), 0u);
    // Unlike `std::string::find`, an empty search text is never found.
    EXPECT_EQ(FindIgnoreCase("abc", ""), std::string::npos);
    // The start offset limits the search, but the result still counts from the beginning of the
    // text.
    EXPECT_EQ(FindIgnoreCase("xAbAb", "ab", 2), 3u);
    EXPECT_EQ(FindLastIgnoreCase("abAB", "ab"), 2u);
    EXPECT_EQ(FindLastIgnoreCase("abAB", "ab", 1), 0u);
    // The bound is strict: from 0, a count equal to the length gives an empty string, while one
    // less works.
    EXPECT_EQ(SafeSubstr("abcde", 0, 5), "");
    EXPECT_EQ(SafeSubstr("abcde", 0, 4), "abcd");
    EXPECT_EQ(SafeSubstr("abcde", 5, 1), "");
    EXPECT_EQ(ReplaceAll("aXa", "a", "aa"), "aaXaa"); // inserted text is not searched again
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    // The result keeps the "@" and the closing bracket; a text without "@" gets a fixed
    // replacement.
    EXPECT_EQ(MessageIdDomain("<user@example.com>"), "@example.com>");
    EXPECT_EQ(MessageIdDomain("nobody"), "@unknow");
}

TEST(FileNames, SanitizedAndConfinedToOneFolder)
{
    std::string name = "a:b?.txt";
    SanitizeFileName(name);
    EXPECT_EQ(name, "a_b_.txt");
    // Both slash kinds separate folders and just the last part survives. If that part is empty,
    // "." or "..", the fallback is used. The literal "a\x01" "b" is split because the hex escape
    // would otherwise take in the b.
    const struct {
        std::string raw;
        std::string safe;
    } cases[] = {
        {"../../.bashrc", ".bashrc"},
        {"C:\\Documents\\report.doc", "report.doc"},
        {"", "fallback"},
        {".", "fallback"},
        {"..", "fallback"},
        {"dir/", "fallback"},
        {" spaced.txt ", "spaced.txt"},
        {std::string("a\x01" "b\x7F.txt"), "a_b_.txt"},
        {"<id@host>.png", "_id@host_.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SafeFileName(c.raw, "fallback"), c.safe) << c.raw;
    // Too long: cut to whole characters, the extension kept.
    std::string longName;
    // 300 bytes of three-byte characters plus ".pdf" exceed the limit of 200. The extension leaves
    // 196 bytes, room for at most 65 whole characters (195 bytes).
    for (int i = 0; i < 100; ++i)
        longName += "中";
    longName += ".pdf";
    const std::string cut = SafeFileName(longName, "x", 200);
    EXPECT_LE(cut.size(), 200u);
    EXPECT_EQ(cut.substr(cut.size() - 4), ".pdf");
    EXPECT_EQ((cut.size() - 4) % 3, 0u);
}

TEST(ContentTypes, ByExtension)
{
    EXPECT_EQ(ContentTypeByExtension("report.pdf"), "application/pdf");
    // The dot in the folder name must not be taken for the extension, and the case of the
    // extension does not matter.
    EXPECT_EQ(ContentTypeByExtension("dir.v2/photo.JPG"), "image/jpeg");
    // An unknown or absent type is reported as the text "NULL", not as an empty string.
    EXPECT_EQ(ContentTypeByExtension("noextension"), "NULL");
    EXPECT_EQ(ContentTypeByExtension(""), "NULL");
    EXPECT_EQ(ContentTypeByExtension("x.qqqzzzunknown"), "NULL");
}

TEST(FileHelpers, LengthsAndReads)
{
    testsupport::TempDir dir;
    WriteBytes(dir.file("f"), "hello");
    EXPECT_EQ(OpenFile(nullptr, "rb"), nullptr);
    EXPECT_EQ(OpenFile(dir.file("missing").c_str(), "rb"), nullptr);
    FILE *file = OpenFile(dir.file("f").c_str(), "rb");
    // The calls below need an open file, so the test stops here if there is none.
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FileLength(file), 5);
    EXPECT_EQ(FileSizeOf(file), 5u);
    // The zero fill ends the five bytes read, which the string comparison below relies on.
    char buffer[8] = {};
    // Reading all five bytes also shows that the two length calls left the position at the start
    // of the file.
    EXPECT_EQ(ReadFileBytes(file, buffer, 8), 5u);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(CloseFile(file), 0);
    // For a null file `FileLength` reports -1, while `FileSizeOf` gives 0, the same as for an
    // empty file.
    EXPECT_EQ(FileLength(nullptr), -1);
    EXPECT_EQ(FileSizeOf(nullptr), 0u);
    EXPECT_EQ(ReadFileBytes(nullptr, buffer, 8), 0u);
    EXPECT_NE(MakeRandomNumber(), MakeRandomNumber());
}

} // namespace
