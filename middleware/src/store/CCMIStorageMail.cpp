// CCMIStorage: the mail records: fields, star and read, copy, move, delete,
// drafts, attachment rows, lists and counts.

#include "kelvane/CCMIStorage.h"

#include "store/CTamsin.h"
#include "store/MailContentFile.h"

#include "base/CTrans.h"
#include "textcodec/AddressList.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// The pieces of an address list stored with ";" between (and often after)
// the addresses.
void splitList(const std::string &text, std::list<std::string> &out, bool keepEmpty)
{
    // Pieces are added at the end of out, so whatever the caller's list already holds stays. With
    // keepEmpty set an empty piece becomes an element of its own, so positions in the list still
    // match positions in the stored text.
    for (std::string &piece : textcodec::SplitAtSeparator(text, ';', true))
        if (keepEmpty || !piece.empty())
            out.push_back(std::move(piece));
}

// The stamp counts seconds since the epoch. It is shown in the machine's local zone, which is the
// counterpart of setTime building the stored value from local clock fields.
QDateTime toQDateTime(sqlstore::DateTime time)
{
    return QDateTime::fromSecsSinceEpoch(time.stamp(), Qt::LocalTime);
}

} // namespace

// ---- Field getters ----------------------------------------------------------
// Each reads the record without its plain text, which none of them shows.

int CCMIStorage::getMail(unsigned mailId, CMailInfo &mail)
{
    // The id comes back as the result, so callers test for -1 and not for 0 as with most getters
    // below.
    return m_pDb->getMail(mailId, mail) ? static_cast<int>(mail.uDbMailUid) : -1;
}

int CCMIStorage::getMailHeads(const std::vector<unsigned> &mailIds, std::vector<CMailInfo> &out, bool texts)
{
    return m_pDb->getMailHeads(mailIds, out, texts) ? 0 : -1;
}

// On failure subject is left as it was. The other getters with an output parameter follow the same
// rule, so a caller must look at the result before using the value.
int CCMIStorage::getSubject(unsigned mailId, std::string &subject)
{
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return -1;
    subject = mail.sSubject;
    return 0;
}

// An unknown mail and a mail without a sender both give an empty string. Use getMail where the two
// must be told apart.
std::string CCMIStorage::getSender(unsigned mailId)
{
    CMailInfo mail;
    return m_pDb->getMailHead(mailId, mail) ? mail.sSender : std::string();
}

int CCMIStorage::getRecipients(unsigned mailId, std::list<std::string> &out)
{
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return -1;
    // Empty pieces are dropped here, so a separator after the last address does not produce a
    // blank recipient.
    splitList(mail.sReceiver, out, false);
    return 0;
}

int CCMIStorage::getRecipientsName(unsigned mailId, std::list<std::string> &out)
{
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return -1;
    // This reads the same field as getRecipients but keeps the empty pieces, so the two lists can
    // differ in length for one mail.
    splitList(mail.sReceiver, out, true);
    return 0;
}

int CCMIStorage::getCcRecipients(unsigned mailId, std::list<std::string> &out)
{
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return -1;
    splitList(mail.sCcReceiver, out, true);
    return 0;
}

int CCMIStorage::getBccRecipients(unsigned mailId, std::list<std::string> &out)
{
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return -1;
    splitList(mail.sBccReceiver, out, true);
    return 0;
}

int CCMIStorage::getSize(unsigned mailId, unsigned &size)
{
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return -1;
    size = mail.uMailSize;
    return 0;
}

int CCMIStorage::getFolderId(unsigned mailId, unsigned &folderId)
{
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return -1;
    folderId = mail.uFolderID;
    return 0;
}

int CCMIStorage::getTime(unsigned mailId, QDateTime &time)
{
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return -1;
    time = toQDateTime(mail.cMailTime);
    return 0;
}

int CCMIStorage::getMailServerUid(unsigned mailId, std::string &uid)
{
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return -1;
    uid = mail.sMailUid;
    return 0;
}

