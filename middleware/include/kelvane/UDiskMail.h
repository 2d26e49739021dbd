#pragma once
// The USB-disk features of the core, as the GUI sees them: installing a
// portable client with chosen accounts and their newest mail on a removable
// disk, the disk queries, the space estimate and the re-sending of mails
// whose sending failed. Results come back as notifications of bus type 6
// (kelvane/NotifyCodes.h), sent from the export engine's worker thread and
// from the device monitor's thread; listeners copy the datum.
//
// Drives keep their letters: a letter names a mounted volume (the drive
// table gives each removable volume one); paths on the disk lie below its
// mount point ("<mount point>/NimboYonder").

#include "kelvane/KelvaneGlobal.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// True when the running program lies on a removable disk.
KELVANE_EXPORT bool IsRunningFromUDisk();
// When the program's removable disk has less than 500 MiB free: stops every
// background work and posts (6,9). The argument is not read.
KELVANE_EXPORT void CheckUDiskFreeSpace(int mib);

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

class cmExport;

class KELVANE_EXPORT UDiskMail : public cmExportEvent {
public:
    struct UDISK_PARAMS {
        char drive = 0;
        int backupMode = 2;  // 0 set the old client aside (".bak"), 1 delete it, 2 nothing
        std::vector<UDISK_ACCOUNT> capacityAccounts;
        std::vector<UDISK_ACCOUNT> downloadAccounts;
        int loginAccountId = 0;  // exported first: the first account of the disk's client
        std::vector<UDISK_ACCOUNT> exportAccounts;
    };

    // Datum of (6,8).
    struct UDISK_INSTALL_PARAMS {
        int32_t step = 0;
        int32_t total = 0;
        int32_t current = 0;
        int32_t maximum = 100;
        int32_t percent = 0;
    };

    // Made on the first call, never freed.
    static UDiskMail *instance();

    UDiskMail();
    virtual ~UDiskMail();
    UDiskMail(const UDiskMail &) = delete;
    UDiskMail &operator=(const UDiskMail &) = delete;

    // Starts an installation and returns at once.
    void setup(UDISK_PARAMS params);
    // false: skip the download (the space check still finishes) and go on;
    // true: end the installation (what was begun on the disk is undone,
    // except during the mail export, which still writes its accounts).
    void cancel(bool cancelAll);
    // The removable drives; their number.
    int driverlist(std::vector<U_STORAGE> &drives);
    // 0 when the drive cannot be queried.
    unsigned long GetDiskSerialNo(char drive);
    // Answers later with (6,4) or (6,5).
    void countCapacity(char drive, int accountId, int count);
    bool isExistclient(char drive);
    // Whether an account's address ends with "@" and the service's own domain.
    bool isNimboExist();
    // The service's own mail domain (in lower case), the one isNimboExist
    // compares with; empty when the deployment names none.
    std::string serviceDomain();
    // The letter of the removable volume that holds the program folder; 0
    // when the program runs from no removable volume.
    char programDrive();
    bool checknetwork();
    void getAllMailUid(int accountId, std::vector<std::string> &uids);
    // The number of mails whose sending failed.
    int getFaildMail();
    // Hands each of them to the sender again, on the caller's thread.
    void sendFaildMail();

    void excption_handler(int, EXPORT_ERRORCODE code, const char *text) override;
    void proccess_handler(int, long total, long current, long maximum, long percent) override;
    long event_handler(int, EXPORT_EVENT event, void *data) override;
    void task_status(int, EXPORT_STATUS status, const char *text) override;

    // Waits until the engine has no task queued or running; false after
    // `timeoutMs`.
    bool waitForIdle(int timeoutMs);

private:
    void progress(int percent, long total = 0, long current = 0);
    // Ends the running installation: stops the engine (unless `stopEngine`
    // is false) and queues the undoing of what it began; (6,6) follows with
    // `reason` unless it is negative. False when none was running.
    bool endInstallation(int reason, bool stopEngine);

    std::unique_ptr<cmExport> m_engine;
    mutable std::mutex m_mutex;  // m_params, m_installing
    UDISK_PARAMS m_params;
    bool m_installing = false;
    std::atomic<int> m_step{0};
    std::atomic<bool> m_cancelAll{true};

    static UDiskMail *s_instance;
};
