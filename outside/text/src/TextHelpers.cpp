/*
 * Converts text between UTF-8, UTF-16, UTF-32 and the charsets iconv knows, compares it without
 * regard to ASCII case, and cuts text and file names without splitting a character. A charset
 * label passes through CanonicalCharset to Convert; when it says nothing, says UTF-8 or is unknown
 * to iconv, GuessToUtf8 decides from the bytes themselves. Convert borrows its handle from a cache
 * that belongs to the calling thread. Utf8SequenceLength is the strict test behind decoding,
 * validation and repair, while GuessCharset, TruncateUtf8 and FindTrailingAscii go by the looser
 * lead-byte classes of AnnouncedTrail.
 */
#include "textcodec/TextHelpers.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace textcodec {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// iconv descriptors are costly to open and not thread-safe, so each thread keeps
// a few of its own, keyed by "to|from".
class IconvCache {
public:
    // The cache owns its handles and closes them when the thread ends, so whoever calls get() must
    // not close what it returns.
    ~IconvCache()
    {
        for (auto &entry : m_entries)
            iconv_close(entry.second);
    }

    iconv_t get(const std::string &to, const std::string &from)
    {
        const std::string key = to + '|' + from;
        for (auto &entry : m_entries) {
            if (entry.first == key) {
                // The last text may have ended in the middle of a sequence or in a shifted state;
                // this call puts the handle back to its initial state before the next text uses
                // it.
                iconv(entry.second, nullptr, nullptr, nullptr, nullptr);
                return entry.second;
            }
        }
        iconv_t cd = iconv_open(to.c_str(), from.c_str());
        // A failed open is handed back but not stored, so an unknown charset is tried again on the
        // next call and the destructor never meets an invalid handle.
        if (cd == reinterpret_cast<iconv_t>(-1))
            return cd;
        // At 16 entries the one opened first is closed, even if it was used a moment ago, because
        // a hit does not move its entry. A returned handle therefore holds only until a later
        // get() on this thread opens another one.
        if (m_entries.size() >= 16) {
            iconv_close(m_entries.front().second);
            m_entries.erase(m_entries.begin());
        }
        m_entries.emplace_back(key, cd);
        return cd;
    }

private:
    std::vector<std::pair<std::string, iconv_t>> m_entries;
};

thread_local IconvCache t_iconv;

bool IsInvalidHandle(iconv_t cd) { return cd == reinterpret_cast<iconv_t>(-1); }

// Length of the well-formed UTF-8 sequence at p (at most `left` bytes), 0 when broken.
size_t Utf8SequenceLength(const unsigned char *p, size_t left)
{
    // Reads p[0] unchecked, so `left` must be at least 1.
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    size_t n;
    // The range of the second byte depends on the lead byte: E0 and F0 raise the lower end to shut
    // out overlong forms, ED lowers the upper end to shut out the surrogates U+D800 to U+DFFF, and
    // F4 lowers it to stop at U+10FFFF. C0, C1 and F5 to FF match no branch, since no well-formed
    // sequence starts with them.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the bytes after the lead are read: a sequence cut off by the end of the
    // text counts as broken.
    if (left < n)
        return 0;
    if (p[1] < lo || p[1] > hi)
        return 0;
    for (size_t i = 2; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return n;
}

// UTF-8 with every byte that starts no well-formed sequence replaced by U+FFFD.
std::string RepairUtf8(const std::string &bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    size_t left = bytes.size();
    while (left) {
        const size_t n = Utf8SequenceLength(p, left);
        // Goes on by a single byte, so a cut sequence gives one mark for each of its bytes: E4 BD
        // at the end of the text becomes two U+FFFD. The result can be up to three times as long
        // as the input.
        if (n == 0) {
            out += kReplacement;
            ++p;
            --left;
        } else {
            out.append(reinterpret_cast<const char *>(p), n);
            p += n;
            left -= n;
        }
    }
    return out;
}

// Converts with iconv. Lenient: an unconvertible byte becomes U+FFFD (or '?'
// towards another charset) and the conversion goes on. Strict: gives false on the
// first bad byte. False too when the charset is unknown.
bool Convert(const std::string &bytes, const std::string &from, const std::string &to, bool strict,
             std::string &out)
{
    // get() takes the target first and the source second, the reverse of this function's
    // parameters.
    iconv_t cd = t_iconv.get(to, from);
    if (IsInvalidHandle(cd))
        return false;
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 2 + 16);
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[8192];
    const bool toUtf8 = to == "UTF-8";
    while (inLeft > 0) {
        char *o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // iconv stores what it managed to convert before it reports an error, so the output is
        // kept before the result is looked at.
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (r != static_cast<size_t>(-1))
            continue;
        // Only the buffer was full. iconv has already moved `in` and `inLeft` past what it
        // converted, so the next round goes on from there with an empty buffer.
        if (errno == E2BIG)
            continue;
        if (strict)
            return false;
        // EILSEQ or EINVAL (a sequence cut short): skip one byte and go on.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Towards UTF-8 the input is in a foreign charset whose character lengths are not known
        // here, so a single byte is dropped and iconv tries again at the next one.
        if (toUtf8) {
            out += kReplacement;
            ++in;
            --inLeft;
        } else {
            // Skip one whole UTF-8 character of the input.
            size_t n = Utf8SequenceLength(reinterpret_cast<unsigned char *>(in), inLeft);
            // A byte that starts no well-formed sequence still has to be passed over, or the loop
            // would never end.
            if (n == 0)
                n = 1;
            out += '?';
            in += n;
            inLeft -= n;
        }
    }
    // A call without input makes iconv write whatever a stateful charset needs to return to its
    // initial state; without it the text could end in a shifted state.
    char *o = buffer;
    size_t oLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    return true;
}

