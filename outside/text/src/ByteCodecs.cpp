/*
 * Turns bytes into base64, quoted-printable and percent-escaped text and back, for raw buffers and
 * for strings. The base64 and quoted-printable decoders are one template each, which push bytes
 * into a sink that stores or only counts them; a sink that is full ends the decoding.
 * DecodeBase64Block stands apart with its own table and loop. The thin entry points at the top
 * differ in whether a NUL ends the input, whether the output is terminated and who owns the
 * buffer. The only shared state is constant tables, so calls need no order among themselves.
 */
#include "textcodec/ByteCodecs.h"

#include <cctype>
#include <cstring>

namespace textcodec {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct Base64Table {
    signed char value[256];
    Base64Table()
    {
        // Every byte starts as -1, "not in the alphabet". The element type is signed char because
        // plain char may be unsigned, and then the tests for a negative value would never hold.
        std::memset(value, -1, sizeof value);
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
};
const Base64Table kTable;

// Sinks receive decoded bytes; put() answers false once nothing more fits.
struct BufferSink {
    char *out;
    size_t capacity;
    size_t written = 0;
    bool put(unsigned char b)
    {
        if (written >= capacity)
            return false;
        out[written++] = static_cast<char>(b);
        return true;
    }
};

struct CountSink {
    size_t count = 0;
    bool put(unsigned char)
    {
        ++count;
        return true;
    }
};

// The one base64 reader behind every decoder here, so that sizes and contents
// always agree. Characters outside the alphabet are skipped; '=' closes a group.
template <class Sink>
void Base64Core(const char *text, size_t length, bool stopAtNul, Sink &sink)
{
    char quad[4];
    // Number of characters waiting in quad; it is below 4 whenever the loop comes round.
    int k = 0;
    size_t i = 0;
    bool cutByNul = false;
    // Decodes the four characters in quad and returns false when decoding must end: the sink is
    // full, or a '=' stands in the first two places, where not even one byte is complete. A '=' in
    // the third or fourth place gives one or two bytes and returns true, so another padded piece
    // may follow. "QQ==" has v0 = 16 and v1 = 16, which gives (16 << 2) | (16 >> 4) = 65, the
    // letter A.
    auto flush = [&](void) -> bool {
        if (quad[0] == '=' || quad[1] == '=')
            return false;
        const unsigned v0 = static_cast<unsigned>(kTable.value[static_cast<unsigned char>(quad[0])]);
        const unsigned v1 = static_cast<unsigned>(kTable.value[static_cast<unsigned char>(quad[1])]);
        if (!sink.put(static_cast<unsigned char>((v0 << 2) | (v1 >> 4))))
            return false;
        if (quad[2] == '=')
            return true;
        const unsigned v2 = static_cast<unsigned>(kTable.value[static_cast<unsigned char>(quad[2])]);
        if (!sink.put(static_cast<unsigned char>(((v1 & 0x0F) << 4) | (v2 >> 2))))
            return false;
        if (quad[3] == '=')
            return true;
        const unsigned v3 = static_cast<unsigned>(kTable.value[static_cast<unsigned char>(quad[3])]);
        return sink.put(static_cast<unsigned char>(((v2 & 0x03) << 6) | v3));
    };
    for (; i < length; ++i) {
        // Whole groups of four alphabet characters (nearly all of a body)
        // are decoded at once; anything else takes the careful way below.
        while (k == 0 && length - i >= 4) {
            const int v0 = kTable.value[static_cast<unsigned char>(text[i])];
            const int v1 = kTable.value[static_cast<unsigned char>(text[i + 1])];
            const int v2 = kTable.value[static_cast<unsigned char>(text[i + 2])];
            const int v3 = kTable.value[static_cast<unsigned char>(text[i + 3])];
            // -1 has all its bits set, so the OR is negative as soon as one of the four is outside
            // the alphabet. That includes '=' and NUL, which therefore always reach the code
            // below.
            if ((v0 | v1 | v2 | v3) < 0)
                break;
            if (!sink.put(static_cast<unsigned char>((v0 << 2) | (v1 >> 4))) ||
                !sink.put(static_cast<unsigned char>(((v1 & 0x0F) << 4) | (v2 >> 2))) ||
                !sink.put(static_cast<unsigned char>(((v2 & 0x03) << 6) | v3)))
                return;
            i += 4;
        }
        if (i >= length)
            break;
        const char c = text[i];
        if (c == '\0' && stopAtNul) {
            cutByNul = true;
            break;
        }
        if (c != '=' && kTable.value[static_cast<unsigned char>(c)] < 0)
            continue;
        quad[k++] = c;
        if (k == 4) {
            k = 0;
            if (!flush())
                return;
        }
    }
    // Missing characters at the end count as padding: "QUI" becomes "QUI=" and gives the two bytes
    // "AB", while a single left-over character gives nothing. After a NUL cut the incomplete group
    // is dropped instead.
    if (k > 0 && !cutByNul) {
        for (; k < 4; ++k)
            quad[k] = '=';
        flush();
    }
}

// Each turn either consumes a soft line break, an escape or one character. No branch puts out more
// bytes than it consumes, which the string and in-place decoders depend on for their buffer size.
// `dropNul` leaves out an escaped "=00", so that the result can be used as a C string.
template <class Sink>
void QuotedPrintableCore(const char *text, size_t length, bool stopAtNul, bool dropNul, Sink &sink)
{
    size_t i = 0;
    while (i < length) {
        const char c = text[i];
        if (c == '\0' && stopAtNul)
            return;
        if (c != '=') {
            if (!sink.put(static_cast<unsigned char>(c)))
                return;
            ++i;
            continue;
        }
        // A soft line break, also with blanks a careless mailer left before it.
        size_t j = i + 1;
        while (j < length && (text[j] == ' ' || text[j] == '\t'))
            ++j;
        if (j < length && text[j] == '\n') {
            i = j + 1;
            continue;
        }
        if (j + 1 < length && text[j] == '\r' && text[j + 1] == '\n') {
            i = j + 2;
            continue;
        }
        // A '=' with nothing but blanks after it up to the end is taken as a soft break whose line
        // end is gone, and is dropped with them.
        if (j >= length)
            return;
        // The digits are looked up from i, not j, since blanks may be skipped only before a line
        // end. "=3D" gives 3 * 16 + 13 = 61, which is '='.
        const int hi = i + 1 < length ? HexDigitValue(text[i + 1]) : -1;
        const int lo = i + 2 < length ? HexDigitValue(text[i + 2]) : -1;
        if (hi >= 0 && lo >= 0) {
            const unsigned char b = static_cast<unsigned char>(hi * 16 + lo);
            if (!(b == 0 && dropNul) && !sink.put(b))
                return;
            i += 3;
            continue;
        }
        // Not an escape: the '=' is kept as text and only it is consumed, so the characters after
        // it are read in their own right.
        if (!sink.put('='))
            return;
        ++i;
    }
}

// "%XY" escapes of a URL or an RFC 2231 value; '+' is a blank when `plusIsBlank`.
// A '%' that starts no escape of two hex digits is copied as it stands.
std::string DecodePercent(const std::string &text, bool plusIsBlank)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The bound makes sure both digits lie inside the text. `lo` is looked up only after a
        // valid `hi`, so testing `lo` alone below is enough. Decoded characters are not looked at
        // again: "%2541" gives "%41", and "%2B" stays '+' even when a plain '+' becomes a blank.
        const int hi = c == '%' && i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int lo = hi >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (lo >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += plusIsBlank && c == '+' ? ' ' : c;
        }
    }
    return out;
}

} // namespace

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