int CCMIStorage::getTamsinid(unsigned folderId, const std::string &uid, int &mailId)
{
    // A record can exist without a server uid (deleteEmptyMail looks for exactly those), so an
    // empty uid identifies no mail and is refused before the lookup.
    if (uid.empty())
        return -1;
    CMailInfo mail;
    // This lookup reports success as 0, unlike the bool lookups around it, hence the comparison
    // instead of a plain negation.
    if (m_pDb->getMailHeadByServerUid(uid, static_cast<int>(folderId), mail) != 0)
        return -1;
    mailId = static_cast<int>(mail.uDbMailUid);
    return 0;
}

// Searches by uid alone, without a folder. Where the same uid may occur in several folders, the
// overload taking a folder id is the one that can tell them apart.
int CCMIStorage::getTamsinid(const std::string &uid, int &mailId)
{
    if (uid.empty())
        return -1;
    CMailInfo mail;
    if (!m_pDb->getMail(uid, mail))
        return -1;
    mailId = static_cast<int>(mail.uDbMailUid);
    return 0;
}

// The path belongs to the mail's folder, not to the mail itself: two mails in one folder give the
// same result. An unknown mail gives an empty string.
std::string CCMIStorage::getLocalPathByMailUid(unsigned mailId)
{
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return std::string();
    return getLocalPath(mail.uFolderID);
}

int CCMIStorage::getAccountId(unsigned folderId, unsigned &accountId)
{
    // An account is identified by the id of its root folder, so the account of a folder is found
    // by looking up that root. copyMail and moveMail rely on the same rule.
    return m_pDb->getRootFolderId(folderId, accountId) ? 0 : -1;
}

int CCMIStorage::getFolderType(unsigned folderId, int &type)
{
    return m_pDb->getFolderType(folderId, type) ? 0 : -1;
}

bool CCMIStorage::isStar(unsigned mailId)
{
    CMailInfo mail;
    return m_pDb->getMailHead(mailId, mail) && mail.uMailStar;
}

bool CCMIStorage::isRead(unsigned mailId)
{
    CMailInfo mail;
    // Bit 0 of the status is the read mark and the other bits are ignored: a status of 3 counts as
    // read, a status of 2 as unread.
    return m_pDb->getMailHead(mailId, mail) && (mail.iMailStatus & 1) != 0;
}

bool CCMIStorage::isEncryptedSend(unsigned mailId)
{
    CMailInfo mail;
    return m_pDb->getMailHead(mailId, mail) && mail.uEncrypt;
}

bool CCMIStorage::isGroupSingleSend(unsigned mailId)
{
    CMailInfo mail;
    return m_pDb->getMailHead(mailId, mail) && mail.uMailGroup;
}

int CCMIStorage::sendStatus(unsigned mailId)
{
    CMailInfo mail;
    // A mail that cannot be read reports kSendNever, the same value as a mail with that status, so
    // this is no test for existence.
    return m_pDb->getMailHead(mailId, mail) ? mail.iSendStatus : kSendNever;
}

int CCMIStorage::getPCFlag(unsigned mailId, std::string &flag)
{
    CMailExtendInfo ext;
    // getMailEx answers 0 on success, and its code is handed on unchanged. The extended fields are
    // kept apart from the mail record, so a mail may be readable while this call fails.
    const int rc = m_pDb->getMailEx(mailId, ext);
    if (rc == 0)
        flag = ext.sPCFlag;
    return rc;
}

int CCMIStorage::getEncryptedPwd(unsigned mailId, std::string &pwd)
{
    CMailExtendInfo ext;
    const int rc = m_pDb->getMailEx(mailId, ext);
    if (rc == 0)
        pwd = ext.sEncryptedPwd;
    return rc;
}

// Gives the stored text in list and its addresses as keys in sent. Keys go through
// CTrans::GetRealEmailAddr, so a lookup in the map must use an address reduced in the same way.
// Repeated addresses fall together into one key, and entries already in the map stay.
int CCMIStorage::getGroupSingleSentList(unsigned mailId, std::string &list, std::map<std::string, int> &sent)
{
    CMailExtendInfo ext;
    const int rc = m_pDb->getMailEx(mailId, ext);
    if (rc != 0)
        return rc;
    list = ext.sSentList;
    for (const std::string &piece : textcodec::SplitAtSeparator(list, ';', false))
        sent[CTrans::GetRealEmailAddr(piece)] = 1;
    return 0;
}

