// The folder facade's worker: one create, rename or delete of a folder, on
// the IMAP server first.

#include "mail/FolderOperationThread.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CMailFolderInfo.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/NotifyCodes.h"
#include "transport/imap/ImapHeaderSync.h"
#include "util/CoreUtil.h"

#include "base/CTrans.h"
#include "base/Notify.h"
#include "base/WorkInfo.h"
#include "imap/CcxSocketImap.h"

#include <QCoreApplication>

#include <log4cpp/Category.hh>

namespace {

// The texts of this file, in the translation context IMailFolder.
struct OperationText {
    Q_DECLARE_TR_FUNCTIONS(IMailFolder)
};

void postOperationTree(int operation, std::vector<int> ids = {})
{
    NotifyIdList list;
    list.operation = operation;
    list.ids = std::move(ids);
    ExecNotify(kNotifyFolderTree, kFolderTreeChanged, &list);
}

// A local path (the account's path, "/", the folders below it) as the server
// names it. Only the account's own prefix is taken off, so a folder name that
// happens to hold the address stays whole.
QString serverPathOf(CCMIStorage *store, int accountId, const std::string &localPath)
{
    const std::string prefix = store->getLocalPath(static_cast<unsigned>(accountId)) + "/";
    const std::string below = localPath.compare(0, prefix.size(), prefix) == 0 ? localPath.substr(prefix.size())
                                                                               : std::string();
    return store->localPath2ServerPath(QString::fromUtf8(below.c_str()));
}

QString serverPathOfFolder(CCMIStorage *store, int accountId, int folderId)
{
    return serverPathOf(store, accountId, store->getLocalPath(static_cast<unsigned>(folderId)));
}

// Why the store would refuse to delete the folder (a user folder without
// subfolders and without mail is the only kind it deletes); empty when it
// would not. Asked before the server is touched, so that the server never
// loses a folder the store keeps.
QString deleteRefusal(CCMIStorage *store, int folderId)
{
    int type = -1;
    if (store->getFolderType(static_cast<unsigned>(folderId), type) != 0 || type != FOLDER_TYPE_USER)
        return OperationText::tr("Couldn't delete folder: ") + OperationText::tr("Not a user folder");
    std::vector<int> mails;
    store->getMailsInFolder(static_cast<unsigned>(folderId), mails);
    if (store->mailFolderChildNumber(static_cast<unsigned>(folderId)) > 0 || !mails.empty())
        return OperationText::tr("Couldn't delete folder: ") + OperationText::tr("Folder Not Empty");
    return QString();
}

// The local half of a delete; false when the store refused it.
bool deleteLocally(CCMIStorage *store, int folderId)
{
    if (store->deleteMailFolder(static_cast<unsigned>(folderId)) == -1)
        return false;
    postOperationTree(kIdsRemoved);
    return true;
}

class Worker {
public:
    explicit Worker(std::unique_ptr<FolderOperation> job)
        : m_job(std::move(job)), m_store(CCMIStorage::getInstance()), m_item(WorkInfoAt(m_job->workId))
    {
    }

    int run()
    {
        QString failure;
        const bool ok = AccountMgr::Instance()->IsImap(m_job->accountId) ? onServer(failure) : locally(failure);
        if (!ok) {
            KelvaneLog().warn("folder operation %d of account %d failed: %s", m_job->operation, m_job->accountId,
                              failure.toUtf8().constData());
            end(2, failure);
            return -1;
        }
        static const char *const succeeded[] = {"", QT_TRANSLATE_NOOP("IMailFolder", "Create Folder Succeed"),
                                                QT_TRANSLATE_NOOP("IMailFolder", "Delete Folder Succeed"),
                                                QT_TRANSLATE_NOOP("IMailFolder", "Rename Folder Succeed")};
        end(0, OperationText::tr(succeeded[m_job->operation]));
        return 0;
    }

private:
    std::string utf8Name() const { return m_job->name.toUtf8().toStdString(); }
    std::string newLocalPath() const
    {
        return m_store->getLocalPath(static_cast<unsigned>(m_job->folderId)) + "/" + utf8Name();
    }

    // The new folder's id, -1 when the store refused it. A folder of that
    // name already in that place counts as made: the folder-tree sync (or
    // the caller, as the older client's import does) may have stored it
    // meanwhile.
    int addLocally(PROTOCOL protocol)
    {
        const int id = m_store->addMailFolder(static_cast<unsigned>(m_job->folderId), utf8Name(), protocol,
                                              FOLDER_TYPE_USER, kUserFolderSortType);
        return id > 0 ? id : m_store->isLocalPathExist(newLocalPath(), protocol);
    }

