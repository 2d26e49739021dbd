#pragma once
// RFC 2047 encoded words in header values: decoding into UTF-8 and building
// single words. Used for subjects, display names and file names.

#include <cstddef>
#include <string>
#include <string_view>

namespace textcodec {

// The encoded words of one value exactly as DecodeMimeHeader reads them, so
// that a reader of the value's structure can take each word as a whole (a '<'
// or ',' inside a word is text of the word). Asked left to right, the calls
// over one value cost its length once: the "?=" that close words are found
// once per value, not again from every "=?" that closes nothing.
class EncodedWordScanner {
public:
    explicit EncodedWordScanner(std::string_view value) : m_v(value) {}
    // Just after the "?=" of the word that starts with "=?" at `pos`; npos when
    // no word starts there.
    size_t wordEnd(size_t pos);
    // The first "?=" at or after `from`; npos when none.
    size_t closeAfter(size_t from);

private:
    std::string_view m_v;
    bool m_searched = false;
    size_t m_from = 0;
    size_t m_at = std::string_view::npos;
};

// Decodes a raw header value into UTF-8 of at most `maxBytes` bytes, never
// splitting a character. Adjacent words of one charset are joined before
// their bytes are converted, so a character split between two words survives;
// blanks between two encoded words vanish, other text is kept as written and
// read as UTF-8 or, when it is not valid UTF-8, as GB18030.
std::string DecodeMimeHeader(const std::string &value, size_t maxBytes = 10239);
// Buffer form: the output holds NUL-terminated UTF-8 of at most outSize - 1 bytes.
void DecodeMimeHeader(const char *value, size_t length, char *out, size_t outSize);
// As DecodeMimeHeader; with `convert` other than 1 the decoded bytes are copied
// without charset conversion. Hands back the charset (up to 64 characters) and
// letter of the last "=?" met: ' ' for a malformed word, 'q' when there was none.
void DecodeMimeHeaderEx(const char *value, size_t length, char *out, size_t outSize, int convert,
                        char *charset, char *letter);

// Merges adjacent encoded words of one charset and letter (blanks between them
// dropped) in place; leaves the value untouched when any "=?" is malformed.
void JoinEncodedWords(char *value, size_t length);

// One encoded word "=?charset?letter?text?=" of `text`, B or Q; the output is
// left untouched for another letter. `workSize` bounds the encoded text.
void MakeEncodedWord(const char *text, char *out, size_t outSize, size_t workSize, char letter,
                     const char *charset);

} // namespace textcodec