// The iconv name for a charset label, "" for labels that carry no information.
std::string CanonicalCharset(const std::string &label)
{
    // Quotes and blanks are dropped wherever they stand, ASCII letters are lowered for the table
    // lookup, and a name the table lacks is returned in upper case. So "utf-8*en" is read as utf-8
    // and gives UTF-8, while koi8-r gives KOI8-R.
    std::string name;
    for (char c : label) {
        if (c == '"' || c == '\'' || c == ' ' || c == '\t')
            continue;
        if (c == '*')
            break; // RFC 2231 language suffix
        name += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    struct Alias {
        const char *label;
        const char *iconvName;
    };
    // Several labels map to a wider charset than they name, such as gb2312 to GB18030, so that
    // characters outside the narrow set, which senders use under that label all the same, still
    // convert.
    static const Alias aliases[] = {
        {"utf-8", "UTF-8"}, {"utf8", "UTF-8"}, {"unicode-1-1-utf-8", "UTF-8"},
        {"gb2312", "GB18030"}, {"gbk", "GB18030"}, {"gb18030", "GB18030"}, {"cp936", "GB18030"},
        {"x-gbk", "GB18030"}, {"euc-cn", "GB18030"}, {"x-euc-cn", "GB18030"}, {"csgb2312", "GB18030"},
        {"gb_2312-80", "GB18030"}, {"ms936", "GB18030"}, {"windows-936", "GB18030"}, {"chinese", "GB18030"},
        {"iso-8859-1", "WINDOWS-1252"}, {"iso8859-1", "WINDOWS-1252"}, {"iso_8859-1", "WINDOWS-1252"},
        {"latin1", "WINDOWS-1252"}, {"l1", "WINDOWS-1252"}, {"cp1252", "WINDOWS-1252"},
        {"windows-1252", "WINDOWS-1252"}, {"x-cp1252", "WINDOWS-1252"},
        {"big5", "BIG5-HKSCS"}, {"big-5", "BIG5-HKSCS"}, {"x-big5", "BIG5-HKSCS"}, {"cn-big5", "BIG5-HKSCS"},
        {"cp950", "BIG5-HKSCS"}, {"big5-hkscs", "BIG5-HKSCS"},
        {"ks_c_5601-1987", "CP949"}, {"ks_c_5601", "CP949"}, {"euc-kr", "CP949"}, {"cp949", "CP949"},
        {"shift_jis", "CP932"}, {"shift-jis", "CP932"}, {"sjis", "CP932"}, {"x-sjis", "CP932"},
        {"windows-31j", "CP932"}, {"cp932", "CP932"},
        {"iso-8859-8-i", "ISO-8859-8"}, {"tis-620", "CP874"}, {"windows-874", "CP874"},
        // Labels that say nothing about the bytes: guess.
        {"us-ascii", ""}, {"ascii", ""}, {"ansi_x3.4-1968", ""}, {"unknown-8bit", ""}, {"x-unknown", ""},
        {"unknown", ""}, {"default", ""}, {"none", ""}, {"charset", ""}, {"8bit", ""}, {"7bit", ""},
    };
    for (const Alias &a : aliases)
        if (name == a.label)
            return a.iconvName;
    for (char &c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return name;
}

// Bytes of unknown charset: UTF-8 when they are, else GB18030, unless they look
// like UTF-8 with a few stray bytes.
std::string GuessToUtf8(const std::string &bytes)
{
    if (IsValidUtf8(bytes))
        return bytes;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    // Only sequences of two bytes or more count as good; ASCII counts for neither side, because it
    // looks the same in both encodings.
    size_t left = bytes.size(), good = 0, bad = 0;
    while (left) {
        size_t n = Utf8SequenceLength(p, left);
        if (n == 0) {
            ++bad;
            n = 1;
        } else if (n > 1) {
            ++good;
        }
        p += n;
        left -= n;
    }
    // Needs four good sequences for each bad byte: 8 good and 2 bad are repaired as UTF-8, 7 good
    // and 2 bad are read as GB18030.
    if (good > 0 && good >= 4 * bad)
        return RepairUtf8(bytes);
    std::string out;
    // A lenient conversion fails only when iconv has no GB18030 converter, so the repair below is
    // the last resort.
    if (Convert(bytes, "GB18030", "UTF-8", false, out))
        return out;
    return RepairUtf8(bytes);
}

// Lead-byte classes of GuessCharset and TruncateUtf8: continuation bytes announced.
int AnnouncedTrail(unsigned char c)
{
    // Accepts the five and six byte forms that UTF-8 no longer has, and gives 0 for ASCII and for
    // a lone continuation byte alike. Callers check the bytes that follow themselves where it
    // matters to them.
    if (c >= 252)
        return 5;
    if (c >= 248)
        return 4;
    if (c >= 240)
        return 3;
    if (c >= 224)
        return 2;
    if (c >= 192)
        return 1;
    return 0;
}

} // namespace

// Encodes whatever it is given: surrogates and values above U+10FFFF must be replaced by the
// caller, as Utf32ToUtf8 does. U+4E2D takes the three-byte branch and gives E4 B8 AD.
void AppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int32_t DecodeUtf8Char(const char *data, size_t left, size_t &length)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    // Set to 1 before anything can fail, so a loop that adds `length` moves on past a broken byte
    // too. The -1 cannot be mistaken for a character, as code points are not negative.
    length = 1;
    const size_t n = left ? Utf8SequenceLength(p, left) : 0;
    if (n == 0)
        return -1;
    length = n;
    switch (n) {
    case 1:
        return p[0];
    case 2:
        return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3:
        // Puts the payload bits together: E4 B8 AD gives 0x4000 | 0xE00 | 0x2D, which is U+4E2D.
        return ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
        return ((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    }
}

std::u32string Utf8ToUtf32(const std::string &utf8)
{
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound and the string
    // does not grow in the loop.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        size_t length;
        const int32_t cp = DecodeUtf8Char(utf8.data() + i, utf8.size() - i, length);
        out += cp < 0 ? U'\uFFFD' : static_cast<char32_t>(cp);
        i += length;
    }
    return out;
}

std::string Utf32ToUtf8(const std::u32string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text)
        AppendUtf8(out, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? U'\uFFFD' : cp);
    return out;
}

