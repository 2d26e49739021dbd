#include "package/CMimePackage.h"

#include "codec/MimeUtils.h"
#include "codec/TransferCodec.h"
#include "package/PlainTextFromHtml.h"
#include "QuarlenLog.h"
#include "textcodec/AddressList.h"
#include "textcodec/ByteCodecs.h"
#include "textcodec/FileUrls.h"
#include "textcodec/TagReader.h"
#include "textcodec/TextHelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMimeDatabase>
#include <QString>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>
#include <random>
#include <sys/stat.h>

using namespace quarlen;
using namespace textcodec;

namespace mimepackage {

namespace {

const char kLineEnd[] = "\r\n";
const char kFold[] = "\r\n\t";
// RFC 2047: an encoded word has at most 75 characters and a line that holds
// one at most 76; RFC 5322 wants other header lines below 78 and forbids 998.
const size_t kEncodedWordMax = 75;
const size_t kEncodedLineMax = 76;
const size_t kFoldAt = 78;
const size_t kHardLineMax = 998;
const char kPreamble[] = "This is a multi-part message in MIME format.";
const char kDefaultPlainText[] = "Orvana 客户端";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trim(const std::string &text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// CR, LF and NUL end a header line (or the C string that carries it): a
// value holding them could add header lines of its own, so they are dropped.
std::string HeaderSafe(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0')
            out += c;
    return out;
}

std::string HeaderNameSafe(const std::string &name)
{
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u > 32 && u < 127 && c != ':')
            out += c;
    }
    return out;
}

// Text that cannot stand in a header as it is: 8-bit bytes, control
// characters, or something a reader would take for an encoded word.
bool NeedsEncoding(const std::string &text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x7F || (u < 0x20 && c != '\t'))
            return true;
    }
    return text.find("=?") != std::string::npos;
}

bool IsUtf8Charset(const std::string &charset)
{
    return CompareIgnoreCase(charset, "utf-8") == 0 || CompareIgnoreCase(charset, "utf8") == 0;
}

// Length of the character at text[pos], so that encoded words never split one.
size_t CharacterLength(const std::string &text, size_t pos, bool utf8)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = 1;
    if (utf8) {
        DecodeUtf8Char(text.data() + pos, text.size() - pos, length);
        return length;
    }
    // GBK and GB18030: a lead byte takes one more byte, or three when a digit follows.
    if (lead >= 0x81 && lead != 0xFF && pos + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[pos + 1]);
        length = (next >= 0x30 && next <= 0x39) ? 4 : 2;
    }
    return length > text.size() - pos ? text.size() - pos : length;
}

// Base64 encoded words of at most 75 characters. The first starts at
// `column`; each further one goes on a folded line of its own.
std::string EncodeWords(const std::string &text, const std::string &charset, size_t column, const char *fold)
{
    const std::string cs = charset.empty() ? std::string("utf-8") : charset;
    const bool utf8 = IsUtf8Charset(cs);
    const size_t overhead = 2 + cs.size() + 3 + 2; // "=?" charset "?B?" ... "?="
    std::string out;
    size_t pos = 0;
    bool first = true;
    while (pos < text.size()) {
        size_t room = (first ? (column < kEncodedLineMax ? kEncodedLineMax - column : 0) : kEncodedLineMax - 1);
        if (room > kEncodedWordMax)
            room = kEncodedWordMax;
        size_t bytes = room > overhead ? (room - overhead) / 4 * 3 : 0;
        if (first && bytes < 3 && column > 1) {
            // No room left on the first line: start the words on the next one.
            out += fold;
            first = false;
            continue;
        }
        size_t take = 0;
        while (pos + take < text.size()) {
            const size_t n = CharacterLength(text, pos + take, utf8);
            if (take > 0 && take + n > bytes)
                break;
            take += n;
        }
        if (!first && !out.empty() && out.back() != '\t' && out.back() != ' ')
            out += fold;
        out += EncodeMimeText(text.substr(pos, take), "B", cs, true);
        pos += take;
        first = false;
    }
    return out;
}

