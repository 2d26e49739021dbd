#include "textcodec/ImapUtf7.h"

#include "textcodec/TextHelpers.h"

#include <gtest/gtest.h>

using textcodec::DecodeImapUtf7;
using textcodec::EncodeImapUtf7;

namespace {

struct CodecCase {
    const char16_t *local;
    const char *encoded;
};

const CodecCase kCases[] = {
    {u"INBOX", "INBOX"},
    {u"a&b", "a&-b"},
    {u"\u4E2D\u6587", "&Ti1lhw-"},
    {u"\u6536\u4EF6\u7BB1/\u5DE5\u4F5C", "&ZTZO9nux-/&XeVPXA-"},
    {u"x\ty", "x&AAk-y"},
    {u"\U0001F600", "&2D3eAA-"},
    {u"a b~", "a b~"},          // a space and "~" are printable
    {u"\u007F", "&AH8-"},       // DEL is not
    {u"&&", "&-&-"},
    {u"\u00E9t\u00E9", "&AOk-t&AOk-"},
};

// A name as UTF-8, the form decoding gives.
std::string local(const char16_t *text)
{
    std::string out;
    for (const char16_t *p = text; *p; ++p) {
        char32_t cp = *p;
        if (cp >= 0xD800 && cp <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        textcodec::AppendUtf8(out, cp);
    }
    return out;
}

} // namespace

TEST(ImapUtf7, EncodesAndDecodesTheTable)
{
    for (const CodecCase &c : kCases) {
        EXPECT_EQ(EncodeImapUtf7(c.local), c.encoded) << c.encoded;
        EXPECT_EQ(DecodeImapUtf7(c.encoded), local(c.local)) << c.encoded;
    }
}

// Server names are untrusted: whatever the bytes, decoding gives a text and
// never reads past the input.
TEST(ImapUtf7, DecodesMalformedNamesWithoutFailing)
{
    const struct {
        std::string bytes;
        std::string decoded;
    } cases[] = {
        {"&Ti1lhw.txt", local(u"\u4E2D\u6587.txt")},   // run not closed by "-"
        {"abc&", "abc"},                                // "&" as the last byte
        {"&-", "&"},
        {"&2D0-x", local(u"\uFFFDx")},                 // high surrogate without its low half
        {"&3gA-", local(u"\uFFFD")},                   // low surrogate alone
        {"&2D3YPQ-", local(u"\uFFFD\uFFFD")},          // two high surrogates
        {"&AGEAYgBj-", "abc"},                          // ASCII inside a run is still text
        {"&AAAAYQ-b", ""},                              // a decoded NUL ends the name
        {"a\xff\xfe", local(u"a\uFFFD\uFFFD")},        // raw bytes that are not UTF-8
        {"caf\xc3\xa9", local(u"caf\u00E9")},          // raw UTF-8 from lax servers
        {"&&&&-", "&"},
        {"&!!!-", "!!!-"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeImapUtf7(c.bytes), c.decoded) << c.bytes;

    // Every short byte string decodes without crashing (the sanitizer build
    // watches the reads).
    const char alphabet[] = {'&', '-', 'A', '2', 'D', '/', ',', '+', 'z', '\0', '\x80', '\xff'};
    std::string bytes(4, 'A');
    for (char a : alphabet)
        for (char b : alphabet)
            for (char c : alphabet)
                for (char d : alphabet) {
                    bytes[0] = a;
                    bytes[1] = b;
                    bytes[2] = c;
                    bytes[3] = d;
                    DecodeImapUtf7(bytes);
                }
}

TEST(ImapUtf7, RoundTripsEveryPlaneOfText)
{
    const char16_t *samples[] = {u"\u6536\u4EF6\u7BB1&\u8349\u7A3F\u7BB1", u"a\U0001F600b\u00E9&-",
                                 u"\u0001\u001F \u007E\u007F", u"Ordner/Unterordner \u00FC"};
    for (const char16_t *s : samples)
        EXPECT_EQ(DecodeImapUtf7(EncodeImapUtf7(s)), local(s)) << local(s);
}
