// Parts and attachments of CMimeParse: sorting non-text parts into the inline
// and attachment lists, naming them safely, saving them, and the files carried
// in TNEF parts.

#include "parse/CMimeParse.h"

#include "codec/MimeUtils.h"
#include "codec/TransferCodec.h"
#include "parse/Guarded.h"
#include "textcodec/ByteCodecs.h"
#include "textcodec/HeaderDecoder.h"
#include "textcodec/TextHelpers.h"
#include "tnef/TnefReader.h"

#include <cstdio>
#include <memory>

using namespace quarlen;
using namespace textcodec;

namespace mimeparse {

bool CMimeParse::isAppleMailer() const
{
    if (m_mailer.empty())
        return false;
    return FindIgnoreCase(m_mailer, "apple mail") != std::string::npos ||
           FindIgnoreCase(m_mailer, "iphone mail") != std::string::npos;
}

void CMimeParse::decodeExtendedFileName(std::string &text)
{
    if (text.empty())
        return;
    const size_t first = text.find('\'');
    const size_t last = text.rfind('\'');
    const std::string charset = first == std::string::npos ? std::string() : text.substr(0, first);
    const std::string encoded = last == std::string::npos ? std::string() : text.substr(last + 1);
    if (charset.empty() || encoded.empty())
        return;
    const std::string decoded = PercentDecode(encoded);
    if (decoded.empty())
        return;
    // One B word: unlike Q it never holds a blank, so no later split can break it.
    text = EncodeMimeText(decoded, "B", charset, true);
}

std::string CMimeParse::partName(const MimeEntity &entity) const
{
    if (isAppleMailer() && entity.hasDisposition()) {
        std::string extended = entity.disposition().param("filename*");
        if (!extended.empty()) {
            decodeExtendedFileName(extended);
            return DecodeMimeHeader(extended);
        }
    }
    HeaderValue::Extended name = entity.contentType().extendedParam("name");
    if (name.value.empty() && entity.hasDisposition())
        name = entity.disposition().extendedParam("filename");
    if (name.value.empty())
        return std::string();
    if (name.extended)
        return CharsetToUtf8(name.value, name.charset);
    std::string decoded = DecodeMimeHeader(name.value);
    return decoded.empty() ? AnsiToUtf8(name.value) : decoded;
}

void CMimeParse::collectParts(const MimeEntity &entity)
{
    if (isEmbeddedMessage(entity))
        return; // listed on load, with the embedded messages
    const std::string &type = entity.type();
    const std::string &subtype = entity.subtype();
    const std::string encoding = entity.transferEncoding();

    if (entity.hasDisposition() && CompareIgnoreCase(type, "application") == 0 &&
        CompareIgnoreCase(subtype, "ms-tnef") == 0) {
        extractTnef(entity);
        return;
    }

    const std::string disposition = entity.hasDisposition() ? entity.disposition().main() : std::string();
    const bool isAttachment = CompareIgnoreCase(disposition, "ATTACHMENT") == 0;
    const bool isInline = CompareIgnoreCase(disposition, "INLINE") == 0;
    // Rule B: a part with a disposition of its own. Rule A: images, and other
    // binary parts without a disposition. A part that meets both is listed once.
    const bool ruleB = isAttachment || isInline;
    const bool ruleA = CompareIgnoreCase(type, "image") == 0 || CompareIgnoreCase(type, "null") == 0 ||
                       (CompareIgnoreCase(type, "application") == 0 && !entity.hasDisposition());
    if (!ruleA && !ruleB)
        return;

    std::string contentId;
    if (const std::string *id = entity.field("Content-ID"))
        contentId = *id;
    if (contentId.find("@unknown") != std::string::npos)
        contentId.clear();

    std::string name = partName(entity);
    if (name.empty()) {
        if (!ruleA)
            return; // an attachment without any name is not listed
        name = contentId + "." + subtype;
        if (FileExists(workPath()))
            name = MakeTimeStamp() + name;
    }
    const std::string fallback = "attachment" + (subtype.empty() ? std::string() : "." + subtype);
    name = SafeFileName(name, fallback);
    if (ruleA && !ruleB && !workPath().empty() && FileExists(workPath() + name))
        name = SafeFileName(contentId + name, fallback);

    stMimePart part;
    part.encoding = encoding;
    part.name = name;
    part.charset = "UTF-8";
    part.content = std::string(entity.body());
    const size_t size = encoding.empty() ? part.content.size() : DecodedMimeTextSize(encoding, part.content);
    part.size = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);

