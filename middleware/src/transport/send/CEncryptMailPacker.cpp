// The encrypted send: the message packed into a password-protected archive.

#include "transport/send/CEncryptMailPacker.h"

#include "kelvane/IMailSender.h"
#include "util/ZipWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Turns a mail record into a notice mail that carries the real message as an encrypted archive.
// pack has IMailSender build the message in memory, names the archive through baseName, passes the
// bytes to ZipWriter and rewrites the record last. A cancel from another thread sets m_cancel,
// which pack tests between steps and also hands to ZipWriter.
const size_t kMaxBaseNameBytes = 200;
const char kFallbackName[] = "加密邮件的附件，请下载查看";

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

std::string CEncryptMailPacker::baseName(const std::string &subject)
{
    std::string name;
    for (char c : subject) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || std::string("\\/\":*?<>|").find(c) != std::string::npos)
            continue;
        name += c;
    }
    // Dots go after the filtering, so "/.a" becomes "a" too; a subject of dots alone ends empty
    // and takes the fallback name.
    size_t start = name.find_first_not_of('.');
    name.erase(0, start == std::string::npos ? name.size() : start);
    if (name.size() > kMaxBaseNameBytes) {
        size_t cut = kMaxBaseNameBytes;
        // Steps back to the first byte of a character: 67 three-byte characters make 201 bytes,
        // name[200] is the last one's third byte, so the cut moves to 198 and 66 characters
        // remain.
        while (cut > 0 && IsContinuation(static_cast<unsigned char>(name[cut])))
            --cut;
        name.resize(cut);
    }
    return name.empty() ? std::string(kFallbackName) : name;
}

std::string CEncryptMailPacker::noticeBody()
{
    return "亲：<br>&nbsp;&nbsp;这是一封加密邮件，请先下载附件到本地，再解压以查看邮件内容；<br>&nbsp;&nbsp;"
           "解压密码请询问发件人！";
}

bool CEncryptMailPacker::pack(Send_MailInfo_Tag &record, std::unique_ptr<QTemporaryDir> &folder)
{
    // Clears a cancel left from an earlier record. A work item cancelled once the archive is
    // closed is caught by the status test in CSendMail::encryptMail.
    m_cancel = false;
    folder.reset();
    if (record.sEncryptPwd.empty())
        return false;

    // The group single send's packed message names no To recipient: each
    // recipient gets the same archive.
    std::string message, pcFlag;
    bool built = false;
    if (record.bGroupSingle) {
        Send_MailInfo_Tag copy = record;
        copy.vecTo.clear();
        built = IMailSender::instance()->MakeMailPackage(record.iMailID, copy, message, pcFlag, true);
    } else {
        built = IMailSender::instance()->MakeMailPackage(record.iMailID, record, message, pcFlag, true);
    }
    if (!built || message.size() > static_cast<size_t>(ZipWriter::kMaxFileSize))
        return false;

    const std::string base = baseName(record.sSubject);
    if (m_cancel)
        return false;
    folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/orvana-send-XXXXXX");
    if (!folder->isValid())
        return false;
    const std::string archive = folder->path().toUtf8().toStdString() + "/" + base + ".zip";

    ZipWriter zip;
    if (m_cancel || !zip.open(archive, record.sEncryptPwd, &m_cancel) || !zip.addBuffer(base + ".eml", message) ||
        !zip.close())
        return false;
    if (!QFileInfo::exists(QString::fromStdString(archive)))
        return false;

    // Assigned last, so a pack that fails has not put the notice into the record.
    record.vecAttach = {archive};
    record.sHtml = noticeBody();
    return true;
}
