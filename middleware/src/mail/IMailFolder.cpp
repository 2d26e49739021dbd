// The folder facade: the store's folder tree as the GUI reads it, the
// changes made at once (mark read, clear), and the starts of the folder
// operation and import workers.

#include "kelvane/IMailFolder.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailList.h"
#include "kelvane/IWork.h"
#include "kelvane/NotifyCodes.h"
#include "mail/EmlImportThread.h"
#include "mail/FolderOperationThread.h"
#include "mail/MailMoves.h"
#include "util/CoreUtil.h"
#include "util/KeyedWorkers.h"

#include "base/CTrans.h"
#include "base/Notify.h"
#include "base/WorkInfo.h"

#include <QCoreApplication>

#include <log4cpp/Category.hh>

#include <climits>
#include <mutex>

namespace {

// Deeper chains than this are taken as broken (a loop of parents).
const int kMaxFolderDepth = 256;
// User folders nest down to this level (an account folder is level 1).
const int kMaxFolderLevel = 6;
// The texts of this file, in the translation context IMailFolder.
struct FolderText {
    Q_DECLARE_TR_FUNCTIONS(IMailFolder)
};

CCMIStorage *store()
{
    return CCMIStorage::getInstance();
}

// The parent of a folder; -1 when the store does not know the folder, 0 for
// the root.
int parentOf(int id)
{
    // UINT_MAX is the store's answer for an unknown folder. It is tested before the cast, so that
    // callers can rely on -1 for "unknown" and on 0 for "the root has no parent".
    const unsigned parent = store()->mailFolderParent(static_cast<unsigned>(id));
    return parent == UINT_MAX ? -1 : static_cast<int>(parent);
}

// The folder's type; -1 when the store does not know the folder.
int typeOf(int id)
{
    // The parent lookup doubles as the test whether the folder exists, so the store is asked for a
    // type only when it knows the folder.
    if (id == -1 || parentOf(id) == -1)
        return -1;
    return store()->mailFolderType(static_cast<unsigned>(id));
}

void postWork(int code, int workId)
{
    // The id travels as the address of this function's own parameter. A receiver has to copy the
    // number while the call runs, as IWork::notify does, and must not keep the pointer.
    ExecNotify(kNotifyWorkItem, code, &workId);
}

void postIds(int type, int code, int operation)
{
    NotifyIdList list;
    list.operation = operation;
    ExecNotify(type, code, &list);
}

// The result is a copy of the ids taken at this moment, so callers can move or delete the mails
// while they walk through it.
std::vector<unsigned> mailsOf(int folderId)
{
    std::vector<int> ids;
    store()->getMailsInFolder(static_cast<unsigned>(folderId), ids);
    return std::vector<unsigned>(ids.begin(), ids.end());
}

void reloadShownList()
{
    IMailList::instance()->reloadShownFolder();
}

} // namespace

IMailFolder *IMailFolder::m_pInstance = nullptr;
// Both worker registries are heap objects that are never deleted here. Static destruction at
// process exit therefore does not take them away from a worker that is still running.
KeyedWorkers &IMailFolder::m_thdFolOpr = *new KeyedWorkers;
KeyedWorkers &IMailFolder::m_thdImport = *new KeyedWorkers;

IMailFolder *IMailFolder::Instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new IMailFolder;
    return m_pInstance;
}

// ---- The tree ------------------------------------------------------------------------

int IMailFolder::ChildNumber(int id) const
{
    return store()->mailFolderChildNumber(static_cast<unsigned>(id));
}

int IMailFolder::ChildAt(int id, int index)
{
    // Without this test the cast would turn -1 into 4294967295 and pass it to the store as a
    // position.
    if (index < 0)
        return -1;
    return store()->mailFolderChildAt(static_cast<unsigned>(id), static_cast<unsigned>(index));
}

QString IMailFolder::GetName(int id)
{
    return QString::fromUtf8(store()->mailFolderName(static_cast<unsigned>(id)).c_str());
}

QString IMailFolder::shownName(int id)
{
    return store()->shownFolderName(static_cast<unsigned>(id));
}

int IMailFolder::GetParent(int id)
{
    return parentOf(id);
}

int IMailFolder::GetType(int folderId)
{
    return typeOf(folderId);
}

int IMailFolder::UnReadedNumber(int id)
{
    return static_cast<int>(store()->mailFolderUnReadNumber(static_cast<unsigned>(id)));
}

// Loads the ids of the whole folder to count them, so the cost grows with the folder's size.
int IMailFolder::mailNumber(int id)
{
    return static_cast<int>(mailsOf(id).size());
}

