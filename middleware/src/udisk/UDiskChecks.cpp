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

std::mutex g_checksMutex;
std::function<bool()> g_isRunning;
std::function<void(int)> g_checkFreeSpace;

} // namespace

char ProgramRemovableDrive()
{
    const std::string folder = ProgramFolder();
    if (folder.empty())
        return 0;
    UDiskDriveTable *table = UDiskDriveTable::instance();
    const char letter = table->letterOf(folder);
    U_STORAGE storage;
    return letter != 0 && table->query(letter, storage) && storage.driveType == 2 ? letter : 0;
}

void SetUDiskChecks(std::function<bool()> isRunningFromUDisk, std::function<void(int)> checkFreeSpace)
{
    std::lock_guard<std::mutex> lock(g_checksMutex);
    g_isRunning = std::move(isRunningFromUDisk);
    g_checkFreeSpace = std::move(checkFreeSpace);
}

bool ProgramOnRemovableDisk()
{
    std::function<bool()> check;
    {
        std::lock_guard<std::mutex> lock(g_checksMutex);
        check = g_isRunning;
    }
    if (check)
        return check();
    return ProgramRemovableDrive() != 0;
}

void CheckUDiskFreeSpace(int mib)
{
    std::function<void(int)> check;
    {
        std::lock_guard<std::mutex> lock(g_checksMutex);
        check = g_checkFreeSpace;
    }
    if (check) {
        check(mib);
        return;
    }
    U_STORAGE storage;
    const char letter = ProgramRemovableDrive();
    // Below the limit, not at it: the installation's own test counts the
    // limit itself as low.
    if (letter != 0 && UDiskDriveTable::instance()->query(letter, storage) &&
        storage.freeBytes < 500ULL * 1024 * 1024) {
        UDiskServices::instance()->stopAllWork();
        ExecNotify(kNotifyUDisk, kUDiskLowSpace, nullptr);
    }
}