    if (!ruleB) {
        part.type = type + "/" + subtype;
        part.contentId = contentId;
        if (!contentId.empty() || m_htmlSeen)
            m_inline.push_back(std::move(part));
        else
            m_attachments.push_back(std::move(part));
        return;
    }
    part.type = disposition;
    if (isAttachment) {
        if (ruleA)
            part.contentId = contentId;
        m_attachments.push_back(std::move(part));
        return;
    }
    part.contentId = contentId;
    if (!contentId.empty() && m_htmlSeen)
        m_inline.push_back(std::move(part));
    else
        m_attachments.push_back(std::move(part));
}

void CMimeParse::getInlineParts(std::list<stMimePart> &parts)
{
    Guarded([&] {
        ensureWalked();
        parts = m_inline;
    });
}

void CMimeParse::getAttachments(std::list<stMimePart> &parts)
{
    Guarded([&] {
        ensureWalked();
        parts = m_attachments;
        parts.insert(parts.end(), m_embedded.begin(), m_embedded.end());
    });
}

namespace {

// The bytes of a listed part as its file holds them.
std::string PartBytes(const stMimePart &part)
{
    if (CompareIgnoreCase(part.encoding, "base64") == 0)
        return DecodeBase64(part.content);
    if (CompareIgnoreCase(part.encoding, "quoted-printable") == 0)
        return DecodeQuotedPrintable(part.content);
    // 7bit, 8bit, binary or none: the content is the file.
    std::string bytes = part.content;
    if (CompareIgnoreCase(part.type, "message/rfc822") == 0 ||
        CompareIgnoreCase(part.type, "Message/delivery-status") == 0)
        bytes += '\n';
    return bytes;
}

} // namespace

void CMimeParse::saveAttachment(const stMimePart &part, const stString &path, bool &saved)
{
    Guarded([&] {
        if (part.content.empty())
            return;
        const std::string target = ToLocalCodePage(path.text, path.charset);
        // The write's own result: a stale file of the same name (read-only,
        // or a folder) is no saved attachment.
        saved = !target.empty() && WriteWholeFile(target, PartBytes(part));
    });
}

// The TNEF stream is decoded and read in memory; the files it carries are
// handed on as bytes, each written once into the work folder. The stream
// itself is kept there too, as the part's own file.
void CMimeParse::extractTnef(const MimeEntity &entity)
{
    stMimePart tnef;
    tnef.name = SafeFileName(partName(entity), "winmail.dat");
    tnef.content = std::string(entity.body());
    tnef.encoding = entity.transferEncoding();
    tnef.type = "ms-tnef";
    const std::string bytes = PartBytes(tnef);
    if (bytes.empty())
        return;
    if (!workPath().empty())
        WriteWholeFile(workPath() + tnef.name, bytes);

    tnef::TnefReader reader;
    // A damaged stream still gives the files read before the damage.
    reader.parse(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    for (const tnef::TnefFile &file : reader.files(workPath())) {
        stMimePart part;
        const stString decoded = DecodeEncodedWords(file.name);
        part.name = decoded.charset.empty() ? AnsiToUtf8(file.name) : CharsetToUtf8(decoded.text, decoded.charset);
        part.charset = "UTF-8";
        part.size = file.size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(file.size);
        part.type = "ATTACHMENT";
        part.encoding = "base64";
        part.content = EncodeBase64Lines(file.data->data(), file.data->size());
        if (part.content.empty())
            continue;
        if (!workPath().empty())
            WriteWholeFile(file.path, reinterpret_cast<const char *>(file.data->data()), file.data->size());
        m_attachments.push_back(std::move(part));
    }
}

} // namespace mimeparse
