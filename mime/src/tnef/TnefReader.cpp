/*
 * Reads a TNEF stream from memory into message bodies and attachment records, then lists or writes
 * the attachments as files. TnefReader::parse walks the attributes in stream order, verifies the
 * checksum of one and hands its value to a short-lived TnefAttribute, which stores the result back
 * in the reader. Attachment data belongs to the current attachment, the one started by the latest
 * rendering attribute, so the order of attributes decides where data lands. Property lists take a
 * second path through readMapiProperty and store, which also unpacks compressed RTF. Call files or
 * writeFiles after parse; what was read before a failure is still available to them.
 */
#include "tnef/TnefReader.h"

#include "codec/MimeUtils.h"
#include "codec/TransferCodec.h"
#include "textcodec/TextHelpers.h"
#include "tnef/CompressedRtf.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace tnef {

namespace {

constexpr uint32_t kSignature = 0x223E9F78;
constexpr uint8_t kLevelMessage = 1;
constexpr uint8_t kLevelAttachment = 2;

// Attributes (low 16 bits of the id).
constexpr uint16_t attBody = 0x800C;
constexpr uint16_t attAttachData = 0x800F;
constexpr uint16_t attAttachTitle = 0x8010;
constexpr uint16_t attAttachMetaFile = 0x8011;
constexpr uint16_t attAttachCreateDate = 0x8012;
constexpr uint16_t attAttachModifyDate = 0x8013;
constexpr uint16_t attAttachRenddata = 0x9002;
constexpr uint16_t attMsgProps = 0x9003;
constexpr uint16_t attAttachment = 0x9005;

// MAPI properties kept.
constexpr uint16_t PR_ATTACH_DATA_BIN = 0x3701;
constexpr uint16_t PR_ATTACH_LONG_FILENAME = 0x3707;
constexpr uint16_t PR_ATTACH_MIME_TAG = 0x370E;
constexpr uint16_t PR_ATTACH_CONTENT_ID = 0x3712;
constexpr uint16_t PR_RTF_COMPRESSED = 0x1009;
constexpr uint16_t PR_BODY_HTML = 0x1013;

constexpr uint32_t kRtfMela = 0x414C454D; // "MELA", stored uncompressed
constexpr uint32_t kRtfLzfu = 0x75465A4C; // "LZFu"
// No message body of a real mail comes near this; larger claims are damage.
constexpr size_t kMaxRtfRawSize = 64u << 20;
// All message-level bodies of one stream together; what comes beyond is dropped.
constexpr size_t kMaxBodyBytes = 64u << 20;
// Attachments of one stream. A record costs many times the 11 bytes of stream
// that start one, so a stream of nothing else is damage, not mail.
constexpr size_t kMaxAttachments = 5000;

// Values are padded to four bytes in the stream: a length of 5 takes 8 bytes, a length of 8 stays
// 8.
size_t roundUp4(size_t n)
{
    return (n + 3) & ~static_cast<size_t>(3);
}

void say(const char *text)
{
    std::fputs(text, stdout);
}

// Text properties end at their first NUL, as they are C strings in the stream.
std::string textOf(const uint8_t *bytes, size_t length)
{
    size_t n = 0;
    while (n < length && bytes[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char *>(bytes), n);
}

} // namespace

// Units are little-endian, so the bytes 41 00 give 0x0041. Reading ends at the first zero unit,
// and an odd last byte is ignored.
std::string Utf16ToUtf8(const uint8_t *bytes, size_t length)
{
    textcodec::WideString wide;
    wide.reserve(length / 2);
    for (size_t i = 0; i + 1 < length; i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0)
            break;
        wide += unit;
    }
    return textcodec::WideToUtf8(wide);
}

TnefAttribute::TnefAttribute(TnefReader &reader, uint8_t level, uint32_t id, TnefStream value)
    : m_reader(reader), m_level(level), m_id(id), m_value(value)
{
}

