#pragma once
// One conversion between multibyte text and UTF-16, holding both buffers.
// Used by the text helpers and by the address book's directory code.

#include <string>

namespace textcodec {

using WideString = std::u16string;

// Code pages the converter knows. The local code page is UTF-8 on this platform;
// bytes read as "local" that are not valid UTF-8 are taken as GB18030.
enum CodePage : unsigned {
    kCodePageLocal = 0,
    kCodePageGbk = 936,
    kCodePageUtf8 = 65001,
};

class WideStringConverter {
public:
    WideStringConverter() = default;
    ~WideStringConverter() { release(); }
    WideStringConverter(const WideStringConverter &) = delete;
    WideStringConverter &operator=(const WideStringConverter &) = delete;

    // Fills the wide buffer from a NUL-terminated text (null counts as empty).
    bool fromMultiByte(const char *text, unsigned codePage);
    bool fromUtf8(const char *text) { return fromMultiByte(text, kCodePageUtf8); }
    bool fromAnsi(const char *text) { return fromMultiByte(text, kCodePageLocal); }

    // Fills the narrow buffer from the wide buffer.
    bool toMultiByte(unsigned codePage);
    // The narrow buffer in UTF-8, or null when there is nothing to convert.
    const char *toUtf8();
    // The narrow buffer in the local code page, or null on failure.
    const char *toAnsi();

    // The wide buffer (null before any conversion).
    const char16_t *wide() const { return m_hasWide ? m_wide.c_str() : nullptr; }
    const WideString &wideString() const { return m_wide; }

    void release();

private:
    WideString m_wide;
    std::string m_narrow;
    bool m_hasWide = false;
    bool m_hasNarrow = false;
};

} // namespace textcodec