    void end(int status, const QString &description)
    {
        if (m_item)
            m_item->setTextAndStatus(description, status);
        int id = m_job->workId;
        ExecNotify(kNotifyWorkItem, kWorkChanged, &id);
    }

    // A POP3 account's folders live in the store alone.
    bool locally(QString &failure)
    {
        switch (m_job->operation) {
        case FolderOperation::Create: {
            const int id = addLocally(PROTOCOL_POP3);
            if (id <= 0) {
                failure = OperationText::tr("Couldn't create folder in the mail store");
                return false;
            }
            postOperationTree(kIdsAdded, {id});
            return true;
        }
        case FolderOperation::Delete:
            failure = deleteRefusal(m_store, m_job->folderId);
            if (!failure.isEmpty())
                return false;
            if (!deleteLocally(m_store, m_job->folderId)) {
                failure = OperationText::tr("Couldn't delete folder in the mail store");
                return false;
            }
            return true;
        case FolderOperation::Rename:
            if (m_store->renameMailFolder(static_cast<unsigned>(m_job->folderId), utf8Name()) != 0) {
                failure = OperationText::tr("Couldn't rename folder in the mail store");
                return false;
            }
            postOperationTree(kIdsChanged, {m_job->folderId});
            return true;
        default:
            failure = OperationText::tr("Internal Error");
            return false;
        }
    }

    bool onServer(QString &failure)
    {
        // A delete the store would refuse leaves the server alone.
        if (m_job->operation == FolderOperation::Delete) {
            failure = deleteRefusal(m_store, m_job->folderId);
            if (!failure.isEmpty())
                return false;
        }
        MailAccount account;
        if (AccountMgr::Instance()->Get(m_job->accountId, account) != 0) {
            failure = OperationText::tr("Couldn't connect to server");
            return false;
        }
        CcxSocketImap imap;
        ImapOpening reached = ImapOpening::Open;
        if (OpenImapSession(imap, account, &reached) != 0) {
            failure = reached == ImapOpening::Login ? OperationText::tr("Couldn't login to server")
                                                    : OperationText::tr("Couldn't connect to server");
            return false;
        }
        switch (m_job->operation) {
        case FolderOperation::Create: return create(imap, failure);
        case FolderOperation::Delete: return remove(imap, failure);
        case FolderOperation::Rename: return rename(imap, failure);
        default:
            failure = OperationText::tr("Internal Error");
            return false;
        }
    }

    bool create(CcxSocketImap &imap, QString &failure)
    {
        const std::string localPath = newLocalPath();
        const std::string path = serverPathOf(m_store, m_job->accountId, localPath).toStdString();
        if (!imap.CreateMailbox(path)) {
            failure = OperationText::tr("Couldn't create folder on server: ")
                      + (imap.GetError() == CcxImapMailboxExists ? OperationText::tr("Folder already exist")
                                                                 : QString::fromStdString(imap.lastErrorText()));
            return false;
        }
        const int id = addLocally(PROTOCOL_IMAP);
        if (id <= 0) {
            // The store keeps no half of it: the server's folder goes again.
            if (!imap.DeleteMailbox(path))
                KelvaneLog().warn("folder %s stays on the server: %s", path.c_str(), imap.lastErrorText().c_str());
            failure = OperationText::tr("Couldn't create folder in the mail store");
            return false;
        }
        postOperationTree(kIdsAdded, {id});
        return true;
    }

    bool remove(CcxSocketImap &imap, QString &failure)
    {
        ReplayFolderCommands(imap, m_job->accountId, m_job->folderId, m_store);
        const std::string path = serverPathOfFolder(m_store, m_job->accountId, m_job->folderId).toStdString();
        if (!imap.DeleteMailbox(path)) {
            const int error = imap.GetError();
            if (error != CcxImapNoSuchMailbox) {
                failure = OperationText::tr("Couldn't delete folder on server: ")
                          + (error == CcxImapMailboxHasChildren ? OperationText::tr("Folder Not Empty")
                                                                : QString::fromStdString(imap.lastErrorText()));
                return false;
            }
            // Gone from the server already: the local folder follows.
        }
        if (!deleteLocally(m_store, m_job->folderId)) {
            failure = OperationText::tr("Couldn't delete folder in the mail store");
            return false;
        }
        return true;
    }

