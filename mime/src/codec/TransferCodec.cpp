#include "codec/TransferCodec.h"

#include "codec/MimeUtils.h"
#include "textcodec/ByteCodecs.h"
#include "textcodec/TextHelpers.h"

#include <mimetic/codec/base64.h>
#include <mimetic/codec/code.h>
#include <mimetic/codec/qp.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace textcodec;

namespace quarlen {

namespace {

bool IsBase64Name(const std::string &name)
{
    return CompareIgnoreCase(name, "B") == 0 || CompareIgnoreCase(name, "BASE64") == 0;
}

bool IsQuotedPrintableName(const std::string &name)
{
    return CompareIgnoreCase(name, "Q") == 0 || CompareIgnoreCase(name, "QUOTED-PRINTABLE") == 0;
}

// Transfer-encoding names come with blanks and odd case from some mailers.
std::string CleanEncodingName(const std::string &name)
{
    std::string clean = TrimSpaces(name);
    while (!clean.empty() && (clean.back() == '\t' || clean.back() == '\r' || clean.back() == '\n'))
        clean.pop_back();
    return clean;
}

// mimetic's encoders end their lines with LF alone.
void AppendWithCrlf(std::string &out, const std::string &lfText)
{
    for (char c : lfText) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
}

// mimetic's base64 in lines of `lineLength` (0: one line) separated by CR LF.
// mimetic also breaks after a last full line; that break is dropped.
std::string MimeticBase64(const std::string &text, int lineLength)
{
    mimetic::Base64::Encoder encoder(lineLength);
    std::string lines;
    lines.reserve(text.size() / 3 * 4 + text.size() / 28 + 4);
    mimetic::encode(text.begin(), text.end(), encoder, std::back_inserter(lines));
    if (!lines.empty() && lines.back() == '\n')
        lines.pop_back();
    std::string out;
    out.reserve(lines.size() + lines.size() / 76 + 1);
    AppendWithCrlf(out, lines);
    return out;
}

// mimetic's quoted-printable in text mode, fed one line at a time. Given a
// whole text, the first byte outside printable ASCII (any UTF-8 or GBK
// character) switches the encoder to binary for the rest of its input, and
// every later line end comes out as "=0D=0A", which RFC 2045 forbids in a
// text body. A line end (CR LF, or CR or LF alone, as the composer reads
// them) is written here as a CR LF line break.
std::string MimeticQuotedPrintableText(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::string line;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of("\r\n", start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > start) {
            mimetic::QP::Encoder encoder(false);
            line.clear();
            mimetic::encode(text.begin() + static_cast<std::ptrdiff_t>(start),
                            text.begin() + static_cast<std::ptrdiff_t>(stop), encoder, std::back_inserter(line));
            AppendWithCrlf(out, line);
        }
        if (end == std::string::npos)
            break;
        out += "\r\n";
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return out;
}

} // namespace

std::string EncodeMimeText(const std::string &text, const std::string &encoding, const std::string &charset,
                           bool wrap)
{
    if (text.empty())
        return std::string();
    std::string encoded;
    if (IsBase64Name(encoding))
        encoded = MimeticBase64(text, wrap ? 0 : 76); // an encoded word never holds a line break
    else if (IsQuotedPrintableName(encoding))
        encoded = MimeticQuotedPrintableText(text);
    else
        encoded = text;
    if (!wrap)
        return encoded;
    return "=?" + charset + "?" + encoding + "?" + encoded + "?=";
}

// Decoded by the library's own codecs: mimetic's misread damaged input (its
// base64 decoder takes '|' for a data character).
std::string DecodeMimeText(const std::string &encoding, const std::string &text)
{
    if (encoding.empty() || text.empty())
        return std::string();
    const std::string name = CleanEncodingName(encoding);
    if (IsBase64Name(name))
        return DecodeBase64(text);
    if (IsQuotedPrintableName(name))
        return DecodeQuotedPrintable(text);
    return text;
}

size_t DecodedMimeTextSize(const std::string &encoding, const std::string &text)
{
    const std::string name = CleanEncodingName(encoding);
    if (IsBase64Name(name))
        return Base64DecodedSize(text.data(), text.size());
    if (IsQuotedPrintableName(name))
        return QuotedPrintableDecodedSize(text.data(), text.size());
    return text.size();
}

stString DecodeEncodedWords(const std::string &value)
{
    stString result;
    for (const std::string &token : SplitString(value, ' ')) {
        const std::vector<std::string> pieces = SplitString(token, '?');
        if (pieces.size() == 5) {
            std::string text = pieces[3];
            if (CompareIgnoreCase(pieces[2], "Q") == 0)
                for (char &c : text)
                    if (c == '_')
                        c = ' ';
            result.text += DecodeMimeText(pieces[2], text);
            result.charset = pieces[1];
        } else {
            result.text += token;
            result.charset.clear();
        }
    }
    return result;
}

namespace {

// Reads a regular file; past `maxBytes` the read stops there (`cut`) or fails.
bool ReadRegularFile(const std::string &path, std::string &content, size_t maxBytes, bool cut)
{
    content.clear();
    if (path.empty())
        return false;
    // Opened without blocking, so that a FIFO in the file's place cannot stall
    // the caller; only a regular file is read (a folder or a device reports a
    // length that is no length).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = false;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        try {
            const uint64_t size = static_cast<uint64_t>(info.st_size);
            content.reserve(static_cast<size_t>(size < maxBytes ? size : maxBytes));
            char buffer[65536];
            ok = true;
            while (content.size() < maxBytes) {
                const size_t want = maxBytes - content.size() < sizeof buffer ? maxBytes - content.size() : sizeof buffer;
                const ssize_t n = ::read(fd, buffer, want);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    ok = false;
                    break;
                }
                if (n == 0)
                    break;
                content.append(buffer, static_cast<size_t>(n));
            }
            // A file longer than the bound (or grown while read) is no whole file.
            if (!cut && content.size() == maxBytes && ::read(fd, buffer, 1) > 0)
                ok = false;
        } catch (...) {
            ok = false;
        }
    }
    ::close(fd);
    if (!ok)
        content.clear();
    return ok;
}

} // namespace