// Plain ASCII folded at blanks so that lines stay below 78 characters where
// the words allow; empty when some line would still pass 998.
std::string FoldAscii(const std::string &text, size_t column)
{
    if (column + text.size() <= kFoldAt)
        return text;
    std::string out;
    size_t col = column;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && IsBlank(text[j]))
            ++j;
        while (j < text.size() && !IsBlank(text[j]))
            ++j;
        if (i > 0 && col + (j - i) > kFoldAt && col > 1) {
            out += kLineEnd; // the blank that starts the word makes the fold
            col = 0;
        }
        out.append(text, i, j - i);
        col += j - i;
        if (col > kHardLineMax)
            return std::string();
        i = j;
    }
    return out;
}

// Characters on the last line of a folded header text.
size_t LastLineLength(const std::string &text, size_t column)
{
    const size_t nl = text.rfind('\n');
    return nl == std::string::npos ? column + text.size() : text.size() - nl - 1;
}

// Numbers for Message-IDs and content ids: drawn once per process and counted
// up, so no two ids of this process are ever the same, however fast they come.
uint64_t UniqueNumber()
{
    static const uint64_t base = [] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32 | device()) & 0x0000FFFFFFFFFFFFull;
    }();
    static std::atomic<uint64_t> counter{0};
    return base + counter.fetch_add(1);
}

// The domain of the sender's address for a Message-ID, "@unknow" without one.
std::string IdDomain(const std::string &sender)
{
    const std::string address = ReadNameAddress(sender).address;
    const std::string domain = MessageIdDomain(Trim(address));
    std::string clean = "@";
    for (size_t i = 1; i < domain.size(); ++i) {
        const char c = domain[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_')
            clean += c;
        else
            break;
    }
    return clean.size() > 1 ? clean : std::string("@unknow");
}

bool IsBase64Name(const std::string &name)
{
    return CompareIgnoreCase(name, "base64") == 0 || CompareIgnoreCase(name, "B") == 0;
}

bool IsQuotedPrintableName(const std::string &name)
{
    return CompareIgnoreCase(name, "quoted-printable") == 0 || CompareIgnoreCase(name, "Q") == 0;
}

// Text bodies travel in their canonical form, with CR LF line ends.
std::string ToCrlf(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += kLineEnd;
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += kLineEnd;
        } else {
            out += c;
        }
    }
    return out;
}

// Base64 or quoted-printable as asked; otherwise 7bit (or 8bit when asked
// so) unless the text could not travel that way (8-bit bytes under 7bit, NUL,
// lines past 998 characters): then quoted-printable.
std::string EffectiveEncoding(const std::string &asked, const std::string &crlfText)
{
    const std::string name = Trim(asked);
    if (IsBase64Name(name))
        return "base64";
    if (IsQuotedPrintableName(name))
        return "quoted-printable";
    const bool eightBit = CompareIgnoreCase(name, "8bit") == 0;
    size_t line = 0;
    for (char c : crlfText) {
        if (c == '\0' || (!eightBit && static_cast<unsigned char>(c) >= 0x80))
            return "quoted-printable";
        line = c == '\n' ? 0 : line + 1;
        if (line > kHardLineMax)
            return "quoted-printable";
    }
    return eightBit ? "8bit" : "7bit";
}

std::string CleanCharset(const std::string &charset)
{
    std::string out;
    for (char c : HeaderSafe(charset))
        if (c != '"' && c != '\\' && c != ';' && !IsBlank(c))
            out += c;
    return out.empty() ? std::string("utf-8") : out;
}