// Message-level values become bodies or a property list; attachment-level values fill the reader's
// current attachment and are dropped when none has been started. Only the low 16 bits of the id
// select the case.
void TnefAttribute::handle()
{
    const uint16_t kind = static_cast<uint16_t>(m_id & 0xFFFF);
    const size_t size = m_value.size();
    const uint8_t *bytes = m_value.data();

    if (m_level == kLevelMessage) {
        if (kind == attBody)
            m_reader.addBody(std::vector<uint8_t>(bytes, bytes + size));
        else if (kind == attMsgProps)
            readPropertyList(TnefTarget::Message);
        return;
    }

    TnefAttachment *att = m_reader.currentAttachment();
    if (m_level != kLevelAttachment || !att)
        return;
    switch (kind) {
    case attAttachData:
        att->data.assign(bytes, bytes + size);
        break;
    case attAttachTitle:
        att->name = textOf(bytes, size);
        break;
    case attAttachMetaFile:
        att->icon.assign(bytes, bytes + size);
        break;
    case attAttachCreateDate:
    case attAttachModifyDate: {
        // The date is read into a local first, so a value that cannot be read leaves the
        // attachment's date as it was. The rendering case below works the same way.
        TnefDate d;
        TnefStream s(bytes, size);
        if (s.readDate(d))
            (kind == attAttachCreateDate ? att->createDate : att->modifyDate) = d;
        break;
    }
    case attAttachRenddata: {
        TnefRendering r;
        TnefStream s(bytes, size);
        if (s.readRendering(r))
            att->rendering = r;
        break;
    }
    case attAttachment:
        readPropertyList(TnefTarget::Attachment);
        break;
    default:
        break;
    }
}

void TnefAttribute::readPropertyList(TnefTarget target)
{
    uint32_t count = 0;
    if (!m_value.readU32(count))
        return;
    // The count comes from the stream and nothing is allocated from it. The list ends at the first
    // property that fails, because the start of the next one is then unknown.
    for (uint32_t i = 0; i < count; ++i) {
        if (readMapiProperty(target) != 0) {
            std::printf("parse attribute failed, mapi num=%u, i=%u\n", count, i);
            return;
        }
    }
}

// Reads one property and leaves m_value at the start of the next, so a value that is not kept must
// still be skipped by its exact padded size. Returns 0 to go on, or a negative number that ends
// the list.
int TnefAttribute::readMapiProperty(TnefTarget target)
{
    uint16_t type = 0;
    uint16_t propertyId = 0;
    if (!m_value.readU16(type) || !m_value.readU16(propertyId))
        return -1;
    // The 0x1000 bit marks a property with several values and is removed before the switch: 0x1003
    // becomes type 3 with multi set.
    const bool multi = (type & 0x1000) != 0;
    type &= static_cast<uint16_t>(~0x1000);

    if (propertyId >= 0x8000) {
        // Named property: a GUID, then either names or a numeric id.
        uint32_t kind = 0;
        if (!m_value.skip(16))
            return -2;
        if (!m_value.readU32(kind))
            return -3;
        // A nonzero kind is used as the number of names to skip, each with its length in front and
        // padding behind; the property id then stays at 0x8000 or above and matches none of the
        // kept ones.
        if (kind != 0) {
            for (uint32_t k = 0; k < kind; ++k) {
                uint32_t len = 0;
                if (!m_value.readU32(len) || !m_value.skip(roundUp4(len)))
                    return -4;
            }
        } else {
            uint32_t number = 0;
            if (!m_value.readU32(number))
                return -5;
            // The low 16 bits of the number replace the id, and store() compares against those.
            propertyId = static_cast<uint16_t>(number & 0xFFFF);
        }
    }

    auto fixed = [&](size_t n) { return m_value.skip(n) ? 0 : -6; };
    auto counted = [&](size_t unit) {
        uint32_t c = 0;
        if (!m_value.readU32(c))
            return -6;
        // Dividing the remaining bytes avoids a product that could overflow: with 20 bytes left
        // and a unit of 8, a count of 2 passes and 3 fails.
        if (unit && c > m_value.remaining() / unit)
            return -6;
        return m_value.skip(static_cast<size_t>(c) * unit) ? 0 : -6;
    };

    switch (type) {
    case 0:
    case 1:
    case 10:
        say("Invalid attribute, input file may be corrupted\n");
        return -2;
    case 2:
        return fixed(4);
    case 3:
        return multi ? counted(4) : fixed(4);
    case 4:
    case 11:
        return fixed(4);
    case 5:
    case 6:
    case 7:
    case 20:
        return fixed(8);
    case 64:
        return multi ? counted(8) : fixed(8);
    case 72:
        return fixed(16);
    case 13:
    case 30:
    case 258:
    case 31: {
        uint32_t count = 0;
        uint32_t length = 0;
        if (!m_value.readU32(count) || !m_value.readU32(length))
            return type == 31 ? -7 : -6;
        // Only the first value is stored, with its unpadded length, and only when it lies wholly
        // inside the stream. Further values are skipped in the loop below.
        if (count != 0 && length != 0 && length <= m_value.remaining())
            store(target, propertyId, m_value.current(), length, type == 31);
        m_value.skip(roundUp4(length));
        for (uint32_t k = 1; k < count; ++k) {
            uint32_t len = 0;
            if (!m_value.readU32(len) || !m_value.skip(roundUp4(len)))
                break;
        }
        return 0;
    }
    default:
        // The size of an unknown type is unknown too, so the rest of the list cannot be located.
        say("Undefined attribute, input file may be corrupted\n");
        return -3;
    }
}