bool IsValidUtf8(const char *data, size_t size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    while (size) {
        // Short cut for ASCII, which spares the call. A NUL byte passes as valid, and so does an
        // empty text.
        if (*p < 0x80) {
            ++p;
            --size;
            continue;
        }
        const size_t n = Utf8SequenceLength(p, size);
        if (n == 0)
            return false;
        p += n;
        size -= n;
    }
    return true;
}

std::string Utf8OrGb18030ToUtf8(const std::string &bytes)
{
    // Unlike GuessToUtf8 this does not weigh good against bad sequences: a single stray byte sends
    // the whole text to GB18030.
    if (IsValidUtf8(bytes))
        return bytes;
    std::string out;
    if (Convert(bytes, "GB18030", "UTF-8", false, out))
        return out;
    return RepairUtf8(bytes);
}

bool IsKnownCharset(const std::string &charset)
{
    const std::string name = CanonicalCharset(charset);
    // Asks by opening the converter to UTF-8, which stays in the cache for a conversion that
    // follows. Labels that carry no information count as not known.
    return !name.empty() && !IsInvalidHandle(t_iconv.get("UTF-8", name));
}

std::string CharsetToUtf8(const std::string &bytes, const std::string &charset)
{
    if (bytes.empty())
        return std::string();
    const std::string name = CanonicalCharset(charset);
    // A UTF-8 label is not taken at its word: the bytes are tested, and text in GB18030 under that
    // label is still read.
    if (name.empty() || name == "UTF-8")
        return GuessToUtf8(bytes);
    std::string out;
    if (Convert(bytes, name, "UTF-8", false, out))
        return out;
    return GuessToUtf8(bytes);
}

