// The mail-list facade: what the user does to selected mails (delete, delete
// for good, spam, copy, move, star, read). An IMAP mail is queued for its
// server only once its local change succeeded, so a mail that stayed where it
// was never gets a server command built from a stale source folder.

#include "kelvane/IMailList.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/CTagMail.h"
#include "kelvane/StoreTypes.h"
#include "mail/MailMoves.h"
#include "mail/imaillist/CMailListEngine.h"
#include "util/CoreUtil.h"

#include "pop3/CLogWapper.h"

#include <log4cpp/Category.hh>

#include <string>
#include <vector>

namespace {

// Calls act(id, folder, account) for each mail whose current folder belongs
// to an account; the others are skipped.
template <typename Act>
void forEachAccountMail(CCMIStorage *store, const QVector<int> &mailIds, Act act)
{
    for (int id : mailIds) {
        unsigned folder = 0, account = 0;
        if (id <= 0 || store->getFolderId(static_cast<unsigned>(id), folder) != 0
            || store->getAccountId(folder, account) != 0)
            continue;
        act(id, folder, account);
    }
}

bool isImap(unsigned account)
{
    return AccountMgr::Instance()->IsImap(static_cast<int>(account));
}

std::vector<unsigned> toUnsigned(const QVector<int> &ids)
{
    std::vector<unsigned> out;
    out.reserve(static_cast<size_t>(ids.size()));
    for (int id : ids)
        out.push_back(static_cast<unsigned>(id));
    return out;
}

} // namespace

// Found by type, never by name: a server's marked folders (RFC 6154) give the
// account's deleted and spam folders the server's names, and a public
// account's folders lie under its numbered address, which its name leaves out.
int IMailList::systemFolder(unsigned accountId, int type)
{
    const int folder = store()->GetAccountSystemFolderID(accountId, type);
    if (folder > 0)
        return folder;
    KelvaneLog().error("account %u has no system folder of type %d: its mails stay where they are", accountId, type);
    return -1;
}

int IMailList::del(const QVector<int> &mailIds)
{
    if (!m_attached)
        return 0;
    std::vector<unsigned> server;
    int stayed = 0;
    forEachAccountMail(store(), mailIds, [&](int id, unsigned folder, unsigned account) {
        const int deleted = systemFolder(account, FOLDER_TYPE_DELETED);
        if (deleted == -1
            || !mailmoves::MoveMail(static_cast<unsigned>(id), folder, static_cast<unsigned>(deleted), server)) {
            ++stayed;
            return;
        }
        if (!deleteMail(id))
            engine()->reload();
        postListChanged(3, id);
    });
    mailmoves::QueueForServer(server, IMAP_EXECUTE_MOVE);
    setCurrentMailFolder(m_folder);
    return stayed;
}

void IMailList::completelyDelete(const QVector<int> &mailIds)
{
    if (!m_attached)
        return;
    std::vector<unsigned> server;
    forEachAccountMail(store(), mailIds, [&](int id, unsigned, unsigned account) {
        if (isImap(account)) {
            // The record stays, marked, until the server has removed it.
            if (store()->completeDeleteMail(static_cast<unsigned>(id)))
                server.push_back(static_cast<unsigned>(id));
        } else {
            store()->deleteMail(static_cast<unsigned>(id));
        }
    });
    setCurrentMailFolder(m_folder);
    mailmoves::QueueForServer(server, IMAP_EXECUTE_DELETE);
}

int IMailList::spam(const QVector<int> &mailIds)
{
    if (!m_attached)
        return 0;
    std::vector<unsigned> server;
    int stayed = 0;
    forEachAccountMail(store(), mailIds, [&](int id, unsigned folder, unsigned account) {
        const int spamFolder = systemFolder(account, FOLDER_TYPE_SPAM);
        const int inbox = systemFolder(account, FOLDER_TYPE_INBOX);
        if (spamFolder == -1 || inbox == -1) {
            ++stayed;
            return;
        }
        // Out of the spam folder a mail goes back to the inbox.
        const int target = folder == static_cast<unsigned>(spamFolder) ? inbox : spamFolder;
        if (!mailmoves::MoveMail(static_cast<unsigned>(id), folder, static_cast<unsigned>(target), server))
            ++stayed;
    });
    setCurrentMailFolder(m_folder);
    mailmoves::QueueForServer(server, IMAP_EXECUTE_MOVE);
    return stayed;
}

void IMailList::copy(const QVector<int> &mailIds, int folderId)
{
    // A mail copied into a folder that does not exist would be seen nowhere.
    if (!m_attached || folderId <= 0 || !store()->mailFolderIsexist(folderId))
        return;
    std::vector<unsigned> copies;
    forEachAccountMail(store(), mailIds, [&](int id, unsigned, unsigned account) {
        const int copyId = store()->copyMail(static_cast<unsigned>(id), static_cast<unsigned>(folderId));
        // The server copies the new record's message: queued by the copy's id.
        if (copyId > 0 && isImap(account))
            copies.push_back(static_cast<unsigned>(copyId));
    });
    mailmoves::QueueForServer(copies, IMAP_EXECUTE_COPY);
}

void IMailList::move(const QVector<int> &mailIds, int folderId)
{
    // A mail moved into a folder that does not exist would be lost from view.
    if (!m_attached || folderId <= 0 || !store()->mailFolderIsexist(folderId))
        return;
    std::vector<unsigned> server;
    forEachAccountMail(store(), mailIds, [&](int id, unsigned folder, unsigned) {
        mailmoves::MoveMail(static_cast<unsigned>(id), folder, static_cast<unsigned>(folderId), server);
    });
    mailmoves::QueueForServer(server, IMAP_EXECUTE_MOVE);
    setCurrentMailFolder(m_folder);
}

void IMailList::targetStar(const QVector<int> &mailIds, bool star)
{
    CLogWapper scopedLog("IMailList", __FILE__, __LINE__, "IMailList::targetStar", "()");
    if (CTagMail *marker = CTagMail::instance())
        marker->addTagRequest(0, star ? 0 : 1, toUnsigned(mailIds));
}

void IMailList::markReaded(const QVector<int> &mailIds, bool read)
{
    CLogWapper scopedLog("IMailList", __FILE__, __LINE__, "IMailList::markReaded", "()");
    if (CTagMail *marker = CTagMail::instance())
        marker->addTagRequest(1, read ? 0 : 1, toUnsigned(mailIds));
}
