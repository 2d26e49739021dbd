/*
 * Answers the windows' questions and carries out their commands by passing them on to the core's
 * singletons for accounts, settings, folders, receiving, background work and the USB disk. A
 * caller takes the object from instance(), which gives the installed one or else a built-in
 * default, and calls virtual methods, so a replacement can override them. The object keeps no
 * data; the one thing shared here is the installed pointer. Where a method tests for its manager,
 * it gives a fixed fallback when there is none, such as an empty string or an error code.
 */
#include "services/ShellServices.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CConfigMgr.h"
#include "kelvane/ICalendar.h"
#include "kelvane/IMail.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/IMailReceiver.h"
#include "kelvane/IWork.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/UDiskMail.h"

#include "base/CTrans.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>

namespace {
// Null means the built-in object answers. It is read at each instance() call, so an install takes
// effect from the next call on; a caller that kept the earlier pointer still talks to the earlier
// object.
ShellServices *installedServices = nullptr;
} // namespace

// Q_INIT_RESOURCE must not be used inside a namespace, so this function is a file-level static and
// stays out of the unnamed namespace above.
static void initResourcesOnce()
{
    // The resources live in a static library: without these references the
    // linker would leave them out of the program.
    Q_INIT_RESOURCE(orvana);
    Q_INIT_RESOURCE(udisk);
    Q_INIT_RESOURCE(orvana_translations);
}

void InitShellResources()
{
    // A local static is initialised once, so repeated calls do no more work. The comma expression
    // turns the void call into the bool that the static needs.
    static const bool done = (initResourcesOnce(), true);
    Q_UNUSED(done);
}

ShellServices::~ShellServices() = default;

ShellServices *ShellServices::instance()
{
    // Built on the first call, even when a replacement is installed, and kept until the program
    // ends.
    static ShellServices core;
    return installedServices ? installedServices : &core;
}

void ShellServices::install(ShellServices *services)
{
    installedServices = services;
}

std::vector<MailAccount> ShellServices::accounts()
{
    std::vector<MailAccount> all;
    if (AccountMgr *mgr = AccountMgr::Instance())
        mgr->GetAllBySeq(all);
    return all;
}

bool ShellServices::account(int accountId, MailAccount &account)
{
    AccountMgr *mgr = AccountMgr::Instance();
    // Get reports success as 0; without a manager the answer is false too, the same as for an
    // unknown id.
    return mgr && mgr->Get(accountId, account) == 0;
}

void ShellServices::saveAccount(int accountId, const MailAccount &account)
{
    if (AccountMgr *mgr = AccountMgr::Instance()) {
        // The record has to be replaced before Save, or the list would be written without the
        // change.
        mgr->ModifyAccount(accountId, account);
        mgr->Save();
    }
}

QString ShellServices::accountDisplayName(int accountId)
{
    AccountMgr *mgr = AccountMgr::Instance();
    return mgr ? mgr->displayName(accountId) : QString();
}

int ShellServices::accountOfFolder(int folderId)
{
    IMailFolder *folders = IMailFolder::Instance();
    return folders ? folders->firstLevelMailFolder(folderId) : -1;
}

QString ShellServices::folderName(int folderId)
{
    IMailFolder *folders = IMailFolder::Instance();
    return folders ? folders->shownName(folderId) : QString();
}

QString ShellServices::lockPassword()
{
    AccountMgr *mgr = AccountMgr::Instance();
    return mgr ? mgr->getLockPassword() : QString();
}

int ShellServices::setLockPassword(const QString &password)
{
    AccountMgr *mgr = AccountMgr::Instance();
    // Without a manager the answer is -3, the store's own code for a missing settings group, so
    // callers need no extra case.
    return mgr ? mgr->setLockPassword(password) : -3;
}

QString ShellServices::setting(const QString &key)
{
    CConfigMgr *config = CConfigMgr::instance();
    return config ? config->get(key) : QString();
}

void ShellServices::setSetting(const QString &key, const QString &value)
{
    // Without a settings manager the value is dropped silently, and setting() then reads back an
    // empty string.
    if (CConfigMgr *config = CConfigMgr::instance())
        config->set(key, value);
}

QString ShellServices::item(int item)
{
    CConfigMgr *config = CConfigMgr::instance();
    // The cast picks the overload of get for numbered items; the caller must pass a value of
    // CConfigMgr::SET_ITEM.
    return config ? config->get(static_cast<CConfigMgr::SET_ITEM>(item)) : QString();
}

int ShellServices::accountMailFolder(int accountId)
{
    AccountMgr *accounts = AccountMgr::Instance();
    // Without a manager the account id itself serves as the folder id.
    return accounts ? accounts->mailFolder(accountId) : accountId;
}

int ShellServices::unSyncOldNumber(int folderId)
{
    return IMailReceiver::instance()->unSyncOldNumber(folderId);
}

bool ShellServices::isCollecting(int folderId)
{
    const QSharedPointer<WorkInfo> work = IMailReceiver::instance()->workInfo(folderId);
    // A null pointer means the folder has no job; a job in another state than running counts as
    // not collecting.
    return work && work->status == kWorkRunning;
}

void ShellServices::syncOld(int folderId, int number)
{
    IMailReceiver::instance()->syncOld(folderId, number);
}

