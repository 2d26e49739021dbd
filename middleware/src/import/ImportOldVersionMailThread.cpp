// The older client's mail import: profile, servers, folders, messages.

#include "kelvane/ImportOldVersionMailThread.h"
#include "kelvane/NotifyCodes.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CMailFolderInfo.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/CConfigMgr.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/MailAccount.h"
#include "kelvane/MailDesc.h"
#include "kelvane/NotifyIdList.h"
#include "kelvane/StoreTypes.h"
#include "util/CoreUtil.h"

#include "base/CTrans.h"
#include "base/Notify.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <log4cpp/Category.hh>

#include <climits>
#include <map>
#include <set>

namespace {

const char kProfileFolder[] = "Tarsel/Brisamail/";
// A line with this start opens a message in a folder file and ends the one before it;
// exportAndImportEmlMail() cuts the file at these lines.
const char kSeparator[] = "From - ";
const char kDeletedStatus[] = "X-Mozilla-Status: 0009";
const char kServerPrefix[] = "mail.server.server";
// Deeper ".sbd" nesting than this is taken as a loop of links.
const int kMaxImportFolderDepth = 64;

QString withSlash(QString path)
{
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

} // namespace

ImportOldVersionMailThread::ImportOldVersionMailThread(QObject *parent) : QThread(parent) {}

// Blocks until run() has returned, as a QThread must not be destroyed while it runs. It doesn't
// ask the thread to stop: call setStop(true) first to keep the wait short.
ImportOldVersionMailThread::~ImportOldVersionMailThread()
{
    wait();
}

// Only sets a flag, which is looked at after a message and after a folder file. The message in
// hand is therefore finished and its offset stored, and a later run goes on behind it.
void ImportOldVersionMailThread::setStop(bool stop)
{
    m_stop = stop;
}

bool ImportOldVersionMailThread::hasFinished() const
{
    return m_finished;
}

unsigned ImportOldVersionMailThread::getMailFolderImportNumConfig(int first, int second)
{
    const QString key = QStringLiteral("import_Brisa_oldmail_%1_%2").arg(first).arg(second);
    return CConfigMgr::instance()->get(key).toUInt();
}

void ImportOldVersionMailThread::setMailFolderImportNumConfig(int first, int second, unsigned number)
{
    const QString key = QStringLiteral("import_Brisa_oldmail_%1_%2").arg(first).arg(second);
    CConfigMgr::instance()->set(key, QString::number(number));
}

QStringList ImportOldVersionMailThread::searchFolders() const
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
}

// Locates the profile, reads its servers, then handles each server whose name equals a local
// account's address. All folders of an account are collected before its first message is imported.
// Every way out goes through finishTaskProgressEvent(), on which hasFinished() depends.
void ImportOldVersionMailThread::run()
{
    m_importCount = 0;
    m_failCount = 0;
    // Ids are remembered for one run only, since folders may be deleted or renamed between runs.
    m_folderCache.clear();

    if (!getMialRootPath()) {
        finishTaskProgressEvent(tr("The folder of the older version was not found"));
        return;
    }
    getMailDataPath();
    if (!getPrefsInfo()) {
        finishTaskProgressEvent(tr("prefs.js was not found: the older version's files are incomplete"));
        return;
    }

    // The message files of the run live here, never in the profile.
    QTemporaryDir work;
    m_workRoot = work.isValid() ? withSlash(work.path()) : QString();

    bool stopped = false;
    for (const auto &account : m_accounts) {
        if (stopped)
            break;
        // Servers without a local account of the same address are passed over; the import makes no
        // accounts.
        const int accountId = getMailAccountByEmailAddr(account.first);
        if (accountId <= 0)
            continue;
        FolderList folders;
        // For a top folder the account's own id serves as the parent folder id, hence accountId
        // twice.
        getMailFolder(account.first, accountId, QString(), accountId, account.second, folders, 0);
        for (const auto &folder : folders) {
            exportAndImportEmlMail(account.first, accountId, *folder);
            if (m_stop) {
                stopped = true;
                break;
            }
        }
    }
    m_workRoot.clear();

    finishTaskProgressEvent(QStringLiteral("%1: %2  %3: %4")
                                .arg(tr("import mail sum count"), QString::number(m_importCount),
                                     tr("import fail count"), QString::number(m_failCount)));
}

