// The export engine's queue, worker and tasks.

#include "udisk/cmExport.h"

#include "udisk/UDiskExporter.h"
#include "udisk/UDiskFileIo.h"
#include "udisk/UDiskLog.h"
#include "udisk/cmExportDriver.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Runs the export's tasks one at a time on a worker thread. The public calls push a Task on a
// queue; loop() takes it out, runTask picks the step, and the outcome goes to the sink, whose
// handler may push the next task. m_mutex guards the queue and the running task's kind, and stop()
// and finish() use that kind to agree on who handles a cancel. Stops are cooperative: flags are
// raised, and the running step looks at them between pieces of work.
const char *kindName(int kind)
{
    switch (kind) {
    case 1:
        return "U_TASK_DRIVER";
    case 2:
        return "U_TASK_CHECK_SAPCE";
    case 3:
        return "U_DOWNLOAD_EMAIL";
    case 4:
        return "U_COPY_APP";
    case 5:
        return "U_TASK_EXPORT";
    case 7:
        return "U_TASK_ROLLBACK";
    default:
        return "U_TASK_NONE";
    }
}

} // namespace

cmExport::cmExport(cmExportEvent *sink)
    : m_sink(sink), m_driver(std::make_unique<cmExportDriver>(sink)), m_exporter(UDiskExporter::create(sink))
{
    // Started in the body, once the driver and exporter exist, because the loop uses both.
    m_worker = std::thread(&cmExport::loop, this);
}

cmExport::~cmExport()
{
    stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so the worker cannot miss the wake-up between testing its condition
        // and going to sleep.
        m_quit = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

// Empties the queue in either case. True means a stoppable task is running and will report the
// stop through finish(); false leaves the ending to the caller, as UDiskMail::cancel does.
bool cmExport::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_skip = false;
    m_queue.clear();
    // Also 0 while a rollback runs, which therefore cannot be stopped.
    if (m_current == 0)
        return false;
    m_stopped = true;
    // A download uses only m_exporter, while an export uses the driver as well and so gets both
    // kinds of stop.
    if (m_current != U_DOWNLOAD_EMAIL) {
        m_driver->stop();
        m_driver->exporter().stop();
    }
    if (m_current == U_DOWNLOAD_EMAIL || m_current == U_TASK_EXPORT)
        m_exporter->stop();
    return true;
}

void cmExport::skipDownload()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Remembered even when no download runs yet: a skip during the space check makes runDownload
    // end as soon as it starts. A download already running is told directly.
    m_skip = true;
    if (m_current == U_DOWNLOAD_EMAIL)
        m_exporter->stopDownload();
}

void cmExport::push(Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(task));
    }
    // Woken after the lock is released, so the worker does not run straight into it.
    m_wake.notify_one();
}

void cmExport::driver(int backupMode, char drive)
{
    {
        // A skip asked for belongs to the installation that starts here.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_skip = false;
    }
    Task task;
    task.kind = U_TASK_DRIVER;
    task.backupMode = backupMode;
    task.drive = drive;
    push(std::move(task));
}

void cmExport::checkSpace(char drive, const std::vector<UDISK_ACCOUNT> &accounts, bool estimate)
{
    Task task;
    task.kind = U_TASK_CHECK_SAPCE;
    task.drive = drive;
    task.estimate = estimate;
    task.accounts = accounts;
    push(std::move(task));
}

void cmExport::download(const std::vector<UDISK_ACCOUNT> &accounts)
{
    Task task;
    task.kind = U_DOWNLOAD_EMAIL;
    task.accounts = accounts;
    push(std::move(task));
}

void cmExport::copyApp(char drive)
{
    Task task;
    task.kind = U_COPY_APP;
    task.drive = drive;
    push(std::move(task));
}

// Puts the login account first, in the caller's vector too. It is a swap, not a shift: accounts 4,
// 7, 9 with login 9 become 9, 7, 4. An unknown login account leaves the order alone.
void cmExport::exportMail(char drive, std::vector<UDISK_ACCOUNT> &accounts, int loginAccountId)
{
    auto login = std::find_if(accounts.begin(), accounts.end(),
                              [loginAccountId](const UDISK_ACCOUNT &a) { return a.accountId == loginAccountId; });
    if (login != accounts.end())
        std::iter_swap(accounts.begin(), login);
    Task task;
    task.kind = U_TASK_EXPORT;
    task.drive = drive;
    task.accounts = accounts;
    push(std::move(task));
}

