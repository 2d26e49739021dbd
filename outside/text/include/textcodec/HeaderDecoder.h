#pragma once
// RFC 2047 encoded words in header values: decoding into UTF-8 and building
// single words. Used for subjects, display names and file names.

#include <cstddef>
#include <string>

namespace textcodec {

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