// The first base folder holding a profiles.ini wins, so the data location goes before the
// configuration location.
bool ImportOldVersionMailThread::getMialRootPath()
{
    for (const QString &base : searchFolders()) {
        // withSlash() would turn an empty base into "/", and the search would go to the file
        // system's root.
        if (base.isEmpty())
            continue;
        const QString root = withSlash(base) + kProfileFolder;
        if (QFileInfo(root + "profiles.ini").isFile()) {
            m_rootPath = root;
            return true;
        }
    }
    return false;
}

// Uses the first profile entry, Profile0. A relative path counts from the folder of profiles.ini;
// a missing one leaves that folder itself as the profile.
void ImportOldVersionMailThread::getMailDataPath()
{
    QSettings ini(m_rootPath + "profiles.ini", QSettings::IniFormat);
    // Has to come before the first value() call, or a path with non-ASCII letters would be decoded
    // wrongly.
    ini.setIniCodec("UTF-8");
    QString path = ini.value(QStringLiteral("Profile0/Path")).toString();
    path.replace('\\', '/');
    // An absolute path is taken as it stands; the profile is only read.
    m_profilePath = withSlash(QDir::isAbsolutePath(path) ? path : m_rootPath + path);
}

bool ImportOldVersionMailThread::getPrefsInfo()
{
    QFile file(m_profilePath + "prefs.js");
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");

    const QString linePrefix = QStringLiteral("user_pref(\"");
    const QString serverPrefix = QString::fromLatin1(kServerPrefix);
    m_servers.clear();
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.startsWith(linePrefix))
            continue;
        const QString rest = line.mid(linePrefix.size());
        const int keyEnd = rest.indexOf(QStringLiteral("\","));
        if (keyEnd < 0)
            continue;
        const QString key = rest.left(keyEnd);
        QString value = rest.mid(keyEnd + 2).trimmed();
        // A string value: `"text");`; any other: `42);`. Too short gives "".
        if (value.contains(QStringLiteral("\")")))
            value = value.size() >= 4 ? value.mid(1, value.size() - 4) : QString();
        else
            value = value.size() >= 2 ? value.left(value.size() - 2) : QString();

        if (!key.startsWith(serverPrefix))
            continue;
        // The search starts at the prefix's last letter, past the dots inside the prefix, so it
        // finds the one behind the server's number. In mail.server.server2.name that is position
        // 19, which splits the key into mail.server.server2 and name.
        const int dot = key.indexOf('.', serverPrefix.size() - 1);
        if (dot < 0)
            continue;
        // The entry is made by whichever attribute comes first, so a server's lines may stand in
        // any order.
        ServerEntry &server = m_servers[key.left(dot)];
        const QString attribute = key.mid(dot + 1);
        if (attribute == QLatin1String("name")) {
            server.name = value;
        } else if (attribute == QLatin1String("directory")) {
            // Escaped backslashes are undone first: C:\\Mail becomes C:\Mail and then C:/Mail/. In
            // the other order each pair would leave a double slash.
            value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            value.replace('\\', '/');
            server.directory = withSlash(value);
        } else if (attribute == QLatin1String("directory-rel")) {
            server.relDirectory = value;
        }
    }

    // In server-id order: of two servers of one name the later one wins.
    m_accounts.clear();
    for (const auto &server : m_servers)
        m_accounts[server.second.name] = server.second.directory;
    return true;
}

// The comparison is exact, upper and lower case included. The result is -1 when nothing matches,
// and run() skips any id that isn't positive.
int ImportOldVersionMailThread::getMailAccountByEmailAddr(const QString &address)
{
    std::vector<MailAccount> accounts;
    AccountMgr::Instance()->GetAllBySeq(accounts);
    for (MailAccount &account : accounts) {
        if (account.email() == address)
            return account.iID;
    }
    return -1;
}

