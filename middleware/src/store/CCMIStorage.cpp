// CCMIStorage: creation, content files, the folder tree and the mapping of
// local folder paths to IMAP server paths. The mail half is in
// CCMIStorageMail.cpp, arrivals in CCMIStorageArrival.cpp, the IMAP command
// queue and the small record services in CCMIStorageImap.cpp.

#include "kelvane/CCMIStorage.h"

#include "store/CTamsin.h"
#include "store/FileUtil.h"
#include "store/MailContentFile.h"
#include "store/StoreUpstairs.h"
#include "util/Registered.h"

#include "base/CTrans.h"

#include "quarlen/MimeRecords.h"
#include "textcodec/ImapUtf7.h"

#include <QCoreApplication>
#include <QStringList>

#include <iterator>
#include <set>

namespace {

// The system folders of every account, in the order they are made.
struct SystemFolder {
    FOLDER_TYPE type;
    const char *name;
};
const SystemFolder kSystemFolders[] = {
    {FOLDER_TYPE_INBOX, "收件箱"},
    {FOLDER_TYPE_DRAFTS, "草稿箱"},
    {FOLDER_TYPE_SENT, "已发送"},
    {FOLDER_TYPE_DELETED, "已删除"},
    {FOLDER_TYPE_SPAM, "垃圾邮件"},
};
// Their names as a person reads them, in the same order.
const char *const kShownSystemFolderNames[] = {
    QT_TRANSLATE_NOOP("IMailFolder", "Inbox"),  QT_TRANSLATE_NOOP("IMailFolder", "Drafts"),
    QT_TRANSLATE_NOOP("IMailFolder", "Sent"),   QT_TRANSLATE_NOOP("IMailFolder", "Deleted"),
    QT_TRANSLATE_NOOP("IMailFolder", "Spam"),
};
static_assert(std::size(kShownSystemFolderNames) == std::size(kSystemFolders));

// The shown name of a system folder's own name and type; a null string for
// any other pair.
QString shownSystemName(const QString &name, int type)
{
    for (std::size_t i = 0; i < std::size(kSystemFolders); ++i)
        if ((type == -1 || type == kSystemFolders[i].type) && name == QString::fromUtf8(kSystemFolders[i].name))
            return QCoreApplication::translate("IMailFolder", kShownSystemFolderNames[i]);
    return QString();
}
const int16_t kSystemFolderSortType = 96;
const int16_t kAccountSortType = 0;

const char kServerInbox[] = "INBOX";

// A path component taken from a server name: a decoded "/" would split it,
// "." and ".." would climb the tree, and control characters have no place
// in a folder name.
QString safeComponent(QString part)
{
    if (part == QLatin1String(".") || part == QLatin1String(".."))
        part.fill(QLatin1Char('_'));
    for (QChar &c : part)
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    return part;
}

// A folder name (or account address) that may become a component of a local
// path: not empty, not "." or "..", without separator or control character.
// Names come from users and from servers; the folder tree is built on them.
bool IsSafeFolderName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F)
            return false;
    return true;
}

Registered<CCMIStorage::Upstairs> &upstairs()
{
    static Registered<CCMIStorage::Upstairs> slot;
    return slot;
}

} // namespace

CCMIStorage *CCMIStorage::m_spInstance = nullptr;

CCMIStorage::Upstairs StoreUpstairs()
{
    return upstairs().get();
}

void CCMIStorage::setUpstairs(Upstairs registered)
{
    upstairs().set(std::move(registered));
}

CCMIStorage *CCMIStorage::getInstance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_spInstance)
        m_spInstance = new CCMIStorage;
    return m_spInstance;
}

CCMIStorage::CCMIStorage() : m_pDb(CTamsin::getInstance())
{
    std::list<CMailFolderInfo> folders;
    // Only a store known to hold no folder gets the root; one that cannot be
    // read now gets nothing.
    if (m_pDb->getMailFolderInfoFromDBTool(folders, std::string()) == -2) {
        // An empty store: the first folder ever inserted is the root, id 1.
        CMailFolderInfo root;
        root.uParentId = 0;
        root.iFolderType = FOLDER_TYPE_ROOT;
        root.iProtocol = PROTOCOL_NONE;
        root.iSortType = 0;
        m_pDb->addMailFolder(root);
    }
    // Writes cut short by a kill leave temporary files that nothing else
    // would ever remove, and a batch killed before its commit files under
    // ids that the next inserts are given again.
    SweepMailTemporaries(m_pDb->highestMailId());
    if (const auto opened = StoreUpstairs().opened)
        opened(*this);
}