std::string BaseName(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAttributeChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$&+-.^_`|~", c) != nullptr;
}

// A file-name parameter: quoted when the name is ASCII, else RFC 2047 words
// (`parameter` "name", read by most mailers) or the RFC 2231 form in
// continuations (`parameter` "filename", the standard one).
std::string NameParameter(const std::string &parameter, const std::string &name, bool extended)
{
    if (!NeedsEncoding(name))
        return parameter + "=" + QuotedString(name);
    if (!extended)
        return parameter + "=\"" + EncodeWords(name, "utf-8", 1 + parameter.size() + 2, kFold) + "\"";
    // Segments of at most 60 characters that never split a character.
    std::vector<std::string> segments(1, "utf-8''");
    for (size_t pos = 0; pos < name.size();) {
        const size_t n = CharacterLength(name, pos, true);
        std::string piece;
        for (size_t k = 0; k < n; ++k) {
            const auto c = static_cast<unsigned char>(name[pos + k]);
            if (IsAttributeChar(c) && c != '%' && c != '\'' && c != '*') {
                piece += static_cast<char>(c);
            } else {
                piece += '%';
                piece += HexDigit(c >> 4);
                piece += HexDigit(c & 0x0F);
            }
        }
        if (segments.back().size() + piece.size() > 60)
            segments.emplace_back();
        segments.back() += piece;
        pos += n;
    }
    if (segments.size() == 1)
        return parameter + "*=" + segments[0];
    std::string out;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i)
            out += std::string(";") + kFold;
        out += parameter + "*" + std::to_string(i) + "*=" + segments[i];
    }
    return out;
}

bool IsRegularFile(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Only pictures are taken from the disk: HTML reused from a received mail
// must not be able to name any other file of the user and have it sent.
bool IsPictureFile(const std::string &path)
{
    if (!IsRegularFile(path))
        return false;
    static const QMimeDatabase database;
    const QString type =
        database.mimeTypeForFile(QString::fromUtf8(path.c_str()), QMimeDatabase::MatchContent).name();
    return type.startsWith(QLatin1String("image/"));
}

// The file a picture's "src" names on this machine, or empty: "file:" URLs
// (percent-decoded, host empty or localhost) only. An address without a
// scheme ("/images/logo.png", "logo.png") is the link of the mail it came
// from (a reply quotes a web-made mail as it was written), never a file of
// this machine.
std::string LocalPicturePath(const std::string &value)
{
    const size_t start = value.find_first_not_of(" \t\r\n\f");
    if (start == std::string::npos || CompareIgnoreCase(value.substr(start, 5), "file:") != 0)
        return std::string();
    return LocalPathOfFileUrl(value.substr(start, value.find_last_not_of(" \t\r\n\f") + 1 - start));
}

// Where a text stands in HTML, as the tokenizer reads it (the program's one reader of tags):
// in markup (a tag with its attributes and their values, a comment, a doctype), in a style
// sheet, or in the text (the text of a script, a title or a text area among it). Asked in
// order of position, it reads the HTML once.
class MarkupScan {
public:
    enum Place { Text, Markup, StyleSheet };

    explicit MarkupScan(std::string_view html) : m_html(html), m_size(static_cast<int>(std::min<size_t>(html.size(), INT_MAX))) {}

    Place at(size_t pos)
    {
        while (pos >= m_end && m_end < static_cast<size_t>(m_size))
            next();
        return pos < m_end ? m_place : Text;
    }

private:
    // The span after the current one.
    void next()
    {
        namespace tags = textcodec::tagreader;
        const int from = static_cast<int>(m_end);
        if (m_after > from) {  // the text of the element whose start tag was the last span
            span(m_after, m_afterPlace);
            return;
        }
        const size_t lt = m_html.find('<', m_end);
        if (lt >= static_cast<size_t>(m_size)) {
            span(m_size, Text);
            return;
        }
        if (static_cast<int>(lt) > from) {
            span(static_cast<int>(lt), Text);
            return;
        }
        const int at = static_cast<int>(lt);
        if (at + 1 < m_size && tags::IsAsciiLetter(static_cast<unsigned char>(m_html[lt + 1]))) {
            const tags::Tag tag = tags::ReadTag(m_html, at + 1);
            m_after = tags::AfterStartTag(m_html, tag);
            m_afterPlace = tag.named(m_html, "style") ? StyleSheet : Text;
            span(tag.end < 0 ? m_size : tag.end, Markup);
            return;
        }
        const tags::Markup markup = tags::MarkupAt(m_html, at);
        span(markup.end, markup.token == tags::Token::Text ? Text : Markup);
    }
    void span(int end, Place place)
    {
        m_end = static_cast<size_t>(end);
        m_place = place;
    }

    std::string_view m_html;
    int m_size;
    size_t m_end = 0;       // where the current span ends
    Place m_place = Text;   // what it is
    int m_after = 0;        // where the text of the last start tag's element ends
    Place m_afterPlace = Text;
};

// Whether the text at `pos` is the argument of a CSS url(), quoted or not.
bool AfterUrlOpening(const std::string &html, size_t pos)
{
    const auto skipBlanks = [&] {
        while (pos > 0 && std::isspace(static_cast<unsigned char>(html[pos - 1])))
            --pos;
    };
    skipBlanks();
    if (pos >= 6 && html.compare(pos - 6, 6, "&quot;") == 0)
        pos -= 6;
    else if (pos > 0 && (html[pos - 1] == '"' || html[pos - 1] == '\''))
        --pos;
    skipBlanks();
    return pos >= 4 && CompareIgnoreCase(html.substr(pos - 4, 4), "url(") == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Headers

std::string CMimePackage::encodeHeaderText(const std::string &text, const std::string &charset, size_t column)
{
    const std::string safe = HeaderSafe(text);
    if (!NeedsEncoding(safe)) {
        const std::string folded = FoldAscii(safe, column);
        if (!folded.empty() || safe.empty())
            return folded;
    }
    return EncodeWords(safe, charset, column, "\r\n ");
}

std::string CMimePackage::encodeAddress(const std::string &text, const std::string &charset, size_t column)
{
    const std::string item = Trim(HeaderSafe(text));
    if (item.find('<') == std::string::npos)
        return item; // a bare address
    // The program's own "name<address>" (a chip, the account's sender): a '<'
    // inside a quoted name is part of the name, and the name goes out as the
    // person wrote it, quoted as a header needs.
    const NameAddress written = ReadNameAddress(item);
    const std::string &name = written.name;
    const std::string address = "<" + written.address + ">";
    if (name.empty())
        return address;
    std::string phrase;
    if (NeedsEncoding(name))
        phrase = EncodeWords(name, charset, column, "\r\n ");
    else
        phrase = QuotedDisplayName(name);
    const size_t used = LastLineLength(phrase, column);
    return phrase + (used + 1 + address.size() > kFoldAt ? "\r\n " : " ") + address;
}

void CMimePackage::setHeader(const std::string &name, const std::string &value)
{
    for (auto it = m_headers.begin(); it != m_headers.end(); ++it) {
        if (CompareIgnoreCase(it->name, name) == 0) {
            if (value.empty())
                m_headers.erase(it);
            else
                it->value = value;
            return;
        }
    }
    if (!value.empty())
        m_headers.push_back(Header{name, value});
}

void CMimePackage::addHeader(const std::string &name, const std::string &value)
{
    const std::string cleanName = HeaderNameSafe(name);
    if (cleanName.empty())
        return;
    m_headers.push_back(Header{cleanName, Trim(HeaderSafe(value))});
}

void CMimePackage::setSubject(const std::string &text, const std::string &charset)
{
    const std::string value = encodeHeaderText(text, CleanCharset(charset), sizeof("Subject:") - 1);
    // A subject is kept even when empty: the header then stands with no text.
    for (Header &h : m_headers) {
        if (CompareIgnoreCase(h.name, "Subject") == 0) {
            h.value = value;
            return;
        }
    }
    m_headers.push_back(Header{"Subject", value});
}

void CMimePackage::setFrom(const std::string &text, const std::string &charset)
{
    m_sender = HeaderSafe(text);
    setHeader("From", encodeAddress(text, CleanCharset(charset), sizeof("From:") - 1));
}

void CMimePackage::setAddressList(const char *name, const std::list<std::string> &addresses,
                                  const std::string &charset)
{
    const std::string cs = CleanCharset(charset);
    std::string value;
    for (const std::string &item : addresses) {
        const bool first = value.empty();
        const std::string encoded = encodeAddress(item, cs, first ? std::strlen(name) + 1 : 1);
        if (encoded.empty())
            continue;
        if (!first)
            value += std::string(",") + kFold;
        value += encoded;
    }
    setHeader(name, value);
}

void CMimePackage::setTo(const std::list<std::string> &addresses, const std::string &charset)
{
    setAddressList("To", addresses, charset);
}

void CMimePackage::setCc(const std::list<std::string> &addresses, const std::string &charset)
{
    setAddressList("Cc", addresses, charset);
}

void CMimePackage::setBcc(const std::list<std::string> &addresses, const std::string &charset)
{
    setAddressList("Bcc", addresses, charset);
}

void CMimePackage::addMessageId()
{
    m_messageId = "<" + MakeTimeStamp() + "." + std::to_string(UniqueNumber()) + IdDomain(m_sender) + ">";
}

// ---------------------------------------------------------------------------
// Bodies

void CMimePackage::setPlainText(const std::string &text, const std::string &charset, const std::string &encoding)
{
    m_plain = Body{text, CleanCharset(charset), encoding, true};
}

void CMimePackage::setHtmlText(const std::string &html, const std::string &charset, const std::string &encoding)
{
    m_inlineImages.clear();
    m_unreadPictures.clear();
    const std::string cs = CleanCharset(charset);
    m_html = Body{collectNamedFiles(collectInlineImages(html, cs), cs), cs, encoding, true};
}

std::string CMimePackage::collectInlineImages(const std::string &html, const std::string &charset)
{
    std::string out;
    size_t copied = 0;
    for (const ValueAt &source : PictureSourcesIn(html)) {
        if (source.end <= source.start)
            continue;
        const std::string value = html.substr(source.start, source.end - source.start);
        const std::string path = LocalPicturePath(value);
        const std::string id = path.empty() ? addDataImage(value) : addInlineImage(path, charset);
        if (id.empty()) {
            // Web pictures and missing files stay links; the caller hears of the files.
            if (!path.empty()
                && std::find(m_unreadPictures.begin(), m_unreadPictures.end(), path) == m_unreadPictures.end())
                m_unreadPictures.push_back(path);
            continue;
        }
        out.append(html, copied, source.start - copied);
        out += "cid:" + id;
        copied = source.end;
    }
    out.append(html, copied, std::string::npos);
    return out;
}

void CMimePackage::setLocalFiles(const std::string &pictureFolder, bool othersTakenOut)
{
    m_pictureFolder.clear();
    if (!pictureFolder.empty())
        m_pictureFolder = QDir::cleanPath(QString::fromUtf8(pictureFolder.c_str())) + QLatin1Char('/');
    m_othersTakenOut = othersTakenOut;
}

// A reader writes a mail's parts into the picture folder and names them wherever the mail used
// them (a table's background, a srcset, a style's url()); a reply or a forward carries that
// text. So a picture of the folder becomes an inline part wherever markup (a tag, a comment)
// or a style sheet's url() names it, and one that is gone is reported as a gone <img src> is.
// A file outside the folder is taken from an <img src> only, as a mail's text could name any;
// for the wire its address goes. Words of the text (a title's, a text area's and a script's
// among them) that read like a file URL stay as the person wrote them: the text is read as the
// HTML tokenizer reads it (MarkupScan), so no comment or stray quote makes text a tag.
std::string CMimePackage::collectNamedFiles(const std::string &html, const std::string &charset)
{
    if (m_pictureFolder.isEmpty() && !m_othersTakenOut)
        return html;
    std::string out;
    size_t copied = 0;
    MarkupScan scan(html);
    for (const FileUrlAt &url : FileUrlsIn(html)) {
        const MarkupScan::Place place = scan.at(url.start);
        if (place == MarkupScan::Text || (place == MarkupScan::StyleSheet && !AfterUrlOpening(html, url.start)))
            continue;
        if (std::find(m_unreadPictures.begin(), m_unreadPictures.end(), url.path) != m_unreadPictures.end())
            continue;
        const QString clean = QDir::cleanPath(QString::fromUtf8(url.path.c_str()));
        std::string replacement;
        if (!m_pictureFolder.isEmpty() && clean.startsWith(m_pictureFolder)) {
            const std::string path = clean.toUtf8().toStdString();
            if (!IsRegularFile(ToLocalCodePage(path, charset))) {
                m_unreadPictures.push_back(url.path);
                continue;
            }
            const std::string id = addInlineImage(path, charset);
            if (!id.empty())
                replacement = "cid:" + id;
            else if (!m_othersTakenOut)
                continue;
        } else if (!m_othersTakenOut) {
            continue;
        }
        out.append(html, copied, url.start - copied);
        out += replacement;
        copied = url.end;
    }
    if (copied == 0)
        return html;
    out.append(html, copied, std::string::npos);
    return out;
}

std::string CMimePackage::addInlineImage(const std::string &path, const std::string &charset)
{
    if (path.empty() || !IsPictureFile(ToLocalCodePage(path, charset)))
        return std::string();
    for (const stMimePart &image : m_inlineImages)
        if (image.name == path)
            return image.contentId;
    stMimePart image;
    image.name = path;
    image.contentId = "Orvana@" + std::to_string(UniqueNumber());
    image.charset = charset;
    m_inlineImages.push_back(image);
    return image.contentId;
}

std::string CMimePackage::addDataImage(const std::string &address)
{
    // The kinds of picture every mail reader shows (not SVG, which is a document).
    static const char *const kTypes[][2] = {
        {"image/png", "png"}, {"image/gif", "gif"}, {"image/jpeg", "jpg"}, {"image/webp", "webp"}, {"image/bmp", "bmp"}};
    const size_t start = address.find_first_not_of(" \t\r\n\f");
    if (start == std::string::npos || CompareIgnoreCase(address.substr(start, 5), "data:") != 0)
        return std::string();
    const size_t comma = address.find(',', start);
    if (comma == std::string::npos)
        return std::string();
    const std::string head = textcodec::ToLowerAscii(address.substr(start + 5, comma - start - 5));
    if (head.size() < 7 || head.compare(head.size() - 7, 7, ";base64") != 0)
        return std::string();
    const std::string type = head.substr(0, head.find(';'));
    const char *extension = nullptr;
    for (const auto &known : kTypes)
        if (type == known[0])
            extension = known[1];
    if (!extension)
        return std::string();
    std::string payload;
    for (size_t i = comma + 1; i < address.size(); ++i)
        if (!std::isspace(static_cast<unsigned char>(address[i])))
            payload += address[i];
    const std::string bytes = textcodec::DecodeBase64(payload);
    static const QMimeDatabase database;
    if (bytes.empty()
        || database.mimeTypeForData(QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size()))).name()
               != QLatin1String(type.c_str()))
        return std::string();
    const std::string content = EncodeBase64Lines(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    int count = 0;
    for (const stMimePart &image : m_inlineImages) {
        if (image.content.empty())
            continue;
        if (image.content == content)
            return image.contentId;
        ++count;
    }
    stMimePart image;
    image.type = type;
    image.name = "picture-" + std::to_string(count + 1) + "." + extension;
    image.content = content;
    image.contentId = "Orvana@" + std::to_string(UniqueNumber());
    m_inlineImages.push_back(image);
    return image.contentId;
}

std::string CMimePackage::textPart(const char *subtype, const Body &body) const
{
    const std::string text = ToCrlf(body.text);
    const std::string encoding = EffectiveEncoding(body.encoding, text);
    std::string encoded;
    if (encoding == "base64" || encoding == "quoted-printable")
        encoded = EncodeMimeText(text, encoding, body.charset, false);
    else
        encoded = text;
    std::string part = std::string("Content-Type: text/") + subtype + ";" + kFold + "charset=\"" + body.charset +
                       "\"" + kLineEnd + "Content-Transfer-Encoding: " + encoding + kLineEnd + kLineEnd;
    part += encoded;
    // The line end before the next delimiter belongs to the delimiter, so the
    // body decodes to exactly the text given.
    part += kLineEnd;
    return part;
}

void CMimePackage::getUnreadPictures(std::list<std::string> &paths)
{
    paths = m_unreadPictures;
}

void CMimePackage::setAttachments(const std::list<std::string> &paths)
{
    m_attachments = paths;
}

// ---------------------------------------------------------------------------
// Assembly

std::string CMimePackage::writeMultipartHeaders(bool mixed, bool related, const std::string &bodies)
{
    // The boundaries hold "=_", which quoted-printable never writes, and '-',
    // which base64 never writes; bodies sent as they are (7bit, 8bit) are
    // checked, and a new number drawn should one of them hold a boundary.
    std::string boundaries[3];
    if (m_boundaryNumber.empty())
        m_boundaryNumber = std::to_string(MakeRandomNumber());
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string &r = m_boundaryNumber;
        bool clash = false;
        for (int i = 0; i < 3; ++i) {
            boundaries[i] = "----=_00" + std::to_string(i + 1) + "_NextPart" + r + "_=----";
            clash = clash || bodies.find(boundaries[i]) != std::string::npos;
        }
        if (!clash)
            break;
        m_boundaryNumber = std::to_string(MakeRandomNumber());
    }

    std::string header;
    bool preambleWritten = false;
    int next = 0;
    auto level = [&](const char *subtype, std::string &delimiter) {
        const std::string &boundary = boundaries[next++];
        header += std::string("Content-Type: multipart/") + subtype + ";" + kFold + "boundary=\"" + boundary + "\"" +
                  kLineEnd + kLineEnd;
        if (!preambleWritten) {
            header += std::string(kPreamble) + kLineEnd + kLineEnd;
            preambleWritten = true;
        }
        delimiter = "--" + boundary;
    };
    m_mixedDelimiter.clear();
    m_relatedDelimiter.clear();
    if (mixed) {
        level("mixed", m_mixedDelimiter);
        header += m_mixedDelimiter + kLineEnd;
    }
    if (related) {
        level("related", m_relatedDelimiter);
        header += m_relatedDelimiter + kLineEnd;
    }
    level("Alternative", m_alternativeDelimiter);
    return header;
}

void CMimePackage::writeInlineParts()
{
    if (m_relatedDelimiter.empty())
        return;
    for (const stMimePart &image : m_inlineImages) {
        // A picture the HTML held as data carries its content and type.
        const bool data = !image.content.empty();
        const std::string path = data ? image.name : ToLocalCodePage(image.name, image.charset);
        std::string content = data ? image.content : EncodeFileBase64(path);
        const std::string fileName = SafeFileName(AnsiToUtf8(BaseName(path)), "image");
        std::string type = data ? image.type : ContentTypeByExtension(fileName);
        if (type == "NULL") {
            static const QMimeDatabase database;
            type = database.mimeTypeForFile(QString::fromUtf8(path.c_str()), QMimeDatabase::MatchContent)
                       .name()
                       .toStdString();
        }
        m_message += m_relatedDelimiter + kLineEnd;
        m_message += "Content-Type: " + type + ";" + kFold + NameParameter("name", fileName, false) + kLineEnd;
        m_message += std::string("Content-Transfer-Encoding: base64") + kLineEnd;
        m_message += "Content-ID: <" + image.contentId + ">" + kLineEnd + kLineEnd;
        m_message += content;
        m_message += kLineEnd;
    }
    m_message += m_relatedDelimiter + "--" + kLineEnd;
}

void CMimePackage::writeAttachmentParts()
{
    if (m_mixedDelimiter.empty())
        return;
    for (const std::string &path : m_attachments) {
        QElapsedTimer timer;
        timer.start();
        // A file that cannot be read still gets its part, with no content.
        const std::string content = EncodeFileBase64(path);
        QuarlenLog().debug("encodeBase64FromFile: %lld", static_cast<long long>(timer.elapsed()));
        const std::string fileName = SafeFileName(AnsiToUtf8(BaseName(ToLocalCodePage(path, "UTF-8"))), "attachment");
        m_message += m_mixedDelimiter + kLineEnd;
        m_message += std::string("Content-Type: application/octet-stream;") + kFold + NameParameter("name", fileName, false) + kLineEnd;
        m_message += std::string("Content-Transfer-Encoding: base64") + kLineEnd;
        m_message += std::string("Content-Disposition: attachment;") + kFold + NameParameter("filename", fileName, true) +
                     kLineEnd + kLineEnd;
        m_message += content;
        m_message += kLineEnd;
    }
    m_message += m_mixedDelimiter + "--" + kLineEnd;
}

void CMimePackage::build()
{
    // Building again gives the same message anew, with the same Message-ID.
    if (m_messageId.empty())
        addMessageId();
    const bool mixed = !m_attachments.empty();
    const bool related = !m_inlineImages.empty();

    Body plain = m_plain;
    if (!plain.set) {
        // The plain alternative says what the HTML says; the fixed text only
        // stands in when the HTML holds no text at all.
        plain.text = m_html.set && IsUtf8Charset(m_html.charset) ? PlainTextFromHtml(m_html.text) : std::string();
        plain.charset = "utf-8";
        plain.encoding = m_html.set ? m_html.encoding : std::string("quoted-printable");
        if (plain.text.empty()) {
            plain.text = AnsiToUtf8(kDefaultPlainText);
            plain.encoding = "base64";
        }
    }
    const std::string plainPart = textPart("plain", plain);
    const std::string htmlPart = m_html.set ? textPart("html", m_html) : std::string();

    std::string head;
    bool hasMimeVersion = false, hasMessageId = false, hasAttachFlag = false;
    for (const Header &h : m_headers) {
        hasMimeVersion = hasMimeVersion || CompareIgnoreCase(h.name, "MIME-Version") == 0;
        hasMessageId = hasMessageId || CompareIgnoreCase(h.name, "Message-ID") == 0;
        hasAttachFlag = hasAttachFlag || CompareIgnoreCase(h.name, "X-Has-Attach") == 0;
    }
    if (!hasMimeVersion)
        head += std::string("MIME-Version:1.0") + kLineEnd;
    for (const Header &h : m_headers)
        head += h.name + ":" + h.value + kLineEnd;
    if (!hasMessageId)
        head += "Message-ID:" + m_messageId + kLineEnd;
    if (mixed && !hasAttachFlag)
        head += std::string("X-Has-Attach:yes") + kLineEnd;

    m_message = head + writeMultipartHeaders(mixed, related, plainPart + htmlPart);
    m_message += m_alternativeDelimiter + kLineEnd + plainPart;
    if (!htmlPart.empty())
        m_message += m_alternativeDelimiter + kLineEnd + htmlPart;
    m_message += m_alternativeDelimiter + "--" + kLineEnd;
    writeInlineParts();
    writeAttachmentParts();
}

void CMimePackage::writeMessage(std::string &message, std::string path)
{
    message = m_message;
    if (!path.empty())
        WriteWholeFile(path, m_message + kLineEnd);
}

} // namespace mimepackage
