#include "textcodec/TextOrder.h"

#include "textcodec/TextHelpers.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <vector>

namespace textcodec {

namespace {

// A character's GB18030 bytes packed big-endian from the top of a 32-bit
// number. GB18030 is prefix-free (a 2-byte code's second byte is never
// 0x30-0x39, a 4-byte code's always is), so comparing these numbers
// character by character gives the byte order of the whole encodings.
std::uint32_t packBytes(const unsigned char *b, std::size_t n)
{
    std::uint32_t key = 0;
    for (std::size_t i = 0; i < 4; ++i)
        key = (key << 8) | (i < n ? b[i] : 0);
    return key;
}

// Keys of the Basic Multilingual Plane, taken from the C library's GB18030
// converter once; the planes above follow GB18030's linear four-byte range.
const std::vector<std::uint32_t> &bmpKeys()
{
    static const std::vector<std::uint32_t> keys = [] {
        std::vector<std::uint32_t> table(0x10000);
        iconv_t cd = iconv_open("GB18030", "UTF-32LE");
        for (std::uint32_t cp = 0; cp < 0x10000; ++cp) {
            // Without a converter (or for a code it lacks) the key sits
            // behind every real GB18030 code, in code point order.
            table[cp] = 0xFF000000u | cp;
            if (cd == reinterpret_cast<iconv_t>(-1) || (cp >= 0xD800 && cp <= 0xDFFF))
                continue;
            unsigned char in[4] = {static_cast<unsigned char>(cp), static_cast<unsigned char>(cp >> 8), 0, 0};
            unsigned char out[8];
            char *inp = reinterpret_cast<char *>(in);
            char *outp = reinterpret_cast<char *>(out);
            std::size_t inLeft = 4;
            std::size_t outLeft = sizeof out;
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0) {
                const std::size_t n = sizeof out - outLeft;
                if (n == 1 || n == 2 || n == 4)
                    table[cp] = packBytes(out, n);
            }
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        return table;
    }();
    return keys;
}

std::uint32_t supplementaryKey(std::int32_t cp)
{
    std::uint32_t linear = static_cast<std::uint32_t>(cp - 0x10000);
    unsigned char b[4];
    b[3] = static_cast<unsigned char>(0x30 + linear % 10);
    linear /= 10;
    b[2] = static_cast<unsigned char>(0x81 + linear % 126);
    linear /= 126;
    b[1] = static_cast<unsigned char>(0x30 + linear % 10);
    linear /= 10;
    b[0] = static_cast<unsigned char>(0x90 + linear);
    return packBytes(b, 4);
}

std::uint32_t keyAt(std::string_view s, std::size_t i, std::size_t &length)
{
    const std::int32_t cp = DecodeUtf8Char(s.data() + i, s.size() - i, length);
    if (cp < 0)
        return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << 24;
    if (cp < 0x80)
        return static_cast<std::uint32_t>(cp) << 24;
    return cp < 0x10000 ? bmpKeys()[static_cast<std::size_t>(cp)] : supplementaryKey(cp);
}

locale_t utf8Locale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

int CompareGb18030(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        std::size_t la;
        std::size_t lb;
        const std::uint32_t ka = keyAt(a, i, la);
        const std::uint32_t kb = keyAt(b, j, lb);
        if (ka != kb)
            return ka < kb ? -1 : 1;
        i += la;
        j += lb;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

std::string ToUpperUtf8(std::string_view utf8)
{
    std::string out;
    AppendUpperUtf8(utf8, out);
    return out;
}

void AppendUpperUtf8(std::string_view utf8, std::string &out)
{
    out.reserve(out.size() + utf8.size());
    const locale_t locale = utf8Locale();
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead >= 'a' && lead <= 'z' ? lead - 'a' + 'A' : lead);
            ++i;
            continue;
        }
        // U+3000..U+9FFF (CJK, kana) and U+B000..U+CFFF (Hangul) have no
        // case: copied as they stand, which is most of a Chinese text.
        if (((lead >= 0xE3 && lead <= 0xE9) || lead == 0xEB || lead == 0xEC) && utf8.size() - i >= 3 &&
            (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80 &&
            (static_cast<unsigned char>(utf8[i + 2]) & 0xC0) == 0x80) {
            out.append(utf8.data() + i, 3);
            i += 3;
            continue;
        }
        std::size_t length;
        const std::int32_t cp = DecodeUtf8Char(utf8.data() + i, utf8.size() - i, length);
        if (cp < 0)
            out += utf8[i];
        else if (locale)
            AppendUtf8(out, static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), locale)));
        else
            out.append(utf8, i, length);
        i += length;
    }
}

} // namespace textcodec
