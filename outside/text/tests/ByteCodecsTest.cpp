/*
 * Pins down the Base64, quoted-printable, hex digit and URL codecs with fixed inputs and exact
 * expected output, much of it on damaged text. The tables of decode cases run through the string
 * decoders; for Base64 and quoted-printable the matching size functions must agree with them. The
 * buffer forms are checked for their return value, their bound and their terminator. Encoders are
 * compared with literal output, and several results go back through the decoder. Buffers and
 * tables are local to each test, so the tests do not depend on their order.
 */
#include "textcodec/ByteCodecs.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace textcodec;

namespace {

// Both sides are std::string, not char pointers, because a decoded value may hold a NUL, which
// comparison by length still sees.
struct DecodeCase {
    std::string encoded;
    std::string decoded;
};

TEST(Base64Decoder, KnownVectorsAndDamagedInput)
{
    const DecodeCase cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        {"Zm9v\r\nYmFy\r\n", "foobar"},
        {"QU|JD", "ABC"},           // a character outside the alphabet is skipped
        {"Q|UJDQUJD\nQU", "ABCABCA"}, // groups read whole again after a skipped one
        {"QQ==Qg==", "AB"},         // two encodings run together
        {"=QUJD", ""},              // a group starting with '=' ends the text
        {"QUJ", "AB"},              // a group cut short by the end is padded
        {std::string("AAEC/w==", 8), std::string("\x00\x01\x02\xFF", 4)},
    };
    for (const DecodeCase &c : cases) {
        EXPECT_EQ(DecodeBase64(c.encoded), c.decoded) << c.encoded;
        // The size has to follow the same skipping and padding rules as the decoder: "QU|JD" has
        // five characters but counts as 3 bytes, and "QQ==Qg==" as 2.
        EXPECT_EQ(Base64DecodedSize(c.encoded.data(), c.encoded.size()), c.decoded.size()) << c.encoded;
    }
}

TEST(Base64Decoder, BufferFormRespectsCapacityAndNul)
{
    char out[8];
    // The capacity counts text bytes without the terminator: with 2, 'A' and 'B' are stored and
    // the NUL goes to out[2]. That is why the calls below pass 7 for an 8-byte buffer.
    EXPECT_EQ(DecodeBase64Text("QUJD", 4, out, 2), 2u);
    EXPECT_STREQ(out, "AB");
    EXPECT_EQ(DecodeBase64Text("QUJDQUJD", 4, out, 7), 3u); // only `length` characters are read
    EXPECT_EQ(DecodeBase64Text("QUJ\0D", 5, out, 7), 0u);  // a group cut by a NUL is dropped
    // A writable array, since the result overwrites its own source. Eight characters shrink to two
    // 3-byte UTF-8 characters plus a NUL.
    char text[] = "5L2g5aW9";
    EXPECT_EQ(DecodeBase64InPlace(text), 6u);
    EXPECT_STREQ(text, "你好");
}

TEST(Base64Decoder, BlockAndGroupForms)
{
    char out[8] = {};
    EXPECT_EQ(DecodeBase64Block("QUJD", 4, out, 8), 3u);
    EXPECT_EQ(std::string(out, 3), "ABC");
    EXPECT_EQ(DecodeBase64Block("QUI", 3, out, 8), 2u); // a final group of k characters gives k-1 bytes
    // The capacity may fall inside a group: two of its three bytes are still delivered.
    EXPECT_EQ(DecodeBase64Block("QUJD", 4, out, 2), 2u);
    // Starts at a non-zero value to show that the decoder adds to the counter: 5 + 6 decoded bytes
    // = 11.
    size_t counter = 5;
    EXPECT_EQ(DecodeBase64ToString("Zm9v\r\nYmFy", 10, counter), "foobar");
    EXPECT_EQ(counter, 11u);
    // These are alphabet positions, not characters. The first byte is 16 << 2 | 20 >> 4 = 65, 'A'.
    const uint8_t group[4] = {16, 20, 9, 3}; // "QUJD"
    uint8_t bytes[3];
    DecodeBase64Group(group, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), 3), "ABC");
}