char HexDigit(int value)
{
    // The mask keeps the index in 0 to 15, so only the low four bits of a larger value count.
    return "0123456789ABCDEF"[value & 0x0F];
}

// A blank becomes '+', which UrlDecode turns back but PercentDecode does not. The bytes are taken
// as unsigned char because std::isalnum is undefined for negative values; three output characters
// for each byte is the longest case.
std::string UrlEncode(const std::string &text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += HexDigit(c >> 4);
            out += HexDigit(c & 0x0F);
        }
    }
    return out;
}

std::string UrlDecode(const std::string &text)
{
    return DecodePercent(text, true);
}

std::string PercentDecode(const std::string &text)
{
    return DecodePercent(text, false);
}

// `capacity` does not count the terminating NUL: `out` must have room for capacity + 1 bytes. A
// null text gives an empty string, and a NUL in the text ends it. The decoded bytes may themselves
// contain NULs, so use the returned length rather than strlen.
size_t DecodeBase64Text(const char *text, size_t length, char *out, size_t capacity)
{
    if (!out)
        return 0;
    BufferSink sink{out, capacity};
    if (text)
        Base64Core(text, length, true, sink);
    out[sink.written] = '\0';
    return sink.written;
}

// Like DecodeBase64Text, this needs capacity + 1 bytes at `out`. Neither a raw nor an escaped NUL
// reaches the output, so the returned length is also its strlen.
size_t DecodeQuotedPrintableText(const char *text, size_t length, char *out, size_t capacity)
{
    if (!out)
        return 0;
    BufferSink sink{out, capacity};
    if (text)
        QuotedPrintableCore(text, length, true, true, sink);
    out[sink.written] = '\0';
    return sink.written;
}

