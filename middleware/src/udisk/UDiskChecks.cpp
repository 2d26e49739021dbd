// The removable-disk checks other parts of the core make. Until the USB-disk
// code is built the client never counts as running from a removable disk.

#include "kelvane/UDiskMail.h"
#include "udisk/UDiskChecks.h"

#include <mutex>

namespace {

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
    return check ? check() : false;
}

void CheckUDiskFreeSpace(int mib)
{
    std::function<void(int)> check;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        check = g_checkFreeSpace;
    }
    if (check)
        check(mib);
}