bool CCMIStorage::isShowNewMail(unsigned mailId)
{
    CMailInfo mail;
    if (!m_pDb->getMail(mailId, mail))
        return false;
    int type = 0;
    // If the folder's type cannot be found the mail is reported as one to show, and its delete
    // flag is not consulted. With a known type, the mail must be outside the deleted and spam
    // folders and have a delete flag of 0.
    if (!m_pDb->getFolderType(mail.uFolderID, type))
        return true;
    return type != FOLDER_TYPE_DELETED && type != FOLDER_TYPE_SPAM && mail.iDelFalg == 0;
}

// ---- Field setters ------------------------------------------------------------

int CCMIStorage::setSubject(unsigned mailId, const std::string &subject)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_SUBJECT, subject) ? 0 : -1;
}

int CCMIStorage::setSender(unsigned mailId, const std::string &sender)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_SENDER, sender) ? 0 : -1;
}

int CCMIStorage::setRecipients(unsigned mailId, const std::list<std::string> &to)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_RECEIVER, to) ? 0 : -1;
}

int CCMIStorage::setCcRecipients(unsigned mailId, const std::list<std::string> &cc)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_CC_RECEIVER, cc) ? 0 : -1;
}

int CCMIStorage::setBccRecipients(unsigned mailId, const std::list<std::string> &bcc)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_BCC_RECEIVER, bcc) ? 0 : -1;
}

int CCMIStorage::setSize(unsigned mailId, unsigned size)
{
    // Success is 1 and failure 0 here, as in setEncryptedSend, setGroupSingleSend and
    // SetMailStatus, whereas setSubject and the address setters use 0 and -1. Check which group a
    // setter belongs to before testing its result.
    return m_pDb->setMail(mailId, MAIL_FIELD_SIZE, size) ? 1 : 0;
}

int CCMIStorage::setTime(unsigned mailId, const QDateTime &time)
{
    CMailInfo mail;
    // The full record is read, not just the head, because the setMail call below writes the whole
    // record back. A head lacks the plain text and would not be a complete record to write.
    if (!m_pDb->getMail(mailId, mail))
        return -1;
    const QDate d = time.date();
    const QTime t = time.time();
    // The date and clock fields are taken as they read in the given value and understood as local
    // time. Fractions of a second are dropped.
    mail.cMailTime = sqlstore::DateTime::fromLocal(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    return m_pDb->setMail(mailId, mail) ? 0 : -1;
}

int CCMIStorage::setEncryptedSend(unsigned mailId, bool on)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_ENCRYPT, on ? 1u : 0u) ? 1 : 0;
}

int CCMIStorage::setGroupSingleSend(unsigned mailId, bool on)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_GROUP, on ? 1u : 0u) ? 1 : 0;
}

int CCMIStorage::setPCFlag(unsigned mailId, const std::string &flag)
{
    return m_pDb->setMailEx(mailId, MAIL_FIELD_PC_FLAG, flag);
}

int CCMIStorage::setEncryptedPwd(unsigned mailId, const std::string &pwd)
{
    return m_pDb->setMailEx(mailId, MAIL_FIELD_ENCRYPTED_PWD, pwd);
}

int CCMIStorage::setGroupSingleSentList(unsigned mailId, const std::string &list)
{
    return m_pDb->setMailEx(mailId, MAIL_FIELD_SENT_LIST, list);
}

int CCMIStorage::addMailEx(unsigned mailId, const std::string &sentList, const std::string &pcFlag)
{
    CMailExtendInfo ext;
    // The id ties the extended row to its mail. The encrypted password is not set here and has its
    // own setter, setEncryptedPwd.
    ext.uDbMailUid = mailId;
    ext.sSentList = sentList;
    ext.sPCFlag = pcFlag;
    return m_pDb->addMailEx(ext);
}

int CCMIStorage::SetMailStatus(unsigned mailId, MAIL_FIELD field, unsigned value)
{
    return m_pDb->setMail(mailId, field, value) ? 1 : 0;
}

int CCMIStorage::SetMailStatus(unsigned mailId, MAIL_FIELD field, const std::string &value)
{
    return m_pDb->setMail(mailId, field, value) ? 1 : 0;
}

bool CCMIStorage::SetMailReplayFlag(unsigned mailId, unsigned value)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_REPLAY_FLAG, value);
}

