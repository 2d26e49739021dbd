#pragma once
// The message composer of the MIME library. The mail core makes one composer
// per outgoing message with createMimePackage, sets its headers, addresses,
// subject, bodies and attachments, builds it once and takes the message text,
// then frees it with destroyMimePackage. No operation reports errors.
//
// The message is multipart/alternative (plain text, then HTML), wrapped in
// multipart/related when the HTML shows local pictures and in multipart/mixed
// when files are attached. Every header value is made safe (no line breaks)
// and encoded as RFC 2047 words where it is not plain ASCII.

#include "quarlen/QuarlenExport.h"

#include <list>
#include <string>

class IMimePackage {
public:
    virtual ~IMimePackage() {}
    // Appends the header line "name:value"; line breaks in either are dropped.
    virtual void addHeader(const std::string &name, const std::string &value) = 0;
    virtual void setSubject(const std::string &text, const std::string &charset) = 0;
    // "Name <address>" or a bare address; the display name is encoded in `charset`.
    virtual void setFrom(const std::string &text, const std::string &charset) = 0;
    // Address lists in the same forms; an empty list writes no header.
    virtual void setTo(const std::list<std::string> &addresses, const std::string &charset) = 0;
    virtual void setCc(const std::list<std::string> &addresses, const std::string &charset) = 0;
    virtual void setBcc(const std::list<std::string> &addresses, const std::string &charset) = 0;
    // Without a plain text the build derives one from the HTML.
    virtual void setPlainText(const std::string &text, const std::string &charset, const std::string &encoding) = 0;
    // Local files the HTML names other than by an <img src>: a picture of
    // `pictureFolder` (the caller's work folder, into which it writes the
    // parts of the mails it shows) becomes an inline part wherever a tag or a
    // CSS url() names it (a background, a srcset, a style), and one that is
    // gone is reported by getUnreadPictures. With `othersTakenOut` (a message
    // that leaves this computer) every other file URL a tag or a url() holds
    // loses its address. Set before setHtmlText; by default neither is done.
    virtual void setLocalFiles(const std::string &pictureFolder, bool othersTakenOut) = 0;
    // Pictures the HTML shows from local files ("file:" URLs) and pictures it
    // holds as data (a "data:image/...;base64," address of a PNG, GIF, JPEG,
    // WebP or BMP picture) become inline parts and their references "cid:"
    // links; any other address (a web picture, a path without a scheme: the
    // link of a quoted mail) stays.
    virtual void setHtmlText(const std::string &html, const std::string &charset, const std::string &encoding) = 0;
    // The local files the HTML of the last setHtmlText shows as pictures that
    // are no picture file that can be read, so stay links: in order, once each.
    virtual void getUnreadPictures(std::list<std::string> &paths) = 0;
    // Paths (UTF-8) of the files to attach; replaces an earlier list.
    virtual void setAttachments(const std::list<std::string> &paths) = 0;
    // Assembles the message text from what was set.
    virtual void build() = 0;
    // Copies the message text into `message`; with a path, also writes it
    // (followed by CR LF) to that file, replacing it.
    virtual void writeMessage(std::string &message, std::string path) = 0;
};

extern "C" {
// A new, empty composer; null when it cannot be made.
QUARLEN_EXPORT IMimePackage *createMimePackage();
// Deletes the composer; null is ignored.
QUARLEN_EXPORT void destroyMimePackage(IMimePackage *package);
}