// Collects the mail folders below one directory, a parent ahead of its subfolders. A file counts
// as a folder if a summary file stands beside it: Clients with Clients.msf is one, and
// Clients.sbd/ holds its subfolders, so a file North there gets the folder path Clients/North. A
// missing directory adds nothing.
void ImportOldVersionMailThread::getMailFolder(const QString &accountName, int accountId, const QString &parentPath,
                                               int parentFolderId, const QString &directory, FolderList &folders,
                                               int depth)
{
    QDir dir(directory);
    if (directory.isEmpty() || !dir.exists() || depth > kMaxImportFolderDepth)
        return;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // Summaries are gathered in a pass of their own because Inbox sorts before Inbox.msf and could
    // not be judged when first met.
    std::set<QString> summaries;
    QStringList mailFiles;
    for (const QString &name : names) {
        if (name.endsWith(QLatin1String(".msf")))
            summaries.insert(name);
        else
            mailFiles << name;
    }
    for (const QString &name : mailFiles) {
        if (summaries.count(name + ".msf") == 0)
            continue;
        auto folder = std::make_shared<FolderInfo>();
        folder->accountName = accountName;
        folder->accountId = accountId;
        folder->directory = withSlash(directory);
        folder->fileName = name;
        folder->folderPath = parentPath + name;
        folder->parentFolderId = parentFolderId;
        folders.push_back(folder);

        const QString subfolders = folder->directory + name + ".sbd/";
        // Trash itself is listed already; only what lies beneath it is left out.
        if (name == QLatin1String("Trash") || !QFileInfo(subfolders).isDir())
            continue;
        // The subfolders need their parent's local id, so this scan may already create local
        // folders. When there is none, the whole branch below is skipped.
        const int localId = getMailFolderIDByAccountID(*folder);
        if (localId <= 0)
            continue;
        getMailFolder(accountName, accountId, folder->folderPath + "/", localId, subfolders, folders, depth + 1);
    }
}

