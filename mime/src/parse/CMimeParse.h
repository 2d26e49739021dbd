#pragma once
// The message parser behind IMimeParse: one object per message. The header
// fields are read on load; bodies, inline images and attachments are decoded
// on the first query that needs them, in one walk over the parsed tree.

#include "entity/MimeEntity.h"
#include "quarlen/IMimeParse.h"

#include <memory>
#include <string>

namespace mimeparse {

// The temp-image folder (created when missing), without a trailing "/"; empty
// when no data folder can be had.
std::string GetTempImageFolder();

class CMimeParse : public IMimeParse {
public:
    // Messages beyond these bounds are parsed as far as the bounds allow.
    static constexpr size_t kMaxMessageBytes = 64u << 20;
    static quarlen::ParseLimits limits();

    CMimeParse();
    ~CMimeParse() override;
    CMimeParse(const CMimeParse &) = delete;
    CMimeParse &operator=(const CMimeParse &) = delete;

    void loadFile(std::string path) override;
    void loadText(const std::string &text) override;
    void getSubject(stString &subject) override;
    void getFrom(stAddress &from) override;
    void getCc(std::list<stAddress> &cc) override;
    void getBcc(std::list<stAddress> &bcc) override;
    void getTo(std::list<stAddress> &to) override;
    void getInlineParts(std::list<stMimePart> &parts) override;
    void getAttachments(std::list<stMimePart> &parts) override;
    void hasAttachment(bool &has) override;
    void getPlainText(stString &text) override;
    void getHtmlText(stString &html, bool writeInlineImages) override;
    void setWorkPath(std::string folder) override;
    void getWorkPath(std::string &folder) override;
    void getHeaderField(const std::string &name, std::string &value) override;
    void saveAttachment(const stMimePart &part, const stString &path, bool &saved) override;
    void getDate(int (&date)[6]) override;
    void getMeetingInfo(stMeetingInfo &meeting) override;
    void release() override;
    void getPcFlag(std::string &flag) override;
    bool getExtendFlag2() override;
    bool getExtendFlag1() override;

    // Splits an address field and appends one record per address.
    static void parseAddressList(const std::string &value, std::list<stAddress> &list);

private:
    void parseSource();
    void readHeaderFields();
    void clearDecoded();
    // Walks the tree once per load: texts and parts of every entity, in order.
    void ensureWalked();
    void walkEntities(const quarlen::MimeEntity &entity, int level);

    // Text bodies.
    void collectTexts(const quarlen::MimeEntity &entity);
    void decodeTextPart(const quarlen::MimeEntity &entity, std::string &text, std::string &charset);
    void wrapHtml();
    void resolveInlineImages();

    // Parts and attachments.
    void collectParts(const quarlen::MimeEntity &entity);
    bool isAppleMailer() const;
    static void decodeExtendedFileName(std::string &text);
    std::string partName(const quarlen::MimeEntity &entity) const;
    void extractTnef(const quarlen::MimeEntity &entity);

    // Meeting invitations and embedded messages (forwarded messages and
    // delivery reports), which are listed as files of their own and not
    // walked for bodies or parts.
    void parseCalendar(const quarlen::MimeEntity &entity, stMeetingInfo &meeting);
    static bool isEmbeddedMessage(const quarlen::MimeEntity &entity);
    void extractEmbeddedMessages(const quarlen::MimeEntity &entity, int &counter);

    stString m_subject;
    stAddress m_from;
    std::list<stAddress> m_fromList;
    std::list<stAddress> m_to;
    std::list<stAddress> m_cc;
    std::list<stAddress> m_bcc;
    std::list<stMimePart> m_inline;
    std::list<stMimePart> m_attachments;
    std::list<stMimePart> m_embedded;

    std::string m_source; // the message text the tree points into
    std::unique_ptr<quarlen::MimeEntity> m_tree;
    bool m_walked = false;

    std::string m_plainText;
    std::string m_plainCharset;
    std::string m_htmlText;
    std::string m_htmlCharset;
    // An HTML part without a charset parameter is used only when no HTML part
    // with one exists; it still counts as an HTML body for placing images.
    std::string m_fallbackHtml;
    bool m_htmlSeen = false;

    stMeetingInfo m_meeting;
    // Where parts are written ("/" at the end); found on first use.
    const std::string &workPath();
    std::string m_workPath;
    bool m_workPathKnown = false;
    bool m_hasAttachment = false;
    bool m_extendFlag1 = false;
    bool m_extendFlag2 = false;
    std::string m_pcFlag;
    std::string m_mailer;
};

} // namespace mimeparse