bool CCMIStorage::SetMailFwFlag(unsigned mailId, unsigned value)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_FW_FLAG, value);
}

bool CCMIStorage::SetMailReceiveStatus(unsigned mailId, unsigned value)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_RECEIVE_STATUS, value);
}

bool CCMIStorage::SetMailFilterStatus(unsigned mailId, unsigned value)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_FILTER_STATUS, value);
}

bool CCMIStorage::SetMailAgentStatus(unsigned mailId, unsigned value)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_AGENT_STATUS, value);
}

bool CCMIStorage::SetMailDelFalg(unsigned mailId, unsigned value)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_DEL_FLAG, value);
}

bool CCMIStorage::SetMailSendStatus(unsigned mailId, unsigned value)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_SEND_STATUS, value);
}

bool CCMIStorage::SetMailType(unsigned mailId, unsigned value)
{
    return m_pDb->setMail(mailId, MAIL_FIELD_TYPE, value);
}

// ---- Star and read --------------------------------------------------------------

bool CCMIStorage::setStar(unsigned mailId, bool star)
{
    // The explicit vector selects the list overload, so one mail and many take the same path
    // through the store.
    return setStar(std::vector<unsigned>{mailId}, star);
}

bool CCMIStorage::setStar(const std::vector<unsigned> &mailIds, bool star)
{
    return m_pDb->setMail(mailIds, MAIL_FIELD_STAR, star ? 1u : 0u);
}

bool CCMIStorage::setStar(unsigned folderId, const std::vector<std::string> &uids, bool star)
{
    // Here the mails are named by server uid within one folder. IMAP_EXECUTE_FLAGGED goes along
    // with the star field, as IMAP_EXECUTE_SEEN does with the status field in setRead.
    return m_pDb->setMailInFolder(folderId, uids, MAIL_FIELD_STAR, star ? 1u : 0u, IMAP_EXECUTE_FLAGGED);
}

// Toggles the star for a whole selection: it is removed when every mail has it and set otherwise.
// With three mails of which two are starred, all three become starred; a second call then finds
// three of three and clears them.
bool CCMIStorage::setStarEx(const std::vector<unsigned> &mailIds)
{
    size_t starred = 0;
    for (unsigned id : mailIds) {
        CMailInfo mail;
        // A mail that cannot be read counts as not starred, so a single one of them makes the
        // selection be starred rather than cleared.
        if (m_pDb->getMailHead(id, mail) && mail.uMailStar)
            ++starred;
    }
    return m_pDb->setMail(mailIds, MAIL_FIELD_STAR, starred == mailIds.size() ? 0u : 1u);
}

bool CCMIStorage::setRead(unsigned mailId, bool read)
{
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return false;
    // The low eight bits are kept so that changing the read mark leaves the other flags among them
    // alone: status 2 becomes 3 when read, and 3 becomes 2 when unread. Higher bits are dropped,
    // so 0x0102 marked read is written as 3.
    unsigned status = static_cast<unsigned>(mail.iMailStatus) & 0xFFu;
    status = read ? (status | 1u) : (status & ~1u);
    // When nothing would change, success is reported without a write to the store.
    if (static_cast<int16_t>(status) == mail.iMailStatus)
        return true;
    return m_pDb->setMail(mailId, MAIL_FIELD_STATUS, status);
}

bool CCMIStorage::setRead(const std::vector<unsigned> &mailIds, bool read)
{
    return m_pDb->setMail(mailIds, MAIL_FIELD_STATUS, read ? 1u : 0u);
}

bool CCMIStorage::setRead(unsigned folderId, const std::vector<std::string> &uids, bool read)
{
    return m_pDb->setMailInFolder(folderId, uids, MAIL_FIELD_STATUS, read ? 1u : 0u, IMAP_EXECUTE_SEEN);
}

// ---- Copy, move, delete, drafts ---------------------------------------------------

int CCMIStorage::aEmptyMail()
{
    CMailInfo mail;
    // Only a positive result is treated as an id. Anything else goes back to the caller as it is,
    // with no text file touched.
    const int id = m_pDb->addMail(mail);
    // An id is given again after an insert that was rolled back: the new
    // mail starts with no text, not with what that insert left.
    if (id > 0)
        ClearMailContent(static_cast<unsigned>(id));
    return id;
}

