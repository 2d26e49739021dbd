#pragma once
// The composer behind IMimePackage: one object per outgoing message. The mail
// core uses it for every message it sends, saves as a draft or copies to the
// server. Setters record what the message holds; build() writes the text.

#include "quarlen/IMimePackage.h"
#include "quarlen/MimeRecords.h"

#include <QString>

#include <list>
#include <string>
#include <vector>

namespace mimepackage {

class CMimePackage : public IMimePackage {
public:
    CMimePackage() = default;
    ~CMimePackage() override = default;
    CMimePackage(const CMimePackage &) = delete;
    CMimePackage &operator=(const CMimePackage &) = delete;

    void addHeader(const std::string &name, const std::string &value) override;
    void setSubject(const std::string &text, const std::string &charset) override;
    void setFrom(const std::string &text, const std::string &charset) override;
    void setTo(const std::list<std::string> &addresses, const std::string &charset) override;
    void setCc(const std::list<std::string> &addresses, const std::string &charset) override;
    void setBcc(const std::list<std::string> &addresses, const std::string &charset) override;
    void setPlainText(const std::string &text, const std::string &charset, const std::string &encoding) override;
    void setHtmlText(const std::string &html, const std::string &charset, const std::string &encoding) override;
    void setLocalFiles(const std::string &pictureFolder, bool othersTakenOut) override;
    void getUnreadPictures(std::list<std::string> &paths) override;
    void setAttachments(const std::list<std::string> &paths) override;
    void build() override;
    void writeMessage(std::string &message, std::string path) override;

    // A header text as it goes after "Name:": unchanged when it is printable
    // ASCII, else RFC 2047 words of at most 75 characters, folded so that no
    // line passes 76 characters. `column` is where the text starts on its line.
    static std::string encodeHeaderText(const std::string &text, const std::string &charset, size_t column);
    // "Name <address>": the name quoted or encoded as it needs, the address kept.
    static std::string encodeAddress(const std::string &text, const std::string &charset, size_t column);

private:
    struct Header {
        std::string name;
        std::string value; // encoded and folded, without the line end
    };
    struct Body {
        std::string text;
        std::string charset;
        std::string encoding;
        bool set = false;
    };

    // Replaces the first header of that name, or appends one.
    void setHeader(const std::string &name, const std::string &value);
    void setAddressList(const char *name, const std::list<std::string> &addresses, const std::string &charset);
    // Collects local pictures and points their references at "cid:" ids.
    std::string collectInlineImages(const std::string &html, const std::string &charset);
    // The file URLs markup (a tag, a comment) or a style sheet's url() holds
    // other than in an <img src>.
    std::string collectNamedFiles(const std::string &html, const std::string &charset);
    // The content id of the picture file at `path` (one record per file), or
    // empty when no picture is there.
    std::string addInlineImage(const std::string &path, const std::string &charset);
    // The content id of a picture the HTML holds as data (a "data:image/...;
    // base64," address of a picture a copy carried; one record per picture),
    // or empty for any other address.
    std::string addDataImage(const std::string &address);
    void addMessageId();
    std::string textPart(const char *subtype, const Body &body) const;
    // The multipart header lines (boundaries checked against `bodies`).
    std::string writeMultipartHeaders(bool mixed, bool related, const std::string &bodies);
    void writeInlineParts();
    void writeAttachmentParts();

    std::list<std::string> m_attachments;
    std::list<stMimePart> m_inlineImages;
    std::list<std::string> m_unreadPictures;
    QString m_pictureFolder; // cleaned, ending in '/'; empty: none
    bool m_othersTakenOut = false;
    std::vector<Header> m_headers;
    Body m_plain;
    Body m_html;
    std::string m_sender;
    std::string m_messageId;
    std::string m_boundaryNumber; // drawn at the first build

    std::string m_mixedDelimiter;
    std::string m_relatedDelimiter;
    std::string m_alternativeDelimiter;
    std::string m_message;
};

} // namespace mimepackage