CCMIStorage::~CCMIStorage() = default;

bool CCMIStorage::isDigit(const char *text)
{
    if (!text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

void CCMIStorage::makeCopy(const std::list<stAddress> &addresses, std::vector<std::string> &out)
{
    for (const stAddress &address : addresses)
        out.push_back(address.address);
}

// ---- Content files ------------------------------------------------------

int CCMIStorage::readMailContent(unsigned mailId, std::string &text)
{
    return LoadMailContent(mailId, text);
}

int CCMIStorage::writeMailContent(unsigned mailId, const std::string &text)
{
    return SaveMailContent(mailId, text);
}

int CCMIStorage::writeDraft(unsigned draftId, const std::string &text)
{
    return SaveMailContent(draftId, text);
}

bool CCMIStorage::isLoadComplete(unsigned mailId)
{
    const std::string path = GetMailFilePath(mailId);
    return !path.empty() && IsPathExist(path);
}

bool CCMIStorage::getMailSavaPath(unsigned mailId, std::string &path)
{
    path = GetMailFilePath(mailId);
    return !path.empty() && IsPathExist(path);
}

// ---- Folder caches --------------------------------------------------------

CCMIStorage::ChildEntry CCMIStorage::LoadMailFolderRelation(unsigned folderId)
{
    if (folderId == 1) {
        // The accounts, in the account manager's order, asked afresh each time.
        ChildEntry entry;
        if (const auto order = StoreUpstairs().accountOrder)
            order(entry.ids);
        entry.count = static_cast<int>(entry.ids.size());
        return entry;
    }
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        auto it = m_mapFolderRelation.find(folderId);
        if (it != m_mapFolderRelation.end())
            return it->second;
        generation = m_cacheGeneration;
    }
    ChildEntry entry;
    entry.count = static_cast<int>(m_pDb->getFolderChildNum(folderId));
    for (int i = 0; i < entry.count; ++i) {
        unsigned child = 0;
        if (m_pDb->getSubFolder(folderId, static_cast<unsigned>(i), child))
            entry.ids.push_back(static_cast<int>(child));
    }
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    if (generation == m_cacheGeneration)
        m_mapFolderRelation[folderId] = entry;
    return entry;
}

CMailFolderInfo CCMIStorage::LoadMailFolderInfo(unsigned folderId)
{
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        auto it = m_mapFolderInfo.find(folderId);
        if (it != m_mapFolderInfo.end())
            return it->second;
        generation = m_cacheGeneration;
    }
    CMailFolderInfo folder;
    // A folder that does not exist answers the defaults but is not cached:
    // it may be created under that id later.
    if (!m_pDb->getMailFolder(folderId, folder))
        return CMailFolderInfo();
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    if (generation == m_cacheGeneration)
        m_mapFolderInfo[folderId] = folder;
    return folder;
}

void CCMIStorage::dropFolderInfo(unsigned folderId)
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_mapFolderInfo.erase(folderId);
    ++m_cacheGeneration;
}

void CCMIStorage::dropChildEntry(unsigned folderId)
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_mapFolderRelation.erase(folderId);
    ++m_cacheGeneration;
}

void CCMIStorage::clearChildCache()
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_mapFolderRelation.clear();
    ++m_cacheGeneration;
}

// ---- Folder queries ---------------------------------------------------------

int CCMIStorage::mailFolderChildNumber(unsigned folderId)
{
    return LoadMailFolderRelation(folderId).count;
}

int CCMIStorage::mailFolderChildAt(unsigned folderId, unsigned index)
{
    const ChildEntry entry = LoadMailFolderRelation(folderId);
    return index < entry.ids.size() ? entry.ids[index] : -1;
}