void cmExport::rollback(char drive, int backupMode, int reason)
{
    Task task;
    task.kind = U_TASK_ROLLBACK;
    task.drive = drive;
    task.backupMode = backupMode;
    task.reason = reason;
    push(std::move(task));
}

int cmExport::failureReason(char drive)
{
    return m_driver->failureReason(drive);
}

bool cmExport::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The queue is empty while its last task still runs, hence m_busy. Handlers push the next task
    // before m_busy drops, so a chain does not look idle between steps. Called from a handler,
    // this would wait for its own task until the timeout.
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_queue.empty() && !m_busy; });
}

void cmExport::loop()
{
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            // Tested before the queue, so tasks still waiting at shutdown are dropped.
            if (m_quit)
                return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            if (task.kind >= U_TASK_DRIVER && task.kind <= U_TASK_EXPORT) {
                // Each stoppable task starts with every stop flag clear.
                m_current = task.kind;
                // Cleared under the lock that also sets m_current, so a stop() coming right after
                // the task was taken is not wiped out.
                m_stopped = false;
                m_driver->clearStop();
                m_driver->exporter().clearStop();
                m_exporter->clearStop();
            }
        }
        // An errno read after a failure then belongs to this task and not to an earlier one.
        udisk::ClearLastError();
        runTask(task);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_current = 0;
            m_busy = false;
        }
        m_idle.notify_all();
    }
}

// Decides under the lock whether the task was stopped. A stop() before this point is seen in
// m_stopped; one after it finds m_current 0 and returns false. On true the stopped event has been
// sent, and a task normally leaves out its own result.
bool cmExport::finish(bool skipped)
{
    bool stopped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stopped = m_stopped;
        m_current = 0;
    }
    if (stopped || skipped) {
        // A full stop outranks a skip when both were asked for.
        bool skip = skipped && !stopped;
        // The lock is released by now; the handler may push a task, which takes the same mutex.
        m_sink->event_handler(0, EXPORT_EVENT_STOPPED, &skip);
        return true;
    }
    return false;
}

void cmExport::runTask(Task &task)
{
    UDISK_LOG("cmExport::run", "()");
    UDISK_LINE("()：[%s]----begin", kindName(task.kind));
    switch (task.kind) {
    case U_TASK_DRIVER:
        runDriver(task);
        break;
    case U_TASK_CHECK_SAPCE:
        runCheck(task);
        break;
    case U_DOWNLOAD_EMAIL:
        runDownload(task);
        break;
    case U_COPY_APP:
        runCopy(task);
        break;
    case U_TASK_EXPORT:
        runExport(task);
        break;
    case U_TASK_ROLLBACK: {
        m_driver->rollback(task.drive, task.backupMode);
        // Handed back unchanged after the rollback, so the failure notice comes only once the
        // drive has been worked on.
        int reason = task.reason;
        m_sink->event_handler(0, EXPORT_EVENT_ROLLED_BACK, &reason);
        break;
    }
    default:
        break;
    }
    UDISK_LINE("()：[%s]----end", kindName(task.kind));
}

void cmExport::runDriver(Task &task)
{
    bool result = true;
    // Mode 0 backs up the client on the drive, 1 removes it, and any other value clears a partial
    // one.
    if (task.backupMode == 0)
        result = m_driver->backup(task.drive);
    else if (task.backupMode == 1)
        result = m_driver->removeClient(task.drive);
    else
        result = m_driver->clearPartial(task.drive);
    const int err = udisk::LastError();
    if (finish())
        return;
    if (result) {
        m_sink->event_handler(0, EXPORT_EVENT_DRIVER, &result);
    } else {
        // The handler runs on this thread, so it can still read the cause through LastError.
        udisk::SetLastError(err);
        m_sink->excption_handler(0, ERR_DELFILE, err ? std::strerror(err) : "");
    }
}

