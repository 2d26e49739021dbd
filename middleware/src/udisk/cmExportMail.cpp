// The mail side of the USB-disk export: measuring, downloading missing
// texts, copying texts and writing the lists the portable client reads.

#include "udisk/cmExportMail.h"

#include "kelvane/CCMIStorage.h"
#include "store/MailContentFile.h"
#include "transport/imap/ImapHeaderSync.h"
#include "transport/pop3/CPop3StatEvent.h"
#include "udisk/UDiskFileIo.h"
#include "udisk/UDiskLog.h"
#include "udisk/UDiskServices.h"

#include "imap/CcxSocketImap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Atomic because setPop3Timeout may change it while a worker waits in pop3Count. It is loaded once
// per wait, so a change takes effect at the next count.
std::atomic<int> g_pop3TimeoutMs{30000};

// Largest UID list file read back.
const size_t kMailListLimit = 16u << 20;

// Sums sizes reported by servers, capped at INT64_MAX instead of overflowing. Only an upper bound
// is checked, so it is meant for values that are not negative, which is what serverCount passes.
int64_t saturatingAdd(int64_t a, int64_t b)
{
    if (b > 0 && a > INT64_MAX - b)
        return INT64_MAX;
    return a + b;
}

// Whether a failed write means the installation cannot go on.
bool writeEndsInstallation(int err, const std::string &clientFolder)
{
    // These codes concern the whole disk (full, read-only, gone), so the next mail would fail as
    // well.
    if (err == ENOSPC || err == EDQUOT || err == EROFS || err == ENODEV || err == ENXIO || err == EIO)
        return true;
    // A disk pulled out can also show up as another error code, so the client folder is looked at
    // again. While it is still a folder, the failure costs only the one mail or list.
    return udisk::KindOf(clientFolder) != udisk::PathKind::Folder;
}

// Makes one level only, so callers make the parent first. A folder that exists already counts as
// made, while a file or link under that name is a failure.
bool makeFolder(const std::string &path)
{
    if (::mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && udisk::KindOf(path) == udisk::PathKind::Folder))
        return true;
    udisk::SetLastError(errno == EEXIST ? ENOTDIR : errno);
    return false;
}

// Splits at any white space, so the "\r\n" written by joinLines disappears on reading. A file that
// cannot be read gives an empty list, which is the normal case at an account's first export.
std::vector<std::string> readWords(const std::string &path)
{
    std::vector<std::string> words;
    std::string data;
    if (!udisk::ReadBoundedFile(path, kMailListLimit, data))
        return words;
    std::istringstream in(data);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Empty UIDs are dropped, as readWords could not read an empty line back: "a", "", "b" becomes
// "a\r\nb\r\n".
std::string joinLines(const std::vector<std::string> &uids)
{
    std::string out;
    for (const std::string &uid : uids)
        if (!uid.empty())
            out += uid + "\r\n";
    return out;
}

// A connection logged in to the account's incoming server; null on failure,
// with the login failure reported.
std::unique_ptr<CcxSocketImap> openImap(int accountId, const MailAccount &account)
{
    auto imap = std::make_unique<CcxSocketImap>();
    imap->setTimeout(30);
    // Tells afterwards how far the opening got. Only a failure at the login stage is reported; a
    // server that cannot be reached just gives null.
    ImapOpening reached = ImapOpening::Connect;
    const int error = OpenImapSession(*imap, account, &reached);
    if (error == 0)
        return imap;
    if (reached == ImapOpening::Login)
        UDiskServices::instance()->imapLoginError(accountId, error);
    return nullptr;
}

} // namespace

cmExportMail::cmExportMail(cmExportEvent *sink) : UDiskExporter(sink) {}

cmExportMail::~cmExportMail() = default;

void cmExportMail::setPop3Timeout(int ms)
{
    g_pop3TimeoutMs = ms;
}

