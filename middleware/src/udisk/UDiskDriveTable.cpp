// The drive table in use.

#include "udisk/UDiskDriveTable.h"

#include <atomic>

namespace {

std::atomic<UDiskDriveTable *> g_installed{nullptr};

// Until the mount table is read, no drive is known.
class NoDrives : public UDiskDriveTable {
public:
    bool mountPoint(char, std::string &) override { return false; }
    bool query(char, U_STORAGE &) override { return false; }
    int removableDrives(std::vector<U_STORAGE> &drives) override
    {
        drives.clear();
        return 0;
    }
    char letterOf(const std::string &) override { return 0; }
};

} // namespace

UDiskDriveTable::~UDiskDriveTable() = default;

UDiskDriveTable *UDiskDriveTable::instance()
{
    static NoDrives own;
    UDiskDriveTable *installed = g_installed.load();
    return installed ? installed : &own;
}

void UDiskDriveTable::setInstance(UDiskDriveTable *table)
{
    g_installed = table;
}
