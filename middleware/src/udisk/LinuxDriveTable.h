#pragma once
// The drive table over Linux's mount table: every mounted volume of a block
// device (and remote, optical and RAM file systems mounted for users) gets a
// letter from 'C' on, in the order first seen, and keeps it while it stays
// mounted. A volume is removable when its disk's sysfs "removable" is 1 or
// its device lies on a USB bus. The mount table, sysfs and /dev/disk are
// read below a root prefix, which tests point at a fake tree; mount points
// themselves are real paths (statvfs is asked about them).

#include "udisk/UDiskDriveTable.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

class LinuxDriveTable : public UDiskDriveTable {
public:
    explicit LinuxDriveTable(std::string root = std::string());

    bool mountPoint(char letter, std::string &path) override;
    bool query(char letter, U_STORAGE &storage) override;
    int removableDrives(std::vector<U_STORAGE> &drives) override;
    char letterOf(const std::string &path) override;

    // Reads the mount table again; letters of volumes that went are freed.
    void rescan();
    // The mount table file (for the monitor's poll).
    std::string mountTablePath() const;
    // Letter -> mount point of the removable volumes, as of the last rescan.
    std::map<char, std::string> removableVolumes();

    struct Volume {
        std::string mountPoint;
        std::string device;      // "sdb1", empty for a non-block source
        std::string fileSystem;
        int driveType = 0;
    };

private:
    bool volume(char letter, Volume &out);
    void readMountTable(std::vector<Volume> &volumes) const;
    int typeOf(const std::string &device, const std::string &fileSystem) const;
    bool removable(const std::string &device) const;
    std::string diskOf(const std::string &device) const;
    // The /dev/disk/<kind> entry whose link names the device, decoded.
    std::string diskEntry(const char *kind, const std::string &device) const;

    const std::string m_root;
    std::mutex m_mutex;
    std::map<char, Volume> m_letters;
    bool m_scanned = false;
};

// The system's own table (no root prefix), the drive table unless a test
// installed another.
LinuxDriveTable &SystemDriveTable();

// "ABCD-1234" -> 0xABCD1234; other ids folded to 32 bits; 0 when none.
uint32_t SerialFromUuid(const std::string &uuid);