void TnefAttribute::store(TnefTarget target, uint16_t propertyId, const uint8_t *bytes, size_t length, bool isText)
{
    // Declared outside the block because bytes points into it until the function returns.
    std::string text;
    if (isText) {
        text = Utf16ToUtf8(bytes, length);
        bytes = reinterpret_cast<const uint8_t *>(text.data());
        length = text.size();
    }

    if (target == TnefTarget::Attachment) {
        TnefAttachment *att = m_reader.currentAttachment();
        if (!att)
            return;
        // The last value in the stream wins: a long file name read here replaces a title set
        // earlier by attAttachTitle, and a later title replaces it in turn.
        switch (propertyId) {
        case PR_ATTACH_DATA_BIN: att->data.assign(bytes, bytes + length); break;
        case PR_ATTACH_LONG_FILENAME: att->name = textOf(bytes, length); break;
        case PR_ATTACH_MIME_TAG: att->mimeType = textOf(bytes, length); break;
        case PR_ATTACH_CONTENT_ID: att->contentId = textOf(bytes, length); break;
        default: break;
        }
        return;
    }

    if (propertyId == PR_BODY_HTML) {
        m_reader.addBody(std::vector<uint8_t>(bytes, bytes + length));
        return;
    }
    // The RTF value starts with a header of four 32-bit numbers, 16 bytes in all, which the
    // unchecked reads below rely on.
    if (propertyId != PR_RTF_COMPRESSED || length < 16)
        return;
    TnefStream header(bytes, length);
    uint32_t compressedSize = 0, rawSize = 0, type = 0, crc = 0;
    header.readU32(compressedSize);
    header.readU32(rawSize);
    header.readU32(type);
    header.readU32(crc);
    // The stored size counts everything after its own four bytes: a value of 116 bytes must say
    // 112 and holds a payload of 100. The sum is made in 64 bits so that a huge claim cannot wrap
    // round to a match.
    if (static_cast<uint64_t>(compressedSize) + 4 != length)
        return;
    const uint8_t *payload = bytes + 16;
    const size_t payloadSize = length - 16;
    if (type == kRtfMela) {
        // Uncompressed text is cut to the claimed size, but never read past the payload.
        const size_t n = std::min<size_t>(rawSize, payloadSize);
        m_reader.addBody(std::vector<uint8_t>(payload, payload + n));
    } else if (type == kRtfLzfu) {
        if (RtfCrc(payload, payloadSize) != crc) {
            say("Invalid RTF CRC, input file may be corrupted\n");
            return;
        }
        // The raw size comes from the stream: a claim no compressed stream of
        // this length can reach is damage, not a reason to allocate.
        if (rawSize > kMaxRtfRawSize || rawSize > MaxRtfRawSize(payloadSize)) {
            say("RTF buffer overrun, input file may be corrupted\n");
            return;
        }
        // The overrun flag is not requested, so a body that could be unpacked only in part is
        // still added.
        m_reader.addBody(DecompressRtf(payload, payloadSize, rawSize));
    }
}

// Takes over the bytes of one body unless they would pass the common limit. With 60 MiB held, a
// body of 5 MiB is dropped, while a later one of 4 MiB still fits. The check keeps m_bodyBytes
// within kMaxBodyBytes, so the subtraction cannot wrap.
void TnefReader::addBody(std::vector<uint8_t> data)
{
    if (data.size() > kMaxBodyBytes - m_bodyBytes)
        return;
    m_bodyBytes += data.size();
    auto body = std::make_unique<TnefBody>();
    body->data = std::move(data);
    m_bodies.push_back(std::move(body));
}