// Finds the folder's position by walking through its parent's children in the store's order. The
// answer is -1 for an unknown folder and for one that its parent does not list.
int IMailFolder::index(int id) const
{
    const int parent = parentOf(id);
    if (parent == -1)
        return -1;
    const int count = ChildNumber(parent);
    for (int i = 0; i < count; ++i)
        if (store()->mailFolderChildAt(static_cast<unsigned>(parent), static_cast<unsigned>(i)) == id)
            return i;
    return -1;
}

bool IMailFolder::isExist(int id)
{
    return store()->mailFolderIsexist(id);
}

int IMailFolder::GetAccountSystemFolderID(unsigned accountId, int type)
{
    return store()->GetAccountSystemFolderID(accountId, type);
}

int IMailFolder::inboxID(int accountId)
{
    return GetAccountSystemFolderID(static_cast<unsigned>(accountId), FOLDER_TYPE_INBOX);
}

// Climbs the parents until it reaches the folder directly below the root, whose id is 1. In the
// chain 1 > 5 > 12 > 30, folder 30 leads to 12 and then to 5, whose parent is 1, so the answer is
// 5. The root itself and unknown folders give -1.
int IMailFolder::firstLevelMailFolder(int folderId)
{
    if (folderId == -1 || folderId == 1)
        return -1;
    int current = folderId;
    for (int step = 0; step < kMaxFolderDepth; ++step) {
        const int parent = parentOf(current);
        if (parent == 1)
            return current;
        // This ends the climb at the top, at an unknown folder and at a folder that is its own
        // parent. Longer loops of parents are ended by the step limit.
        if (parent <= 0 || parent == current)
            return -1;
        current = parent;
    }
    return -1;
}

// Finds the ancestor directly below the account folder, or the folder itself if it already sits
// there. In the chain 1 > 5 > 12 > 30 both 30 and 12 give 12, while 5, the account's own folder,
// gives -1. The callers use it to learn which branch of the account a nested folder belongs to.
int IMailFolder::sencondLevelMailFolder(int id)
{
    const int account = firstLevelMailFolder(id);
    if (account == -1 || id == account)
        return -1;
    int current = id;
    for (int step = 0; step < kMaxFolderDepth; ++step) {
        const int parent = parentOf(current);
        if (parent == account)
            return current;
        if (parent <= 0)
            return -1;
        current = parent;
    }
    return -1;
}

// Counts the steps up to the root: the root is level 0 and a folder directly below it is level 1.
// In the chain 1 > 5 > 12 > 30, folder 30 meets the parents 12, 5 and 1 at depths 1, 2 and 3, so
// its level is 3. Broken chains and chains that are too deep give -1.
int IMailFolder::level(int id)
{
    if (id == -1)
        return -1;
    if (id == 1)
        return 0;
    int parent = parentOf(id);
    for (int depth = 1; depth < kMaxFolderDepth; ++depth) {
        if (parent == 1)
            return depth;
        if (parent <= 0)
            return -1;
        parent = parentOf(parent);
    }
    return -1;
}

bool IMailFolder::canNewChildFolder(int id)
{
    if (isAccountFolder(id))
        return true;
    // Below the account folder, the second-level ancestor decides: a folder nested anywhere under
    // a system folder is refused, not just the system folder itself.
    const int second = sencondLevelMailFolder(id);
    if (second == -1 || isSystem(second))
        return false;
    const int depth = level(id);
    // The new folder would lie one level deeper than its parent. A parent on level 5 may still get
    // a child on level 6, and a parent on level 6 may not.
    return depth != -1 && depth < kMaxFolderLevel;
}

bool IMailFolder::isShowRecipientColumn()
{
    // The second-level ancestor is asked, not the shown folder itself, so folders nested below
    // Drafts or Sent show recipients too. When an account folder is shown there is no such
    // ancestor, and the sender column is used.
    const int second = sencondLevelMailFolder(IMailList::instance()->currentMailFolder());
    if (second == -1)
        return false;
    const int type = typeOf(second);
    return type == FOLDER_TYPE_DRAFTS || type == FOLDER_TYPE_SENT;
}

bool IMailFolder::isShowSenderColumn()
{
    return !isShowRecipientColumn();
}

bool IMailFolder::isAccountFolder(int id)
{
    return typeOf(id) == FOLDER_TYPE_ACCOUNT;
}

bool IMailFolder::isSystem(int id)
{
    const int type = typeOf(id);
    // A range test: it depends on the system types being numbered without a gap from INBOX to
    // SPAM. A type added between them would count as a system folder and so could no longer get
    // children.
    return type >= FOLDER_TYPE_INBOX && type <= FOLDER_TYPE_SPAM;
}

bool IMailFolder::isUsual(int id)
{
    const int type = typeOf(id);
    return type == 2 || type == 8 || type == 9;
}

bool IMailFolder::isAccountDefined(int id)
{
    return typeOf(id) == FOLDER_TYPE_USER;
}

