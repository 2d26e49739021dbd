// The mail agent's events applied to the local store, and the folder-tree
// synchronisation.

#include "transport/imap/ImapAgentCallback.h"
#include "transport/imap/ImapHeaderSync.h"

#include "accounts/CoreCallbackTable.h"
#include "accounts/LoginProbe.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/CMailInfo.h"
#include "kelvane/LoginFailData.h"
#include "kelvane/MailAccount.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/NotifyIdList.h"
#include "kelvane/UnsyncCountData.h"
#include "util/CoreUtil.h"

#include "base/CTrans.h"
#include "base/Notify.h"
#include "imap/CcxImapMailBox.h"
#include "imap/CcxSocketImap.h"
#include "imap/MailBox.h"
#include "imap/mailAgent.h"
#include "textcodec/ImapUtf7.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <climits>
#include <list>
#include <cstdint>
#include <map>
#include <mutex>

namespace {

// Names of folders the synchronisation never removes, beside the system folders.
const char *const kKeptFolderNames[] = {"INBOX", "收件箱", "已发送", "草稿箱", "已删除", "垃圾邮件"};

// Must stay a char array, as HeaderFetchUid takes its length from sizeof, which for a pointer
// would give the pointer's size.
const char kHeaderMarker[] = "UIDFetchHeader UID=";

// Header counts of code 13 per folder id, flushed by code 12.
std::mutex g_pendingMutex;
std::map<int, UnsyncCountData> g_pendingUnsyncDeltas;

// The address of an event text "<address>@<host>"; false unless the text
// holds exactly two at signs.
bool AccountAddress(const char *text, std::string &address)
{
    // An event without account text is refused here, and ImapAgentCallback then drops it whole.
    if (!text)
        return false;
    const std::string s(text);
    size_t ats = 0;
    for (char c : s)
        ats += c == '@';
    if (ats != 2)
        return false;
    // Cuts at the last at sign: "a@b@c" gives "a@b". One at sign would leave an address without
    // its domain, so the count above has to be exactly two.
    address = s.substr(0, s.rfind('@'));
    return true;
}

// The store id of a local path, an address followed by its folders; callers take -1 as "no such
// folder".
int LocalFolderId(const QString &path)
{
    return CCMIStorage::getInstance()->isLocalPathExist(CTrans::QString2StdString(path), PROTOCOL_IMAP);
}

// The account's root folder is stored under the bare address, so the same lookup gives the account
// id. FindEventMail relies on this to recognise the root.
int AccountIdOf(const std::string &address)
{
    return CCMIStorage::getInstance()->isLocalPathExist(address, PROTOCOL_IMAP);
}

// The list lives in this call's frame, so a receiver may use the pointer during the notification
// but not keep it.
void PostFolderTree(int operation, std::vector<int> ids)
{
    NotifyIdList list;
    list.operation = operation;
    list.ids = std::move(ids);
    ExecNotify(kNotifyFolderTree, kFolderTreeChanged, &list);
}

// Takes a copy, so the pointer handed on is to this call's own data and not to an entry of the
// caller's map.
void PostUnsync(UnsyncCountData data)
{
    ExecNotify(kNotifyUnsync, kUnsyncCountChanged, &data);
}

// Needed because the sum over an account's folders is built in 64 bits while the notification
// carries an int: 3000000000 becomes INT_MAX instead of wrapping to a negative count.
int Clamp32(int64_t value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// JoinPath leaves such components out, so callers that use a component by itself have to test it
// here first.
bool Skipped(const QString &component)
{
    return component.isEmpty() || component == QLatin1String(" ");
}

// The address followed by "/" and each component of [0, count), empty and
// single-blank components left out.
QString JoinPath(const QString &address, const QStringList &components, int count)
{
    // With the components Work, an empty one and 2024, a count of 3 gives address/Work/2024 and a
    // count of 2 gives address/Work. A count of size - 1 thus names the parent, and when no
    // component is left the result is the address itself, the account root.
    QString path = address;
    for (int i = 0; i < count && i < components.size(); ++i)
        if (!Skipped(components[i]))
            path += QLatin1Char('/') + components[i];
    return path;
}

// Drops the whole run of leading characters, not just one: "//A/B" becomes "A/B". Text made of
// nothing else becomes empty.
QString StripLeading(QString text, QChar c)
{
    int n = 0;
    while (n < text.size() && text[n] == c)
        ++n;
    return text.mid(n);
}

// The command text with every `prefix` removed and leading blanks dropped.
QString CommandArgument(const QString &command, const char *prefix)
{
    QString text = command;
    text.remove(QLatin1String(prefix), Qt::CaseSensitive);
    return StripLeading(text, QLatin1Char(' '));
}

// A missing status reads as -1, so the folder events, which act on 0 alone, treat it as a failure.
int Status(void *extra)
{
    return extra ? *static_cast<int *>(extra) : -1;
}

void SyncLocalFolderTree(const std::string &address, const MailBox *box)
{
    ServerFolderList server;
    if (box)
        for (const auto &entry : *box)
            if (entry.second && entry.second->flag)
                server.append(DecodeServerFolderPath(entry.second->name));
    // An address the store does not know gives -1 here, for which CollectLocalFolderTree returns
    // no entries and AddMissingServerFolders stops at its root check.
    const int rootId = AccountIdOf(address);
    QList<LocalFolderEntry> local;
    CollectLocalFolderTree(0, rootId, local);
    RemoveVanishedFolders(server, local);
    AddMissingServerFolders(QString::fromUtf8(address.c_str()), server);
    PostFolderTree(kIdsReload, {rootId});
}

// The command Create Folder "/Work/2024" loses its prefix, quotes and leading slash and is decoded
// to Work and 2024; 2024 is then added below address/Work. The parent has to be in the store
// already, as nothing here creates the levels in between.
void FolderCreated(const QString &address, const ImapAgentEvent &event)
{
    QString text = CommandArgument(event.command, "Create Folder ");
    text.remove(QLatin1Char('"'));
    const QStringList parts = DecodeServerFolderPath(CTrans::QString2StdString(StripLeading(text, QLatin1Char('/'))));
    // Safe without a size check: DecodeServerFolderPath keeps empty parts, so its list holds at
    // least one component.
    const QString last = parts.last();
    const QString parentPath = JoinPath(address, parts, parts.size() - 1);
    if (LocalFolderId(parentPath) == -1 || Skipped(last))
        return;
    CCMIStorage::getInstance()->addMailFolder(CTrans::QString2StdString(parentPath), CTrans::QString2StdString(last),
                                             PROTOCOL_IMAP, FOLDER_TYPE_USER, 97);
    // The new id is looked up by path rather than taken from the add. When the folder cannot be
    // found afterwards, no notification goes out.
    const int id = LocalFolderId(parentPath + QLatin1Char('/') + last);
    if (id != -1)
        PostFolderTree(kIdsAdded, {id});
}

// Finds the folder by its whole old path but applies just the last component of the new one. The
// local folder therefore gets a new name and keeps its place in the tree.
void FolderRenamed(const QString &address, const ImapAgentEvent &event)
{
    const QString text = StripLeading(CommandArgument(event.command, "Rename Folder "), QLatin1Char('/'));
    // Splitting "/Old" "/New" at the quotes gives five parts: an empty one, /Old, a blank, /New
    // and an empty one. The names are thus at 1 and 3. Empty parts must be kept for these
    // positions to hold, and a name with a quote of its own changes the count and is refused.
    const QStringList parts = text.split(QLatin1Char('"'), Qt::KeepEmptyParts);
    if (parts.size() != 5)
        return;
    const QStringList oldParts =
        DecodeServerFolderPath(CTrans::QString2StdString(StripLeading(parts[1], QLatin1Char('/'))));
    // A trailing slash has to go before the split below, or "New/" would give an empty last
    // component and so an empty folder name.
    QString newName = StripLeading(parts[3], QLatin1Char('/'));
    if (newName.endsWith(QLatin1Char('/')))
        newName.chop(1);
    // The single component is decoded from IMAP's modified UTF-7 directly, while the old path went
    // through the store's path rule to match the stored path.
    const QString last =
        QString::fromStdString(textcodec::DecodeImapUtf7(newName.split(QLatin1Char('/')).last().toStdString()));
    const int id = LocalFolderId(JoinPath(address, oldParts, oldParts.size()));
    if (id == -1)
        return;
    if (CCMIStorage::getInstance()->renameMailFolder(static_cast<unsigned>(id), CTrans::QString2StdString(last)) == -1)
        return;
    PostFolderTree(kIdsChanged, {id});
}

void FolderDeleted(const QString &address, const ImapAgentEvent &event)
{
    QString text = CommandArgument(event.command, "Delete Folder ");
    text.remove(QLatin1Char('"'));
    const QStringList parts = DecodeServerFolderPath(CTrans::QString2StdString(StripLeading(text, QLatin1Char('/'))));
    // When the last component is empty or a blank, JoinPath leaves it out of both paths and the
    // two ids are equal. The check below then stops, since the id found would be the parent's and
    // the wrong folder would go.
    const int id = LocalFolderId(JoinPath(address, parts, parts.size()));
    const int parentId = LocalFolderId(JoinPath(address, parts, parts.size() - 1));
    // The account root (every component left out) is never a folder to delete.
    if (id == -1 || parentId == -1 || id == parentId)
        return;
    if (CCMIStorage::getInstance()->deleteMailFolder(static_cast<unsigned>(id)) == -1)
        return;
    // The notification carries no ids; receivers learn that something was removed, not which
    // folder.
    PostFolderTree(kIdsRemoved, {});
}

// The mail of the event's folder with the event's UID; 0s when none. A UID
// names a mail only within its folder, so the folder is always part of it.
void FindEventMail(const QString &address, const ImapAgentEvent &event, unsigned &folderId, unsigned &mailId)
{
    // Cleared first, so that on each early return the caller sees 0 and can test mailId alone.
    folderId = 0;
    mailId = 0;
    const QStringList parts = DecodeServerFolderPath(CTrans::QString2StdString(event.folderPath));
    const int folder = LocalFolderId(JoinPath(address, parts, parts.size()));
    const QString uid = event.uid.trimmed();
    // The folder path may resolve to the account root when every component was left out; the root
    // is refused, as a UID means nothing there.
    if (folder == -1 || folder == AccountIdOf(CTrans::QString2StdString(address)) || uid.isEmpty())
        return;
    int id = 0;
    if (CCMIStorage::getInstance()->getTamsinid(static_cast<unsigned>(folder), CTrans::QString2StdString(uid), id) != 0
        || id <= 0)
        return;
    folderId = static_cast<unsigned>(folder);
    mailId = static_cast<unsigned>(id);
}

void MailDeleted(const QString &address, const ImapAgentEvent &event)
{
    unsigned folderId = 0;
    unsigned mailId = 0;
    // The ids have to be found before the delete, while the UID still leads to the mail. The
    // change is posted in either case, with 0 and 0 when no mail was found.
    FindEventMail(address, event, folderId, mailId);
    if (mailId)
        CCMIStorage::getInstance()->deleteMail(mailId);
    PostSyncChange(kIdsRemoved, folderId, mailId);
}

void MailFlagged(const QString &address, const ImapAgentEvent &event, void *extra)
{
    unsigned folderId = 0;
    unsigned mailId = 0;
    FindEventMail(address, event, folderId, mailId);
    // Without a mail or a new state the store stays as it is, and an unknown state changes nothing
    // either; the change is still posted below.
    if (mailId && extra) {
        CCMIStorage *store = CCMIStorage::getInstance();
        switch (*static_cast<int *>(extra)) {
        case kAgentNowRead: store->setRead(mailId, true); break;
        case kAgentNowUnread: store->setRead(mailId, false); break;
        case kAgentNowStarred: store->setStar(mailId, true); break;
        case kAgentNowNotStarred: store->setStar(mailId, false); break;
        default: break;
        }
    }
    PostSyncChange(kIdsChanged, folderId, mailId);
}

// The UID right after the marker, when the command holds one.
bool HeaderFetchUid(const QString &command)
{
    const int at = command.indexOf(QLatin1String(kHeaderMarker));
    if (at < 0)
        return false;
    // sizeof counts the closing zero byte, hence the -1. The number has to fill the rest of the
    // command: "UID=42" is accepted, "UID=42:45" is not.
    const QString number = command.mid(at + int(sizeof kHeaderMarker) - 1);
    if (number.isEmpty())
        return false;
    bool ok = false;
    number.toULongLong(&ok, 10);
    return ok;
}

void HeaderFetched(const std::string &address, const ImapAgentEvent &event)
{
    if (!HeaderFetchUid(event.command))
        return;
    const QStringList parts = DecodeServerFolderPath(CTrans::QString2StdString(event.folderPath));
    const int folderId = LocalFolderId(JoinPath(QString::fromUtf8(address.c_str()), parts, parts.size()));
    const int accountId = AccountIdOf(address);
    // Taken after the store lookups, so that the lock covers the map and nothing slower.
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    auto it = g_pendingUnsyncDeltas.find(folderId);
    if (it != g_pendingUnsyncDeltas.end()) {
        // The counts are negative changes: the first header of a folder enters -1 below and each
        // further one lowers it, so three headers give -3. The test stops at INT_MIN, as going
        // below it would be signed overflow. The event number of the first header stays with the
        // entry.
        if (it->second.count > INT_MIN)
            --it->second.count;
    } else {
        g_pendingUnsyncDeltas.emplace(folderId, UnsyncCountData{accountId, event.number, folderId, -1});
    }
}

void FlushPending(const std::string &address)
{
    int accountId = AccountIdOf(address);
    ExecNotify(kNotifySync, kAgentAccount, &accountId);
    std::map<int, UnsyncCountData> pending;
    {
        // The swap empties the shared map in one step and frees the lock before the notifications
        // go out. Headers counted meanwhile start new entries for the next flush, and a receiver
        // that leads back into HeaderFetched cannot deadlock.
        std::lock_guard<std::mutex> lock(g_pendingMutex);
        pending.swap(g_pendingUnsyncDeltas);
    }
    // The map is keyed by folder alone, so entries of other accounts go out here too, each with
    // the account id stored when it was counted.
    for (const auto &entry : pending)
        PostUnsync(entry.second);
}

void OlderMailCounts(const std::string &address, const ImapAgentEvent &event, const MailBox *box)
{
    const int accountId = AccountIdOf(address);
    // Negative counts are left out of the sum and shown as 0 for their folder: counts of 5, -1 and
    // 7 give 12 for the account and 5, 0 and 7 for the folders. Entries without the flag take part
    // in neither.
    int64_t sum = 0;
    if (box)
        for (const auto &entry : *box)
            if (entry.second && entry.second->flag && entry.second->count > 0)
                sum += entry.second->count;
    // The account's total is posted under the account id as its folder id, before the folders' own
    // counts. Without a list the total is 0 and no folder count follows.
    PostUnsync({accountId, event.number, accountId, Clamp32(sum)});
    if (!box)
        return;
    const QString qAddress = QString::fromUtf8(address.c_str());
    for (const auto &entry : *box) {
        if (!entry.second || !entry.second->flag)
            continue;
        const QStringList parts = DecodeServerFolderPath(entry.second->name);
        const int folderId = LocalFolderId(JoinPath(qAddress, parts, parts.size()));
        PostUnsync({accountId, event.number, folderId, Clamp32(entry.second->count < 0 ? 0 : entry.second->count)});
    }
}

// Translates the agent's error code to a login code for the account status callback. An event
// without a code is dropped, as there would be nothing to report.
void AccountError(const std::string &address, void *extra)
{
    if (!extra)
        return;
    LoginFailData data;
    data.accountId = AccountIdOf(address);
    switch (*static_cast<int *>(extra)) {
    case kAgentAccountRefused: data.code = kLoginNoAccount; break;
    case kAgentWrongLogin: data.code = kLoginWrongPassword; break;
    case kAgentUnreachable: data.code = kLoginNoServer; break;
    default: data.code = kLoginServerError; break; // 7, 507 and anything else: the server failed
    }
    CoreCallbackTable::call(CoreCallbackTable::kAccountStatus, kLoginRejected, &data);
}

} // namespace

QStringList DecodeServerFolderPath(const std::string &serverPath)
{
    // The store's own rule, with the leading "/" it adds taken off.
    const std::string local = CCMIStorage::getInstance()->serverPath2LocalPath(serverPath);
    // "Work/2024" comes back from the store as "/Work/2024" and gives Work and 2024. An empty path
    // gives one empty component, not an empty list, so callers test the component and not the
    // size.
    return QString::fromUtf8(local.c_str()).mid(1).split(QLatin1Char('/'), Qt::KeepEmptyParts);
}

// Appends children before their parent, with depth 1 for the folders right below the start. For a
// folder A holding B, the list is B at depth 2, then A at depth 1. RemoveVanishedFolders uses
// depth - 1 as the index into a server path, so callers start with 0.
void CollectLocalFolderTree(int depth, int folderId, QList<LocalFolderEntry> &out)
{
    // The depth limit ends the recursion should the stored parent links form a loop; a folder that
    // is its own child is caught below.
    if (folderId <= 0 || depth > 64)
        return;
    CCMIStorage *store = CCMIStorage::getInstance();
    const int children = store->mailFolderChildNumber(static_cast<unsigned>(folderId));
    for (int i = 0; i < children; ++i) {
        const int child = store->mailFolderChildAt(static_cast<unsigned>(folderId), static_cast<unsigned>(i));
        if (child <= 0 || child == folderId)
            continue;
        CollectLocalFolderTree(depth + 1, child, out);
        out.append({depth + 1, folderId, child,
                    QString::fromUtf8(store->mailFolderName(static_cast<unsigned>(child)).c_str())});
    }
}

void RemoveVanishedFolders(const ServerFolderList &server, const QList<LocalFolderEntry> &local)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    for (const LocalFolderEntry &entry : local) {
        // The system folders stay whatever the server lists: found by type, as
        // a marked server folder gives them the server's names; so do folders
        // under the system folders' own names.
        const int type = store->mailFolderType(static_cast<unsigned>(entry.folderId));
        // Relies on the system folder types being one unbroken range of the enum, from inbox to
        // spam. A type inserted between them would be kept as well.
        bool kept = type >= FOLDER_TYPE_INBOX && type <= FOLDER_TYPE_SPAM;
        for (const char *name : kKeptFolderNames)
            kept = kept || entry.name.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0;
        // Compares the name with the server component at the same level, ignoring case: an entry
        // of depth 2 is held against server[i][1]. A listed path "A/B" therefore keeps A too, even
        // if the server does not list A by itself. The size test comes first because shorter paths
        // have no such component.
        for (int i = 0; !kept && i < server.size(); ++i)
            kept = server[i].size() >= entry.depth && entry.depth >= 1
                && server[i][entry.depth - 1].compare(entry.name, Qt::CaseInsensitive) == 0;
        // A folder of an earlier entry's removed subtree is gone already; the
        // store answers -1 for it and nothing else happens.
        if (!kept)
            store->deleteMailFolderTree(static_cast<unsigned>(entry.folderId));
    }
}