// Both decoders write into a string made as long as their output can be
// (three bytes for four characters, one byte for one), then cut to it.
std::string DecodeBase64(const char *text, size_t length)
{
    // The extra 3 covers an incomplete last group: 7 characters give at most 5 bytes, and 7 / 4 *
    // 3 + 3 = 6.
    std::string out(length / 4 * 3 + 3, '\0');
    BufferSink sink{out.data(), out.size()};
    Base64Core(text, length, false, sink);
    out.resize(sink.written);
    return out;
}

std::string DecodeQuotedPrintable(const char *text, size_t length)
{
    std::string out(length, '\0');
    BufferSink sink{out.data(), out.size()};
    QuotedPrintableCore(text, length, false, false, sink);
    out.resize(sink.written);
    return out;
}

// Runs the whole decoding with a sink that only counts, so it costs a full pass over the text. The
// result is the size of what DecodeBase64 returns, which reads past NULs; DecodeBase64Text may
// stop earlier.
size_t Base64DecodedSize(const char *text, size_t length)
{
    CountSink sink;
    Base64Core(text, length, false, sink);
    return sink.count;
}

size_t QuotedPrintableDecodedSize(const char *text, size_t length)
{
    CountSink sink;
    QuotedPrintableCore(text, length, false, false, sink);
    return sink.count;
}

// Takes alphabet values from 0 to 63, not characters. 19, 22, 5, 46 give 77, 97, 110, the text
// "Man".
void DecodeBase64Group(const uint8_t in[4], uint8_t out[3])
{
    out[0] = static_cast<uint8_t>((in[0] << 2) | (in[1] >> 4));
    out[1] = static_cast<uint8_t>(((in[1] & 0x0F) << 4) | (in[2] >> 2));
    out[2] = static_cast<uint8_t>(((in[2] & 0x03) << 6) | in[3]);
}