// The caller must already have put the new folder and account into mail, since the new rows are
// made from it. The rows get new ids, so an attachment id remembered from before this call no
// longer applies.
void CCMIStorage::rehomeAttachments(const CMailInfo &mail)
{
    // The rows carry the mail's folder and account (an account's removal
    // takes its attachment rows by account); they are written anew.
    std::list<CAttachmentInfo> attachments;
    // A mail without attachment rows ends here as well, since the store answers false for an empty
    // result too.
    if (!m_pDb->getAttachsInMail(mail.uDbMailUid, attachments))
        return;
    // The new rows are added before the old ones go. If adding fails the old rows are still there,
    // so the mail does not lose its attachments.
    if (!m_pDb->addAttach2Mail(mail, attachments))
        return;
    // The list was read before the insert, so it holds the old ids alone and the new rows are not
    // caught by this loop.
    for (const CAttachmentInfo &old : attachments)
        m_pDb->deleteAttachInMail(old.uAttachmentId);
}

int CCMIStorage::copyMail(unsigned mailId, unsigned folderId)
{
    CMailInfo source;
    if (!m_pDb->getMail(mailId, source))
        return -1;
    CMailInfo copy = source;
    // The source's id is cleared so that the copy is stored as a new record. After addMail2Folder
    // the field holds the new id, on which the attachment rows, the text and the return value
    // depend.
    copy.uDbMailUid = 0;
    // The copy remembers where it came from: mail 7 in folder 3 copied to folder 5 gives a record
    // with folder 5 and last folder 3.
    copy.uLastFolderID = source.uFolderID;
    copy.uFolderID = folderId;
    // A copy into another account belongs to that account: removing the
    // source account later must not take the copy with it.
    unsigned account = 0;
    // When no root folder is found, the copy keeps the account it took over from the source.
    if (m_pDb->getRootFolderId(folderId, account))
        copy.uAccountFolderID = account;
    if (!m_pDb->addMail2Folder(folderId, copy))
        return -1;

    std::list<CAttachmentInfo> attachments;
    if (m_pDb->getAttachsInMail(mailId, attachments))
        m_pDb->addAttach2Mail(copy, attachments);
    std::string text;
    // The text lives outside the record and has to be copied separately. If the source has none to
    // load, the copy's content is cleared, because its id may have been used by a rolled-back
    // insert whose text is still around, as in aEmptyMail.
    if (LoadMailContent(mailId, text) == MAILFILE_OK)
        SaveMailContent(copy.uDbMailUid, text);
    else
        ClearMailContent(copy.uDbMailUid);
    return static_cast<int>(copy.uDbMailUid);
}

int CCMIStorage::moveMail(unsigned mailId, unsigned folderId)
{
    CMailInfo mail;
    if (!m_pDb->getMail(mailId, mail))
        return -1;
    // The old folder is recorded first, from the record read above. If this write fails, the mail
    // is still in its old folder and nothing has moved.
    if (!m_pDb->setMail(mailId, MAIL_FIELD_LAST_FOLDER_ID, mail.uFolderID))
        return -1;
    if (!m_pDb->setMail(mailId, MAIL_FIELD_FOLDER_ID, folderId))
        return -1;
    unsigned account = 0;
    // The account changes only when the target folder has a different root. A move within one
    // account skips this block, so its attachment rows keep their ids.
    if (m_pDb->getRootFolderId(folderId, account) && account != mail.uAccountFolderID) {
        if (!m_pDb->setMail(mailId, MAIL_FIELD_ACCOUNT_FOLDER_ID, account))
            return -1;
        // The local record still describes the old place. It must be brought up to date before
        // rehomeAttachments, which builds the new rows from it.
        mail.uFolderID = folderId;
        mail.uAccountFolderID = account;
        rehomeAttachments(mail);
    }
    return static_cast<int>(mailId);
}

bool CCMIStorage::deleteMail(unsigned mailId)
{
    // The record goes first: if that fails, the attachment rows stay with the mail.
    if (!m_pDb->deleteMail(mailId))
        return false;
    // The result is not used, because deleteAllAttachment also answers -1 for a mail that simply
    // has no rows.
    deleteAllAttachment(mailId);
    return true;
}