// Walks each path from the top, creating a missing level before the one below it, as each add
// names its parent by path. For "A/B", address/A is made first and is then the parent of B. Levels
// already there are passed over, so a second run adds nothing.
void AddMissingServerFolders(const QString &address, const ServerFolderList &server)
{
    if (LocalFolderId(address) == -1)
        return;
    CCMIStorage *store = CCMIStorage::getInstance();
    for (const QStringList &components : server) {
        QString parent = address;
        for (const QString &component : components) {
            const QString path = parent + QLatin1Char('/') + component;
            if (LocalFolderId(path) == -1)
                store->addMailFolder(CTrans::QString2StdString(parent), CTrans::QString2StdString(component),
                                     PROTOCOL_IMAP, FOLDER_TYPE_USER, 97);
            parent = path;
        }
    }
}

namespace {

// A server that marks its folders for a special use (RFC 6154, with or without the
// SPECIAL-USE capability) names the account's drafts, sent, deleted and spam folders: the
// system folder of that type takes the marked folder's name, so that sent copies and drafts
// go where every other program of the user looks for them. Where nothing is marked, the
// system folders keep their own names. Only a system folder that holds no mail of a server
// folder yet is renamed (its mails' UIDs belong to the folder it had), and only to a folder
// on the top level of the account, where the system folders live.
void AdoptSpecialUseFolders(const MailAccount &account, const CcxImapMailBox &list)
{
    static const struct {
        const char *use;
        FOLDER_TYPE type;
    } kUses[] = {{"\\Drafts", FOLDER_TYPE_DRAFTS},
                 {"\\Sent", FOLDER_TYPE_SENT},
                 {"\\Trash", FOLDER_TYPE_DELETED},
                 {"\\Junk", FOLDER_TYPE_SPAM}};
    CCMIStorage *store = CCMIStorage::getInstance();
    const QString address = QString::fromUtf8(account.sAccount.c_str());
    for (const auto &kind : kUses) {
        std::string marked;
        // The first folder in list order with the mark wins; later ones with the same mark stay
        // ordinary folders.
        for (int i = 0; i < list.get_Count() && marked.empty(); ++i)
            if (list.getSpecialUse(i) == kind.use)
                marked = list.getName(i);
        const QStringList parts = DecodeServerFolderPath(marked);
        // The mark is tested both raw and decoded: a slash in the server's name or more than one
        // decoded component means the folder is not on the top level.
        if (marked.empty() || marked.find('/') != std::string::npos || parts.size() != 1 || Skipped(parts[0]))
            continue;
        const int folder = store->GetAccountSystemFolderID(static_cast<unsigned>(account.iID), kind.type);
        // A system folder that already stands for the marked folder is left alone, so repeated
        // synchronisations neither rename nor notify again.
        if (folder <= 0 || store->getImapLocalPath(static_cast<unsigned>(folder)).toStdString() == marked)
            continue;
        std::list<CMailInfo> mails;
        store->getMailsInFolder(static_cast<unsigned>(folder), mails);
        // A stored UID ties a mail to the server folder it came from; mails without one, not yet
        // bound to a server folder, do not stand in the way.
        if (std::any_of(mails.begin(), mails.end(), [](const CMailInfo &m) { return !m.sMailUid.empty(); })) {
            KelvaneLog().info("folder %d keeps its name: it holds mail of its server folder", folder);
            continue;
        }
        // A user folder the marked folder became before (empty) gives way to the system folder.
        const int taken = LocalFolderId(address + QLatin1Char('/') + parts[0]);
        if (taken > 0 && taken != folder)
            store->deleteMailFolder(static_cast<unsigned>(taken));
        if (store->renameMailFolder(static_cast<unsigned>(folder), CTrans::QString2StdString(parts[0])) == 0)
            PostFolderTree(kIdsChanged, {folder});
    }
}

} // namespace