// Ids collected for an earlier target are dropped here, otherwise they would end up in the new
// disk's delete list.
void cmExportMail::setTarget(char drive, const std::string &clientFolder)
{
    UDiskExporter::setTarget(drive, clientFolder);
    m_deleteList.clear();
}

// The flag is set even without a sink, so the failure is kept when nobody listens.
void cmExportMail::fail(const char *what)
{
    m_failed = true;
    if (m_sink)
        m_sink->excption_handler(0, ERR_COPYFILE, what);
}

// The result tells only whether the server part worked. The local figures are filled in either
// way, so a failed estimate still leaves usable local numbers.
bool cmExportMail::measure(int accountId, ACCOUNT_CAPACITY &entry, bool estimate)
{
    UDISK_LOG("cmExportMail::measure", "(accountId = %d, estimate = %d)", accountId, estimate ? 1 : 0);
    entry.accountId = accountId;
    bool result = true;
    if (estimate)
        result = UDiskServices::instance()->isImap(accountId) ? serverCount(accountId, entry)
                                                               : pop3Count(accountId, entry);
    int count = 0;
    int64_t bytes = 0;
    if (CCMIStorage::getInstance()->getMailTotalSizeByAccID(static_cast<unsigned>(accountId), count, bytes) == 0) {
        entry.localMailCount = count;
        // Rounds down: 1535 bytes count as 1 KiB.
        entry.localKiB = bytes / 1024;
    }
    return result;
}

// Turns an asynchronous POP3 listing into a blocking call: a request is opened with the event, the
// listing is started, and this thread then waits for count and size up to the timeout. On failure
// both server figures stay 0.
bool cmExportMail::pop3Count(int accountId, ACCOUNT_CAPACITY &entry)
{
    CPop3StatEvent *event = CPop3StatEvent::instance();
    const int request = event->begin(accountId);
    entry.serverMailCount = 0;
    entry.serverBytes = 0;
    int count = 0;
    uint64_t size = 0;
    if (!UDiskServices::instance()->pop3List(accountId, entry.mailCount)) {
        // No listing was started, so nothing will be waited for and the request is given back.
        event->forget(request);
        return false;
    }
    if (!event->waitFor(request, std::chrono::milliseconds(g_pop3TimeoutMs.load()), count, size))
        return false;
    // The count is kept from going below 0, and the unsigned size is capped before the cast so
    // that it cannot turn negative.
    entry.serverMailCount = std::max(count, 0);
    entry.serverBytes = static_cast<int64_t>(std::min<uint64_t>(size, INT64_MAX));
    return true;
}

// Adds up the counts and sizes of all mailboxes over one connection. The entry is written only at
// the end, so a failure to log in or to list the mailboxes leaves its server fields untouched.
bool cmExportMail::serverCount(int accountId, ACCOUNT_CAPACITY &entry)
{
    MailAccount account;
    if (!UDiskServices::instance()->account(accountId, account))
        return false;
    std::unique_ptr<CcxSocketImap> imap = openImap(accountId, account);
    if (!imap)
        return false;
    std::unique_ptr<CcxImapMailBox> boxes = imap->ListMailboxes(std::string());
    if (!boxes)
        return false;
    int64_t totalCount = 0;
    int64_t totalBytes = 0;
    for (int i = 0; i < boxes->get_Count(); ++i) {
        const std::string name = boxes->getName(i);
        // A mailbox that gives no status is passed over and does not fail the whole estimate.
        std::optional<uint64_t> status = imap->StatusOfMailbox(name);
        if (!status)
            continue;
        // A server's count is taken as at most a signed 32-bit number.
        const int64_t count = static_cast<int64_t>(std::min<uint64_t>(*status, INT_MAX));
        // Both operands are at most INT_MAX, so the 64-bit sum cannot overflow before it is
        // capped, and the cast to int below keeps the value.
        totalCount = std::min<int64_t>(totalCount + count, INT_MAX);
        // The count is already added at this point: a mailbox that cannot be selected still counts
        // its mails but adds no bytes.
        if (count <= 0 || !imap->SelectMailbox(name))
            continue;
        // Both ends of the range are included. With 5000 mails it is 4000 to 5000, which is 1001
        // messages; with 1000 or fewer it is the whole mailbox.
        const int64_t from = count > 1000 ? count - 1000 : 1;
        std::optional<uint64_t> sizes = imap->FetchMimeSizeBySeq(static_cast<uint64_t>(from), static_cast<uint64_t>(count));
        if (!sizes)
            continue;
        const int64_t sum = static_cast<int64_t>(std::min<uint64_t>(*sizes, INT64_MAX));
        if (count <= 1000) {
            totalBytes = saturatingAdd(totalBytes, sum);
        } else {
            // The last 1001 messages stand for the mailbox.
            const int64_t average = sum / 1001;
            // Dividing first tests for overflow without causing it; count is above 1000 here, so
            // never zero. Example: 5000 mails and a sum of 10010000 give an average of 10000 and
            // 50000000 bytes.
            const int64_t scaled = average > INT64_MAX / count ? INT64_MAX : average * count;
            totalBytes = saturatingAdd(totalBytes, scaled);
        }
    }
    entry.serverMailCount = static_cast<int>(totalCount);
    entry.serverBytes = totalBytes;
    return true;
}