bool CCMIStorage::completeDeleteMail(unsigned mailId)
{
    // This only sets a field. The record, its attachment rows and its text are left in place,
    // unlike with deleteMail.
    return m_pDb->setMail(mailId, MAIL_FIELD_COMPLETE_DELETE, 2u);
}

// Removes a mail that is still as aEmptyMail made it: in no folder, with blank fields, no
// attachment rows and no text. A single filled field is enough to keep it, and false then means
// kept, not necessarily failed.
bool CCMIStorage::deleteEmptyMail(unsigned mailId)
{
    CMailInfo mail;
    if (!m_pDb->getMail(mailId, mail))
        return false;
    const bool empty = mail.uFolderID == 0 && mail.uLastFolderID == 0 && mail.uAccountFolderID == 0
        && mail.sSubject.empty() && mail.sSender.empty() && mail.sReceiver.empty() && mail.sCcReceiver.empty()
        && mail.sBccReceiver.empty() && mail.sMailUid.empty() && mail.sAttachName.empty() && !mail.uHaveAttach
        && mail.iSendStatus == 0 && mail.iMailType == 0 && mail.iDelFalg == 0;
    if (!empty)
        return false;
    // (No rows and a failed read look alike here; the record's own
    // attachment fields above already said it has none.)
    std::list<CAttachmentInfo> attachments;
    m_pDb->getAttachsInMail(mailId, attachments);
    if (!attachments.empty())
        return false;
    std::string text;
    // The text is stored apart from the record, so a mail whose fields are all blank may still
    // have a body that must be kept.
    readMailContent(mailId, text);
    if (!text.empty())
        return false;
    return deleteMail(mailId);
}

int CCMIStorage::deleteEmptyMails()
{
    std::vector<int> ids;
    // Folder 0 stands for mails not yet put in any folder, the same condition deleteEmptyMail
    // checks first. The list is just a set of candidates; the full test is made for each id.
    getMailsInFolder(0, ids);
    int removed = 0;
    // Ids arrive as signed numbers, and the check for a positive value keeps a negative one from
    // turning into a huge unsigned id.
    for (const int id : ids)
        if (id > 0 && deleteEmptyMail(static_cast<unsigned>(id)))
            ++removed;
    return removed;
}

int CCMIStorage::Save_Draft_Of_Send(unsigned accountId, unsigned mailId, FOLDER_TYPE type)
{
    CMailInfo mail;
    if (!m_pDb->getMail(mailId, mail))
        return -1;
    const int folder = GetAccountSystemFolderID(accountId, type);
    if (folder == -1)
        return -1;
    // This has to be worked out before the account field is overwritten below; afterwards the two
    // would always be equal.
    const bool otherAccount = mail.uAccountFolderID != accountId;
    mail.uFolderID = static_cast<unsigned>(folder);
    // Both folder fields get the target folder, so unlike after moveMail the record no longer
    // tells where the mail was before.
    mail.uLastFolderID = static_cast<unsigned>(folder);
    mail.uAccountFolderID = accountId;
    // The whole record is written under its own id, also for a mail that
    // came from another account's folder.
    if (!m_pDb->setMail(mailId, mail))
        return -1;
    // The rows are rewritten after the record has been stored, and only for a change of account.
    // If storing fails, they still match the old record.
    if (otherAccount)
        rehomeAttachments(mail);
    return static_cast<int>(mailId);
}

// ---- Attachment rows --------------------------------------------------------------

