// The export of mails as .eml files: the registry of running exports and
// the worker that writes the files.

#include "mail/imaillist/MailExport.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailList.h"
#include "kelvane/IWork.h"
#include "kelvane/MailAccount.h"
#include "kelvane/NotifyCodes.h"
#include "store/FileUtil.h"
#include "util/CoreUtil.h"

#include "base/CTrans.h"
#include "base/Notify.h"
#include "base/WorkInfo.h"

#include <QCoreApplication>
#include <QFile>

#include <log4cpp/Category.hh>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes stored mails into a chosen directory, on one worker thread per export. A start checks the
// registry under its mutex, announces a work item and launches the worker, which opens the
// directory once and then reads, names and writes one mail after another. One mail that fails does
// not stop the rest, but it makes the whole export end as failed. A worker closes the directory,
// leaves the registry, sets the item's final state and then notifies, in that order.
constexpr size_t kNameLimit = 200;   // bytes of a file name before "(n)" and ".eml"
// The longest name is 200 + 8 for "(100000)" + 4 for ".eml" = 212 bytes, under the 255 that Linux
// file systems commonly allow.
constexpr int kMaxSuffix = 100000;   // "(n)" tried before a name counts as unusable

// The running exports by target directory. Starters wait at most 10 ms for
// the lock and drop the request otherwise; workers wait without limit. A
// worker leaving hands its own thread to `finished`, joined by the next
// starter or by waitAll, so every thread is joined.
struct Registry {
    std::timed_mutex mutex;
    std::map<QString, std::thread> running;
    std::vector<std::thread> finished;
    std::function<void(const QString &)> gate;
    // Atomic because workers read it between mails without taking the mutex.
    std::atomic<bool> stopping{false};

    ~Registry()
    {
        stopping = true;
        waitIdle();
    }

