// CCMIStorage: mails entering the store from outside (received, fetched
// bodies, imports, opened .eml files), all through one parser step.

#include "kelvane/CCMIStorage.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/IFilterRule.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/NotifyFolderMail.h"
#include "kelvane/UDiskMail.h"
#include "store/CTamsin.h"
#include "store/FileUtil.h"
#include "store/MailContentFile.h"

#include "base/CTrans.h"
#include "base/Notify.h"

#include "quarlen/IMimeParse.h"

#include <memory>

namespace {

const int kUDiskFreeSpaceMiB = 500;

struct ParserDeleter {
    void operator()(IMimeParse *parser) const { destroyIMimeParse(parser); }
};

// Completes a parsed record with what the descriptor says of it.
void applyDesc(CMailInfo &mail, const MailDesc &desc)
{
    mail.uFolderID = static_cast<uint32_t>(desc.iFolderID);
    mail.uLastFolderID = static_cast<uint32_t>(desc.iFolderID);
    mail.uAccountFolderID = static_cast<uint32_t>(AccountMgr::Instance()->toAccountID(desc.iFolderID));
    mail.sMailUid = desc.sUID;
    mail.uMailSize = static_cast<uint32_t>(desc.iSize);
}

// Parses an arriving message into a record completed from its descriptor:
// 0, -20 for no text, no descriptor or folder 0, or the parser's code.
int readArrival(CCMIStorage &store, const std::string &text, const MailDesc *desc, CMailInfo &mail,
                CMailExtendInfo &ext, std::list<CAttachmentInfo> &attachments)
{
    if (text.empty() || !desc || desc->iFolderID == 0)
        return -20;
    const int rc = store.MIME2MailInfo(text, mail, ext, attachments);
    if (rc < 0)
        return rc;
    applyDesc(mail, *desc);
    return 0;
}

void applyExt(CMailInfo &mail, const MailDescExt *ext)
{
    if (!ext)
        return;
    mail.uMailStar = ext->bStar;
    mail.iMailStatus = ext->bSeen ? 1 : 0;
}

} // namespace

std::string CCMIStorage::formatAddressName(const stAddress &address, std::string &out)
{
    out = address.address.empty() ? address.name : address.name + "<" + address.address + ">";
    return out;
}

std::string CCMIStorage::MIMEString2DbString(const stString &text)
{
    if (text.charset.empty())
        return text.text;
    return CTrans::QString2StdString(QString::fromUtf8(text.text.data(), static_cast<int>(text.text.size())));
}

int CCMIStorage::parseMime(const std::string &text, CMailInfo &mail, CMailExtendInfo &ext,
                           std::list<CAttachmentInfo> &attachments, bool *looksLikeMail)
{
    std::unique_ptr<IMimeParse, ParserDeleter> parser(createIMimeParse());
    if (!parser)
        return -11;
    // A text the parser cannot read still gives a record, with empty fields.
    parser->loadText(text);

    stString subject;
    parser->getSubject(subject);
    mail.sSubject = MIMEString2DbString(subject);
    stAddress from;
    parser->getFrom(from);
    formatAddressName(from, mail.sSender);
    auto joinAddresses = [this](const std::list<stAddress> &list) {
        std::string joined, one;
        for (const stAddress &address : list)
            joined += formatAddressName(address, one) + ";";
        return joined;
    };
    std::list<stAddress> cc, bcc, to;
    parser->getCc(cc);
    mail.sCcReceiver = joinAddresses(cc);
    parser->getBcc(bcc);
    mail.sBccReceiver = joinAddresses(bcc);
    parser->getTo(to);
    mail.sReceiver = joinAddresses(to);

    int date[6] = {0, 0, 0, 0, 0, 0};
    parser->getDate(date);
    if (date[0] > 0) {
        const sqlstore::DateTime time =
            sqlstore::DateTime::fromLocal(date[0], date[1], date[2], date[3], date[4], date[5]);
        if (time.isValid())
            mail.cMailTime = time;
    }

    stString plain;
    parser->getPlainText(plain);
    mail.sPlainText = MIMEString2DbString(plain);

    std::list<stMimePart> parts;
    parser->getAttachments(parts);
    mail.sAttachName.clear();
    for (const stMimePart &part : parts) {
        mail.sAttachName += MIMEString2DbString(stString{part.name, part.charset}) + "|";
        CAttachmentInfo attachment;
        attachment.sAttachmentName = part.name;
        attachment.uAttachmentSize = part.size > 0 ? static_cast<uint32_t>(part.size) : 0;
        attachments.push_back(attachment);
    }

    parser->getPcFlag(ext.sPCFlag);
    mail.uMailGroup = parser->getExtendFlag2();
    mail.uEncrypt = parser->getExtendFlag1();
    bool hasAttachment = false;
    parser->hasAttachment(hasAttachment);
    mail.uHaveAttach = !parts.empty() || hasAttachment;

    if (looksLikeMail) {
        // The parser names a message without subject with a text of its
        // own; whether the file had one is told by the header itself.
        std::string rawSubject;
        parser->getHeaderField("Subject", rawSubject);
        *looksLikeMail = !rawSubject.empty() || !mail.sSender.empty() || !mail.sReceiver.empty()
            || !mail.sPlainText.empty() || !mail.sAttachName.empty();
    }
    parser->release();
    return 0;
}