// Returns how many mails are chosen, not how many lack their text; those are appended to
// `missing`. With 5 mails stored, a mailCount of 3 and one text absent among the first 3, it
// returns 3 and adds one id. A negative mailCount chooses none.
int cmExportMail::countMissing(int accountId, int mailCount, std::vector<unsigned> &missing)
{
    std::vector<unsigned> ids;
    CCMIStorage *store = CCMIStorage::getInstance();
    if (store->getMailByAccountID(static_cast<unsigned>(accountId), ids) != 0)
        return 0;
    const size_t n = std::min(ids.size(), static_cast<size_t>(std::max(mailCount, 0)));
    for (size_t i = 0; i < n; ++i) {
        std::string path;
        if (!store->getMailSavaPath(ids[i], path))
            missing.push_back(ids[i]);
    }
    return static_cast<int>(n);
}

// Fetches the absent texts folder by folder and stores them locally, where copyTexts later finds
// them. A mail that cannot be fetched is passed over, so the result is true even if nothing came;
// result.downloaded tells how many did. result.total is only read here, so the caller sets it
// beforehand.
bool cmExportMail::download(int accountId, int mailCount, UDISK_DOWNLOAD_RESULT &result)
{
    UDISK_LOG("cmExportMail::download", "(accountId = %d, mailCount = %d)", accountId, mailCount);
    std::vector<unsigned> missing;
    countMissing(accountId, mailCount, missing);
    auto report = [this, &result] {
        if (m_sink)
            m_sink->proccess_handler(0, result.total, result.downloaded, 100,
                                     DownloadPercent(result.total, result.downloaded));
    };
    if (m_sink)
        m_sink->proccess_handler(0, result.total, 0, 100, 5);

    CCMIStorage *store = CCMIStorage::getInstance();
    MailAccount account;
    const bool imapAccount = UDiskServices::instance()->account(accountId, account) && account.IsImap();
    // One connection per folder, the folders in the order their first mail
    // comes.
    std::vector<std::pair<unsigned, std::vector<unsigned>>> byFolder;
    for (unsigned id : missing) {
        unsigned folder = 0;
        store->getFolderId(id, folder);
        // The linear search keeps the order of first appearance: mails 7, 8 and 9 in folders 3, 5
        // and 3 give folder 3 with 7 and 9, then folder 5 with 8.
        auto it = std::find_if(byFolder.begin(), byFolder.end(), [folder](const auto &f) { return f.first == folder; });
        if (it == byFolder.end())
            byFolder.push_back({folder, {id}});
        else
            it->second.push_back(id);
    }
    for (const auto &folder : byFolder) {
        if (m_stopped)
            break;
        std::unique_ptr<CcxSocketImap> imap;
        if (imapAccount) {
            // Without a connection or a selected mailbox `imap` is null. The loop below still runs
            // through the folder's mails and reports progress, but fetches nothing.
            imap = openImap(accountId, account);
            const QString path = store->getImapLocalPath(folder.first);
            if (imap && !imap->SelectMailbox(path.toUtf8().toStdString()))
                imap.reset();
        }
        for (unsigned id : folder.second) {
            if (m_stopped)
                break;
            // Only digits, and at most 19 of them, reach std::stoull. The largest such number is
            // below 2^64, so the conversion cannot throw.
            std::string uid;
            if (imap && store->getMailServerUid(id, uid) == 0 && !uid.empty() &&
                uid.find_first_not_of("0123456789") == std::string::npos && uid.size() < 20) {
                std::unique_ptr<QByteArray> message = imap->FetchUIDAsMime(std::stoull(uid));
                if (message && !message->isEmpty()) {
                    const std::string text(message->constData(), static_cast<size_t>(message->size()));
                    // A mail counts as downloaded only once its text is stored.
                    if (store->writeMailContent(id, text) == 0) {
                        store->SaveImapBody(id, text);
                        ++result.downloaded;
                    }
                }
            }
            report();
        }
    }
    // A stop ends this download only; the flag must not carry over into the next step.
    clearStop();
    return true;
}