TEST(QuotedPrintableDecoder, KnownVectorsAndDamagedInput)
{
    const DecodeCase cases[] = {
        {"a=3Db", "a=b"},
        {"ab=\r\ncd", "abcd"},
        {"ab=\ncd", "abcd"},
        {"ab= \t\r\ncd", "abcd"}, // blanks a mailer left before a soft break
        {"=E4=BD=A0", "你"},
        {"=e4=bd=a0", "你"},
        {"=4Z", "=4Z"}, // no escape: kept as written
        {"50%=", "50%"},
        {"x=", "x"},
        {"tab\there", "tab\there"},
        {"=00", std::string(1, '\0')},
    };
    for (const DecodeCase &c : cases) {
        EXPECT_EQ(DecodeQuotedPrintable(c.encoded), c.decoded) << c.encoded;
        // Soft breaks count as nothing and broken escapes at their full length, so "=4Z" has size
        // 3.
        EXPECT_EQ(QuotedPrintableDecodedSize(c.encoded.data(), c.encoded.size()), c.decoded.size()) << c.encoded;
    }
    char out[8];
    EXPECT_EQ(DecodeQuotedPrintableText("a=00b", 5, out, 7), 2u); // a NUL would end a C text
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(DecodeQuotedPrintableText("abcdef", 6, out, 3), 3u);
    EXPECT_EQ(DecodeQuotedPrintableText(nullptr, 6, out, 3), 0u);
}

TEST(Base64Encoder, LineRulesAndBounds)
{
    // 57 bytes are 19 groups, exactly one line of 76 characters. A full line gets its CRLF even
    // with nothing after it, hence 78; the 58th byte adds a group of 4 without a break, hence 82.
    const std::string bytes57(57, 'a'), bytes58(58, 'a');
    char out[128];
    size_t n = EncodeBase64(reinterpret_cast<const uint8_t *>(bytes57.data()), 57, out, sizeof out, true);
    EXPECT_EQ(n, 78u);
    EXPECT_EQ(std::string(out + 76, 2), "\r\n");
    n = EncodeBase64(reinterpret_cast<const uint8_t *>(bytes58.data()), 58, out, sizeof out, true);
    EXPECT_EQ(n, 82u);
    EXPECT_EQ(std::string(out + 78), "YQ==");
    // A small output stops the encoding and is never overrun.
    char small[7] = {'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // "abcdef" needs 8 characters. With room for 6 only the first whole group is written, and
    // small[6], just past the bound, must keep its 'x'.
    n = EncodeBase64(reinterpret_cast<const uint8_t *>("abcdef"), 6, small, 6, false);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(small, 4), "YWJj");
    EXPECT_EQ(small[6], 'x');
    // A line length of 0 means no line breaks.
    EXPECT_EQ(EncodeBase64String("foobar", 0), "Zm9vYmFy");
    const std::string long64 = EncodeBase64String(bytes58, 76);
    EXPECT_EQ(long64.substr(76, 2), "\r\n");
    EXPECT_EQ(DecodeBase64(long64), bytes58);
    EXPECT_EQ(EncodeBase64CText("foo", out, sizeof out), 4u);
    EXPECT_STREQ(out, "Zm9v");
}

