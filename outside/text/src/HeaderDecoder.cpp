#include "textcodec/HeaderDecoder.h"

#include "textcodec/ByteCodecs.h"
#include "textcodec/TextHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace textcodec {

namespace {

const size_t kMaxCharsetName = 64;
// Real words are at most 75 characters (careless mailers write a few hundred);
// a longer one is taken as text.
const size_t kMaxWordLength = 16384;

struct EncodedWord {
    std::string_view charset; // at most 64 characters
    char letter = 0;
    std::string_view text;
    size_t end = 0; // just after "?="
};

using WordCloses = EncodedWordScanner;

// Reads the word that starts with "=?" at `pos`. The encoded text runs to the
// next "?=", so Q words with literal blanks from careless mailers still read.
// The search for the '?' after the charset stops at the next "=?" at the
// latest, so its steps over one walk add up to the length of the value.
bool ParseEncodedWord(std::string_view v, size_t pos, WordCloses &closes, EncodedWord &w)
{
    const size_t limit = std::min(v.size(), pos + kMaxWordLength);
    const std::string_view window = v.substr(0, limit);
    const size_t q1 = window.find('?', pos + 2);
    if (q1 == std::string_view::npos || q1 + 2 >= v.size())
        return false;
    const char letter = v[q1 + 1];
    if (letter != 'B' && letter != 'b' && letter != 'Q' && letter != 'q')
        return false;
    if (v[q1 + 2] != '?')
        return false;
    const size_t close = closes.closeAfter(q1 + 3);
    if (close == std::string_view::npos || close + 2 > limit)
        return false;
    w.charset = v.substr(pos + 2, q1 - pos - 2).substr(0, kMaxCharsetName);
    w.letter = letter;
    w.text = v.substr(q1 + 3, close - q1 - 3);
    w.end = close + 2;
    return true;
}

std::string DecodeWordBytes(const EncodedWord &w)
{
    if (w.letter == 'B' || w.letter == 'b')
        return DecodeBase64(w.text.data(), w.text.size());
    std::string text(w.text);
    for (char &c : text)
        if (c == '_')
            c = ' ';
    std::string out(text.size() + 1, '\0');
    out.resize(DecodeQuotedPrintableText(text.data(), text.size(), &out[0], text.size()));
    return out;
}

bool IsFoldingBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool SameCharset(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareNoCaseN(std::string(a).c_str(), std::string(b).c_str(), a.size()) == 0;
}

struct WalkResult {
    std::string text;
    std::string lastCharset;
    char lastLetter = 'q';
};

// The walk behind both decoders. Runs of encoded words of one charset collect
// their bytes and are converted together; plain text is converted on its own.
WalkResult WalkHeader(std::string_view v, size_t maxBytes, bool convert)
{
    WalkResult r;
    std::string pending;
    std::string_view pendingCharset;
    bool havePending = false;
    auto flush = [&] {
        if (havePending)
            r.text += convert ? CharsetToUtf8(pending, std::string(pendingCharset)) : pending;
        pending.clear();
        havePending = false;
    };
    auto plain = [&](std::string_view segment) {
        flush();
        const std::string bytes(segment);
        r.text += convert ? AnsiToUtf8(bytes) : bytes;
    };

    WordCloses closes(v);
    size_t pos = 0;
    while (pos < v.size() && r.text.size() <= maxBytes) {
        const size_t start = v.find("=?", pos);
        if (start != pos) {
            const size_t end = start == std::string_view::npos ? v.size() : start;
            const std::string_view segment = v.substr(pos, end - pos);
            bool blanks = true;
            for (char c : segment)
                blanks = blanks && IsFoldingBlank(c);
            EncodedWord next;
            // Blanks between two encoded words are folding, not text (RFC 2047).
            if (!(havePending && blanks && start != std::string_view::npos && ParseEncodedWord(v, start, closes, next)))
                plain(segment);
            pos = end;
            continue;
        }
        EncodedWord w;
        if (ParseEncodedWord(v, start, closes, w)) {
            r.lastCharset = std::string(w.charset);
            r.lastLetter = w.letter;
            const std::string bytes = DecodeWordBytes(w);
            if (!havePending || !SameCharset(pendingCharset, w.charset)) {
                flush();
                pendingCharset = w.charset;
                havePending = true;
            }
            pending += bytes;
            pos = w.end;
        } else {
            // Not a word: copied as text up to the next "=?".
            r.lastLetter = ' ';
            const size_t next = v.find("=?", start + 2);
            const size_t end = next == std::string_view::npos ? v.size() : next;
            plain(v.substr(start, end - start));
            pos = end;
        }
    }
    flush();
    // A NUL decoded from a word would end the text for C callers; it carries nothing.
    r.text.erase(std::remove(r.text.begin(), r.text.end(), '\0'), r.text.end());
    if (r.text.size() > maxBytes)
        r.text.resize(maxBytes);
    return r;
}

} // namespace

