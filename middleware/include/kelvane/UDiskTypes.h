#pragma once
// The vocabulary of the USB-disk export: the records of accounts, drives and
// space checks, the engine's events, error codes and failure reasons, and
// the sink (cmExportEvent) to which the engine reports. The facade
// (kelvane/UDiskMail.h) is that sink; the engine and the drive table need
// only these.

#include "kelvane/KelvaneGlobal.h"

#include <cstdint>
#include <vector>

// One account of an installation: its id, how many of its newest mails go to
// the disk, and whether the network was reachable when it was chosen (not read).
struct UDISK_ACCOUNT {
    int accountId = 0;
    int mailCount = 0;
    bool online = false;
};

// One drive. `name` is the volume's mount point.
struct U_STORAGE {
    char letter = 0;
    char name[256] = {};
    char label[259] = {};       // "可移动磁盘" when the volume has none
    uint32_t serialNo = 0;
    char fileSystem[256] = {};
    int32_t driveType = 0;      // 1 no root, 2 removable, 3 fixed, 4 remote, 5 CD-ROM, 6 RAM disk, 0 other
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;     // free to the calling user
};

// The answer of UDiskMail::countCapacity, datum of (6,4).
struct CHECK_CAPACITY {
    int64_t needSize = 0;
    int64_t freeSize = 0;
};

// One account of a space check.
struct ACCOUNT_CAPACITY {
    int accountId = 0;
    int mailCount = 0;
    int serverMailCount = 0;
    int localMailCount = 0;
    int64_t localKiB = 0;
    int64_t serverBytes = 0;
};

// Event 1: the target drive (its freeBytes less the application's size, read
// as signed) and the measured accounts.
struct UDISK_CAPACITY_RESULT {
    U_STORAGE drive;
    std::vector<ACCOUNT_CAPACITY> accounts;
};

struct UDISK_DOWNLOAD_RESULT {
    uint32_t downloaded = 0;
    uint32_t total = 0;
};

// What the engine reports to its sink; the datum of each in brackets.
enum EXPORT_EVENT {
    EXPORT_EVENT_DRIVER = 0,      // disk prepared (bool*)
    EXPORT_EVENT_CAPACITY = 1,    // space check of an installation (UDISK_CAPACITY_RESULT*)
    EXPORT_EVENT_ESTIMATE = 2,    // space estimate (CHECK_CAPACITY*)
    EXPORT_EVENT_DOWNLOAD = 3,    // download finished (UDISK_DOWNLOAD_RESULT*)
    EXPORT_EVENT_COPYAPP = 4,     // application copied (bool*)
    EXPORT_EVENT_EXPORT = 5,      // mail exported, client folder in place (null)
    EXPORT_EVENT_STOPPED = 6,     // a task ended because it was stopped (bool*: true when it was the download, skipped)
    EXPORT_EVENT_ROLLED_BACK = 7, // a stopped or failed installation was undone (int*: the reason for (6,6), -1 none)
};

enum EXPORT_ERRORCODE {
    ERR_COPYFILE = 0,        // the application copy failed
    ERR_CONFIG = 1,          // the disk's configuration store cannot be opened
    ERR_CALCULATE = 2,       // a space calculation failed
    ERR_STORAGE = 3,         // the mail exporter cannot be made
    ERR_DRIVER = 4,          // no drive, or the disk's configuration folder is missing
    ERR_DELFILE = 5,         // the disk preparation failed
    ERR_DRIVER_TOUCH = 6,    // a volume arrived on the program's own drive
    ERR_DRIVER_DETOUCH = 7,  // the program's own drive was removed
};

enum EXPORT_STATUS {
    EXPORT_STATUS_NONE = 0,
};

// Why an installation failed: the datum (int*) of (6,6).
enum UDISK_FAIL_REASON {
    UDISK_FAIL_OTHER = 0,
    UDISK_FAIL_NO_SPACE = 1,
    UDISK_FAIL_DISK_GONE = 2,
    UDISK_FAIL_READ_ONLY = 3,
};

// The sink of the export engine and its helpers. The first argument of each
// call is always 0.
class KELVANE_EXPORT cmExportEvent {
public:
    virtual void excption_handler(int, EXPORT_ERRORCODE code, const char *text) = 0;
    virtual void proccess_handler(int, long total, long current, long maximum, long percent) = 0;
    virtual long event_handler(int, EXPORT_EVENT event, void *data) = 0;
    virtual void task_status(int, EXPORT_STATUS status, const char *text) = 0;

protected:
    ~cmExportEvent() = default;
};