bool ReadWholeFile(const std::string &path, std::string &content, size_t maxBytes)
{
    return ReadRegularFile(path, content, maxBytes, false);
}

bool ReadFileHead(const std::string &path, std::string &content, size_t maxBytes)
{
    return ReadRegularFile(path, content, maxBytes, true);
}

bool WriteWholeFile(const std::string &path, const char *bytes, size_t length)
{
    if (path.empty())
        return false;
    // A file already there is replaced only when it may be written: a
    // read-only file (the user's, or a stale one) stays as it is, and the
    // write fails. Root passes every access check, so the mode bits decide.
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0 &&
        (!S_ISREG(existing.st_mode) || ::access(path.c_str(), W_OK) != 0 ||
         (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
        return false;
    // Created exclusively ("x"), so a name planted beside the target is never followed.
    const std::string temporary = path + ".part" + std::to_string(MakeRandomNumber());
    FILE *file = std::fopen(temporary.c_str(), "wbx");
    if (!file)
        return false;
    bool ok = length == 0 || std::fwrite(bytes, 1, length, file) == length;
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

uint64_t Base64EncodedLength(uint64_t bytes, uint64_t lineLength)
{
    const uint64_t chars = (bytes + 2) / 3 * 4;
    return lineLength ? chars + chars / lineLength * 2 : chars;
}

std::string EncodeFileBase64(const std::string &utf8Path)
{
    std::string data;
    if (!ReadWholeFile(utf8Path, data) || data.empty())
        return std::string();
    return EncodeBase64Lines(reinterpret_cast<const uint8_t *>(data.data()), data.size());
}

std::string EncodeBase64Lines(const uint8_t *bytes, size_t size)
{
    if (!bytes || size == 0)
        return std::string();
    const size_t lineLength = 76;
    try {
        std::string out = EncodeBase64String(bytes, size, lineLength);
        // Every line ends in CR LF here, the last one too when it is full.
        if ((size + 2) / 3 * 4 % lineLength == 0)
            out += "\r\n";
        return out;
    } catch (...) {
        return std::string();
    }
}

} // namespace quarlen