void MapServerFolderList(const MailAccount &account, const CcxImapMailBox &list)
{
    // Has to come before the tree is collected: the entries carry the folder names, and a system
    // folder that already has the marked name keeps AddMissingServerFolders from creating a user
    // folder of that name beside it.
    AdoptSpecialUseFolders(account, list);
    ServerFolderList server;
    for (int i = 0; i < list.get_Count(); ++i)
        server.append(DecodeServerFolderPath(list.getName(i)));
    QList<LocalFolderEntry> local;
    CollectLocalFolderTree(0, account.iID, local);
    RemoveVanishedFolders(server, local);
    AddMissingServerFolders(QString::fromUtf8(account.sAccount.c_str()), server);
}

void NotifyImapLoginError(int &accountId, int &code)
{
    // Just a refused login is reported as a wrong password; other codes, such as a lost
    // connection, pass without a notification.
    if (code != CcxImapLoginRefused)
        return;
    LoginFailData data;
    data.accountId = accountId;
    data.code = kLoginWrongPassword;
    data.text = ShownLoginText(LoginRefusedText());
    ExecNotify(kNotifyLogin, kLoginRejected, &data);
}

// What data and extra point to depends on the code. A listing has its MailBox in data, the other
// handlers that use data expect an ImapAgentEvent there. extra is a status for folder changes, a
// new state for flags, an error code for account errors and a MailBox for older-mail counts. A new
// code has to keep to the types its sender passes, as the casts check nothing.
void ImapAgentCallback(int code, void *data, const char *account, void *extra)
{
    std::string address;
    if (!AccountAddress(account, address))
        return;
    const QString qAddress = QString::fromUtf8(address.c_str());
    // Made for every code, but for a listing the pointer is really a MailBox, so event must not be
    // read in that case.
    const auto *event = static_cast<const ImapAgentEvent *>(data);
    switch (code) {
    case kAgentListed:
        SyncLocalFolderTree(address, static_cast<const MailBox *>(data));
        break;
    case kAgentFolderCreated:
        if (event && Status(extra) == 0)
            FolderCreated(qAddress, *event);
        break;
    case kAgentFolderRenamed:
        if (event && Status(extra) == 0)
            FolderRenamed(qAddress, *event);
        break;
    case kAgentFolderDeleted:
        if (event && Status(extra) == 0)
            FolderDeleted(qAddress, *event);
        break;
    case kAgentAccountError:
        AccountError(address, extra);
        break;
    case kAgentMailExpunged:
        if (event)
            MailDeleted(qAddress, *event);
        break;
    case kAgentFlagsChanged:
        if (event)
            MailFlagged(qAddress, *event, extra);
        break;
    case kAgentHeaderCountsDone:
        FlushPending(address);
        break;
    case kAgentHeaderCounted:
        if (event)
            HeaderFetched(address, *event);
        break;
    case kAgentOlderMailCounted:
        if (event)
            OlderMailCounts(address, *event, static_cast<const MailBox *>(extra));
        break;
    default:
        break;
    }
}
