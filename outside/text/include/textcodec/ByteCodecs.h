#pragma once
// Bounded base64 and quoted-printable codecs over caller-supplied buffers, and
// their string forms used for whole bodies; hex digits and URL escapes. Every
// decoder skips what it cannot read and never writes past the capacity it is
// given.

#include <cstddef>
#include <cstdint>
#include <string>

namespace textcodec {

// --- decoders ---------------------------------------------------------------

// Base64 of at most `length` characters (stops at a NUL) into `out`, at most
// `capacity` bytes plus a terminating NUL (so `out` holds capacity + 1 bytes).
// Characters outside the alphabet are skipped; a group ending in '=' gives one
// or two bytes and decoding goes on (concatenated encodings read right); a group
// starting with '=' ends it. Gives the bytes written.
size_t DecodeBase64Text(const char *text, size_t length, char *out, size_t capacity);
// Quoted-printable in the same way: soft breaks vanish, "=XY" is one byte, a '='
// that starts no valid escape is copied as it stands. NUL results are dropped.
size_t DecodeQuotedPrintableText(const char *text, size_t length, char *out, size_t capacity);

// Whole-buffer forms; binary-safe (NUL bytes in the result are kept).
std::string DecodeBase64(const char *text, size_t length);
inline std::string DecodeBase64(const std::string &text) { return DecodeBase64(text.data(), text.size()); }
std::string DecodeQuotedPrintable(const char *text, size_t length);
inline std::string DecodeQuotedPrintable(const std::string &text)
{
    return DecodeQuotedPrintable(text.data(), text.size());
}

// Byte counts the two whole-buffer decoders would produce.
size_t Base64DecodedSize(const char *text, size_t length);
size_t QuotedPrintableDecodedSize(const char *text, size_t length);

// Decodes four 6-bit values into three bytes.
void DecodeBase64Group(const uint8_t in[4], uint8_t out[3]);
// Base64 through a table over '+'..'z'; a final group of k characters gives k-1
// bytes. Gives the bytes written (at most `capacity`).
size_t DecodeBase64Block(const char *text, size_t length, char *out, size_t capacity);
// Decodes into a new string skipping CR and LF; adds the bytes made to `counter`.
std::string DecodeBase64ToString(const char *text, size_t length, size_t &counter);

// In-place forms over a NUL-terminated text; give the new length.
size_t DecodeBase64InPlace(char *text);
size_t DecodeQuotedPrintableInPlace(char *text);

// --- encoders ---------------------------------------------------------------

// Encodes up to three bytes (`count` of them count) into four characters.
void EncodeBase64Group(const uint8_t *in, char out[4], int count);
// Base64 into a zero-filled `out` of `outSize` bytes; with line breaks CR LF
// follows every 76 characters. Gives the characters written.
size_t EncodeBase64(const uint8_t *data, size_t length, char *out, size_t outSize, bool lineBreaks);
// Quoted-printable (see the implementation for the byte classes); with soft
// breaks, "=" CR LF after 75 characters on a line and a final "=".
size_t EncodeQuotedPrintable(const uint8_t *data, size_t length, char *out, size_t outSize,
                             bool softBreaks);
// Whole-string forms: base64 in lines of `lineLength` (0: one line) joined by
// CR LF; quoted-printable of text (RFC 2045: line ends kept, lines of at most
// 76 characters, trailing blanks and '=' escaped).
std::string EncodeBase64String(const uint8_t *data, size_t length, size_t lineLength);
inline std::string EncodeBase64String(const std::string &data, size_t lineLength)
{
    return EncodeBase64String(reinterpret_cast<const uint8_t *>(data.data()), data.size(), lineLength);
}
std::string EncodeQuotedPrintableString(const std::string &data);

// NUL-terminated forms: base64 with line breaks, quoted-printable without soft
// breaks. `out` holds `outSize` bytes.
size_t EncodeBase64CText(const char *text, char *out, size_t outSize);
size_t EncodeQuotedPrintableCText(const char *text, char *out, size_t outSize);

// --- hex and URL escapes -------------------------------------------------------

// The value of one hex digit (either case), -1 for any other character. The one
// hex reader of the system: every escape decoder here and elsewhere uses it.
int HexDigitValue(char c);
// The upper-case hex digit of the low four bits of `value`.
char HexDigit(int value);
// Form encoding: letters, digits and "-_.~" stay, a blank becomes '+', every
// other byte "%XY".
std::string UrlEncode(const std::string &text);
// '+' becomes a blank and "%XY" one byte; a '%' not followed by two hex digits
// stays as written ("%zz" and "100%" are text).
std::string UrlDecode(const std::string &text);
// Only "%XY" escapes, as in RFC 2231 parameter values ('+' stays '+').
std::string PercentDecode(const std::string &text);

} // namespace textcodec
