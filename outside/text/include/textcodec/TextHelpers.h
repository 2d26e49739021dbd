#pragma once
// Charset conversions and small byte-text tests shared by the MIME parser, the
// composer, the address book, the core and the outside libraries. Nothing here throws or fails loudly: a text
// that cannot be converted comes back as close to its meaning as possible, with
// U+FFFD in place of bytes that belong to no character.

#include "textcodec/WideStringConverter.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace textcodec {

// --- charsets -------------------------------------------------------------

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates).
bool IsValidUtf8(const char *data, size_t size);
inline bool IsValidUtf8(const std::string &text) { return IsValidUtf8(text.data(), text.size()); }

// The bytes as UTF-8: themselves when they are valid UTF-8, else read as
// GB18030 (texts of Chinese Windows mailers and older stores; GB18030 holds GBK
// and GB2312 and reads every byte sequence to something).
std::string Utf8OrGb18030ToUtf8(const std::string &bytes);

// Decodes bytes of the named charset into UTF-8 (iconv). GB2312 and GBK are read
// as GB18030, ISO-8859-1 and US-ASCII as Windows-1252. An empty or unknown
// charset means: UTF-8 when the bytes are valid UTF-8, else GB18030. Bytes that
// fit no character become U+FFFD; the rest of the text is kept.
std::string CharsetToUtf8(const std::string &bytes, const std::string &charset);

// True when the label names a charset that CharsetToUtf8 reads by its name
// (not an empty, unknown or "us-ascii"-like label, which it guesses).
bool IsKnownCharset(const std::string &charset);

// UTF-8 to another charset (iconv, characters it cannot hold become '?').
// Empty result only for an empty text or an unknown charset.
std::string Utf8ToCharset(const std::string &utf8, const std::string &charset);

// --- UTF-8, UTF-16 and the local code page -------------------------------

WideString Utf8ToWide(const char *utf8);
std::string WideToUtf8(const WideString &wide);
// UTF-8 to UTF-32 and back; a byte that starts no well-formed character, and a
// value that is no character (a surrogate, above U+10FFFF), becomes U+FFFD.
std::u32string Utf8ToUtf32(const std::string &utf8);
std::string Utf32ToUtf8(const std::u32string &text);
// Appends one code point (not checked) as UTF-8.
void AppendUtf8(std::string &out, char32_t cp);
// The code point of the UTF-8 character at `data` (at most `left` bytes) and
// its byte count in `length`; -1 with a length of 1 for a byte that starts no
// well-formed character (overlong forms, surrogates, a sequence cut short).
int32_t DecodeUtf8Char(const char *data, size_t left, size_t &length);
// Local code page (UTF-8, or GB18030 when not valid UTF-8) to UTF-8.
std::string AnsiToUtf8(const char *text);
std::string AnsiToUtf8(const std::string &text);
// UTF-8 to the local code page; the local code page is UTF-8, so the bytes stay.
std::string Utf8ToAnsi(const char *utf8);
// A text of the given charset as a file-system path in the local code page.
std::string ToLocalCodePage(const std::string &text, const std::string &charset);

// --- byte-text tests --------------------------------------------------------

// True when two consecutive bytes both have the high bit set.
bool HasDoubleByteText(const char *text);
// Writes "utf-8" or "gbk" into `charset` (at least 6 bytes); always 0.
int GuessCharset(const char *text, char *charset);
// Cuts `text` to at most `limit` bytes without splitting a UTF-8 character, and
// from the first broken sequence on. 0 and no change when shorter than `limit`.
size_t TruncateUtf8(char *text, size_t limit);
// Cuts a lone GBK lead byte at the end of the text; gives the new length.
size_t TruncateGbk(char *text);
// Where the final run of single-byte characters of a "gbk", "gb2312" or "utf-8"
// text begins; -1 when the text ends in a multibyte character or for any other
// charset.
long FindTrailingAscii(const char *text, size_t length, const char *charset);

// --- file names -------------------------------------------------------------

// Each of \ / : * ? " < > | becomes '_'.
void SanitizeFileName(std::string &name);
// A name that is safe as one file in a folder: the last path component only,
// SanitizeFileName, control characters replaced, "", "." and ".." refused (the
// fallback is used), cut to at most `maxBytes` keeping the extension and whole
// UTF-8 characters.
std::string SafeFileName(const std::string &name, const std::string &fallback, size_t maxBytes = 200);

// --- comparisons ------------------------------------------------------------

// Difference of the first differing characters after ASCII lower-casing.
int CompareNoCase(const char *a, const char *b);
int CompareNoCaseN(const char *a, const char *b, size_t n);
// 0 when equal ignoring ASCII case, -1 when either is empty, else the order.
int CompareIgnoreCase(const std::string &a, const std::string &b);
// ASCII lower case.
std::string ToLowerAscii(std::string text);

} // namespace textcodec