std::string Utf8ToCharset(const std::string &utf8, const std::string &charset)
{
    const std::string name = CanonicalCharset(charset);
    // The text goes back unchanged here, without a check that it is well-formed.
    if (name.empty() || name == "UTF-8")
        return utf8;
    std::string out;
    if (Convert(utf8, "UTF-8", name, false, out))
        return out;
    // An empty result for a text that was not empty means that iconv does not know the charset;
    // characters the charset lacks become '?' and do not lead here.
    return std::string();
}

WideString Utf8ToWide(const char *utf8)
{
    WideStringConverter converter;
    converter.fromUtf8(utf8);
    return converter.wideString();
}

std::string WideToUtf8(const WideString &wide)
{
    std::string out;
    // One unit gives at most 3 bytes and a surrogate pair 4 for its two units, so this is room
    // enough for any text.
    out.reserve(wide.size() * 3);
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t u = wide[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600. The extra step of
            // `i` passes over the second half, which would otherwise be read as a lone surrogate.
            u = 0x10000 + ((u - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        AppendUtf8(out, u);
    }
    return out;
}

std::string AnsiToUtf8(const char *text)
{
    if (!text || !*text)
        return std::string();
    return GuessToUtf8(std::string(text));
}

std::string AnsiToUtf8(const std::string &text)
{
    if (text.empty())
        return std::string();
    return GuessToUtf8(text);
}

std::string Utf8ToAnsi(const char *utf8)
{
    // No conversion takes place: the local narrow encoding is UTF-8 here.
    return utf8 ? std::string(utf8) : std::string();
}

std::string ToLocalCodePage(const std::string &text, const std::string &charset)
{
    if (text.empty())
        return std::string();
    if (charset.empty())
        return text;
    if (CompareIgnoreCase(charset, "UTF-8") == 0)
        return Utf8ToAnsi(text.c_str());
    return text;
}

bool HasDoubleByteText(const char *text)
{
    if (!text)
        return false;
    // Two neighbouring bytes with the high bit set are enough, whatever the encoding, so UTF-8
    // text matches as well. A single accented Latin-1 letter between ASCII letters does not.
    for (const char *p = text; p[0] && p[1]; ++p)
        if ((p[0] & 0x80) && (p[1] & 0x80))
            return true;
    return false;
}

int GuessCharset(const char *text, char *charset)
{
    // The answer is in the buffer, which needs room for 6 bytes; the return value is 0 on every
    // path. "gbk" is written first and stands for null, for pure ASCII and for broken sequences.
    std::strcpy(charset, "gbk");
    if (!text)
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    bool high = false;
    for (const unsigned char *q = p; *q; ++q)
        if (*q >= 128) {
            high = true;
            break;
        }
    if (!high)
        return 0;
    while (*p) {
        const int trail = AnnouncedTrail(*p);
        ++p;
        for (int i = 0; i < trail; ++i, ++p)
            if (*p < 128 || *p > 191)
                return 0; // broken, or the text ended (NUL) inside the sequence
    }
    std::strcpy(charset, "utf-8");
    return 0;
}

size_t TruncateUtf8(char *text, size_t limit)
{
    const size_t length = std::strlen(text);
    // 0 means that the text was left alone; otherwise the new length is returned. A text of
    // exactly `limit` bytes is still examined, since its last character may be incomplete.
    if (length < limit)
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    size_t pos = 0;
    while (pos < limit) {
        const size_t trail = static_cast<size_t>(AnnouncedTrail(p[pos]));
        // Stops before a character that would cross the limit: one ASCII letter and two three-byte
        // characters cut at 5 leave 4 bytes. It also keeps the reads below inside the text, as
        // `limit` is not above its length here.
        if (pos + 1 + trail > limit)
            break;
        bool broken = false;
        for (size_t i = 1; i <= trail; ++i)
            if (p[pos + i] < 128 || p[pos + i] > 191) {
                broken = true;
                break;
            }
        // A broken sequence ends the text at that point, even far below the limit.
        if (broken)
            break;
        pos += 1 + trail;
    }
    text[pos] = '\0';
    return pos;
}

size_t TruncateGbk(char *text)
{
    size_t pos = 0;
    const size_t length = std::strlen(text);
    while (pos < length) {
        if (static_cast<unsigned char>(text[pos]) & 0x80) {
            // The high bit marks the first byte of a pair. If its second byte is missing, the half
            // character is cut: D6 D0 D6 becomes D6 D0. Nothing else is shortened.
            if (pos + 2 > length) {
                text[pos] = '\0';
                return pos;
            }
            pos += 2;
        } else {
            ++pos;
        }
    }
    return length;
}

long FindTrailingAscii(const char *text, size_t length, const char *charset)
{
    if (!text || !charset)
        return -1;
    const bool gbk = CompareNoCase(charset, "gbk") == 0 || CompareNoCase(charset, "gb2312") == 0;
    const bool utf8 = CompareNoCase(charset, "utf-8") == 0;
    if (!gbk && !utf8)
        return -1;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    // Walks from the start, because a GBK second byte can look like ASCII and cannot be told apart
    // from the end. "ab", one GBK pair and "cd" give 4, a text of ASCII alone gives 0, and a text
    // that ends in a multi-byte character gives -1.
    size_t pos = 0;
    long runStart = 0;
    bool endsMulti = false;
    while (pos < length) {
        size_t step = 1;
        if (p[pos] & 0x80)
            step = gbk ? 2 : 1 + static_cast<size_t>(AnnouncedTrail(p[pos]));
        if (step > 1) {
            endsMulti = true;
            runStart = -1;
        } else {
            if (endsMulti || runStart < 0)
                runStart = static_cast<long>(pos);
            endsMulti = false;
        }
        // May step past `length` when the last character is cut off; the loop then ends with
        // `endsMulti` set and the result is -1.
        pos += step;
    }
    return endsMulti ? -1 : runStart;
}

int CompareNoCase(const char *a, const char *b)
{
    // The largest size_t serves as no limit, so the comparison ends at the first difference or at
    // the common NUL.
    return CompareNoCaseN(a, b, static_cast<size_t>(-1));
}

int CompareNoCaseN(const char *a, const char *b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca += 32;
        if (cb >= 'A' && cb <= 'Z')
            cb += 32;
        // The test for 0 stops at the end of two equal strings; if only one has ended, the values
        // already differ.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

int CompareIgnoreCase(const std::string &a, const std::string &b)
{
    // An empty string on either side gives -1, even when both are empty, so two empty strings do
    // not compare as equal.
    if (a.empty() || b.empty())
        return -1;
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        // Folds to upper case where CompareNoCaseN folds to lower, which changes the order of the
        // signs between 'Z' and 'a': '_' comes after "a" here but before it there.
        if (ca >= 'a' && ca <= 'z')
            ca -= 32;
        if (cb >= 'a' && cb <= 'z')
            cb -= 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string ToLowerAscii(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

// ---- file names -----------------------------------------------------------

void SanitizeFileName(std::string &name)
{
    for (char &c : name)
        if (std::strchr("\\/:*?\"<>|", c) && c != '\0')
            c = '_';
}

std::string SafeFileName(const std::string &name, const std::string &fallback, size_t maxBytes)
{
    // The path has to go before SanitizeFileName turns its slashes into '_': "a/b:c.txt" becomes
    // "b_c.txt", not "a_b_c.txt".
    const size_t slash = name.find_last_of("/\\");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    SanitizeFileName(base);
    // This replaces NUL bytes too, which would otherwise cut the stem short at the strlen below.
    for (char &c : base)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    const size_t first = base.find_first_not_of(" \t");
    const size_t last = base.find_last_not_of(" \t");
    base = first == std::string::npos ? std::string() : base.substr(first, last - first + 1);
    // The fallback is taken as it is, without the replacements above, though the length limit
    // still applies to it.
    if (base.empty() || base == "." || base == "..")
        base = fallback;
    if (base.size() <= maxBytes)
        return base;
    // Too long for the file system: cut the stem, keep a short extension.
    std::string extension;
    // An extension counts up to 16 bytes with its dot; a name that only begins with a dot has
    // none.
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0 && base.size() - dot <= 16)
        extension = base.substr(dot);
    std::string stem = base.substr(0, maxBytes - extension.size());
    // With the stem's own length as limit this removes just a character cut in half. For 20 bytes
    // and ".txt" the stem gets 16; if it holds three-byte characters, 15 remain and the name has
    // 19.
    TruncateUtf8(&stem[0], stem.size());
    // TruncateUtf8 only writes a NUL into the buffer, so the string's size has to follow.
    stem.resize(std::strlen(stem.c_str()));
    return stem + extension;
}

} // namespace textcodec
