// CTamsin: attachment rows and the two link tables, which are never written.

#include "store/CTamsin.h"
#include "store/TamsinTransaction.h"

using namespace tamsin;

// ---- Attachment rows and the link tables --------------------------------

bool CTamsin::addAttach2Mail(const CMailInfo &mail, const std::list<CAttachmentInfo> &attachments)
{
    // All of the mail's attachments go in one transaction: all or none.
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // Counted inside the write transaction that inserts, so the check and the new rows see the
        // same state of the mail table. A negative result is refused like a count of 0.
        if (QueryNumber(tx, "SELECT count(*) FROM CMailInfo WHERE uDbMailUid=?", mail.uDbMailUid) <= 0)
            return false;
        return insertAttachments(tx, mail, attachments);
    });
}

// Works on the caller's transaction and stops at the first failed insert; the rows already
// inserted are undone only if the caller rolls back, as addAttach2Mail does by returning false. An
// empty list succeeds.
bool CTamsin::insertAttachments(Transaction &tx, const CMailInfo &mail, const std::list<CAttachmentInfo> &attachments)
{
    // Each attachment is copied, so the link fields set here and anything InsertRecord writes back
    // stay out of the caller's list.
    for (CAttachmentInfo attachment : attachments) {
        attachment.uDbMailUid = mail.uDbMailUid;
        attachment.uFolderID = mail.uFolderID;
        attachment.uTime = mail.cMailTime;
        attachment.uAccountId = mail.uAccountFolderID;
        if (!InsertRecord(tx, attachment))
            return false;
    }
    return true;
}

bool CTamsin::getAttachsInMail(unsigned mailId, std::list<CAttachmentInfo> &out)
{
    return InTransaction(m_spDb.load(), kRead, false, [&](Transaction &tx) {
        // False covers both a mail without attachments and a failed read; callers cannot tell them
        // apart.
        return ReadAll<CAttachmentInfo>(tx, " WHERE uDbMailUid=? ORDER BY uAttachmentId", out, mailId) > 0;
    });
}

bool CTamsin::deleteAttachInMail(unsigned attachmentId)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return Change(tx, "DELETE FROM CAttachmentInfo WHERE uAttachmentId=?", attachmentId) > 0;
    });
}

bool CTamsin::setAttachment(unsigned attachmentId, ATTACHMENT_FIELD field, const std::string &value)
{
    // The name is the only text field that can be changed; any other code is refused before a
    // transaction is opened.
    if (field != ATTACHMENT_FIELD_NAME)
        return false;
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        return Change(tx, "UPDATE CAttachmentInfo SET sAttachmentName=? WHERE uAttachmentId=?", value, attachmentId) > 0;
    });
}

bool CTamsin::setAttachment(unsigned attachmentId, ATTACHMENT_FIELD field, unsigned value)
{
    // A column name cannot be a bound parameter, so the field picks a whole statement. Both take
    // the value first and the attachment id second, the order in which Change passes them below.
    const char *sql = field == ATTACHMENT_FIELD_MAIL_ID ? "UPDATE CAttachmentInfo SET uDbMailUid=? WHERE uAttachmentId=?"
        : field == ATTACHMENT_FIELD_FOLDER_ID          ? "UPDATE CAttachmentInfo SET uFolderID=? WHERE uAttachmentId=?"
                                                       : nullptr;
    if (!sql)
        return false;
    return InTransaction(m_spDb.load(), kWrite, false,
                         [&](Transaction &tx) { return Change(tx, sql, value, attachmentId) > 0; });
}

bool CTamsin::removeAccountAttachments(unsigned accountId)
{
    return InTransaction(m_spDb.load(), kWrite, false, [&](Transaction &tx) {
        // Matches the account that insertAttachments copied from the mail's uAccountFolderID, so
        // no join with the mail table is needed. An account without attachments gives false.
        return Change(tx, "DELETE FROM CAttachmentInfo WHERE uAccountId=?", accountId) > 0;
    });
}

bool CTamsin::deleteMailAttachMapByAttachId(unsigned)
{
    return true;
}

bool CTamsin::setMailAttachMap(unsigned, ATTACHMENT_FIELD, unsigned)
{
    return true;
}

bool CTamsin::deleteMailFolderMapByMailUid(const std::string &)
{
    return true;
}

bool CTamsin::deleteMailFolderMapByMailUid(unsigned)
{
    return true;
}

bool CTamsin::deleteMailFolderMapByFolderId(unsigned)
{
    return true;
}
