// The USB-disk facade: turns each finished engine task into the next one and
// reports progress, results and failures on bus type 6.

#include "kelvane/UDiskMail.h"

#include "kelvane/NotifyCodes.h"

#include "udisk/UDiskChecks.h"
#include "udisk/UDiskDeviceMonitor.h"
#include "udisk/UDiskDriveTable.h"
#include "udisk/UDiskLog.h"
#include "util/ConnectivityProbe.h"
#include "udisk/UDiskServices.h"
#include "udisk/cmExport.h"
#include "udisk/cmExportDriver.h"

#include "base/Notify.h"

#include <QString>

#include <chrono>
#include <thread>

namespace {

// Free space after the application below which nothing is installed.
const int64_t kLowSpace = 500LL * 1024 * 1024;

} // namespace

// Drives an installation as a chain: setup queues the engine's first task, and each finished task
// comes back through event_handler, which queues the next, from driver work over the space check,
// download and application copy to the mail export. m_installing, guarded by m_mutex, says whether
// the chain may go on. Cancels and failures end it through endInstallation, which queues the
// rollback. The handlers run on the engine's worker thread, while setup and cancel come from
// callers, so both sides check the flag under the lock.
UDiskMail *UDiskMail::s_instance = nullptr;

UDiskMail *UDiskMail::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!s_instance)
        s_instance = new UDiskMail;
    return s_instance;
}

// The comma expression starts the device monitor before the engine is built.
UDiskMail::UDiskMail() : m_engine((UDiskDeviceMonitor::ensureStarted(), std::make_unique<cmExport>(this)))
{
    UDISK_LOG("UDiskMail::UDiskMail", "()");
}

// Resetting the engine joins its worker, which calls back into this object, so it has to happen
// while the mutex and the other members still exist.
UDiskMail::~UDiskMail()
{
    cancel(true);
    m_engine.reset();
}

void UDiskMail::setup(UDISK_PARAMS params)
{
    UDISK_LOG("UDiskMail::setup", "(drive = %c, backupMode = %d, accounts = %zu)", params.drive ? params.drive : '?',
              params.backupMode, params.exportAccounts.size());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_installing) {
            UDISK_LINE("an installation is running");
            return;
        }
    }
    // Until cancel(false) is called, a stop counts as a full cancel; this also drops a skip choice
    // left from an earlier installation.
    m_cancelAll = true;
    UDiskServices::instance()->commitDatabase();
    progress(0);
    m_step = 1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_params = std::move(params);
        m_installing = true;
        // Only queues the task. Doing so under the same lock as setting m_installing means a
        // cancel sees either no installation or one whose first task is in the engine.
        m_engine->driver(m_params.backupMode, m_params.drive);
    }
    UDISK_LINE("*****begin to setup u disk client*****");
}

