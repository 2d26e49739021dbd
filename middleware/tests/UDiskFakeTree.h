#pragma once
// A fake system for the drive table over Linux's mount table (LinuxDriveTable
// with a root prefix): a mount table, sysfs disks (a removable stick, a
// fixed disk on a USB bus, a fixed SATA disk), /dev/disk labels and UUIDs,
// and real folders as the volumes' mount points.

#include "UDiskExportFixture.h"

#include <algorithm>

// A root with /proc/self/mountinfo, /sys/block and /dev/disk, and real
// folders as the volumes' mount points.
class FakeTree {
public:
    FakeTree()
    {
        const std::string r = root.path();
        WriteText(r + "/sys/block/sdb/removable", "1\n");
        fs::create_directories(r + "/sys/block/sdb/sdb1");
        WriteText(r + "/sys/block/sdc/removable", "0\n");
        fs::create_directories(r + "/sys/block/sdc/sdc1");
        fs::create_directories(r + "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/host6/6:0:0:0");
        fs::create_directory_symlink("../../devices/pci0000:00/0000:00:14.0/usb2/2-1/host6/6:0:0:0",
                                     r + "/sys/block/sdc/device");
        WriteText(r + "/sys/block/sda/removable", "0\n");
        fs::create_directories(r + "/sys/block/sda/sda1");
        fs::create_directories(r + "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/0:0:0:0");
        fs::create_directory_symlink("../../devices/pci0000:00/0000:00:17.0/ata1/host0/0:0:0:0",
                                     r + "/sys/block/sda/device");
        fs::create_directories(r + "/dev/disk/by-label");
        fs::create_directories(r + "/dev/disk/by-uuid");
        fs::create_symlink("../../sdb1", r + "/dev/disk/by-label/MY\\x20DISK");
        fs::create_symlink("../../sdb1", r + "/dev/disk/by-uuid/ABCD-1234");
        fs::create_symlink("../../sdc1", r + "/dev/disk/by-uuid/01234567-89ab-cdef-0011-223344556677");
        stick = volumes.path() + "/usb stick";
        usbDisk = volumes.path() + "/usbdisk";
        fixed = volumes.path() + "/data";
        for (const std::string &p : {stick, usbDisk, fixed})
            fs::create_directories(p);
        lines = {"20 1 0:5 / /proc rw,nosuid - proc proc rw",
                 "30 1 8:17 / " + escaped(stick) + " rw,nosuid - vfat /dev/sdb1 rw",
                 "31 1 8:33 / " + usbDisk + " rw - ext4 /dev/sdc1 rw",
                 "32 1 8:1 / " + fixed + " rw shared:1 - ext4 /dev/sda1 rw,errors=remount-ro"};
        write();
    }

    static std::string escaped(std::string path)
    {
        std::string out;
        for (char c : path)
            out += c == ' ' ? std::string("\\040") : std::string(1, c);
        return out;
    }

    void write()
    {
        std::string text;
        for (const std::string &l : lines)
            text += l + "\n";
        // Replaced whole, as the kernel's table changes at once.
        WriteText(root.path() + "/proc/self/mountinfo.new", text);
        fs::rename(root.path() + "/proc/self/mountinfo.new", root.path() + "/proc/self/mountinfo");
    }

    void drop(const std::string &device)
    {
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&device](const std::string &l) { return l.find(device) != std::string::npos; }),
                    lines.end());
        write();
    }

    testsupport::TempDir root;
    testsupport::TempDir volumes;
    std::string stick, usbDisk, fixed;
    std::vector<std::string> lines;
};
