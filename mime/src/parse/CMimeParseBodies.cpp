// Text bodies of CMimeParse: the plain text, the HTML text (or HTML made from
// the plain text) and the rewriting of "cid:" references to written files.

#include "parse/CMimeParse.h"

#include "codec/MimeUtils.h"
#include "codec/TransferCodec.h"
#include "parse/Guarded.h"
#include "textcodec/ByteCodecs.h"
#include "textcodec/FileUrls.h"
#include "textcodec/TextHelpers.h"

#include <QFileInfo>
#include <QString>

#include <unordered_map>

using namespace quarlen;
using namespace textcodec;

namespace mimeparse {

namespace {

bool IsCharsetChar(char c)
{
    return c != '"' && c != '\'' && c != ';' && c != '>' && c != '/' && c != ' ' && c != '\t' && c != '\r' &&
           c != '\n';
}

// The charset an HTML text declares in a <meta> element near its start.
std::string MetaCharset(const std::string &html)
{
    const std::string head = html.substr(0, 4096);
    size_t pos = 0;
    while ((pos = FindIgnoreCase(head, "<meta", pos)) != std::string::npos) {
        const size_t end = head.find('>', pos);
        const std::string tag = head.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        size_t at = FindIgnoreCase(tag, "charset=");
        if (at != std::string::npos) {
            at += 8;
            while (at < tag.size() && (tag[at] == '"' || tag[at] == '\'' || tag[at] == ' '))
                ++at;
            size_t stop = at;
            while (stop < tag.size() && IsCharsetChar(tag[stop]))
                ++stop;
            if (stop > at)
                return tag.substr(at, stop - at);
        }
        pos += 5;
    }
    return std::string();
}

// After conversion the HTML is UTF-8: its own <meta> charset must say so, or a
// view that honours it would read the bytes wrongly.
void RelabelMetaCharset(std::string &html)
{
    const size_t limit = html.size() < 65536 ? html.size() : 65536;
    size_t pos = 0;
    while (pos < limit) {
        pos = FindIgnoreCase(html, "<meta", pos);
        if (pos == std::string::npos || pos >= limit)
            return;
        // The tag ends at its '>'; a '<' first means it has no end. Each search
        // stays inside its tag, so a page full of tags costs one pass.
        const size_t end = html.find_first_of("<>", pos + 1);
        if (end == std::string::npos)
            return;
        size_t at = html[end] == '>' ? FindIgnoreCase(html.substr(pos, end - pos), "charset=") : std::string::npos;
        if (at != std::string::npos) {
            at += pos + 8;
            while (at < end && (html[at] == '"' || html[at] == '\'' || html[at] == ' '))
                ++at;
            size_t stop = at;
            while (stop < end && IsCharsetChar(html[stop]))
                ++stop;
            if (stop > at)
                html.replace(at, stop - at, "UTF-8");
        }
        pos += 5;
    }
}

// The file URL of a written part, percent-encoded so that any name is safe
// inside an HTML attribute.
std::string FileUrl(const std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return FileUrlOfPath(path);
    return FileUrlOfPath(QFileInfo(QString::fromUtf8(path.c_str())).absoluteFilePath().toStdString());
}

// Replaces each "cid:" reference whose URL is a known id, in one pass over the
// page (replacing id by id would walk a large page once per part). The URL
// ends where an attribute value or CSS url() ends; "&quot;" and
// percent-encoding, as some mailers write them, are undone for the lookup.
std::string RewriteCidReferences(const std::string &html, const std::unordered_map<std::string, std::string> &urls)
{
    static const char kEnd[] = "\"'()<> \t\r\n\\";
    std::string out;
    out.reserve(html.size() + html.size() / 8);
    size_t copied = 0;
    for (size_t pos = html.find("cid:"); pos != std::string::npos; pos = html.find("cid:", pos)) {
        pos += 4;
        size_t end = html.find_first_of(kEnd, pos);
        if (end == std::string::npos)
            end = html.size();
        std::string token = html.substr(pos, end - pos);
        auto found = urls.find(token);
        const size_t amp = token.find('&');
        if (found == urls.end() && amp != std::string::npos) {
            token.resize(amp);
            found = urls.find(token);
        }
        if (found == urls.end() && token.find('%') != std::string::npos)
            found = urls.find(PercentDecode(token));
        if (found == urls.end())
            continue;
        out.append(html, copied, pos - 4 - copied);
        out += found->second;
        copied = pos + token.size();
        pos = copied;
    }
    out.append(html, copied, std::string::npos);
    return out;
}

} // namespace

void CMimeParse::getPlainText(stString &text)
{
    Guarded([&] {
        if (m_plainText.empty())
            ensureWalked();
        text.text = m_plainText;
        text.charset = m_plainCharset;
    });
}

void CMimeParse::getHtmlText(stString &html, bool writeInlineImages)
{
    Guarded([&] {
        if (m_htmlText.empty()) {
            ensureWalked();
            if (m_htmlText.empty()) {
                std::string page = EscapeHtml(m_plainText);
                page = ReplaceAll(page, "\r\n", "<br>");
                page = ReplaceAll(page, "\n", "<br>");
                m_htmlCharset = m_plainCharset;
                m_htmlText = page;
                wrapHtml();
            }
        }
        if (writeInlineImages && !m_htmlText.empty())
            resolveInlineImages();
        // Every text the parser hands out is UTF-8.
        if (m_htmlCharset.empty())
            m_htmlCharset = "UTF-8";
        html.text = m_htmlText;
        html.charset = m_htmlCharset;
    });
}

void CMimeParse::collectTexts(const MimeEntity &entity)
{
    if (entity.hasDisposition() && CompareIgnoreCase(entity.disposition().main(), "ATTACHMENT") == 0)
        return;
    if (CompareIgnoreCase(entity.type(), "TEXT") != 0)
        return;
    const std::string &subtype = entity.subtype();
    if (CompareIgnoreCase(subtype, "HTML") == 0) {
        if (!m_htmlText.empty())
            return;
        std::string text, charset;
        decodeTextPart(entity, text, charset);
        m_htmlSeen = true;
        if (charset.empty()) {
            // Kept in case no HTML part declares its charset; read by its <meta>.
            if (m_fallbackHtml.empty()) {
                m_fallbackHtml = CharsetToUtf8(text, MetaCharset(text));
                RelabelMetaCharset(m_fallbackHtml);
            }
            return;
        }
        m_htmlText = CharsetToUtf8(text, charset);
        RelabelMetaCharset(m_htmlText);
        m_htmlCharset = "UTF-8";
    } else if (CompareIgnoreCase(subtype, "PLAIN") == 0) {
        // Every plain part is kept, in order: a mailing-list footer in a part of
        // its own must not replace the body before it.
        std::string text, charset;
        decodeTextPart(entity, text, charset);
        if (m_plainText.empty())
            m_plainText = CharsetToUtf8(text, charset);
        else
            m_plainText += CharsetToUtf8(text, charset);
        m_plainCharset = "UTF-8";
    } else if (CompareIgnoreCase(subtype, "CALENDAR") == 0) {
        parseCalendar(entity, m_meeting);
    }
}

void CMimeParse::decodeTextPart(const MimeEntity &entity, std::string &text, std::string &charset)
{
    charset = entity.contentType().param("charset");
    const std::string_view body = entity.body();
    const std::string &encoding = entity.transferEncoding();
    if (!encoding.empty() && !body.empty())
        text = DecodeMimeText(encoding, std::string(body));
    else
        text.assign(body.data(), body.size());
}

void CMimeParse::wrapHtml()
{
    if (m_htmlText.empty())
        return;
    std::string prefix;
    if (m_htmlText.find("<html>") == std::string::npos)
        prefix += "<html>";
    if (m_htmlText.find("<meta") == std::string::npos)
        prefix += "<meta http-equiv=\"content-type\" content=\"text/html; charset=" + m_htmlCharset + "\">";
    if (m_htmlText.find("</html>") == std::string::npos)
        m_htmlText += "</html>";
    m_htmlText = prefix + m_htmlText;
}

void CMimeParse::resolveInlineImages()
{
    ensureWalked();
    if (workPath().empty())
        return;
    // The first part of an id names it. An empty id names nothing: it would
    // make every "cid:" of the page point at one file.
    std::unordered_map<std::string, std::string> urls;
    for (const stMimePart &part : m_inline) {
        const std::string &cid = part.contentId;
        const size_t open = cid.find('<');
        const size_t from = open == std::string::npos ? 0 : open + 1;
        const size_t close = cid.find('>', from);
        const std::string id = cid.substr(from, close == std::string::npos ? std::string::npos : close - from);
        if (!id.empty())
            urls.emplace(id, FileUrl(workPath() + part.name));
    }
    if (!urls.empty())
        m_htmlText = RewriteCidReferences(m_htmlText, urls);
    for (const stMimePart &part : m_inline) {
        bool saved = false;
        saveAttachment(part, stString{workPath() + part.name, part.charset}, saved);
    }
}

} // namespace mimeparse