void cmExport::runCheck(Task &task)
{
    std::vector<ACCOUNT_CAPACITY> entries;
    for (const UDISK_ACCOUNT &account : task.accounts) {
        if (m_stopped)
            break;
        ACCOUNT_CAPACITY entry;
        entry.accountId = account.accountId;
        entry.mailCount = account.mailCount;
        entries.push_back(entry);
    }
    U_STORAGE storage;
    const bool ok = m_driver->calculatespace(task.drive, storage, entries, task.estimate);
    if (finish())
        return;
    if (!ok) {
        m_sink->excption_handler(0, ERR_CALCULATE, "空间计算失败");
    } else if (task.estimate) {
        CHECK_CAPACITY capacity;
        // Mean mail size times the mails wanted: 1000 mails of 50000000 bytes give 50000 each, so
        // 200 mails need 10000000. The division drops the remainder, and the count test keeps it
        // from dividing by zero. Only the first account matters here; countCapacity sends just
        // one.
        if (!entries.empty() && entries[0].serverMailCount > 0)
            capacity.needSize = (entries[0].serverBytes / entries[0].serverMailCount) * entries[0].mailCount;
        capacity.freeSize = static_cast<int64_t>(storage.freeBytes);
        m_sink->event_handler(0, EXPORT_EVENT_ESTIMATE, &capacity);
    } else {
        UDISK_CAPACITY_RESULT result;
        result.drive = storage;
        result.accounts = entries;
        m_sink->event_handler(0, EXPORT_EVENT_CAPACITY, &result);
    }
}

void cmExport::runDownload(Task &task)
{
    // Takes a skip that came before the download began and clears it, so it acts once.
    if (m_skip.exchange(false)) {
        finish(true);
        return;
    }
    UDISK_DOWNLOAD_RESULT result;
    // A first pass over the accounts, so that the total is known before the first mail is fetched.
    for (const UDISK_ACCOUNT &account : task.accounts) {
        if (m_stopped || m_skip)
            break;
        std::vector<unsigned> missing;
        m_exporter->countMissing(account.accountId, account.mailCount, missing);
        result.total += static_cast<uint32_t>(missing.size());
    }
    m_sink->proccess_handler(0, 0, 0, 100, 5);
    for (const UDISK_ACCOUNT &account : task.accounts) {
        if (m_stopped || m_skip)
            break;
        m_exporter->download(account.accountId, account.mailCount, result);
    }
    // Reads and clears the skip in one step; a skipped download ends as stopped with the skip
    // flag, from which UDiskMail goes on to the copy.
    if (finish(m_skip.exchange(false)))
        return;
    m_sink->event_handler(0, EXPORT_EVENT_DOWNLOAD, &result);
}

void cmExport::runCopy(Task &task)
{
    bool result = m_driver->copyapp(task.drive);
    if (finish())
        return;
    if (result)
        m_sink->event_handler(0, EXPORT_EVENT_COPYAPP, &result);
}

void cmExport::runExport(Task &task)
{
    std::string target;
    if (!cmExportDriver::partialFolder(task.drive, target)) {
        finish();
        m_sink->excption_handler(0, ERR_DRIVER, "");
        return;
    }
    m_exporter->setTarget(task.drive, target);
    // Counts chosen mails whose text is present. Accounts with 500 chosen and 20 missing, and 120
    // chosen and none missing, give 480 + 120 = 600, so each mail adds 30 / 600 = 0.05 percent on
    // the way from 65 to 95.
    int64_t exportable = 0;
    for (const UDISK_ACCOUNT &account : task.accounts) {
        std::vector<unsigned> missing;
        const int chosen = m_exporter->countMissing(account.accountId, account.mailCount, missing);
        exportable += chosen - static_cast<int64_t>(missing.size());
    }
    // With nothing to copy the percent stays at 65 until the end.
    const double ratio = exportable > 0 ? 30.0 / static_cast<double>(exportable) : 0.0;
    ExportCounter() = 0;
    std::vector<int> exported;
    for (const UDISK_ACCOUNT &account : task.accounts) {
        if (m_stopped)
            break;
        // Noted before the export, so an account cut short by a stop is still among those whose
        // configuration is written.
        exported.push_back(account.accountId);
        m_exporter->exportAccount(account.accountId, account.mailCount, ratio);
    }
    ExportCounter() = 0;
    if (m_exporter->failed()) {
        // Called for its effect: it marks the task as no longer running and reports a stop if one
        // was asked for.
        finish();
        return;  // reported; the installation is undone
    }
    // The accounts exported so far get their lists and configuration even
    // after a stop, and the client folder takes its name.
    bool ok = m_exporter->finishExport() && m_exporter->writeConfiguration(exported);
    if (ok && !m_driver->finishInstall(task.drive)) {
        ok = false;
        finish();
        m_sink->excption_handler(0, ERR_COPYFILE, "客户端目录改名失败");
        return;
    }
    if (finish())
        return;
    if (ok)
        m_sink->event_handler(0, EXPORT_EVENT_EXPORT, nullptr);
}