int CCMIStorage::addAttachment2Mail(unsigned mailId, const QString &filePath)
{
    const QFileInfo info(filePath);
    CAttachmentInfo attachment;
    // The size field has 32 bits, so larger sizes wrap: a file of 5368709120 bytes is recorded as
    // 1073741824. A file that does not exist gets size 0 and is still added.
    attachment.uAttachmentSize = info.exists() ? static_cast<uint32_t>(info.size() & 0xFFFFFFFF) : 0;
    // The stored name is the whole path as passed in, not just the file name. deleteAttachment and
    // renameAttachment compare exactly, so they need the same string.
    attachment.sAttachmentName = filePath.toUtf8().toStdString();
    CMailInfo mail;
    if (!m_pDb->getMail(mailId, mail))
        return -1;
    if (!m_pDb->addAttach2Mail(mail, {attachment}))
        return -1;
    // Attachment ids only grow: the new row is the mail's highest of that name.
    std::list<CAttachmentInfo> rows;
    m_pDb->getAttachsInMail(mailId, rows);
    int id = -1;
    // The insert does not hand back an id, so it is searched for. If the same path was attached
    // twice, as rows 4 and 9, the result is 9; with no matching row it stays -1.
    for (const CAttachmentInfo &row : rows)
        if (row.sAttachmentName == attachment.sAttachmentName)
            id = std::max(id, static_cast<int>(row.uAttachmentId));
    return id;
}

int CCMIStorage::getAttachmentByUid(unsigned mailId, std::list<CAttachmentInfo> &out)
{
    // -1 can also mean that the mail has no attachment rows, because the store does not separate
    // that from a failed read.
    return m_pDb->getAttachsInMail(mailId, out) ? 0 : -1;
}

int CCMIStorage::getAttachmentName(unsigned mailId, std::list<std::string> &out)
{
    std::list<CAttachmentInfo> rows;
    if (!m_pDb->getAttachsInMail(mailId, rows))
        return -1;
    for (const CAttachmentInfo &row : rows)
        out.push_back(row.sAttachmentName);
    return 0;
}

int CCMIStorage::getAttachmentNum(unsigned mailId)
{
    CMailInfo mail;
    return m_pDb->getMailHead(mailId, mail) ? attachmentCount(mail) : 0;
}

int CCMIStorage::attachmentCount(const CMailInfo &mail)
{
    // The count is one less than the number of pieces, so three pieces give two attachments. A
    // mail flagged as having attachments counts as at least 1 even when its name field yields
    // none, and the lower bound of 0 keeps an empty split from giving -1.
    const int named = static_cast<int>(CTrans::StringSplit(mail.sAttachName, "|").size()) - 1;
    return std::max(mail.uHaveAttach ? 1 : 0, named);
}

int CCMIStorage::deleteAllAttachment(unsigned mailId)
{
    std::list<CAttachmentInfo> rows;
    if (!m_pDb->getAttachsInMail(mailId, rows))
        return -1;
    for (const CAttachmentInfo &row : rows) {
        // Each attachment has a row of its own and an entry in the mail map, and both must go. The
        // first failure stops the loop, so rows after it are still present when -1 is returned.
        if (!m_pDb->deleteAttachInMail(row.uAttachmentId) || !m_pDb->deleteMailAttachMapByAttachId(row.uAttachmentId))
            return -1;
    }
    return 0;
}

int CCMIStorage::deleteAttachment(unsigned mailId, const std::string &name)
{
    std::list<CAttachmentInfo> rows;
    if (!m_pDb->getAttachsInMail(mailId, rows))
        return -1;
    for (const CAttachmentInfo &row : rows) {
        if (row.sAttachmentName != name)
            continue;
        // The loop ends with the first row of that name. If the mail has the name twice, the
        // second row remains and takes another call to remove.
        return m_pDb->deleteAttachInMail(row.uAttachmentId) && m_pDb->deleteMailAttachMapByAttachId(row.uAttachmentId)
            ? 0
            : -1;
    }
    return -1;
}

int CCMIStorage::renameAttachment(unsigned mailId, const std::string &oldName, const std::string &newName)
{
    std::list<CAttachmentInfo> rows;
    if (!m_pDb->getAttachsInMail(mailId, rows))
        return -1;
    for (const CAttachmentInfo &row : rows) {
        // Only the name field of the first matching row changes, so the attachment keeps its id,
        // and further rows of the same name keep theirs.
        if (row.sAttachmentName == oldName)
            return m_pDb->setAttachment(row.uAttachmentId, ATTACHMENT_FIELD_NAME, newName) ? 0 : -1;
    }
    return -1;
}