size_t EncodedWordScanner::closeAfter(size_t from)
{
    // The answer for m_from holds for every `from` from there up to it.
    if (!m_searched || from < m_from || (m_at != std::string_view::npos && from > m_at)) {
        m_searched = true;
        m_from = from;
        m_at = m_v.find("?=", from);
    }
    return m_at;
}

size_t EncodedWordScanner::wordEnd(size_t pos)
{
    if (pos + 1 >= m_v.size() || m_v[pos] != '=' || m_v[pos + 1] != '?')
        return std::string_view::npos;
    EncodedWord w;
    return ParseEncodedWord(m_v, pos, *this, w) ? w.end : std::string_view::npos;
}

std::string DecodeMimeHeader(const std::string &value, size_t maxBytes)
{
    if (value.empty())
        return std::string();
    std::string text = WalkHeader(value, maxBytes, true).text;
    // Drop a character left incomplete by the cut.
    TruncateUtf8(&text[0], text.size());
    text.resize(std::strlen(text.c_str()));
    return text;
}

void DecodeMimeHeader(const char *value, size_t length, char *out, size_t outSize)
{
    if (!out || outSize == 0)
        return;
    out[0] = '\0';
    if (!value)
        return;
    const std::string text = DecodeMimeHeader(std::string(value, strnlen(value, length)), outSize - 1);
    std::memcpy(out, text.c_str(), text.size() + 1);
}

void DecodeMimeHeaderEx(const char *value, size_t length, char *out, size_t outSize, int convert,
                        char *charset, char *letter)
{
    if (!out || outSize == 0)
        return;
    out[0] = '\0';
    WalkResult r;
    if (value)
        r = WalkHeader(std::string_view(value, strnlen(value, length)), outSize - 1, convert == 1);
    if (r.text.size() > outSize - 1)
        r.text.resize(outSize - 1);
    if (convert == 1) {
        TruncateUtf8(&r.text[0], r.text.size());
        r.text.resize(std::strlen(r.text.c_str()));
    }
    std::memcpy(out, r.text.data(), r.text.size());
    out[r.text.size()] = '\0';
    if (charset) {
        std::memcpy(charset, r.lastCharset.c_str(), r.lastCharset.size() + 1);
    }
    if (letter)
        *letter = r.lastLetter;
}

void JoinEncodedWords(char *value, size_t length)
{
    if (!value)
        return;
    const std::string v(value, strnlen(value, length));
    std::string built;
    built.reserve(v.size());
    bool havePrev = false;
    std::string_view prevCharset;
    char prevLetter = 0;
    WordCloses closes(v);
    size_t pos = 0;
    while (pos < v.size()) {
        if (v.compare(pos, 2, "=?") == 0) {
            EncodedWord w;
            if (!ParseEncodedWord(v, pos, closes, w))
                return; // malformed: the value stays as it was
            if (havePrev && w.letter == prevLetter && SameCharset(prevCharset, w.charset)) {
                built.resize(built.size() - 2);
                built.append(w.text.data(), w.text.size());
                built += "?=";
            } else {
                built.append(v, pos, w.end - pos);
            }
            havePrev = true;
            prevCharset = w.charset;
            prevLetter = w.letter;
            pos = w.end;
            while (pos < v.size() && (v[pos] == ' ' || v[pos] == '\t'))
                ++pos;
        } else {
            size_t next = v.find("=?", pos);
            if (next == std::string::npos)
                next = v.size();
            built.append(v, pos, next - pos);
            havePrev = false;
            pos = next;
        }
    }
    std::memcpy(value, built.c_str(), built.size() + 1);
}

void MakeEncodedWord(const char *text, char *out, size_t outSize, size_t workSize, char letter,
                     const char *charset)
{
    if (!text || !out || outSize == 0 || workSize == 0)
        return;
    std::string work(workSize, '\0');
    const auto *bytes = reinterpret_cast<const uint8_t *>(text);
    if (letter == 'B' || letter == 'b')
        EncodeBase64(bytes, std::strlen(text), &work[0], workSize - 1, false);
    else if (letter == 'Q' || letter == 'q')
        EncodeQuotedPrintable(bytes, std::strlen(text), &work[0], workSize, false);
    else
        return;
    std::snprintf(out, outSize, "=?%s?%c?%s?=", charset ? charset : "", letter, work.c_str());
}

} // namespace textcodec
