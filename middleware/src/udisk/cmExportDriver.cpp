// Disk preparation, the application copy and the space calculation.

#include "udisk/cmExportDriver.h"

#include "udisk/UDiskDeviceMonitor.h"
#include "udisk/UDiskDriveTable.h"
#include "udisk/UDiskExporter.h"
#include "udisk/UDiskFileIo.h"
#include "udisk/UDiskLog.h"
#include "udisk/cmHardware.h"

#include "base/ProgramFolder.h"

#include <cerrno>
#include <cstring>

namespace {

// Takes a client installation on a drive through its disk steps. An old client is set aside or
// deleted, copyapp() fills a temporary folder, and finishInstall() renames that folder to the
// client's name, which must be free by then. rollback() undoes an unfinished run, with
// m_placedLauncher telling it whether the launcher at the root came from this run. Failing file
// operations leave their cause in the udisk last-error value, from which failureReason() derives
// the reason.
const char kClientName[] = "NimboYonder";
const char kPartialName[] = "NimboYonder.partial";
const char kLauncherName[] = "NimboYonder.sh";
// Programs of the desktop installation that the portable client must not
// carry: the launcher, the desktop edition's main program, the updater and
// the uninstaller.
const char *const kDesktopOnly[] = {"NimboYonder.sh", "Orvana", "ludrow", "uninstall.sh"};

// Fails only when the drive table has no mount point for the letter; path is then left as it was.
bool onVolume(char letter, const char *name, std::string &path)
{
    std::string mount;
    if (!UDiskDriveTable::instance()->mountPoint(letter, mount))
        return false;
    path = mount + "/" + name;
    return true;
}

} // namespace

cmDeviceEvent::~cmDeviceEvent() = default;

cmExportDriver::cmExportDriver(cmExportEvent *sink)
    : cmExportFile(sink), m_exporter(UDiskExporter::create(sink)), m_device(std::make_unique<cmUsbDisk>(this))
{
    UDISK_LOG("cmExportDriver::cmExportDriver", "(event_ = 0x%p)", static_cast<void *>(sink));
}

// Defined here because the header only forward-declares UDiskExporter and cmUsbDisk, and
// unique_ptr needs the full types to delete them.
cmExportDriver::~cmExportDriver() = default;

bool cmExportDriver::clientFolder(char letter, std::string &path)
{
    return onVolume(letter, kClientName, path);
}

bool cmExportDriver::backupFolder(char letter, std::string &path)
{
    return onVolume(letter, "NimboYonder.bak", path);
}

bool cmExportDriver::partialFolder(char letter, std::string &path)
{
    return onVolume(letter, kPartialName, path);
}

bool cmExportDriver::rootLauncher(char letter, std::string &path)
{
    return onVolume(letter, kLauncherName, path);
}

bool cmExportDriver::isExistClient(char letter)
{
    std::string path;
    return clientFolder(letter, path) && folderExists(path);
}

int cmExportDriver::driveList(std::vector<U_STORAGE> &drives)
{
    return UDiskDriveTable::instance()->removableDrives(drives);
}

// Also forgets a launcher placed by an earlier run, so a later rollback leaves that one alone. A
// missing folder counts as success and is tested for first, because rmdir() returns false for it.
bool cmExportDriver::clearPartial(char letter)
{
    std::string partial;
    if (!partialFolder(letter, partial)) {
        udisk::SetLastError(ENODEV);
        return false;
    }
    m_placedLauncher = false;
    return udisk::KindOf(partial) == udisk::PathKind::Missing || rmdir(partial);
}

bool cmExportDriver::backup(char letter)
{
    UDISK_LOG("cmExportDriver::backup", "(uPath = %c)", letter);
    std::string client, bak;
    if (!clearPartial(letter) || !clientFolder(letter, client) || !backupFolder(letter, bak))
        return false;
    // The result is not tested: if a backup folder with entries survives, the rename below fails,
    // since rename() does not replace a folder that is not empty, and the client stays where it
    // was.
    if (udisk::KindOf(bak) != udisk::PathKind::Missing)
        rmdir(bak);
    if (udisk::KindOf(client) == udisk::PathKind::Missing)
        return true;
    return renameFolder(bak, client);
}

bool cmExportDriver::removeClient(char letter)
{
    UDISK_LOG("cmExportDriver::removeClient", "(uPath = %c)", letter);
    if (m_sink)
        m_sink->proccess_handler(0, 0, 0, 100, 0);
    std::string client;
    if (!clearPartial(letter) || !clientFolder(letter, client))
        return false;
    // Unlike backup(), this returns false when there is no client folder, because rmdir() does so
    // for a missing path.
    return rmdir(client);
}

