// The drive table in use.

#include "udisk/UDiskDriveTable.h"

#include "udisk/LinuxDriveTable.h"

#include <atomic>

namespace {

std::atomic<UDiskDriveTable *> g_installed{nullptr};

} // namespace

UDiskDriveTable::~UDiskDriveTable() = default;

LinuxDriveTable &SystemDriveTable()
{
    static LinuxDriveTable own;
    return own;
}

UDiskDriveTable *UDiskDriveTable::instance()
{
    UDiskDriveTable *installed = g_installed.load();
    return installed ? installed : &SystemDriveTable();
}

void UDiskDriveTable::setInstance(UDiskDriveTable *table)
{
    g_installed = table;
}
