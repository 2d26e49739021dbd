// The removable-disk checks other parts of the core make: whether the
// program runs from a removable volume, and the free-space guard.

#include "kelvane/UDiskMail.h"
#include "udisk/UDiskChecks.h"

#include "kelvane/NotifyCodes.h"
#include "udisk/UDiskDriveTable.h"
#include "udisk/UDiskServices.h"

#include "base/Notify.h"
#include "base/ProgramFolder.h"

#include <mutex>

namespace {

// The program's volume, when the drive table can tell it.
bool programVolume(U_STORAGE &storage)
{
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return false;
    UDiskDriveTable *table = UDiskDriveTable::instance();
    const char letter = table->letterOf(folder);
    return letter != 0 && table->query(letter, storage);
}

std::mutex g_mutex;
std::function<bool()> g_isRunning;
std::function<void(int)> g_checkFreeSpace;

} // namespace

void SetUDiskChecks(std::function<bool()> isRunningFromUDisk, std::function<void(int)> checkFreeSpace)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_isRunning = std::move(isRunningFromUDisk);
    g_checkFreeSpace = std::move(checkFreeSpace);
}

bool IsRunningFromUDisk()
{
    std::function<bool()> check;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        check = g_isRunning;
    }
    if (check)
        return check();
    U_STORAGE storage;
    return programVolume(storage) && storage.driveType == 2;
}

void CheckUDiskFreeSpace(int mib)
{
    std::function<void(int)> check;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        check = g_checkFreeSpace;
    }
    if (check) {
        check(mib);
        return;
    }
    U_STORAGE storage;
    // Below the limit, not at it: the installation's own test counts the
    // limit itself as low.
    if (programVolume(storage) && storage.driveType == 2 && storage.freeBytes < 500ULL * 1024 * 1024) {
        UDiskServices::instance()->stopAllWork();
        ExecNotify(kNotifyUDisk, kUDiskLowSpace, nullptr);
    }
}