void UDiskMail::cancel(bool cancelAll)
{
    UDISK_LOG("UDiskMail::cancel", "(cancelAll = %d)", cancelAll ? 1 : 0);
    // Set before the engine is told, because the stopped event reads it to choose between going on
    // with the copy and undoing the installation.
    m_cancelAll = cancelAll;
    if (!cancelAll) {
        m_engine->skipDownload();
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // A running task reports its stop as event 6, which ends the
    // installation; between two tasks it ends here.
    if (!m_engine->stop())
        endInstallation(-1, false);
}

// The caller must hold m_mutex. The first call to find m_installing set clears it, so one
// installation gets one rollback even when a cancel and an error meet; later calls return false.
bool UDiskMail::endInstallation(int reason, bool stopEngine)
{
    if (!m_installing)
        return false;
    m_installing = false;
    // Has to come before the rollback is queued, since stop() empties the queue. Callers pass
    // false when the engine has no task left to stop.
    if (stopEngine)
        m_engine->stop();
    // The reason travels with the task and returns in the rolled-back event: zero or more sends
    // the failure notice once the rollback has run, -1 stays silent.
    m_engine->rollback(m_params.drive, m_params.backupMode, reason);
    return true;
}

int UDiskMail::driverlist(std::vector<U_STORAGE> &drives)
{
    UDISK_LOG("UDiskMail::driverlist", "()");
    return m_engine->driverObject().driveList(drives);
}

unsigned long UDiskMail::GetDiskSerialNo(char drive)
{
    UDISK_LOG("UDiskMail::GetDiskSerialNo", "(drive = %d)", drive);
    U_STORAGE storage;
    if (!UDiskDriveTable::instance()->query(drive, storage))
        return 0;
    return storage.serialNo;
}

// Returns at once. The result arrives later as kUDiskFreeSpace, or as kUDiskFreeSpaceFailed when
// the calculation fails.
void UDiskMail::countCapacity(char drive, int accountId, int count)
{
    UDISK_LOG("UDiskMail::countCapacity", "(drive = %d, accountId = %d, count = %d)", drive, accountId, count);
    UDISK_ACCOUNT account;
    account.accountId = accountId;
    account.mailCount = count;
    m_engine->checkSpace(drive, {account}, true);
}

bool UDiskMail::isExistclient(char drive)
{
    UDISK_LOG("UDiskMail::isExistclient", "(drive = %d)", drive);
    return m_engine->driverObject().isExistClient(drive);
}

bool UDiskMail::isNimboExist()
{
    UDISK_LOG("UDiskMail::isNimboExist", "()");
    const std::string domain = UDiskServices::instance()->serviceDomain();
    if (domain.empty())
        return false;
    const QString tail = QString::fromUtf8(("@" + domain).c_str());
    std::vector<MailAccount> accounts;
    UDiskServices::instance()->accounts(accounts);
    for (const MailAccount &account : accounts)
        if (QString::fromUtf8(account.sAccount.c_str()).trimmed().endsWith(tail, Qt::CaseInsensitive))
            return true;
    return false;
}

std::string UDiskMail::serviceDomain()
{
    return UDiskServices::instance()->serviceDomain();
}

char UDiskMail::programDrive()
{
    UDISK_LOG("UDiskMail::programDrive", "()");
    return ProgramRemovableDrive();
}

bool UDiskMail::checknetwork()
{
    UDISK_LOG("UDiskMail::checknetwork", "()");
    return ConnectivityProbe();
}

void UDiskMail::getAllMailUid(int accountId, std::vector<std::string> &uids)
{
    UDISK_LOG("UDiskMail::getAllMailUid", "(accountId = %d)", accountId);
    UDiskServices::instance()->allMailUid(accountId, uids);
}

int UDiskMail::getFaildMail()
{
    UDISK_LOG("UDiskMail::getFaildMail", "()");
    std::vector<std::pair<unsigned, std::vector<unsigned>>> groups;
    UDiskServices::instance()->failedMails(groups);
    int count = 0;
    for (const auto &group : groups)
        count += static_cast<int>(group.second.size());
    return count;
}

void UDiskMail::sendFaildMail()
{
    UDISK_LOG("UDiskMail::sendFaildMail", "()");
    UDiskServices *services = UDiskServices::instance();
    std::vector<std::pair<unsigned, std::vector<unsigned>>> groups;
    services->failedMails(groups);
    // Walks the list fetched once above, so a mail that fails again meanwhile is not picked up by
    // this call.
    for (const auto &group : groups)
        for (unsigned mailId : group.second)
            services->continueSend(group.first, mailId, services->isEncryptedSend(mailId));
}

bool UDiskMail::waitForIdle(int timeoutMs)
{
    return m_engine->waitIdle(timeoutMs);
}

void UDiskMail::progress(int percent, long total, long current)
{
    proccess_handler(0, total, current, 100, percent);
}

void UDiskMail::proccess_handler(int, long total, long current, long maximum, long percent)
{
    // The record lives on this stack frame, so a receiver that needs it after the notice must copy
    // it.
    UDISK_INSTALL_PARAMS record;
    record.step = m_step;
    record.total = static_cast<int32_t>(total);
    record.current = static_cast<int32_t>(current);
    record.maximum = static_cast<int32_t>(maximum);
    record.percent = static_cast<int32_t>(percent);
    ExecNotify(kNotifyUDisk, kUDiskProgress, &record);
}

void UDiskMail::task_status(int, EXPORT_STATUS, const char *) {}

// Codes fall into three groups: storage and plug events return without touching the installation,
// a failed space calculation ends it with its own notice, and the rest go on to the common failure
// path below the switch.
void UDiskMail::excption_handler(int, EXPORT_ERRORCODE code, const char *text)
{
    UDISK_LOG("UDiskMail::excption_handler", "(): errorcode = %d, errordescription = %s)", static_cast<int>(code),
              text ? text : "");
    switch (code) {
    case ERR_CALCULATE: {
        UDISK_LINE("[ERR_CALCULATE]calculate space failed");
        ExecNotify(kNotifyUDisk, kUDiskFreeSpaceFailed, nullptr);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The notice is already out, so -1 keeps the rollback from sending a second one.
        endInstallation(-1, false);
        return;
    }
    case ERR_STORAGE:
        return;
    case ERR_DRIVER_TOUCH:
        UDISK_LINE("[ERR_DRIVER_DETOUCH]udisk touch");
        return;
    case ERR_DRIVER_DETOUCH:
        UDISK_LINE("[ERR_DRIVER_DETOUCH]udisk detouch");
        ExecNotify(kNotifyUDisk, kUDiskRemoved, nullptr);
        return;
    case ERR_DRIVER:
        UDISK_LINE("[ERR_DRIVER]driver error");
        break;
    default:
        UDISK_LINE("[ERR_DELFILE]delete file error");
        break;
    }
    char drive;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        drive = m_params.drive;
    }
    int reason = m_engine->failureReason(drive);
    bool ended;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ended = endInstallation(reason, true);
    }
    // With no installation to undo, no rollback will carry the reason back, so the failure is
    // announced here.
    if (!ended) {
        m_engine->stop();
        ExecNotify(kNotifyUDisk, kUDiskInstallFailed, &reason);
    }
}

