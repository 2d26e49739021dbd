#pragma once
// The message parser of the MIME library. The mail core makes one parser per
// message with createIMimeParse, loads it once, queries it in any order and
// frees it with destroyIMimeParse (or release() and delete). No operation
// reports errors: what cannot be read stays empty.

#include "quarlen/MimeRecords.h"
#include "quarlen/QuarlenExport.h"

#include <list>
#include <string>

class IMimeParse {
public:
    virtual ~IMimeParse() {}
    // Parses the message file when it exists.
    virtual void loadFile(std::string path) = 0;
    // Parses a message held in memory.
    virtual void loadText(const std::string &text) = 0;
    // Subject in UTF-8; "无主题" when the message has none.
    virtual void getSubject(stString &subject) = 0;
    virtual void getFrom(stAddress &from) = 0;
    virtual void getCc(std::list<stAddress> &cc) = 0;
    virtual void getBcc(std::list<stAddress> &bcc) = 0;
    virtual void getTo(std::list<stAddress> &to) = 0;
    // Parts shown inside the HTML body (images referenced by "cid:").
    virtual void getInlineParts(std::list<stMimePart> &parts) = 0;
    // Attachments, then the messages embedded in this one.
    virtual void getAttachments(std::list<stMimePart> &parts) = 0;
    virtual void hasAttachment(bool &has) = 0;
    virtual void getPlainText(stString &text) = 0;
    // The HTML body (made from the plain text when there is none); with
    // `writeInlineImages` the inline images are written into the work folder
    // and the "cid:" references point to those files.
    virtual void getHtmlText(stString &html, bool writeInlineImages) = 0;
    virtual void setWorkPath(std::string folder) = 0;
    // The work folder, ending in "/".
    virtual void getWorkPath(std::string &folder) = 0;
    // Raw (unfolded, undecoded) value of the first header field of that name.
    virtual void getHeaderField(const std::string &name, std::string &value) = 0;
    // Decodes the part into the file; `saved` tells whether the file exists afterwards.
    virtual void saveAttachment(const stMimePart &part, const stString &path, bool &saved) = 0;
    // Year, month, day, hour, minute, second.
    virtual void getDate(int (&date)[6]) = 0;
    virtual void getMeetingInfo(stMeetingInfo &meeting) = 0;
    // Frees the parsed tree and the decoded bodies and lists.
    virtual void release() = 0;
    virtual void getPcFlag(std::string &flag) = 0;
    virtual bool getExtendFlag2() = 0;
    virtual bool getExtendFlag1() = 0;
};

extern "C" {
// A new parser with its work folder set to the temp-image folder; null when
// it cannot be made.
QUARLEN_EXPORT IMimeParse *createIMimeParse();
// Releases and deletes the parser; null is ignored.
QUARLEN_EXPORT void destroyIMimeParse(IMimeParse *parser);
}