int CCMIStorage::folderAccount(int folderId)
{
    if (folderId <= 1)
        return -1;
    const CMailFolderInfo folder = LoadMailFolderInfo(static_cast<unsigned>(folderId));
    if (folder.uParentId == 1)
        return folderId;
    if (folder.uAccountId > 1)
        return static_cast<int>(folder.uAccountId);
    // A row written without its account: found by walking up.
    unsigned account = 0;
    return m_pDb->getRootFolderId(static_cast<unsigned>(folderId), account) ? static_cast<int>(account) : -1;
}

std::string CCMIStorage::mailFolderName(unsigned folderId)
{
    return LoadMailFolderInfo(folderId).sFolderName;
}

QString CCMIStorage::shownFolderName(unsigned folderId)
{
    const CMailFolderInfo folder = LoadMailFolderInfo(folderId);
    const QString stored = QString::fromStdString(folder.sFolderName);
    const QString shown = shownSystemName(stored, folder.iFolderType);
    return shown.isNull() ? stored : shown;
}

QString CCMIStorage::shownLocalPath(const QString &path)
{
    const int start = path.startsWith(QLatin1Char('/')) ? 1 : 0;
    int end = path.indexOf(QLatin1Char('/'), start);
    if (end < 0)
        end = path.size();
    const QString shown = shownSystemName(path.mid(start, end - start), -1);
    return shown.isNull() ? path : path.left(start) + shown + path.mid(end);
}

unsigned CCMIStorage::mailFolderParent(unsigned folderId)
{
    return LoadMailFolderInfo(folderId).uParentId;
}

int CCMIStorage::mailFolderType(unsigned folderId)
{
    return LoadMailFolderInfo(folderId).iFolderType;
}

std::string CCMIStorage::getLocalPath(unsigned folderId)
{
    std::string path;
    if (!m_pDb->getFolderLocalPath(folderId, path))
        path.clear();
    return path;
}

QString CCMIStorage::getImapLocalPath(unsigned folderId)
{
    // The local path below the account's own folder name.
    const std::string local = getLocalPath(folderId);
    const size_t slash = local.find('/');
    const std::string below = slash == std::string::npos ? local : local.substr(slash + 1);
    return localPath2ServerPath(QString::fromUtf8(below.c_str()));
}

bool CCMIStorage::mailFolderIsexist(int folderId)
{
    bool exists = false;
    m_pDb->mailFolderIsexist(folderId, exists);
    return exists;
}

bool CCMIStorage::isFolderExist(const std::string &)
{
    return false;
}

int CCMIStorage::isLocalPathExist(const std::string &localPath, PROTOCOL protocol)
{
    return m_pDb->isLocalPathExist(localPath, protocol);
}

int CCMIStorage::GetAccountSystemFolderID(unsigned accountId, int type)
{
    CMailFolderInfo folder;
    if (!m_pDb->getSubFolder(accountId, static_cast<FOLDER_TYPE>(type), folder))
        return -1;
    return static_cast<int>(folder.uFolderId);
}

void CCMIStorage::GetAllFoldersInAccount(unsigned accountId, std::vector<unsigned> &ids)
{
    std::list<CMailFolderInfo> folders;
    if (!m_pDb->getAllMailFolders(folders))
        return;
    // The account of each folder is found by walking up to the folder below
    // the root; the walk runs over the list read once.
    std::map<unsigned, unsigned> parentOf;
    for (const CMailFolderInfo &f : folders)
        parentOf[f.uFolderId] = f.uParentId;
    for (const CMailFolderInfo &f : folders) {
        if (f.uFolderId == accountId)
            continue;
        unsigned current = f.uFolderId;
        std::set<unsigned> seen;
        while (seen.insert(current).second) {
            auto it = parentOf.find(current);
            if (it == parentOf.end())
                break;
            if (it->second == 1) {
                if (current == accountId)
                    ids.push_back(f.uFolderId);
                break;
            }
            current = it->second;
        }
    }
}

int CCMIStorage::getAllAccountId(std::list<unsigned> &ids)
{
    return m_pDb->getAllAccountId(ids) ? 0 : -1;
}

unsigned CCMIStorage::mailFolderUnReadNumber(unsigned folderId)
{
    return m_pDb->getFolderMailNum(folderId, true);
}

