#include "codec/TransferCodec.h"

#include "codec/MimeUtils.h"
#include "textcodec/ByteCodecs.h"
#include "textcodec/TextHelpers.h"

#include <mimetic/codec/base64.h>
#include <mimetic/codec/code.h>
#include <mimetic/codec/qp.h>

#include <cstdio>
#include <iterator>
#include <memory>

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

bool ReadWholeFile(const std::string &path, std::string &content)
{
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    const uint64_t size = FileSizeOf(file.get());
    try {
        content.assign(static_cast<size_t>(size), '\0');
    } catch (...) {
        return false;
    }
    if (size && std::fread(&content[0], 1, static_cast<size_t>(size), file.get()) != size)
        return false;
    return true;
}

bool WriteWholeFile(const std::string &path, const char *bytes, size_t length)
{
    if (path.empty())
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
    const size_t lineLength = 76;
    try {
        std::string out = EncodeBase64String(data, lineLength);
        // Every line ends in CR LF here, the last one too when it is full.
        if ((data.size() + 2) / 3 * 4 % lineLength == 0)
            out += "\r\n";
        return out;
    } catch (...) {
        return std::string();
    }
}

} // namespace quarlen