bool IMailFolder::isTrash(int id)
{
    return typeOf(id) == FOLDER_TYPE_DELETED;
}

bool IMailFolder::isSpamType(int id)
{
    return typeOf(id) == FOLDER_TYPE_SPAM;
}

bool IMailFolder::needShowUnreadedNumber(int id)
{
    switch (typeOf(id)) {
    case FOLDER_TYPE_INBOX:
    case FOLDER_TYPE_SENT:
    case FOLDER_TYPE_DELETED:
    case FOLDER_TYPE_SPAM:
    case 8:
    case FOLDER_TYPE_USER:
        return true;
    default:
        return false;
    }
}

bool IMailFolder::isDeletedFolder(int)
{
    return false;
}

bool IMailFolder::isEmpty(int id)
{
    // Looks at child folders only. Mails in the folder make no difference.
    return ChildNumber(id) == 0;
}

// ---- Folder operations ---------------------------------------------------------------

int IMailFolder::Add(int parentId, const QString &name)
{
    // For Create the id handed on is that of the parent, while Rename and Delete hand on the
    // folder they change.
    return startFolderOperation(FolderOperation::Create, parentId, name);
}

int IMailFolder::Rename(int id, const QString &name)
{
    return startFolderOperation(FolderOperation::Rename, id, name);
}

int IMailFolder::Delete(int id)
{
    return startFolderOperation(FolderOperation::Delete, id, QString());
}

// Returns -1 when the folder has no account or the name is refused. A result of 0 means only that
// the request passed these checks, not that the folder changed: a thread that could not be started
// also ends in 0 and is reported through the work item.
int IMailFolder::startFolderOperation(int operation, int folderId, const QString &name)
{
    unsigned account = 0;
    if (folderId == -1 || store()->getAccountId(static_cast<unsigned>(folderId), account) != 0)
        return -1;
    // A "/" would make the server read the name as a path of several levels.
    if (operation != FolderOperation::Delete && (name.isEmpty() || name.contains(QLatin1Char('/'))))
        return -1;

    int workId = -1;
    // The workers are keyed by account. The setup lambda captures this function's locals by
    // reference, among them workId, which the NoThread branch reads afterwards. The job it returns
    // must hold its own data instead, because it can run after this call has returned.
    const KeyedWorkers::Start started = m_thdFolOpr.start(static_cast<int>(account), [&] {
        // The table is indexed by the operation's value, so its order has to follow the
        // FolderOperation constants. The empty first entry fills slot 0.
        static const char *const running[] = {"", "Create Folder Now", "Delete Folder Now", "Rename Folder Now"};
        workId = NewWorkInfo(static_cast<int>(account), FolderText::tr("package"), 0, 0);
        if (QSharedPointer<WorkInfo> item = WorkInfoAt(workId))
            item->setTextAndStatus(FolderText::tr(running[operation]), kWorkRunning);
        postWork(kWorkCreated, workId);
        // std::function needs a copyable target and a unique_ptr is not copyable, hence the
        // shared_ptr around it. The worker moves the inner pointer out and becomes the sole owner,
        // so the function is good for a single run.
        auto job = std::make_shared<std::unique_ptr<FolderOperation>>(std::make_unique<FolderOperation>());
        FolderOperation &op = **job;
        op.operation = operation;
        op.accountId = static_cast<int>(account);
        op.folderId = folderId;
        op.name = name;
        op.workId = workId;
        return std::function<void()>([job] { FolderOperationThread(std::move(*job)); });
    });
    // The work item was set to running for a worker that does not exist, so it has to be failed
    // here or it would stay running in the task list.
    if (started == KeyedWorkers::Start::NoThread) {
        if (QSharedPointer<WorkInfo> item = WorkInfoAt(workId))
            item->setTextAndStatus(FolderText::tr("Resource Out"), kWorkFailed);
        postWork(kWorkChanged, workId);
    }
    return 0;
}

// ---- Changes at once -------------------------------------------------------------------

void IMailFolder::markReaded(int id)
{
    const std::vector<unsigned> mails = mailsOf(id);
    if (mails.empty())
        return;
    // Only IMAP accounts get the read state queued for their server. For other accounts the change
    // stays in the store.
    unsigned account = 0;
    if (store()->getAccountId(static_cast<unsigned>(id), account) == 0
        && AccountMgr::Instance()->IsImap(static_cast<int>(account)))
        mailmoves::QueueForServer(mails, IMAP_EXECUTE_SEEN);
    if (!store()->setRead(mails, true))
        return;
    // The notices go out after the store has taken the change, so receivers that read it again
    // find the new state. The id lists are empty and carry just the operation.
    postIds(kNotifyMailList, kMailListChanged, 4);
    ExecNotify(kNotifyMail, kReadStarChanged, nullptr);
    postIds(kNotifyFolderTree, kFolderTreeChanged, 0);
}