int CCMIStorage::MIME2MailInfo(const std::string &text, CMailInfo &mail, CMailExtendInfo &ext,
                               std::list<CAttachmentInfo> &attachments)
{
    return parseMime(text, mail, ext, attachments, nullptr);
}

int CCMIStorage::addNewMail(const std::string &text, const MailDesc *desc, const MailDescExt *ext)
{
    CMailInfo parsed;
    CMailExtendInfo parsedExt;
    std::list<CAttachmentInfo> attachments;
    const int rc = readArrival(*this, text, desc, parsed, parsedExt, attachments);
    if (rc < 0)
        return rc;
    applyExt(parsed, ext);

    int result = 0;
    bool inserted = false;
    {
        // The look-up and the insert are one step: two passes storing the
        // same message at once must not both insert it.
        std::lock_guard<std::mutex> lock(m_arrivalMutex);
        CMailInfo known;
        int found = m_pDb->getMailByServerUid(desc->sUID, desc->iFolderID, known);
        if (found != 0 && found != -3 && !parsedExt.sPCFlag.empty()) {
            // A mail this client sent, seen again on the server: matched to
            // the stored copy of the same folder by its PC flag.
            CMailExtendInfo row;
            found = m_pDb->getMailExByPCFlag(parsedExt.sPCFlag, row);
            if (found == 0)
                found = m_pDb->getMail(row.uDbMailUid, known) && known.uFolderID == parsed.uFolderID ? 0 : -2;
        }
        if (found == 0) {
            known.sMailUid = desc->sUID;
            if (desc->iMode == 2 && desc->iKind == 1) {
                known.uHaveAttach = parsed.uHaveAttach;
                known.sAttachName = parsed.sAttachName;
            } else if (desc->iMode == 2 && desc->iKind == 2) {
                known.uMailStar = parsed.uMailStar;
                known.iMailStatus = parsed.iMailStatus;
            } else {
                const uint32_t id = known.uDbMailUid;
                known = parsed;
                known.uDbMailUid = id;
            }
            result = m_pDb->setMail(known.uDbMailUid, known) ? static_cast<int>(known.uDbMailUid) : -22;
        } else if (found == -2) {
            parsed.uDbMailUid = 0;
            if (!m_pDb->addMail2Folder(parsed.uFolderID, parsed))
                return -21;
            if (!attachments.empty())
                m_pDb->addAttach2Mail(parsed, attachments);
            result = static_cast<int>(parsed.uDbMailUid);
            inserted = true;
        } else {
            return found;
        }
    }

    if (inserted) {
        int folder = desc->iFolderID;
        if (desc->iMode == 1)
            IFilterRule::getInstance()->FilterWithSingleMail(folder, parsed.uDbMailUid, parsed.sSender,
                                                             parsed.sReceiver, parsed.sSubject, parsed.uMailSize);
        int type = 0;
        if (!m_pDb->getFolderType(static_cast<unsigned>(folder), type))
            type = 0;
        NotifyFolderMail note;
        note.op = 1;
        note.folderId = static_cast<unsigned>(folder);
        note.mailId = parsed.uDbMailUid;
        const bool unreadInView =
            (type == FOLDER_TYPE_INBOX || type == FOLDER_TYPE_USER) && parsed.iMailStatus == 0;
        ExecNotify(kNotifyStored, unreadInView ? kStoredUnreadMail : kStoredMail, &note);
    }
    // Written after the notification, for a known mail as for a new one.
    if (result >= 0 && desc->iKind == 1)
        SaveMailContent(static_cast<unsigned>(result), text);
    if (IsRunningFromUDisk())
        CheckUDiskFreeSpace(kUDiskFreeSpaceMiB);
    return result;
}