int CCMIStorage::getMailNum(unsigned folderId, bool unread)
{
    if (!mailFolderIsexist(static_cast<int>(folderId)))
        return -1;
    return static_cast<int>(m_pDb->getFolderMailNum(folderId, unread));
}

unsigned CCMIStorage::getFolderMailTotalNum(unsigned folderId)
{
    return m_pDb->getFolderMailTotalNum(folderId);
}

// ---- Folder changes -----------------------------------------------------------

unsigned CCMIStorage::accountOfFolder(unsigned folderId)
{
    unsigned account = 0;
    if (!m_pDb->getAccountId(folderId, account))
        return 0;
    return account;
}

bool CCMIStorage::nameTakenInAccount(unsigned accountFolderId, const std::string &name)
{
    std::vector<unsigned> same;
    m_pDb->getFolderByName(name, same);
    for (unsigned id : same)
        if (accountOfFolder(id) == accountFolderId)
            return true;
    return false;
}

int CCMIStorage::addAccountFolder(const std::string &address, PROTOCOL protocol)
{
    if (!IsSafeFolderName(address))
        return -1;
    const int existing = isLocalPathExist(address, protocol);
    if (existing != -1)
        removeAccount(static_cast<unsigned>(existing));

    CMailFolderInfo root;
    root.uParentId = 1;
    root.iFolderType = FOLDER_TYPE_ACCOUNT;
    root.iProtocol = static_cast<int8_t>(protocol);
    root.iSortType = kAccountSortType;
    root.sFolderName = address;
    root.sLocalPath = address;
    root.uAccountId = 0;
    if (!m_pDb->addMailFolder(root))
        return -1;

    // A system folder that cannot be made leaves the account without it;
    // GetAccountSystemFolderID then answers -1 for that type.
    for (const SystemFolder &system : kSystemFolders) {
        CMailFolderInfo folder;
        folder.uParentId = root.uFolderId;
        folder.uAccountId = root.uFolderId;
        folder.iFolderType = static_cast<int16_t>(system.type);
        folder.iProtocol = static_cast<int8_t>(protocol);
        folder.iSortType = kSystemFolderSortType;
        folder.sFolderName = system.name;
        folder.sLocalPath = address + "/" + system.name;
        m_pDb->addMailFolder(folder);
    }
    clearChildCache();
    return static_cast<int>(root.uFolderId);
}

int CCMIStorage::addMailFolder(unsigned parentId, const std::string &name, PROTOCOL protocol, int folderType,
                               int sortType)
{
    if (!IsSafeFolderName(name))
        return -1;
    const unsigned account = accountOfFolder(parentId);
    if (nameTakenInAccount(account, name))
        return -1;
    std::string parentPath;
    if (!m_pDb->getFolderLocalPath(parentId, parentPath))
        return -1;

    CMailFolderInfo folder;
    folder.uParentId = parentId;
    folder.sFolderName = name;
    folder.iFolderType = static_cast<int16_t>(folderType);
    folder.iSortType = static_cast<int16_t>(sortType);
    folder.iProtocol = static_cast<int8_t>(protocol);
    folder.uAccountId = account;
    folder.sLocalPath = parentPath + "/" + name;
    const bool added = m_pDb->addMailFolder(folder);
    // Dropped after the write, not before: a tree read on another thread in
    // between would cache the children without the new folder.
    dropChildEntry(parentId);
    return added ? static_cast<int>(folder.uFolderId) : -1;
}

int CCMIStorage::addMailFolder(const std::string &parentPath, const std::string &name, PROTOCOL protocol,
                               int folderType, int sortType)
{
    const int parentId = isLocalPathExist(parentPath, PROTOCOL_IMAP);
    if (parentId == -1)
        return -1;
    if (!IsSafeFolderName(name))
        return -1;
    std::string storedParentPath;
    if (!m_pDb->getFolderLocalPath(static_cast<unsigned>(parentId), storedParentPath))
        return -1;
    const std::string path = storedParentPath + "/" + name;
    // The server announces a folder again after every reconnect; one local
    // folder per server folder.
    if (isLocalPathExist(path, protocol) != -1)
        return 0;

    CMailFolderInfo folder;
    folder.uParentId = static_cast<unsigned>(parentId);
    folder.sFolderName = name;
    folder.iFolderType = static_cast<int16_t>(folderType);
    folder.iSortType = static_cast<int16_t>(sortType);
    folder.iProtocol = static_cast<int8_t>(protocol);
    folder.uAccountId = static_cast<unsigned>(folderAccount(parentId));
    folder.sLocalPath = path;
    const bool added = m_pDb->addMailFolder(folder);
    dropChildEntry(static_cast<unsigned>(parentId));
    return added ? 0 : -1;
}