// On return the list holds just the ids that were not copied, whether for lack of a text, a failed
// copy or a stop. exportAccount relies on this to build the delete list.
bool cmExportMail::copyTexts(std::vector<unsigned> &mailIds, double ratio)
{
    std::string localStorage;
    if (GetStoragePath(localStorage) != 0)
        return true;  // nothing can be copied; every mail stays listed
    const std::string diskStorage = m_clientFolder + "/storage";
    if (!makeFolder(diskStorage) || !makeFolder(diskStorage + "/" + kMailSubFolder)) {
        if (writeEndsInstallation(udisk::LastError(), m_clientFolder)) {
            fail("导出邮件失败");
            return false;
        }
        return true;
    }
    const std::string localAll = localStorage + "/" + kMailSubFolder;
    const std::string diskAll = diskStorage + "/" + kMailSubFolder;
    for (auto it = mailIds.begin(); it != mailIds.end() && !m_stopped;) {
        const unsigned id = *it;
        // The counter goes on across calls, so progress does not start again with each account. It
        // is held at 95 to leave room for the steps that follow.
        const long percent = std::min(ExportPercent(++ExportCounter(), ratio), 95L);
        if (m_sink)
            m_sink->proccess_handler(0, 0, 0, 100, percent);
        const std::string source = MakeMailFilePath(localAll, id);
        bool copied = false;
        // Without a regular source file no write is tried, and the last error, which could be an
        // old one, is not looked at.
        if (udisk::KindOf(source) == udisk::PathKind::File) {
            std::string level1, level2;
            GetMailPathPart(id, 1, level1);
            GetMailPathPart(id, 2, level2);
            // The two folder levels come from the id and are made in order, since makeFolder does
            // not create parents.
            copied = makeFolder(diskAll + "/" + level1) && makeFolder(diskAll + "/" + level1 + "/" + level2) &&
                     udisk::CopyRegularFile(source, MakeMailFilePath(diskAll, id), true);
            if (!copied && writeEndsInstallation(udisk::LastError(), m_clientFolder)) {
                fail("导出邮件失败");
                return false;
            }
        }
        // Erasing gives the next position, so the iterator is advanced by hand only when the mail
        // stays.
        it = copied ? mailIds.erase(it) : it + 1;
    }
    return true;
}