bool cmExportDriver::copyapp(char letter)
{
    UDISK_LOG("cmExportDriver::copyapp", "(uPath = %c)", letter);
    std::string target, launcher;
    if (!partialFolder(letter, target) || !rootLauncher(letter, launcher)) {
        udisk::SetLastError(ENODEV);
        if (m_sink)
            m_sink->excption_handler(0, ERR_COPYFILE, "拷贝差异文件失败");
        return false;
    }
    const std::string source = ProgramFolder();
    const std::string plugIn = source + "/plug-in";

    int files = 0;
    dirFileSize(files, source);
    // The total must be set before the copy, which scales its progress by it. With 112 files it is
    // 120, so each file is worth 30 / 120 = 0.25 and the 60th reports 60 * 0.25 + 35 = 50.
    s_copyTotal = 8 + files;
    s_copied = 0;
    UDISK_LINE("U盘路径：%s,拷贝路径：%s,文件数目：%d", target.c_str(), source.c_str(), s_copyTotal.load());

    // This pass leaves out the storage, log and plug-in folders; the contents of plug-in follow in
    // a second pass.
    bool ok = copydir(source, target, true);
    if (ok) {
        // A launcher already at the root stays as it is.
        if (udisk::KindOf(launcher) == udisk::PathKind::Missing &&
            copyfile(launcher, plugIn + "/" + kLauncherName, false))
            m_placedLauncher = true;
        // A program folder without plug-in fails the whole copy, whereas a launcher that could not
        // be copied does not.
        ok = folderExists(plugIn);
        if (ok) {
            // The value -1 turns off counting and progress in copydir(), as the plug-in files are
            // not in s_copyTotal. The skip rule looks only at entries inside the source, so
            // plug-in can be copied by naming it as the source. Its files land directly in the
            // client folder and replace those of the same name from the first pass.
            s_copied = -1;
            ok = copydir(plugIn, target, true);
        }
        if (ok) {
            s_copied = 0;
            // Runs after the second pass, so that files of these names that came from plug-in go
            // as well.
            for (const char *name : kDesktopOnly) {
                const std::string path = target + "/" + name;
                if (fileExists(path))
                    removeFile(path);
            }
            return true;
        }
    }
    // The clean-up below can overwrite the last error, so the cause of the failure is kept here
    // and put back before the sink is told, which may then ask failureReason().
    const int err = udisk::LastError();
    if (m_sink)
        m_sink->proccess_handler(0, 0, 0, 100, 0);
    rmdir(target);
    if (m_placedLauncher) {
        removeFile(launcher);
        m_placedLauncher = false;
    }
    udisk::SetLastError(err);
    if (m_sink)
        m_sink->excption_handler(0, ERR_COPYFILE, "拷贝差异文件失败");
    return false;
}

bool cmExportDriver::calculatespace(char letter, U_STORAGE &storage, std::vector<ACCOUNT_CAPACITY> &accounts,
                                    bool estimate)
{
    UDISK_LOG("cmExportDriver::calculatespace", "(uPath = %c, estimate = %d)", letter, estimate ? 1 : 0);
    if (!UDiskDriveTable::instance()->query(letter, storage)) {
        if (m_sink)
            m_sink->excption_handler(0, ERR_CALCULATE, "");
        return false;
    }
    int64_t application = 0;
    if (!estimate) {
        const std::string program = ProgramFolder();
        UDISK_LINE("():执行程序路径%s", program.c_str());
        int64_t whole = 0, storageSize = 0;
        // dirSize() adds to the value it is given, so both sums have to start at 0. It sets the
        // sum to 0 when it is stopped.
        dirSize(whole, program);
        // A store without mail has an empty storage folder; only a stop or
        // an empty program folder makes the measurement fail.
        if (whole > 0 && !m_stopped)
            dirSize(storageSize, program + "/storage");
        if (whole == 0 || m_stopped) {
            if (m_sink)
                m_sink->excption_handler(0, ERR_CALCULATE, "");
            return false;
        }
        // The mail storage is not copied with the program, so it does not count here. A program
        // folder of 900 MB with 700 MB of storage gives 200 MB, and 5000 MB free on the disk
        // become 4800 MB below.
        application = whole - storageSize;
    }
    // A stop ends the loop but not with false: the remaining entries stay unmeasured, so the
    // return value alone does not tell that the list is complete.
    for (ACCOUNT_CAPACITY &entry : accounts) {
        if (m_stopped)
            break;
        if (!m_exporter->measure(entry.accountId, entry, estimate)) {
            if (m_sink)
                m_sink->excption_handler(0, ERR_CALCULATE, "");
            return false;
        }
    }
    storage.freeBytes = static_cast<uint64_t>(static_cast<int64_t>(storage.freeBytes) - application);
    return true;
}

