#include "textcodec/TextOrder.h"

#include <gtest/gtest.h>

using namespace textcodec;

namespace {

TEST(Gb18030Collation, OrdersAsGb18030Bytes)
{
    struct Case {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {
        {"阿", "李", -1},                 // B0A2 < C0EE
        {"李", "张", -1},                 // C0EE < D5C5
        {"张", "张", 0},
        {"Zhang", "阿", -1},              // ASCII before every two-byte code
        {"张", "张三", -1},               // a prefix first
        {"李四", "张三", -1},
        {"\xc2\x80", "\xef\xbf\xbf", -1},  // U+0080 (81308130) before U+FFFF (8431A439)
        {"\xef\xbf\xbf", "\xf0\x90\x80\x80", -1},  // the BMP before U+10000 (90308130)
        {"\xee\x80\x80", "阿", -1},       // U+E000 is AAA1 in GB18030
        {"\xff", "\xff", 0},              // bytes that are not UTF-8 have a fixed place
        {"a\xff", "a\xfe", 1},
        {"\xe5\xbc", "张", 1},            // a cut-off character sorts by its bytes (E5 > D5)
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CompareGb18030(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareGb18030(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(UnicodeUpper, UpperCasesLettersAndKeepsTheRest)
{
    struct Case {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"zhang@example.com", "ZHANG@EXAMPLE.COM"},
        {"éàüß", "ÉÀÜß"},
        {"αβγ", "ΑΒΓ"},
        {"привет", "ПРИВЕТ"},
        {"ａｂｃ１", "ＡＢＣ１"},
        {"张三abc", "张三ABC"},
        {"한글ꙁa", "한글ꙀA"},           // caseless Hangul beside a Cyrillic letter of U+A6xx
        {"\xe4\xb8" "a\xe4", "\xe4\xb8" "A\xe4"}, // a Chinese character cut short stays as its bytes
        {"\xff\x61", "\xff\x41"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ToUpperUtf8(c.in), c.out) << c.in;
}

} // namespace