bool cmExportMail::exportAccount(int accountId, int mailCount, double ratio)
{
    UDISK_LOG("cmExportMail::exportAccount", "(accountId = %d, mailCount = %d)", accountId, mailCount);
    if (m_drive == 0 || m_clientFolder.empty()) {
        if (m_sink)
            m_sink->excption_handler(0, ERR_DRIVER, "");
        return false;
    }
    clearStop();
    CCMIStorage *store = CCMIStorage::getInstance();
    std::vector<unsigned> ids;
    if (store->getMailByAccountID(static_cast<unsigned>(accountId), ids) != 0)
        return false;
    // The first n mails in the store's order are chosen and the rest are left out: of 5 mails with
    // a mailCount of 3, the last 2 go straight to `left`.
    const size_t n = std::min(ids.size(), static_cast<size_t>(std::max(mailCount, 0)));
    std::vector<unsigned> chosen(ids.begin(), ids.begin() + static_cast<long>(n));
    std::vector<unsigned> left(ids.begin() + static_cast<long>(n), ids.end());

    const bool imapAccount = UDiskServices::instance()->isImap(accountId);
    std::vector<unsigned> toCopy;
    std::vector<std::string> chosenUids;
    for (unsigned id : chosen) {
        // An IMAP mail whose whole text is not stored stays off the disk.
        if (imapAccount && !store->isLoadComplete(id))
            left.push_back(id);
        else
            toCopy.push_back(id);
        std::string uid;
        // UIDs are collected for POP3 mails before the copy, so the kept list names every chosen
        // mail with a UID, whether or not its text gets to the disk.
        if (!imapAccount && store->getMailServerUid(id, uid) == 0)
            chosenUids.push_back(uid);
    }
    if (!copyTexts(toCopy, ratio))
        return false;
    // Mails not copied because of the stop are left out as well.
    left.insert(left.end(), toCopy.begin(), toCopy.end());
    // Adds to what earlier accounts left, in the form "12,15,". finishExport writes the whole.
    for (unsigned id : left)
        m_deleteList += std::to_string(id) + ",";
    if (!imapAccount && !writeMailLists(m_clientFolder, accountId, chosenUids)) {
        // Other failures to write the lists are tolerated and do not mark the export as failed.
        if (writeEndsInstallation(udisk::LastError(), m_clientFolder)) {
            fail("写邮件列表失败");
            return false;
        }
    }
    return false;
}

// The new seen list is the old seen and old kept UIDs without the chosen ones. With a and b seen,
// c kept and b chosen, a and c become seen and b is kept. UIDs kept last time are thus not lost
// when they are no longer chosen.
bool cmExportMail::writeMailLists(const std::string &clientFolder, int accountId,
                                  const std::vector<std::string> &chosen)
{
    const std::string folder = clientFolder + "/maillist";
    if (!makeFolder(folder))
        return false;
    const std::string seenPath = folder + "/" + std::to_string(accountId) + ".dat";
    const std::string keptPath = folder + "/" + std::to_string(accountId) + "_.dat";
    std::vector<std::string> seen = readWords(seenPath);
    const std::vector<std::string> oldKept = readWords(keptPath);
    seen.insert(seen.end(), oldKept.begin(), oldKept.end());
    for (const std::string &uid : chosen) {
        // Removes one occurrence for each chosen UID.
        auto it = std::find(seen.begin(), seen.end(), uid);
        if (it != seen.end())
            seen.erase(it);
    }
    return udisk::WriteWholeFile(seenPath, joinLines(seen)) && udisk::WriteWholeFile(keptPath, joinLines(chosen));
}

// Called after the last account, as the list covers all of them. Without a target there is nothing
// to write.
bool cmExportMail::finishExport()
{
    if (m_clientFolder.empty())
        return true;
    const std::string path = m_clientFolder + "/NimboUFILE";
    bool ok = true;
    if (!m_deleteList.empty())
        ok = udisk::WriteWholeFile(path, m_deleteList);
    else if (udisk::KindOf(path) == udisk::PathKind::File)
        ok = ::unlink(path.c_str()) == 0 || (udisk::SetLastError(errno), false);
    // Cleared even when the write failed, so a later export starts with an empty list.
    m_deleteList.clear();
    if (!ok)
        fail("写删除列表失败");
    return ok;
}
