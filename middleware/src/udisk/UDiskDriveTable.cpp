// The drive table in use.

#include "udisk/UDiskDriveTable.h"

#include "udisk/LinuxDriveTable.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

std::atomic<UDiskDriveTable *> g_installedTable{nullptr};

} // namespace

UDiskDriveTable::~UDiskDriveTable() = default;

LinuxDriveTable &SystemDriveTable()
{
    // Tests that run the whole program point it at a fake system tree (mount
    // table, sysfs, /dev/disk) with ORVANA_TEST_DRIVE_ROOT.
    static LinuxDriveTable own([] {
        const char *root = std::getenv("ORVANA_TEST_DRIVE_ROOT");
        return std::string(root ? root : "");
    }());
    return own;
}

UDiskDriveTable *UDiskDriveTable::instance()
{
    UDiskDriveTable *installed = g_installedTable.load();
    return installed ? installed : &SystemDriveTable();
}

void UDiskDriveTable::setInstance(UDiskDriveTable *table)
{
    g_installedTable = table;
}