// Writes no terminating NUL, and a NUL in the text is skipped like other foreign characters. So is
// '=': the end of the text, not the padding, closes the last group.
size_t DecodeBase64Block(const char *text, size_t length, char *out, size_t capacity)
{
    // Range table over '+' (43) .. 'z' (122); -1 outside the alphabet.
    static const signed char range[] = {
        62, -1, -1, -1, 63,                                     // + , - . /
        52, 53, 54, 55, 56, 57, 58, 59, 60, 61,                 // 0-9
        -1, -1, -1, -1, -1, -1, -1,                             // : ; < = > ? @
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
        13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,     // A-Z
        -1, -1, -1, -1, -1, -1,                                 // [ \ ] ^ _ `
        26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
        39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51,     // a-z
    };
    if (!text || !out)
        return 0;
    uint8_t group[4];
    int k = 0;
    size_t written = 0;
    auto emit = [&](int bytes) {
        uint8_t decoded[3];
        DecodeBase64Group(group, decoded);
        for (int b = 0; b < bytes && written < capacity; ++b)
            out[written++] = static_cast<char>(decoded[b]);
    };
    for (size_t i = 0; i < length && written < capacity; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The two comparisons must come first, as they keep the table index between 0 and 79.
        if (c < '+' || c > 'z' || range[c - '+'] < 0)
            continue;
        group[k++] = static_cast<uint8_t>(range[c - '+']);
        if (k == 4) {
            emit(3);
            k = 0;
        }
    }
    // k left-over characters hold k - 1 whole bytes: "QUI=" leaves three and gives two bytes. One
    // character alone holds only six bits and is dropped.
    if (k > 1) {
        for (int j = k; j < 4; ++j)
            group[j] = 0;
        emit(k - 1);
    }
    return written;
}

// Adds to `counter` instead of setting it, so a caller can total several parts; it must hold a
// value before the first call.
std::string DecodeBase64ToString(const char *text, size_t length, size_t &counter)
{
    std::string out = DecodeBase64(text, length);
    counter += out.size();
    return out;
}

size_t DecodeBase64InPlace(char *text)
{
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    // Decoding never writes ahead of what it reads, so the text can be its own output.
    return DecodeBase64Text(text, length, text, length);
}

// Works in place because the write position never passes the read position. The terminating NUL
// fits even when nothing shrinks, as it then falls on the text's own.
size_t DecodeQuotedPrintableInPlace(char *text)
{
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    return DecodeQuotedPrintableText(text, length, text, length);
}

// `count` is 1 to 3, and only that many bytes of `in` are read. The single byte 65 gives the
// indexes 65 >> 2 = 16 and (65 & 3) << 4 = 16, thus "QQ==".
void EncodeBase64Group(const uint8_t *in, char out[4], int count)
{
    const uint8_t b0 = in[0];
    const uint8_t b1 = count > 1 ? in[1] : 0;
    const uint8_t b2 = count > 2 ? in[2] : 0;
    out[0] = kAlphabet[b0 >> 2];
    out[1] = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
    out[2] = count > 1 ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
    out[3] = count > 2 ? kAlphabet[b2 & 0x3F] : '=';
}

size_t EncodeBase64(const uint8_t *data, size_t length, char *out, size_t outSize, bool lineBreaks)
{
    if (!out || outSize == 0)
        return 0;
    // Clearing the whole buffer is what terminates the text, and it comes before the null check so
    // that null data leaves an empty string. A text that fills `outSize` exactly has no NUL after
    // it.
    std::memset(out, 0, outSize);
    if (!data)
        return 0;
    size_t written = 0, groups = 0;
    for (size_t i = 0; i < length; i += 3) {
        // Only whole groups are written. When the buffer is too small the text ends early, and the
        // shorter returned length is the only sign of it.
        if (written + 4 > outSize)
            break;
        const int count = length - i >= 3 ? 3 : static_cast<int>(length - i);
        EncodeBase64Group(data + i, out + written, count);
        written += 4;
        // 19 groups are 76 characters. The break also follows a full last line: 57 bytes give 76
        // characters and a CR LF, 78 in all.
        if (lineBreaks && ++groups % 19 == 0) {
            if (written + 2 > outSize)
                break;
            out[written++] = '\r';
            out[written++] = '\n';
        }
    }
    return written;
}