int CCMIStorage::SaveImapBody(unsigned mailId, const std::string &text)
{
    CMailInfo mail;
    if (!m_pDb->getMail(mailId, mail))
        return -1;
    mail.sSubject.clear();
    mail.sSender.clear();
    mail.sReceiver.clear();
    mail.sCcReceiver.clear();
    mail.sBccReceiver.clear();
    CMailExtendInfo ext;
    std::list<CAttachmentInfo> attachments;
    if (MIME2MailInfo(text, mail, ext, attachments) < 0)
        return -1;
    mail.uHaveAttach = !attachments.empty();
    if (!m_pDb->setMail(mailId, mail))
        return -1;
    if (!attachments.empty()) {
        std::list<CAttachmentInfo> existing;
        if (!m_pDb->getAttachsInMail(mailId, existing) && !m_pDb->addAttach2Mail(mail, attachments))
            return -1;
    }
    return 0;
}

int CCMIStorage::writeMailContent(unsigned folderId, const std::string &uid, const std::string &text)
{
    CMailInfo mail;
    if (uid.empty() || m_pDb->getMailByServerUid(uid, static_cast<int>(folderId), mail) != 0)
        return -1;
    SaveImapBody(mail.uDbMailUid, text);
    return SaveMailContent(mail.uDbMailUid, text);
}

int CCMIStorage::MailImport(const std::string &text, const MailDesc *desc, const MailDescExt *ext,
                            bool checkDuplicate)
{
    CMailInfo mail;
    CMailExtendInfo parsedExt;
    std::list<CAttachmentInfo> attachments;
    const int rc = readArrival(*this, text, desc, mail, parsedExt, attachments);
    if (rc < 0)
        return rc;
    if (checkDuplicate && m_pDb->isDuplicate(mail))
        return -23;
    applyExt(mail, ext);
    mail.uDbMailUid = 0;
    if (!m_pDb->addMail2Folder(mail.uFolderID, mail))
        return -21;
    if (!attachments.empty())
        m_pDb->addAttach2Mail(mail, attachments);
    SaveMailContent(mail.uDbMailUid, text);
    return static_cast<int>(mail.uDbMailUid);
}

int CCMIStorage::addMail2Db(const std::string &text, ST_MAIL *desc)
{
    if (!desc)
        return -20;
    CMailInfo known;
    if (!desc->sUID.empty()
        && m_pDb->getMailByServerUid(desc->sUID, static_cast<int>(desc->uFolderID), known) == 0) {
        m_pDb->setMail(known.uDbMailUid, MAIL_FIELD_STAR, desc->cStar);
        m_pDb->setMail(known.uDbMailUid, MAIL_FIELD_STATUS, desc->cStatus);
        return static_cast<int>(known.uDbMailUid);
    }
    CMailInfo mail;
    mail.sMailUid = desc->sUID;
    mail.uMailStar = desc->cStar != 0;
    mail.uMailSize = desc->uSize;
    mail.iMailStatus = desc->cStatus;
    mail.uFolderID = desc->uFolderID;
    mail.uLastFolderID = desc->uFolderID;
    CMailExtendInfo ext;
    std::list<CAttachmentInfo> attachments;
    const int rc = MIME2MailInfo(text, mail, ext, attachments);
    if (rc < 0)
        return rc;
    const int id = m_pDb->addMail(mail);
    return id > 0 ? id : -21;
}

int CCMIStorage::openEmlFile(const std::string &path)
{
    std::string text;
    int64_t length = -1;
    // A file that cannot be read, or holds nothing, is no mail.
    if (ReadFileRegion(path, text, 0, length) == 0 || text.empty())
        return -1;
    CMailInfo scratch;
    CMailExtendInfo ext;
    std::list<CAttachmentInfo> attachments;
    bool looksLikeMail = false;
    if (parseMime(text, scratch, ext, attachments, &looksLikeMail) < 0 || !looksLikeMail)
        return -1;

    const int id = aEmptyMail();
    if (id <= 0)
        return -1;
    const unsigned mailId = static_cast<unsigned>(id);
    // The reader reads the message from its content file like any other.
    if (SaveImapBody(mailId, text) != 0 || SaveMailContent(mailId, text) != MAILFILE_OK) {
        deleteMail(mailId);
        return -1;
    }
    completeDeleteMail(mailId);
    SetMailType(mailId, 3);
    return id;
}

bool CCMIStorage::isTempOpen(unsigned mailId)
{
    CMailInfo mail;
    return m_pDb->getMail(mailId, mail) && mail.iMailType == 3;
}

bool CCMIStorage::isDuplicate(const CMailInfo &mail)
{
    return m_pDb->isDuplicate(mail);
}