TEST(QuotedPrintableEncoder, EscapesAndSoftBreaks)
{
    char out[256];
    EXPECT_EQ(EncodeQuotedPrintableCText("a=b", out, sizeof out), 5u);
    EXPECT_STREQ(out, "a=3Db");
    // A byte above 0x7F is negative where char is signed; it must still come out as two hex
    // digits.
    EncodeQuotedPrintableCText("\xE4", out, sizeof out);
    EXPECT_STREQ(out, "=E4");
    const std::string line(100, 'x');
    const size_t n =
        EncodeQuotedPrintable(reinterpret_cast<const uint8_t *>(line.data()), line.size(), out, sizeof out, true);
    const std::string encoded(out, n);
    EXPECT_NE(encoded.find("=\r\n"), std::string::npos);
    EXPECT_EQ(encoded.back(), '=');
    // The closing '=' is cut off first, so the round trip rests on the soft breaks inside the text
    // alone.
    EXPECT_EQ(DecodeQuotedPrintable(encoded.substr(0, encoded.size() - 1)), line);
    // An escape that does not fit is not started.
    char tiny[4] = {'y', 'y', 'y', 'y'};
    // One escape takes three characters, yet four bytes of output are not enough here. The
    // terminator is written all the same, which clears tiny[0].
    EXPECT_EQ(EncodeQuotedPrintable(reinterpret_cast<const uint8_t *>("\xE4\xE4"), 2, tiny, 4, false), 0u);
    EXPECT_EQ(tiny[0], '\0');
}

TEST(QuotedPrintableEncoder, TextModeRoundTrips)
{
    const std::string texts[] = {
        "plain line\r\nsecond line with trailing blank \r\nend",
        std::string(200, 'y') + "\r\n" + "你好, =sign and\ttab\t",
        "lone\rcarriage return",
    };
    for (const std::string &text : texts) {
        const std::string encoded = EncodeQuotedPrintableString(text);
        size_t start = 0;
        // Walks the encoded lines: each may have at most 76 characters, a soft break's '='
        // included, and none may end in a blank, which mailers may strip. A sample must not begin
        // with a line break, or end - 1 would wrap below zero. After the last line, start passes
        // the size and ends the loop.
        while (start < encoded.size()) {
            size_t end = encoded.find("\r\n", start);
            if (end == std::string::npos)
                end = encoded.size();
            EXPECT_LE(end - start, 76u);
            EXPECT_NE(encoded[end - 1], ' ');
            start = end + 2;
        }
        EXPECT_EQ(DecodeQuotedPrintable(encoded), text);
    }
}

TEST(HexDigits, OnlyTheSixteenDigitsHaveAValue)
{
    const struct {
        char c;
        int value;
    } cases[] = {
        {'0', 0}, {'9', 9}, {'A', 10}, {'a', 10}, {'F', 15}, {'f', 15},
        {'G', -1}, {'g', -1}, {'z', -1}, {'Z', -1}, {' ', -1}, {'%', -1}, {'\0', -1}, {'\xE4', -1},
    };
    // Failures print the character's code, as NUL and 0xE4 are not readable as text.
    for (const auto &c : cases)
        EXPECT_EQ(HexDigitValue(c.c), c.value) << int(c.c);
    EXPECT_EQ(HexDigit(11), 'B');
    EXPECT_EQ(HexDigit(0x1F), 'F'); // the low four bits only
}

TEST(UrlCodec, EscapesAndTextThatIsNoEscape)
{
    EXPECT_EQ(UrlEncode("a b/你"), "a+b%2F%E4%BD%A0");
    EXPECT_EQ(UrlEncode("-_.~"), "-_.~");
    const DecodeCase url[] = {
        {"a+b%2F%E4%BD%A0", "a b/你"},
        {"%41%62", "Ab"},
        {"100%", "100%"},   // too short for an escape
        {"50%2", "50%2"},
        {"%zz", "%zz"},     // not hex: stays text
        {"%4z%z4", "%4z%z4"},
        {"%%41", "%A"},     // the first '%' starts no escape, the second does
        {"%00", std::string(1, '\0')},
    };
    for (const DecodeCase &c : url)
        EXPECT_EQ(UrlDecode(c.encoded), c.decoded) << c.encoded;
    EXPECT_EQ(PercentDecode("a+b%20c%zz"), "a+b c%zz"); // '+' stays in an RFC 2231 value
    // The encoder must escape a literal '+' and '%' itself, or decoding would turn the '+' into a
    // blank.
    EXPECT_EQ(UrlDecode(UrlEncode("x+y %zz 你")), "x+y %zz 你");
}

} // namespace