size_t EncodeQuotedPrintable(const uint8_t *data, size_t length, char *out, size_t outSize, bool softBreaks)
{
    if (!data || !out || outSize == 0)
        return 0;
    // One place is always kept for the terminating NUL.
    const size_t room = outSize - 1;
    size_t written = 0, line = 0;
    size_t i = 0;
    for (; i < length; ++i) {
        const uint8_t b = data[i];
        if (b == 0)
            break;
        // All from tab to '~' but '=' (61) is copied as it stands, CR and LF included, so line
        // ends pass through unchanged.
        const bool literal = (b >= 9 && b <= 60) || (b >= 62 && b <= 126);
        if (literal) {
            if (written + 1 > room)
                break;
            out[written++] = static_cast<char>(b);
            line = b == '\n' ? 0 : line + 1;
        } else {
            if (room - written < 4)
                break;
            out[written++] = '=';
            out[written++] = HexDigit(b >> 4);
            out[written++] = HexDigit(b & 0x0F);
            line += 3;
        }
        // Tested after a whole character or escape has been written, so a break never splits an
        // escape, and only when another byte follows.
        if (softBreaks && line > 75 && i + 1 < length && data[i + 1] != 0) {
            if (room - written < 3)
                break;
            out[written++] = '=';
            out[written++] = '\r';
            out[written++] = '\n';
            line = 0;
        }
    }
    // Marks a last line without a line end as unfinished. QuotedPrintableCore drops such a '=' at
    // the end, so the text does not gain a character when decoded.
    if (softBreaks && line > 0 && written < room)
        out[written++] = '=';
    out[written] = '\0';
    return written;
}

std::string EncodeBase64String(const uint8_t *data, size_t length, size_t lineLength)
{
    std::string out;
    if (!data)
        return out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    const size_t chars = (length + 2) / 3 * 4;
    out.reserve(chars + (lineLength ? chars / lineLength * 2 : 0));
    size_t line = 0;
    for (size_t i = 0; i < length; i += 3) {
        char group[4];
        EncodeBase64Group(data + i, group, length - i >= 3 ? 3 : static_cast<int>(length - i));
        for (char c : group) {
            // The break is written only when another character is due, so the text never ends with
            // one. A `lineLength` that is no multiple of 4 splits groups across lines, and 0 means
            // no breaks.
            if (lineLength && line == lineLength) {
                out += "\r\n";
                line = 0;
            }
            out += c;
            ++line;
        }
    }
    return out;
}

// Line ends become CR LF, whether they came as LF or CR LF; a CR on its own is escaped as "=0D".
// Unlike EncodeQuotedPrintable, this goes on past a NUL, written "=00".
std::string EncodeQuotedPrintableString(const std::string &data)
{
    std::string out;
    out.reserve(data.size() + data.size() / 4);
    size_t line = 0;
    auto put = [&](const char *token, size_t n) {
        // 75 characters leave room for the '=' of the soft break within 76. The test comes before
        // the token, so an escape stays on one line.
        if (line + n > 75) {
            out += "=\r\n";
            line = 0;
        }
        out.append(token, n);
        line += n;
    };
    for (size_t i = 0; i < data.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
            continue; // the LF writes the line end
        }
        if (c == '\n') {
            out += "\r\n";
            line = 0;
            continue;
        }
        // A blank or tab before a line end or the end of the data is escaped, since mail systems
        // may strip trailing blanks: "a " and a line end give "a=20" and CR LF.
        const bool atLineEnd = i + 1 == data.size() || data[i + 1] == '\n' ||
                               (data[i + 1] == '\r' && i + 2 < data.size() && data[i + 2] == '\n');
        const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atLineEnd);
        if (literal) {
            const char ch = static_cast<char>(c);
            put(&ch, 1);
        } else {
            const char escape[3] = {'=', HexDigit(c >> 4), HexDigit(c & 0x0F)};
            put(escape, 3);
        }
    }
    return out;
}

// A null text returns 0 and leaves `out` untouched, whereas an empty text clears it.
size_t EncodeBase64CText(const char *text, char *out, size_t outSize)
{
    if (!text)
        return 0;
    return EncodeBase64(reinterpret_cast<const uint8_t *>(text), std::strlen(text), out, outSize, true);
}

size_t EncodeQuotedPrintableCText(const char *text, char *out, size_t outSize)
{
    if (!text)
        return 0;
    return EncodeQuotedPrintable(reinterpret_cast<const uint8_t *>(text), std::strlen(text), out, outSize,
                                 false);
}

} // namespace textcodec
