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
#include "kelvane/UDiskTypes.h"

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
