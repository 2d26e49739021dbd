/*
 * Holds one text as UTF-16 and gives it out in a narrow encoding, with UTF-8 as the step between
 * in both directions. fromMultiByte fills the wide text, and toMultiByte fails until that has
 * happened. All narrow results share one buffer.
 */
#include "textcodec/WideStringConverter.h"

#include "textcodec/TextHelpers.h"

namespace textcodec {

namespace {

WideString Utf8ToUtf16(const std::string &utf8)
{
    // The input is well-formed UTF-8 here (every path below repairs it first).
    WideString out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        size_t length;
        const int32_t decoded = DecodeUtf8Char(utf8.data() + i, utf8.size() - i, length);
        char32_t cp = decoded < 0 ? 0xFFFD : static_cast<char32_t>(decoded);
        i += length;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

} // namespace

bool WideStringConverter::fromMultiByte(const char *text, unsigned codePage)
{
    std::string utf8;
    // A null or empty text skips the switch, so it succeeds with an empty result even for an
    // unknown code page.
    if (text && *text) {
        switch (codePage) {
        case kCodePageUtf8:
            utf8 = CharsetToUtf8(text, "UTF-8");
            break;
        case kCodePageGbk:
            utf8 = CharsetToUtf8(text, "GB18030");
            break;
        case kCodePageLocal:
            utf8 = AnsiToUtf8(text);
            break;
        default:
            return false;
        }
    }
    m_wide = Utf8ToUtf16(utf8);
    m_hasWide = true;
    return true;
}

bool WideStringConverter::toMultiByte(unsigned codePage)
{
    if (!m_hasWide)
        return false;
    const std::string utf8 = WideToUtf8(m_wide);
    switch (codePage) {
    case kCodePageUtf8:
    case kCodePageLocal:
        m_narrow = utf8;
        break;
    case kCodePageGbk:
        m_narrow = Utf8ToCharset(utf8, "GB18030");
        // Empty output from a text that is not empty means the converter is missing.
        if (m_narrow.empty() && !utf8.empty())
            return false;
        break;
    default:
        return false;
    }
    m_hasNarrow = true;
    return true;
}

const char *WideStringConverter::toUtf8()
{
    // The pointer leads into `m_narrow` and holds only until the next conversion or release().
    return toMultiByte(kCodePageUtf8) ? m_narrow.c_str() : nullptr;
}

const char *WideStringConverter::toAnsi()
{
    return toMultiByte(kCodePageLocal) ? m_narrow.c_str() : nullptr;
}

void WideStringConverter::release()
{
    // Swapping with an empty string gives the memory back, which clear() need not do.
    WideString().swap(m_wide);
    std::string().swap(m_narrow);
    m_hasWide = false;
    m_hasNarrow = false;
}

} // namespace textcodec
