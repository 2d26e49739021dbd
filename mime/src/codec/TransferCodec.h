#pragma once
// Transfer encodings of whole texts and files, and attachment names made of
// encoded words; shared by the parser and the composer.

#include "quarlen/MimeRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarlen {

// Base64 ("B", "BASE64") in lines of 76 or quoted-printable of text ("Q",
// "QUOTED-PRINTABLE"), both by mimetic, lines ending in CR LF; with `wrap`, as
// one "=?charset?name?text?=" word (base64 then on one line).
std::string EncodeMimeText(const std::string &text, const std::string &encoding, const std::string &charset,
                           bool wrap);
// Decodes base64 or quoted-printable; any other encoding name gives the text unchanged.
std::string DecodeMimeText(const std::string &encoding, const std::string &text);
// Bytes the body decodes to under DecodeMimeText, without decoding it.
size_t DecodedMimeTextSize(const std::string &encoding, const std::string &text);
// Blank-separated tokens; encoded words decoded and joined. The charset is that
// of the last token (empty when it was no encoded word).
stString DecodeEncodedWords(const std::string &value);

// The whole file as base64 in lines of 76 ending in CR LF; empty on any failure.
std::string EncodeFileBase64(const std::string &utf8Path);
// The bytes as base64 in lines of 76 ending in CR LF, as EncodeFileBase64.
std::string EncodeBase64Lines(const uint8_t *bytes, size_t size);
// The bytes of a regular file. False, and `content` empty, at once for a
// missing or unreadable file, for anything that is not a regular file (a
// folder, a FIFO, a device: never blocks) and for a file of more than
// `maxBytes`.
bool ReadWholeFile(const std::string &path, std::string &content, size_t maxBytes = SIZE_MAX);
// As ReadWholeFile, but a longer file gives its first `maxBytes`.
bool ReadFileHead(const std::string &path, std::string &content, size_t maxBytes);
// Writes the bytes to a temporary file beside `path` and renames it into
// place, so a failed write never leaves a half-written file under the name.
// False, and nothing changed, when `path` names something other than a file
// that may be written (a read-only file, a folder).
bool WriteWholeFile(const std::string &path, const char *bytes, size_t length);
inline bool WriteWholeFile(const std::string &path, const std::string &bytes)
{
    return WriteWholeFile(path, bytes.data(), bytes.size());
}
// Characters of EncodeFileBase64 for a file of `bytes` bytes.
uint64_t Base64EncodedLength(uint64_t bytes, uint64_t lineLength);

} // namespace quarlen