bool cmExportDriver::finishInstall(char letter)
{
    UDISK_LOG("cmExportDriver::finishInstall", "(uPath = %c)", letter);
    std::string partial, client;
    if (!partialFolder(letter, partial) || !clientFolder(letter, client)) {
        udisk::SetLastError(ENODEV);
        return false;
    }
    // rename() would silently replace an empty folder, so any client entry still there is refused.
    // backup() or removeClient() has to have cleared the name before.
    if (udisk::KindOf(client) != udisk::PathKind::Missing) {
        udisk::SetLastError(EEXIST);
        return false;
    }
    // Everything written reaches the disk before the folder takes the
    // client's name.
    if (!udisk::SyncFileSystem(partial))
        return false;
    if (::rename(partial.c_str(), client.c_str()) != 0) {
        udisk::SetLastError(errno);
        return false;
    }
    // The second sync is for the rename itself. Its result does not matter to the return value, as
    // the client folder is already in place.
    std::string mount;
    if (UDiskDriveTable::instance()->mountPoint(letter, mount))
        udisk::SyncFileSystem(mount);
    m_placedLauncher = false;
    return true;
}

void cmExportDriver::rollback(char letter, int backupMode)
{
    UDISK_LOG("cmExportDriver::rollback", "(uPath = %c, backupMode = %d)", letter, backupMode);
    std::string mount, partial, client, bak, launcher;
    if (!UDiskDriveTable::instance()->mountPoint(letter, mount) || !folderExists(mount))
        return;  // the disk is gone
    // These lookups use the same mount point that was just found, so their results are not tested.
    partialFolder(letter, partial);
    clientFolder(letter, client);
    backupFolder(letter, bak);
    rootLauncher(letter, launcher);
    if (udisk::KindOf(partial) != udisk::PathKind::Missing)
        rmdir(partial);
    // Taken before the set-aside client returns. A client folder present now means that it was
    // never moved or that the installation was finished; in both cases the launcher and the backup
    // stay as they are.
    const bool hasClient = udisk::KindOf(client) != udisk::PathKind::Missing;
    if (m_placedLauncher && !hasClient && fileExists(launcher))
        removeFile(launcher);
    // Only mode 0 brings the old client back, and only to a free name. renameFolder() takes the
    // new name first.
    if (backupMode == 0 && !hasClient && folderExists(bak))
        renameFolder(client, bak);
    m_placedLauncher = false;
    udisk::SyncFileSystem(mount);
}

// The order decides between causes: a full or read-only disk is reported as such even if it has
// been pulled since. Any other error, EIO for example, becomes UDISK_FAIL_DISK_GONE when the mount
// folder is missing and UDISK_FAIL_OTHER when it is still there.
int cmExportDriver::failureReason(char letter)
{
    const int err = udisk::LastError();
    if (err == ENOSPC || err == EDQUOT)
        return UDISK_FAIL_NO_SPACE;
    if (err == EROFS)
        return UDISK_FAIL_READ_ONLY;
    std::string mount;
    if (!UDiskDriveTable::instance()->mountPoint(letter, mount) || !folderExists(mount) || err == ENODEV ||
        err == ENXIO)
        return UDISK_FAIL_DISK_GONE;
    return UDISK_FAIL_OTHER;
}

void cmExportDriver::deviceChanged(int removed, const char *letter)
{
    if (!letter)
        return;
    UDiskDeviceMonitor *monitor = UDiskDeviceMonitor::current();
    // Only the drive given by programLetter() matters here; without a monitor or a letter, own is
    // 0 and the event is dropped.
    const char own = monitor ? monitor->programLetter() : 0;
    if (own == 0 || *letter != own)
        return;
    if (!m_sink)
        return;
    if (removed)
        m_sink->excption_handler(0, ERR_DRIVER_DETOUCH, "移动介质没拔出");
    else
        m_sink->excption_handler(0, ERR_DRIVER_TOUCH, "移动介质没插入");
}