    bool rename(CcxSocketImap &imap, QString &failure)
    {
        const QString oldPath = serverPathOfFolder(m_store, m_job->accountId, m_job->folderId);
        QStringList parts = oldPath.split(QLatin1Char('/'), Qt::KeepEmptyParts);
        parts.removeLast();
        QString newPath = parts.join(QLatin1Char('/'));
        if (!newPath.isEmpty())
            newPath += QLatin1Char('/');
        newPath += m_store->localPath2ServerPath(m_job->name);

        if (imap.RenameMailbox(oldPath.toStdString(), newPath.toStdString())) {
            if (m_store->renameMailFolder(static_cast<unsigned>(m_job->folderId), utf8Name()) != 0) {
                // The store keeps the old name: so does the server.
                if (!imap.RenameMailbox(newPath.toStdString(), oldPath.toStdString()))
                    KelvaneLog().warn("folder %s keeps its new name on the server: %s",
                                      newPath.toUtf8().constData(), imap.lastErrorText().c_str());
                failure = OperationText::tr("Couldn't rename folder in the mail store");
                return false;
            }
            postOperationTree(kIdsChanged, {m_job->folderId});
            return true;
        }
        failure = OperationText::tr("Couldn't rename folder on server: ") + QString::fromStdString(imap.lastErrorText());
        if (imap.GetError() != CcxImapNoSuchMailbox)
            return false;
        // The server no longer has the folder: it goes locally too, when the
        // store can let it go without losing mail or subfolders.
        if (!deleteRefusal(m_store, m_job->folderId).isEmpty())
            return false;
        if (!deleteLocally(m_store, m_job->folderId)) {
            failure = OperationText::tr("Couldn't delete folder in the mail store");
            return false;
        }
        return true;
    }

    std::unique_ptr<FolderOperation> m_job;
    CCMIStorage *m_store;
    QSharedPointer<WorkInfo> m_item;
};

// The one server UID of a queued command's message in the selected mailbox; 0
// when the mailbox does not hold exactly that message.
uint64_t findUid(CcxSocketImap &imap, CCMIStorage *store, int accountId, const CImapCommand &command)
{
    const int64_t uid = CTrans::STOI(command.sMailUid);
    if (uid <= 0)
        return 0;
    if (!imap.SelectMailbox(serverPathOfFolder(store, accountId, static_cast<int>(command.uSrcFolderID)).toStdString()))
        return 0;
    // Asked by UID FETCH: some servers read a UID search as message numbers.
    return imap.HoldsMessage(static_cast<uint64_t>(uid)) ? static_cast<uint64_t>(uid) : 0;
}

} // namespace

int FolderOperationThread(std::unique_ptr<FolderOperation> job)
{
    if (!job)
        return -1;
    return Worker(std::move(job)).run();
}

void ReplayFolderCommands(CcxSocketImap &imap, int accountId, int folderId, CCMIStorage *store)
{
    const unsigned folder = static_cast<unsigned>(folderId);
    std::vector<CImapCommand> moves, deletes;
    store->getImapCommandByAccountID(static_cast<unsigned>(accountId), IMAP_EXECUTE_MOVE, moves);
    store->getImapCommandByAccountID(static_cast<unsigned>(accountId), IMAP_EXECUTE_DELETE, deletes);

    for (const CImapCommand &move : moves) {
        if (move.uSrcFolderID != folder)
            continue;
        // A destination of another account has no path on this server.
        unsigned destinationAccount = 0;
        if (store->getAccountId(move.uDesFolderID, destinationAccount) != 0
            || destinationAccount != static_cast<unsigned>(accountId))
            continue;
        const uint64_t uid = findUid(imap, store, accountId, move);
        if (!uid)
            continue;
        const QString destination = serverPathOfFolder(store, accountId, static_cast<int>(move.uDesFolderID));
        if (!imap.Copy(uid, destination.toStdString()))
            continue;
        // The copy comes back as a new mail of the destination at the next sync.
        store->deleteMail(move.uDbMailUid);
        SyncChangeData change;
        change.operation = kIdsRemoved;
        change.mails.emplace_back(static_cast<int>(move.uDesFolderID), static_cast<int>(move.uDbMailUid));
        ExecNotify(kNotifySync, kSyncChanged, &change);
        store->deleteImapCommand(move.uCommandID);
        if (imap.SetFlag(uid, "DELETED", 1))
            imap.Expunge();
    }

    for (const CImapCommand &del : deletes) {
        if (del.uSrcFolderID != folder)
            continue;
        const uint64_t uid = findUid(imap, store, accountId, del);
        if (uid && imap.SetFlag(uid, "DELETED", 1) && imap.Expunge())
            store->deleteImapCommand(del.uCommandID);
    }
}