// Returns 0 when the stream was read to its end and a negative number at the first error. Bodies
// and attachments gathered up to then are kept.
int TnefReader::parse(const uint8_t *bytes, size_t length)
{
    if (!bytes || length == 0)
        return -1;
    m_stream = TnefStream(bytes, length);
    if (!m_stream.readU32(m_signature) || m_signature != kSignature) {
        say("signa error\n");
        return -1;
    }
    if (!m_stream.readU16(m_key)) {
        say("key error\n");
        return -2;
    }
    // Up to seven bytes left over at the end are ignored without an error.
    while (m_stream.remaining() >= 8) {
        uint8_t level = 0;
        if (!m_stream.readU8(level) || (level != kLevelMessage && level != kLevelAttachment)) {
            say("lvl_type error\n");
            return -1;
        }
        uint32_t id = 0;
        uint32_t length32 = 0;
        if (!m_stream.readU32(id)) {
            say("id error\n");
            return -1;
        }
        if (!m_stream.readU32(length32)) {
            say("length error\n");
            return -1;
        }
        // The pointer is taken before the skip, and the skip must succeed before the checksum loop
        // reads length32 bytes through it.
        const uint8_t *value = m_stream.current();
        if (!m_stream.skip(length32)) {
            say("skip length error\n");
            return -1;
        }
        uint16_t checksum = 0;
        if (!m_stream.readU16(checksum)) {
            say("checksum error\n");
            return -1;
        }
        uint32_t sum = 0;
        for (uint32_t i = 0; i < length32; ++i)
            sum += value[i];
        // The checksum is the byte sum modulo 65536: 300 bytes of 0xFF add up to 76500, which
        // gives 10964.
        sum &= 0xFFFF;
        if (checksum != sum) {
            std::printf("check checksum failed, checksum=%d, len=%u, sum=%u", checksum, length32, sum);
            say("checksum failed\n");
            return -2;
        }
        // The new record must exist before handle() runs below, or the rendering data would go to
        // the previous attachment.
        if ((id & 0xFFFF) == attAttachRenddata) {
            if (m_attachments.size() == kMaxAttachments) {
                say("attachment count error\n");
                return -1;
            }
            m_attachments.push_back(std::make_unique<TnefAttachment>());
            // This plain pointer stays valid while the vector grows, since the records are held
            // through unique_ptr and do not move.
            m_current = m_attachments.back().get();
        }
        TnefAttribute(*this, level, id, TnefStream(value, length32)).handle();
    }
    return 0;
}

// Lists the named attachments under file names unique within the list; nameless ones are left out.
// The entries point at the attachments' own bytes, so they must not outlive this reader. The
// folder is joined to the name as it stands and needs its trailing separator.
std::vector<TnefFile> TnefReader::files(const std::string &folder) const
{
    std::vector<TnefFile> files;
    std::set<std::string> used;
    std::map<std::string, int> nextNumber; // per name, so many copies of one name stay linear
    for (const auto &att : m_attachments) {
        if (att->name.empty())
            continue;
        std::string name = quarlen::SafeFileName(att->name, "attachment");
        // Two attachments of one name must not end as one file.
        const size_t dot = name.rfind('.');
        // A leading dot does not start an extension: ".profile" is all stem, while "a.tar.gz"
        // splits into "a.tar" and ".gz".
        const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        const std::string extension = stem.size() == name.size() ? std::string() : name.substr(dot);
        if (used.count(name)) {
            // A second "a.txt" becomes "a (2).txt" and a third "a (3).txt". The loop is needed
            // because a numbered name may already be taken by an attachment that really has it.
            int &n = nextNumber.emplace(name, 2).first->second;
            do
                name = stem + " (" + std::to_string(n++) + ")" + extension;
            while (used.count(name));
        }
        used.insert(name);
        TnefFile file;
        file.name = name;
        file.path = folder + name;
        file.size = att->data.size();
        file.data = &att->data;
        files.push_back(std::move(file));
    }
    return files;
}

// Appends to the caller's list only the files that were written in full; a failed write is passed
// over and the rest go on. The parameter hides the method of the same name, hence this->files.
void TnefReader::writeFiles(const std::string &folder, std::vector<TnefFile> &files) const
{
    for (TnefFile &file : this->files(folder))
        if (quarlen::WriteWholeFile(file.path, reinterpret_cast<const char *>(file.data->data()), file.size))
            files.push_back(std::move(file));
}

} // namespace tnef
