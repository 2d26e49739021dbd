#pragma once
// Reads a TNEF stream (application/ms-tnef, the attachment wrapper of Outlook
// and Exchange) from memory and writes the attachments it carries into a
// folder. The message parser hands every TNEF part to it.
//
// The stream is untrusted: every length, count and offset is checked against
// the bounds before use; a damaged stream ends the read with a negative result
// and keeps what was read before.

#include "TnefStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tnef {

struct TnefAttachment {
    std::string name;          // attAttachTitle, replaced by PR_ATTACH_LONG_FILENAME
    std::vector<uint8_t> data; // attAttachData or PR_ATTACH_DATA_BIN
    TnefDate createDate;
    TnefDate modifyDate;
    std::string mimeType;      // PR_ATTACH_MIME_TAG
    std::string contentId;     // PR_ATTACH_CONTENT_ID
    std::vector<uint8_t> icon; // attAttachMetaFile
    TnefRendering rendering;
};

struct TnefBody {
    std::vector<uint8_t> data; // attBody, decompressed PR_RTF_COMPRESSED, or PR_BODY_HTML
};

struct TnefFile {
    std::string name; // the file name, made safe as a name of one file in the folder
    std::string path; // folder + name
    size_t size = 0;
    const std::vector<uint8_t> *data = nullptr; // the bytes, owned by the reader
};

enum class TnefTarget { Message, Attachment };

class TnefReader;

// One attribute being handled: its level, id, a stream over its value, and
// where its properties go.
class TnefAttribute {
public:
    TnefAttribute(TnefReader &reader, uint8_t level, uint32_t id, TnefStream value);

    // Reads one MAPI property from the value stream and stores what the
    // target keeps. 0 on success, negative when the property cannot be read.
    int readMapiProperty(TnefTarget target);

    void handle();

private:
    void readPropertyList(TnefTarget target);
    void store(TnefTarget target, uint16_t propertyId, const uint8_t *bytes, size_t length, bool isText);

    TnefReader &m_reader;
    uint8_t m_level;
    uint32_t m_id;
    TnefStream m_value;
};

class TnefReader {
public:
    // 0 when the stream was read to its end; -1 or -2 when it is damaged
    // (the attachments and bodies read before stay).
    int parse(const uint8_t *bytes, size_t length);

    // One record per named attachment, for files in `folder` (ending in "/").
    // Names are reduced to a safe base name, so no file lands outside the
    // folder, and made unique among the files of this stream, so none
    // replaces another. The records point into the reader.
    std::vector<TnefFile> files(const std::string &folder) const;
    // Writes each file of files() into `folder` and appends one record per
    // file written.
    void writeFiles(const std::string &folder, std::vector<TnefFile> &files) const;

    const std::vector<std::unique_ptr<TnefAttachment>> &attachments() const { return m_attachments; }
    const std::vector<std::unique_ptr<TnefBody>> &bodies() const { return m_bodies; }
    uint32_t signature() const { return m_signature; }
    uint16_t key() const { return m_key; }

private:
    friend class TnefAttribute;
    TnefAttachment *currentAttachment() const { return m_current; }
    void addBody(std::vector<uint8_t> data);

    TnefStream m_stream;
    uint32_t m_signature = 0;
    uint16_t m_key = 0;
    std::vector<std::unique_ptr<TnefAttachment>> m_attachments;
    std::vector<std::unique_ptr<TnefBody>> m_bodies;
    TnefAttachment *m_current = nullptr;
    size_t m_bodyBytes = 0;
};

// UTF-16LE to UTF-8; stops at a NUL unit. Surrogate pairs are combined; a
// lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const uint8_t *bytes, size_t length);

} // namespace tnef
