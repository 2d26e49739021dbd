// Modified UTF-7 of IMAP mailbox names.

#include "textcodec/ImapUtf7.h"

#include "textcodec/TextHelpers.h"

#include <cstdint>

namespace textcodec {
namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";
const int kInvalid = 64;

bool isPrintable(char16_t unit)
{
    return unit >= 0x20 && unit <= 0x7E;
}

const uint32_t kReplacement = 0xFFFD;

} // namespace

std::string EncodeImapUtf7(const std::u16string &name)
{
    // The name's UTF-16 units are what a shifted run carries, so they are
    // taken as they are (a surrogate pair stays a pair).
    std::string out;
    bool inRun = false;
    uint32_t bits = 0;
    int count = 0;
    auto flush = [&]() {
        if (count > 0)
            out += kAlphabet[(bits << (6 - count)) & 0x3F];
        out += '-';
        inRun = false;
        bits = 0;
        count = 0;
    };
    for (const char16_t unit : name) {
        if (isPrintable(unit)) {
            if (inRun)
                flush();
            out += static_cast<char>(unit);
            if (unit == '&')
                out += '-';
            continue;
        }
        if (!inRun) {
            out += '&';
            inRun = true;
        }
        bits = (bits << 16) | unit;
        count += 16;
        while (count > 5) {
            count -= 6;
            out += kAlphabet[(bits >> count) & 0x3F];
        }
        bits &= (1u << count) - 1;
    }
    if (inRun)
        flush();
    return out;
}

std::string DecodeImapUtf7(const std::string &bytes)
{
    static const auto table = [] {
        struct Table {
            unsigned char value[256];
        } t;
        for (int i = 0; i < 256; ++i)
            t.value[i] = kInvalid;
        for (int i = 0; i < 64; ++i)
            t.value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
        return t;
    }();

    const size_t n = bytes.size();
    auto at = [&](size_t i) -> unsigned char { return i < n ? static_cast<unsigned char>(bytes[i]) : 0; };

    std::string out;
    out.reserve(static_cast<size_t>(n));
    size_t i = 0;
    while (i < n) {
        const unsigned char b = at(i);
        if (b != '&') {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        if (at(i + 1) == '-') {
            out += '&';
            i += 2;
            continue;
        }
        // A shifted run: base64 of UTF-16 units, ended by "-" or by the first
        // byte outside the alphabet (which is then read as an ordinary byte).
        ++i;
        uint32_t bits = 0;
        int count = 0;
        uint32_t high = 0;  // a high surrogate waiting for its low half
        while (i < n && table.value[at(i)] != kInvalid) {
            bits = ((bits << 6) | table.value[at(i)]) & 0x3FFFFF;
            count += 6;
            ++i;
            if (count < 16)
                continue;
            count -= 16;
            const uint32_t unit = (bits >> count) & 0xFFFF;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (high)
                    AppendUtf8(out, kReplacement);
                high = unit;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUtf8(out, high ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : kReplacement);
                high = 0;
            } else {
                if (high)
                    AppendUtf8(out, kReplacement);
                high = 0;
                AppendUtf8(out, unit);
            }
        }
        if (high)
            AppendUtf8(out, kReplacement);
        if (at(i) == '-' && i < n)
            ++i;
    }
    // The name ends at the first zero byte, as a C text would.
    const size_t zero = out.find('\0');
    if (zero != std::string::npos)
        out.resize(zero);
    // Raw bytes of lax servers pass through above; what is not UTF-8 among
    // them becomes U+FFFD here.
    return IsValidUtf8(out) ? out : Utf32ToUtf8(Utf8ToUtf32(out));
}

} // namespace textcodec