// The deleted-mail folder is found by its type, not by the account's name
// and "/已删除": a public account's folders are stored under its numbered
// address, which the account's name leaves out.
void IMailFolder::clear(int id)
{
    unsigned account = 0;
    if (store()->getAccountId(static_cast<unsigned>(id), account) != 0)
        return;
    const int trash = store()->GetAccountSystemFolderID(account, FOLDER_TYPE_DELETED);
    if (trash == -1) {
        KelvaneLog().error("account %u has no deleted folder: folder %d is not cleared", account, id);
        return;
    }
    // Clearing the deleted-mail folder itself does nothing here, since its mails would move to
    // where they already are. Emptying it is the work of completelyClear.
    if (trash == id)
        return;
    const std::vector<unsigned> mails = mailsOf(id);
    if (mails.empty())
        return;
    // Only the mails the store moved have anything to do on the server: a
    // command for a mail that stayed would name a stale source folder.
    std::vector<unsigned> moved;
    for (unsigned mail : mails)
        if (mailmoves::MoveMail(mail, static_cast<unsigned>(id), static_cast<unsigned>(trash), moved))
            mailmoves::TakeOffShownList(mail);
    mailmoves::QueueForServer(moved, IMAP_EXECUTE_MOVE);
    reloadShownList();
}

// Deletes without the detour through the deleted-mail folder, and so works on that folder as well.
// As in clear, the server is given the list filled by the store step rather than all ids of the
// folder, and the shown list is reloaded once at the end.
void IMailFolder::completelyClear(int id)
{
    const std::vector<unsigned> mails = mailsOf(id);
    if (mails.empty())
        return;
    std::vector<unsigned> deleted;
    for (unsigned mail : mails)
        if (mailmoves::DeleteForGood(mail, deleted))
            mailmoves::TakeOffShownList(mail);
    mailmoves::QueueForServer(deleted, IMAP_EXECUTE_DELETE);
    reloadShownList();
}

// ---- Import --------------------------------------------------------------------------

void IMailFolder::import(const QStringList &paths, int folderId)
{
    if (paths.isEmpty())
        return;
    int workId = -1;
    // Imports are keyed by the target folder, unlike the folder operations, which are keyed by
    // account.
    const KeyedWorkers::Start started = m_thdImport.start(folderId, [&] {
        // Every import has its work item, also on a removable disk: the
        // worker reports through it.
        unsigned account = 0;
        // When no account is found for the folder, the folder's id is put in the account's place,
        // so the work item can still be created.
        const int owner = store()->getAccountId(static_cast<unsigned>(folderId), account) == 0
                              ? static_cast<int>(account)
                              : folderId;
        workId = NewWorkInfo(owner, FolderText::tr("package"), 0, 0);
        QSharedPointer<WorkInfo> item = WorkInfoAt(workId);
        // The total is set before the item is announced, so a receiver sees the number of files
        // from the start: three paths give a total of 3.
        if (item)
            item->total = paths.size();
        SetWorkDescription(item, kWorkTextImportingMails, -1, -1, kWorkRunning);
        postWork(kWorkCreated, workId);
        auto job = std::make_shared<std::unique_ptr<EmlImportJob>>(std::make_unique<EmlImportJob>());
        (*job)->files = paths;
        (*job)->folderId = folderId;
        (*job)->workId = workId;
        return std::function<void()>([job] { EmlImportThread(std::move(*job)); });
    });
    if (started == KeyedWorkers::Start::NoThread) {
        // The item is looked up again by its id, because the pointer in the setup lambda ended
        // with it.
        QSharedPointer<WorkInfo> item = WorkInfoAt(workId);
        SetWorkDescription(item, kWorkTextCheckImported, -1, -1, kWorkFailed);
        postWork(kWorkChanged, workId);
    }
}

int IMailFolder::addAccountFolder(const std::string &address, const std::string &protocol)
{
    // The protocol is compared in lower case, so "IMAP" and "imap" are the same. Only the exact
    // words match: any other text, "pop3" included, gives PROTOCOL_NONE.
    const std::string lower = CTrans::toLower(protocol);
    const PROTOCOL value = lower == "imap" ? PROTOCOL_IMAP : lower == "pop" ? PROTOCOL_POP3 : PROTOCOL_NONE;
    return store()->addAccountFolder(address, value);
}

// ---- Kept for the GUI's calls; they do nothing --------------------------------------

void IMailFolder::setGeneralOpen(bool)
{
}

void IMailFolder::PrintAllFolderInfoToLog()
{
}

int IMailFolder::CompleteDelete(int)
{
    return 0;
}

int IMailFolder::MoveToInbox(int)
{
    return 0;
}