    // Waits until no export runs and joins every finished worker.
    void waitIdle()
    {
        for (;;) {
            std::vector<std::thread> done;
            bool idle = false;
            {
                // Both are read in one hold: a worker moves from running to finished under this
                // mutex, so when running is empty, done holds every worker not yet taken by
                // someone else.
                std::lock_guard<std::timed_mutex> lock(mutex);
                done.swap(finished);
                idle = running.empty();
            }
            for (std::thread &t : done)
                if (t.joinable())
                    t.join();
            if (idle)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Under the mutex: the finished threads, to be joined outside it.
    std::vector<std::thread> takeFinished()
    {
        std::vector<std::thread> out;
        out.swap(finished);
        return out;
    }
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// To be called without the registry mutex: a finished worker may still be sending its last
// notification, and starters would be held up meanwhile.
void joinAll(std::vector<std::thread> threads)
{
    for (std::thread &t : threads)
        if (t.joinable())
            t.join();
}

// The notification carries the address of this parameter, which is valid only until the function
// returns.
void postExportWork(int code, int workId)
{
    ExecNotify(kNotifyWorkItem, code, &workId);
}

// A thread cannot join itself, so the worker gives its handle away here. From then on the
// directory is open to a new export, although this worker still has its result to report.
void leaveRegistry(const QString &directory)
{
    Registry &r = registry();
    std::lock_guard<std::timed_mutex> lock(r.mutex);
    auto it = r.running.find(directory);
    if (it != r.running.end()) {
        r.finished.push_back(std::move(it->second));
        r.running.erase(it);
    }
}

// Writes the text into a new file of the directory named after the base,
// taking the first free "(n)". False, with nothing left behind, when no
// file could be made and written whole.
bool writeNewFile(int dirFd, const std::string &base, const std::string &text)
{
    // Only a taken name leads to the next number; another error ends the search at once. An empty
    // base gives ".eml", then "(1).eml".
    for (int n = 0; n <= kMaxSuffix; ++n) {
        const std::string name = base + (n == 0 ? std::string() : "(" + std::to_string(n) + ")") + ".eml";
        // O_EXCL makes the test for a free name and the creation one step, so two writers cannot
        // get the same file; a symbolic link of that name counts as taken. Going through dirFd
        // keeps all files in the directory first opened, even if it is renamed meanwhile.
        const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            KelvaneLog().warn("mail export: cannot create a file: %s", std::strerror(errno));
            return false;
        }
        const bool written = WriteAllBytes(fd, text.data(), text.size());
        // Saved before close, which may overwrite errno.
        const int savedErrno = errno;
        // Some file systems report a failed write only at close, so a file counts as written only
        // when both succeed.
        const bool closed = ::close(fd) == 0;
        if (written && closed)
            return true;
        KelvaneLog().warn("mail export: cannot write a file: %s", std::strerror(written ? errno : savedErrno));
        ::unlinkat(dirFd, name.c_str(), 0);
        return false;
    }
    KelvaneLog().warn("mail export: no free file name left");
    return false;
}

int ExportMailThread(std::unique_ptr<MailExportTask> task)
{
    if (!task)
        return -1;
    const QSharedPointer<WorkInfo> item = WorkInfoAt(task->workId);
    CCMIStorage *store = CCMIStorage::getInstance();
    if (!store) {
        leaveRegistry(task->directory);
        SetWorkDescription(item, kWorkTextCheckExported, -1, -1, kWorkFailed);
        postExportWork(kWorkChanged, task->workId);
        return -1;
    }

    {
        std::function<void(const QString &)> gate;
        {
            // The gate is copied under the mutex and called outside it, so a gate that blocks
            // holds up its own worker but neither starters nor other workers.
            std::lock_guard<std::timed_mutex> lock(registry().mutex);
            gate = registry().gate;
        }
        if (gate)
            gate(task->directory);
    }

    const std::string directory = QFile::encodeName(task->directory).toStdString();
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        KelvaneLog().warn("mail export: cannot open the target directory: %s", std::strerror(errno));

    // A directory that could not be opened makes the export failed from the outset; the loop then
    // ends before reading a mail.
    bool allWritten = dirFd >= 0;
    for (int id : task->mailIds) {
        if (dirFd < 0 || registry().stopping)
            break;
        std::string text;
        // With ids 5, 0, 7 the 0 is passed over, 5 and 7 are still written, and the export ends
        // failed.
        if (id <= 0 || store->readMailContent(static_cast<unsigned>(id), text) != 0 || text.empty()) {
            allWritten = false;
            continue;
        }
        std::string subject;
        store->getSubject(static_cast<unsigned>(id), subject);
        if (!writeNewFile(dirFd, MailExport::fileBase(subject), text))
            allWritten = false;
    }
    if (dirFd >= 0)
        ::close(dirFd);

    // After the last file is closed, so a following export does not overlap this one, and before
    // the notification, so a listener may already start the next export here.
    leaveRegistry(task->directory);
    if (allWritten)
        SetWorkDescription(item, kWorkTextDone, -1, -1, kWorkDone);
    else
        SetWorkDescription(item, kWorkTextCheckExported, -1, -1, kWorkFailed);
    postExportWork(kWorkChanged, task->workId);
    return allWritten ? 0 : -1;
}

} // namespace

namespace MailExport {

// Replaces character by character: "Re: a/b" becomes "Re_ a_b". Replacing "/" also matters to
// writeNewFile, whose name must not lead into another directory.
std::string fileBase(const std::string &subject)
{
    QString name = CTrans::StdString2QString(subject);
    static const QString reserved = QStringLiteral(":\\/*?\"<>|");
    for (QChar &c : name) {
        if (reserved.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    }
    std::string bytes = CTrans::QString2StdString_local(name);
    if (bytes.size() > kNameLimit) {
        size_t cut = kNameLimit;
        // Steps back while the first byte to be dropped continues a character. For 67 three-byte
        // characters (201 bytes) the cut goes from 200 to 198, which leaves 66 whole ones.
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.resize(cut);
    }
    return bytes;
}

// True means that the worker was launched, not that a file was written; the outcome comes through
// the work item.
bool start(int accountId, const QVector<int> &mailIds, const QString &directory)
{
    // A cancelled chooser gives "": without this the files would go to "/".
    if (directory.isEmpty()) {
        KelvaneLog().warn("mail export: no target directory, nothing exported");
        return false;
    }
    Registry &r = registry();
    std::unique_lock<std::timed_mutex> lock(r.mutex, std::chrono::milliseconds(10));
    if (!lock.owns_lock())
        return false;
    std::vector<std::thread> done = r.takeFinished();
    bool started = false;
    if (r.running.find(directory) == r.running.end()) {
        const int workId = NewWorkInfo(accountId, QCoreApplication::translate("QObject", "package"), 0, 0);
        const QSharedPointer<WorkInfo> item = WorkInfoAt(workId);
        auto task = std::make_unique<MailExportTask>();
        task->mailIds = mailIds;
        task->directory = directory;
        task->workId = workId;
        SetWorkDescription(item, kWorkTextExporting, -1, -1, kWorkRunning);
        postExportWork(kWorkCreated, workId);
        try {
            // The mutex is still held, so even a worker that ends at once waits in leaveRegistry
            // until its entry exists. Otherwise it would find nothing to remove, and the directory
            // would stay blocked.
            r.running.emplace(directory, std::thread(ExportMailThread, std::move(task)));
            started = true;
        } catch (const std::system_error &e) {
            // The thread failed before anything entered the map, so only the work item, already
            // announced as running, has to be ended.
            KelvaneLog().warn("mail export: cannot start the worker: %s", e.what());
            SetWorkDescription(item, kWorkTextCheckExported, -1, -1, kWorkFailed);
            postExportWork(kWorkChanged, workId);
        }
    }
    lock.unlock();
    joinAll(std::move(done));
    return started;
}

// Does not ask workers to stop: running exports go on to their end, and one started meanwhile
// prolongs the wait.
void waitAll()
{
    registry().waitIdle();
}

// Affects workers that have not yet taken their copy; an empty function removes the gate.
void setWorkerGate(std::function<void(const QString &)> gate)
{
    std::lock_guard<std::timed_mutex> lock(registry().mutex);
    registry().gate = std::move(gate);
}

} // namespace MailExport

void IMailList::exportTo(const QVector<int> &mailIds, const QString &directory)
{
    MailAccount account;
    if (AccountMgr::Instance()->currentAccount(account))
        exportTo(account.iID, mailIds, directory);
}

// The result is dropped, and a refused request creates no work item, so the caller gets no sign of
// it.
void IMailList::exportTo(const int &accountId, const QVector<int> &mailIds, const QString &directory)
{
    MailExport::start(accountId, mailIds, directory);
}