// Cuts one folder file into messages, each written to a temporary file, imported and deleted,
// starting at the stored offset. With separators at 0, 1200 and 3000 in a file of 4500 bytes, the
// offsets stored are 1200, 3000 and 4500. A run stopped after the first message resumes at 1200
// and counts two messages.
void ImportOldVersionMailThread::exportAndImportEmlMail(const QString &accountName, int accountId,
                                                        const FolderInfo &folder)
{
    Q_UNUSED(accountId);
    const QString work = m_workRoot.isEmpty() ? QString() : m_workRoot + "mail/";
    if (!work.isEmpty()) {
        // Leftovers of the folder file handled before are cleared away.
        if (QDir(work).exists())
            removeFolderContent(work);
        else
            QDir().mkpath(work);
    }

    QFile mbox(folder.directory + folder.fileName);
    if (!mbox.open(QIODevice::ReadOnly))
        return;
    const int localId = getMailFolderIDByAccountID(folder);
    if (localId <= 0)
        return;

    const QString key = offsetKey(folder, localId);
    const uint64_t start = getMailDataFileOffsetConfig(key);
    // An offset above the signed maximum would turn negative in the cast, so it is capped.
    const qint64 startPos = start > static_cast<uint64_t>(LLONG_MAX) ? LLONG_MAX : static_cast<qint64>(start);

    if (!mbox.seek(startPos))
        return;
    // This first pass only counts separators from the resume point on, for the "number/total" in
    // the progress text. The second seek below brings the file back for the real pass.
    int total = 0;
    while (!mbox.atEnd()) {
        const QByteArray line = mbox.readLine();
        if (line.isEmpty())
            break;
        if (line.startsWith(kSeparator))
            ++total;
    }
    if (!mbox.seek(startPos))
        return;

    const QString tempPath = work + "temp_mail.eml";
    const QString shownFolder =
        accountName + "/" + CCMIStorage::getInstance()->shownLocalPath(getMailFolderName(folder.folderPath));
    QFile temp(tempPath);
    bool inMessage = false;
    bool written = false;
    bool skip = false;
    int number = 0;

    // The offset is stored before the message is imported, so a message
    // during whose import the program ends is not tried again.
    auto endMessage = [&](qint64 offset) {
        setMailDataFileOffsetConfig(key, static_cast<uint64_t>(offset));
        if (temp.isOpen()) {
            // flush() stands first so that it runs in any case; an error that shows up only here
            // also makes the message a failed one.
            written = temp.flush() && written;
            temp.close();
        }
        // A message marked deleted counts neither as imported nor as failed, though its offset is
        // stored and progress is posted.
        if (!skip) {
            const int result = written ? importSingleEmlMail(localId, tempPath) : -1;
            if (result > 0)
                ++m_importCount;
            else
                ++m_failCount;
        }
        temp.remove();
        inMessage = false;
        postTaskProgressEvent(tr("Importing %1 %2/%3")
                                  .arg(shownFolder, QString::number(number), QString::number(total)));
    };

    while (!mbox.atEnd()) {
        const qint64 previous = mbox.pos();
        const QByteArray line = mbox.readLine();
        if (line.isEmpty())
            break;
        if (line.startsWith(kSeparator)) {
            if (inMessage) {
                // The offset handed over is where this separator begins, not where it ends, so
                // that a resumed run meets the separator again and counts its message.
                endMessage(previous);
                if (m_stop)
                    break;
            }
            ++number;
            skip = false;
            continue;
        }
        if (line.startsWith(kDeletedStatus))
            skip = true;
        // The message file is opened at the first line after the separator, which itself is never
        // written. Two separators in a row therefore import nothing for the first.
        if (!inMessage) {
            inMessage = true;
            written = !work.isEmpty() && temp.open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
        // Once a write falls short no more lines are written, and endMessage reports the message
        // as failed instead of importing a cut one.
        if (written)
            written = temp.write(line) == line.size();
    }
    // The last message has no separator after it; the end of the file closes it. After a stop
    // inMessage is already false, so nothing is ended twice.
    if (inMessage)
        endMessage(mbox.pos());
}

// Returns the store's result, which the caller takes as success when positive, or -1 when the file
// can't be read.
int ImportOldVersionMailThread::importSingleEmlMail(int folderId, const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    // iSize is an int, so a larger message is refused before the cast below could overflow.
    if (bytes.size() > INT_MAX)
        return -1;
    MailDesc desc;
    desc.iKind = 1;
    desc.iFolderID = folderId;
    desc.iMode = 1;
    desc.iSize = static_cast<int>(bytes.size());
    // The length is passed explicitly, so zero bytes inside a message don't cut it short.
    return CCMIStorage::getInstance()->MailImport(std::string(bytes.constData(), static_cast<size_t>(bytes.size())),
                                                  &desc, nullptr, true);
}

// Removes the files directly inside the folder; subfolders and the folder itself stay.
void ImportOldVersionMailThread::removeFolderContent(const QString &folder)
{
    QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

// Looks up the whole path, so only top folders are renamed: Inbox is translated, while
// Clients/Inbox comes back unchanged.
QString ImportOldVersionMailThread::getMailFolderName(const QString &folderPath)
{
    static const std::map<QString, QString> names = {
        {QStringLiteral("Inbox"), QStringLiteral("收件箱")},  {QStringLiteral("Sent"), QStringLiteral("已发送")},
        {QStringLiteral("Trash"), QStringLiteral("已删除")},  {QStringLiteral("Drafts"), QStringLiteral("草稿箱")},
        {QStringLiteral("Junk"), QStringLiteral("垃圾邮件")},
    };
    const auto it = names.find(folderPath);
    return it == names.end() ? folderPath : it->second;
}

// Finds the local folder for an older one and makes it if needed, trying the system folder by
// type, this run's cache, the store's paths and at last a new folder. Both the scan and the import
// call it, so it must give the same id each time. A result that isn't positive means there is no
// folder to import into.
int ImportOldVersionMailThread::getMailFolderIDByAccountID(const FolderInfo &folder)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    AccountMgr *accounts = AccountMgr::Instance();
    // A top folder sits under the account under its local name ("Inbox" is
    // the inbox); a subfolder under its parent's local path, where it is
    // also made, so that a later run finds it again.
    const bool top = !folder.folderPath.contains('/');
    // The older client's own folders go to the account's system folders,
    // found by type: a server's marked folders give them the server's names.
    static const std::map<QString, FOLDER_TYPE> systemTypes = {
        {QStringLiteral("Inbox"), FOLDER_TYPE_INBOX},  {QStringLiteral("Sent"), FOLDER_TYPE_SENT},
        {QStringLiteral("Trash"), FOLDER_TYPE_DELETED}, {QStringLiteral("Drafts"), FOLDER_TYPE_DRAFTS},
        {QStringLiteral("Junk"), FOLDER_TYPE_SPAM},
    };
    const auto system = top ? systemTypes.find(folder.folderPath) : systemTypes.end();
    if (system != systemTypes.end()) {
        const int id = store->GetAccountSystemFolderID(static_cast<unsigned>(folder.accountId), system->second);
        if (id > 0)
            return id;
        KelvaneLog().error("account %d has no system folder of type %d: its %s is imported as a folder of its own",
                           folder.accountId, static_cast<int>(system->second), folder.folderPath.toUtf8().constData());
    }
    const QString name = top ? getMailFolderName(folder.folderPath) : folder.fileName;
    const std::string parentPath = top ? accounts->GetAccountName(folder.accountId)
                                       : store->getLocalPath(static_cast<unsigned>(folder.parentFolderId));
    if (parentPath.empty())
        return -1;
    const std::string path = parentPath + "/" + CTrans::QString2StdString(name);

    // The path begins with the account's name or the parent's local path, so equal folder names
    // under different parents have separate entries.
    const auto cached = m_folderCache.find(path);
    if (cached != m_folderCache.end())
        return cached->second;

    const PROTOCOL protocol = accounts->IsImap(folder.accountId) ? PROTOCOL_IMAP : PROTOCOL_POP3;
    int id = store->isLocalPathExist(path, protocol);
    if (id == -1) {
        IMailFolder::Instance()->Add(folder.parentFolderId, name);
        id = store->addMailFolder(static_cast<unsigned>(folder.parentFolderId), CTrans::QString2StdString(name),
                                  protocol, FOLDER_TYPE_USER, kUserFolderSortType);
        // The folder tree is told only about a folder made here, not about one that was found.
        if (id > 0) {
            NotifyIdList added;
            added.operation = kIdsAdded;
            added.ids.push_back(id);
            ExecNotify(kNotifyFolderTree, kFolderTreeChanged, &added);
        } else {
            // Refused, e.g. because it was made meanwhile: take the one there.
            id = store->isLocalPathExist(path, protocol);
        }
    }
    // Failures aren't remembered, so the next call for this folder tries again.
    if (id > 0)
        m_folderCache[path] = id;
    return id;
}

QString ImportOldVersionMailThread::offsetKey(const FolderInfo &folder, int localFolderId) const
{
    const int at = folder.accountName.indexOf('@');
    const QString user = at < 0 ? folder.accountName : folder.accountName.left(at);
    return QStringLiteral("import_Brisa_oldmail_%1_%2_%3")
        .arg(user, QString::number(folder.accountId), QString::number(localFolderId));
}

// A missing or unreadable value gives 0, which means the whole folder file is imported.
uint64_t ImportOldVersionMailThread::getMailDataFileOffsetConfig(const QString &key)
{
    // 64-bit, so that folder files over 4 GiB resume past that point too.
    bool ok = false;
    const qulonglong offset = CConfigMgr::instance()->get(key).toULongLong(&ok);
    return ok ? offset : 0;
}

void ImportOldVersionMailThread::setMailDataFileOffsetConfig(const QString &key, uint64_t offset)
{
    CConfigMgr::instance()->set(key, QString::number(static_cast<qulonglong>(offset)));
}

// Receivers get a pointer to a local string that is gone once this returns; one that needs the
// text later must copy it.
void ImportOldVersionMailThread::postTaskProgressEvent(const QString &text)
{
    QString shown = text;
    ExecNotify(kNotifyMail, kImportProgress, &shown);
}

void ImportOldVersionMailThread::finishTaskProgressEvent(const QString &text)
{
    QString shown = text;
    ExecNotify(kNotifyMail, kImportFinished, &shown);
    // Set after the notice has been delivered, so the flag isn't what a receiver should test while
    // handling it.
    m_finished = true;
}