void ShellServices::receiveAgain(int accountId)
{
    // The -1 asks for every mail instead of a limited number. The calendar login is left out when
    // there is no calendar.
    IMailReceiver::instance()->syncAccount(accountId, -1);
    if (ICalendar *calendar = ICalendar::instance())
        calendar->login(accountId);
}

void ShellServices::receiveMail()
{
    if (IMailReceiver *receiver = IMailReceiver::instance())
        receiver->receiveMail();
}

void ShellServices::syncAllAccounts()
{
    if (IMailReceiver *receiver = IMailReceiver::instance())
        receiver->syncAllAccount(-1);
}

void ShellServices::syncAccount(int accountId)
{
    if (IMailReceiver *receiver = IMailReceiver::instance())
        receiver->syncAccount(accountId, -1);
}

int ShellServices::openEmlFile(const QString &path)
{
    IMail *mail = IMail::instance();
    return mail ? mail->openEmlFile(path) : -1;
}

int ShellServices::workTotal()
{
    return IWork::instance()->totalNumber();
}

int ShellServices::workEnded()
{
    IWork *work = IWork::instance();
    // With 5 successes, 1 failure and 2 cancellations this gives 8; set against a workTotal() of
    // 10, two items have not ended.
    return work->successNumber() + work->failNumber() + work->cancelNumber();
}

void ShellServices::workCounts(int &finished, int &failed, int &cancelled)
{
    IWork *work = IWork::instance();
    finished = work->successNumber();
    failed = work->failNumber();
    cancelled = work->cancelNumber();
}

QString ShellServices::workAccountAddress(int row)
{
    // Goes from the row to its account id and from there to the record. The lookup uses the
    // virtual account(), so a replacement's accounts are used here too; an account that is not
    // found gives an empty address.
    MailAccount found;
    if (!account(IWork::instance()->account(row), found))
        return QString();
    return CTrans::StdString2QString(found.sAccount);
}

QString ShellServices::workDescription(int row)
{
    return IWork::instance()->currentWorkDescription(row);
}

void ShellServices::workProgress(int row, int &done, int &total, QString &unit)
{
    IWork::instance()->currentProgress(row, done, total, unit);
}

int ShellServices::workStatus(int row)
{
    return IWork::instance()->currentWorkStatus(row);
}

QString ShellServices::workTitleDescription()
{
    return IWork::instance()->currentTitleDescription();
}

int ShellServices::workTitleStatus()
{
    return IWork::instance()->currentTitleStatus();
}

void ShellServices::stopWork(int row)
{
    IWork::instance()->stop(row, false);
}

void ShellServices::stopAllWork()
{
    IWork::instance()->stopAll();
}

void ShellServices::quit()
{
    // Only asks the event loop to end: the call returns to its caller, and code after it still
    // runs.
    QCoreApplication::quit();
}

bool ShellServices::systemTrayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString ShellServices::serverSetting(const QString &key)
{
    CConfigMgr *config = CConfigMgr::instance();
    return config ? config->serverSetting(key) : QString();
}

int ShellServices::login(const QString &address, const QString &password, const std::string &protocol)
{
    AccountMgr *mgr = AccountMgr::Instance();
    // Without a manager the login answers as for an unknown account, -16.
    return mgr ? mgr->Login(address, password, protocol) : -16;
}

int ShellServices::newAccount(const QString &address)
{
    AccountMgr *mgr = AccountMgr::Instance();
    return mgr ? mgr->NewAccount(address) : -1;
}

bool ShellServices::serviceAccountExists()
{
    return UDiskMail::instance()->isNimboExist();
}

QString ShellServices::serviceDomain()
{
    return QString::fromStdString(UDiskMail::instance()->serviceDomain());
}

std::vector<U_STORAGE> ShellServices::removableDrives()
{
    std::vector<U_STORAGE> drives;
    // A result of zero or below counts as no drives, and whatever the call may have put in the
    // list is thrown away.
    if (UDiskMail::instance()->driverlist(drives) <= 0)
        drives.clear();
    return drives;
}

bool ShellServices::clientOnDisk(char drive)
{
    return UDiskMail::instance()->isExistclient(drive);
}

bool ShellServices::hasStoredMail(int accountId)
{
    // Fetches the whole uid list only to see whether it is empty, so the cost may grow with the
    // account's mail.
    std::vector<std::string> uids;
    UDiskMail::instance()->getAllMailUid(accountId, uids);
    return !uids.empty();
}

bool ShellServices::networkReachable()
{
    return UDiskMail::instance()->checknetwork();
}

void ShellServices::installToDisk(const UDiskMail::UDISK_PARAMS &params)
{
    UDiskMail::instance()->setup(params);
}

void ShellServices::cancelInstall(bool all)
{
    UDiskMail::instance()->cancel(all);
}

char ShellServices::programDrive()
{
    return UDiskMail::instance()->programDrive();
}

unsigned long ShellServices::diskSerialNo(char drive)
{
    // A facade of its own for the one query, as the disk dialogs always did.
    UDiskMail disk;
    return disk.GetDiskSerialNo(drive);
}

void ShellServices::countCapacity(char drive, int accountId, int count)
{
    UDiskMail::instance()->countCapacity(drive, accountId, count);
}

int ShellServices::failedMailCount()
{
    return UDiskMail::instance()->getFaildMail();
}

void ShellServices::sendFailedMails()
{
    UDiskMail::instance()->sendFaildMail();
}