long UDiskMail::event_handler(int, EXPORT_EVENT event, void *data)
{
    UDISK_LOG("UDiskMail::event_handler", "(event = %d)", static_cast<int>(event));
    switch (event) {
    case EXPORT_EVENT_DRIVER: {
        UDISK_LINE("backup or rename finshed,will to checkcapacity");
        progress(1);
        m_step = 1;
        std::lock_guard<std::mutex> lock(m_mutex);
        // A cancel between two tasks may have ended the installation already; without this check,
        // repeated before each next step, a new task would be queued behind the rollback.
        if (m_installing)
            m_engine->checkSpace(m_params.drive, m_params.capacityAccounts, false);
        break;
    }
    case EXPORT_EVENT_CAPACITY: {
        progress(3);
        const auto *result = static_cast<const UDISK_CAPACITY_RESULT *>(data);
        // A missing result becomes -1 and so takes the low-space branch.
        const int64_t free = result ? static_cast<int64_t>(result->drive.freeBytes) : -1;
        // The limit is 524288000 bytes; exactly that much is still refused, and one byte more goes
        // on to the download.
        if (free <= kLowSpace) {
            UDISK_LINE("capacity  < 500MB");
            ExecNotify(kNotifyUDisk, kUDiskLowSpace, nullptr);
            std::lock_guard<std::mutex> lock(m_mutex);
            endInstallation(-1, false);
            break;
        }
        m_step = 3;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_installing)
            m_engine->download(m_params.downloadAccounts);
        break;
    }
    case EXPORT_EVENT_ESTIMATE:
        // Answers countCapacity and leaves m_step and the installation alone.
        if (data)
            ExecNotify(kNotifyUDisk, kUDiskFreeSpace, data);
        break;
    case EXPORT_EVENT_DOWNLOAD: {
        UDISK_LINE("download finshed,will to copy application");
        progress(35);
        m_step = 4;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_installing)
            m_engine->copyApp(m_params.drive);
        break;
    }
    case EXPORT_EVENT_COPYAPP: {
        UDISK_LINE("copy application finished,will to exportmail");
        progress(65);
        m_step = 5;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_installing)
            m_engine->exportMail(m_params.drive, m_params.exportAccounts, m_params.loginAccountId);
        break;
    }
    case EXPORT_EVENT_EXPORT: {
        m_step = 6;
        progress(95);
        // This holds the engine's worker, so a task queued meanwhile waits. m_installing is still
        // set, so setup is refused until 100 percent has been reported.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        m_step = 7;
        progress(100);
        UDISK_LINE("end u disk client setup successful");
        std::lock_guard<std::mutex> lock(m_mutex);
        m_installing = false;
        break;
    }
    case EXPORT_EVENT_STOPPED: {
        // True only for a skipped download that was not also stopped; no data counts as a stop.
        const bool skip = data && *static_cast<const bool *>(data);
        bool installing;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            installing = m_installing;
        }
        if (skip && !m_cancelAll && installing) {
            // The copy goes on without the mail texts not yet downloaded.
            progress(30);
            m_step = 4;
            std::lock_guard<std::mutex> lock(m_mutex);
            // Checked again because the lock was released for the progress report, and a cancel
            // may have come in between.
            if (m_installing)
                m_engine->copyApp(m_params.drive);
            UDISK_LINE("skip download,continue setup");
        } else {
            UDISK_LINE("cancel setup");
            std::lock_guard<std::mutex> lock(m_mutex);
            endInstallation(-1, false);
        }
        break;
    }
    case EXPORT_EVENT_ROLLED_BACK: {
        int reason = data ? *static_cast<const int *>(data) : -1;
        if (reason >= 0)
            ExecNotify(kNotifyUDisk, kUDiskInstallFailed, &reason);
        break;
    }
    }
    return 0;
}