int CCMIStorage::renameMailFolder(unsigned folderId, const std::string &newName)
{
    if (!IsSafeFolderName(newName))
        return -1;
    if (nameTakenInAccount(accountOfFolder(folderId), newName))
        return -1;
    if (!mailFolderIsexist(static_cast<int>(folderId)))
        return -1;
    const bool renamed = m_pDb->modifyMailFolderName(folderId, newName);
    // After the write, as a new folder's parent is (addMailFolder).
    dropFolderInfo(folderId);
    return renamed ? 0 : -1;
}

int CCMIStorage::deleteMailFolder(unsigned folderId)
{
    CMailFolderInfo folder;
    if (!m_pDb->getMailFolder(folderId, folder) || folder.iFolderType != FOLDER_TYPE_USER)
        return -1;
    if (m_pDb->isFolderHaveChild(folderId) || m_pDb->isFolderHaveMail(folderId))
        return -1;
    if (!m_pDb->deleteMailFolder(folderId))
        return -1;
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_mapFolderInfo.erase(folderId);
    m_mapFolderRelation.erase(folderId);
    m_mapFolderRelation.erase(folder.uParentId);
    ++m_cacheGeneration;
    return 0;
}

int CCMIStorage::deleteMailFolderTree(unsigned folderId)
{
    const bool deleted = m_pDb->deleteMailFolderTree(folderId);
    clearChildCache();
    return deleted ? 0 : -1;
}

bool CCMIStorage::setFolderSortType(unsigned folderId, unsigned sortType)
{
    return m_pDb->setFolder(folderId, FOLDER_FIELD_SORT_TYPE, sortType);
}

int CCMIStorage::removeAccount(unsigned accountId)
{
    clearChildCache();
    m_pDb->removeAccountFolders(accountId);
    m_pDb->removeAccountMails(accountId);
    m_pDb->removeAccountAttachments(accountId);
    m_pDb->removeAccountImapCommands(accountId);
    return 0;
}

// ---- Path mapping -----------------------------------------------------------------

QString CCMIStorage::localPath2ServerPath(const QString &path)
{
    QStringList parts = path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        if (i == 0 && parts[i].compare(QString::fromUtf8(kSystemFolders[0].name), Qt::CaseInsensitive) == 0)
            parts[i] = QString::fromLatin1(kServerInbox);
        else
            parts[i] = QString::fromStdString(textcodec::EncodeImapUtf7(parts[i].toStdU16String()));
    }
    return parts.join(QLatin1Char('/'));
}

std::string CCMIStorage::localPath2ServerPath(const std::string &path)
{
    return CTrans::QString2StdString_local(localPath2ServerPath(CTrans::StdString2QString_local(path)));
}

std::string CCMIStorage::serverPath2LocalPath(const std::string &path)
{
    const QStringList parts = CTrans::StdString2QString_local(path).split(QLatin1Char('/'), Qt::KeepEmptyParts);
    QString local;
    for (int i = 0; i < parts.size(); ++i) {
        QString part;
        if (i == 0) {
            if (parts[i].compare(QLatin1String(kServerInbox), Qt::CaseInsensitive) == 0)
                part = QString::fromUtf8(kSystemFolders[0].name);
            for (int s = 1; part.isEmpty() && s < 5; ++s) {
                const QString name = QString::fromUtf8(kSystemFolders[s].name);
                if (parts[i].compare(QString::fromStdString(textcodec::EncodeImapUtf7(name.toStdU16String())),
                                    Qt::CaseInsensitive) == 0)
                    part = name;
            }
        }
        if (part.isEmpty())
            part = safeComponent(QString::fromStdString(textcodec::DecodeImapUtf7(parts[i].toStdString())));
        local += QLatin1Char('/') + part;
    }
    return CTrans::QString2StdString(local);
}
