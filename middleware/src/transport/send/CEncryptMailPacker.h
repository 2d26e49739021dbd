#pragma once
// The encrypted send's packer: the whole message (attachments included) is
// packed as "<subject>.eml" into "<subject>.zip", encrypted with the
// password the user gave, and the record becomes a notice mail with the same
// sender, recipients and subject, a fixed body asking the recipient to
// unpack the attachment, and the archive as its only attachment.
//
// The archive lies in a private folder of its own under the temporary path,
// which the caller holds and removes when the record is done, whatever the
// outcome; the message itself is never written to the disk unencrypted. An
// empty password is refused (it would give an archive anyone can open).
//
// pack runs on the send worker; cancel may come from any thread and fails a
// pack that has not finished its archive.

#include "kelvane/SendMailInfo.h"

#include <QString>

#include <atomic>
#include <memory>
#include <string>

class QTemporaryDir;

class CEncryptMailPacker {
public:
    // True when the record was rewritten into the notice mail; `folder` then
    // holds the archive's folder (and on failure whatever was made, or null).
    bool pack(Send_MailInfo_Tag &record, std::unique_ptr<QTemporaryDir> &folder);
    void cancel() { m_cancel = true; }

    // The archive's and the entry's base name from the subject: without
    // \ / " : * ? < > | and control characters, at most 200 bytes of UTF-8,
    // no leading ".", else "加密邮件的附件，请下载查看".
    static std::string baseName(const std::string &subject);
    // The notice mail's body.
    static std::string noticeBody();

private:
    std::atomic<bool> m_cancel{false};
};