// Hands the attachment rows of one mail over to another by changing them in place, so the ids
// survive, unlike in rehomeAttachments. False is also the answer when the first mail has no rows.
bool CCMIStorage::updateAttachmentList(unsigned mailId, unsigned newMailId, unsigned folderId)
{
    std::list<CAttachmentInfo> rows;
    if (!m_pDb->getAttachsInMail(mailId, rows))
        return false;
    for (const CAttachmentInfo &row : rows) {
        m_pDb->setAttachment(row.uAttachmentId, ATTACHMENT_FIELD_MAIL_ID, newMailId);
        m_pDb->setAttachment(row.uAttachmentId, ATTACHMENT_FIELD_FOLDER_ID, folderId);
        // The map has its own copy of the mail id and must follow the row, or the two would name
        // different mails.
        m_pDb->setMailAttachMap(row.uAttachmentId, ATTACHMENT_FIELD_MAIL_ID, newMailId);
    }
    return true;
}

// ---- Lists and counts ---------------------------------------------------------------

bool CCMIStorage::getMailsInFolder(unsigned folderId, std::vector<int> &ids)
{
    return m_pDb->getMailsInFolder(folderId, ids);
}

bool CCMIStorage::getMailsInFolder(unsigned folderId, std::list<CMailInfo> &mails)
{
    return m_pDb->getMailsInFolder(folderId, mails);
}

bool CCMIStorage::getMailsUIDInFolder(unsigned folderId, std::vector<int> &uids)
{
    return m_pDb->getMailsUIDInFolder(folderId, uids);
}

bool CCMIStorage::getMailsUIDInFolder(unsigned folderId, std::vector<uint32_t> &uids)
{
    return m_pDb->getMailsUIDInFolder(folderId, uids);
}

int CCMIStorage::getAllMailUid(unsigned accountId, std::vector<std::string> &uids)
{
    m_pDb->getAllMailUid(accountId, uids);
    return 0;
}

int CCMIStorage::getMailByAccountID(unsigned accountId, std::vector<unsigned> &ids)
{
    return m_pDb->getMailByAccountID(accountId, ids);
}

bool CCMIStorage::getOnlyDownLoadHead(unsigned accountId, std::vector<unsigned> &ids)
{
    std::vector<unsigned> all;
    m_pDb->getMailByAccountID(accountId, all);
    bool complete = true;
    // Each mail of the account is checked separately, and those not completely loaded are added to
    // ids after whatever it already holds.
    for (unsigned id : all) {
        complete = isLoadComplete(id);
        if (!complete)
            ids.push_back(id);
    }
    return complete;
}

int CCMIStorage::getMailTotalSizeByAccID(unsigned accountId, int &count, int64_t &totalSize)
{
    return m_pDb->getMailTotalSizeByAccID(static_cast<int>(accountId), count, totalSize);
}

int CCMIStorage::getDeliveredDrafts(std::vector<std::pair<unsigned, unsigned>> &out)
{
    std::vector<CMailInfo> mails;
    const int rc = m_pDb->getDraftsOfSendStatus(kSendSent, mails);
    // Each pair is the account first and the mail second, and pairs are added to what out already
    // contains.
    for (const CMailInfo &mail : mails)
        out.emplace_back(mail.uAccountFolderID, mail.uDbMailUid);
    return rc;
}

// Groups the failed mails by account, in the order in which the accounts first appear. Mails 5, 6
// and 7 of accounts 1, 2 and 1 give account 1 with 5 and 7, then account 2 with 6.
int CCMIStorage::getMailsOfSentFail(std::vector<std::pair<unsigned, std::vector<unsigned>>> &out)
{
    std::vector<CMailInfo> mails;
    m_pDb->getMailsOfSentFail(mails);
    for (const CMailInfo &mail : mails) {
        auto entry = std::find_if(out.begin(), out.end(), [&mail](const auto &e) {
            return e.first == mail.uAccountFolderID;
        });
        if (entry == out.end()) {
            out.emplace_back(mail.uAccountFolderID, std::vector<unsigned>());
            // Growing the vector can move its elements and invalidates the end iterator, so the
            // entry just added is looked up afresh before it is used.
            entry = out.end() - 1;
        }
        // A mail id is listed once per account, even if the store returns it twice or the caller's
        // out already had it.
        if (std::find(entry->second.begin(), entry->second.end(), mail.uDbMailUid) == entry->second.end())
            entry->second.push_back(mail.uDbMailUid);
    }
    return 1;
}
