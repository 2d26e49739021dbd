#pragma once
// The drive-level steps of a USB-disk installation that the engine runs as
// tasks: setting an old client folder aside or removing it, measuring the
// application and the disk, copying the program folder to the disk, putting
// the finished client folder in place and undoing a failed installation.
//
// The installation writes its client folder under a temporary name beside
// "NimboYonder" and renames it only when the mail export has ended, so a
// disk pulled or filled half-way never holds something that passes for a
// client; what a killed installation left is removed by the next one.

#include "udisk/cmDeviceEvent.h"
#include "udisk/cmExportFile.h"

#include <memory>
#include <string>
#include <vector>

class UDiskExporter;
class cmUsbDisk;

class cmExportDriver : public cmExportFile, public cmDeviceEvent {
public:
    explicit cmExportDriver(cmExportEvent *sink);
    ~cmExportDriver() override;

    // Paths on the letter's volume; false for a letter the drive table does
    // not hold.
    static bool clientFolder(char letter, std::string &path);   // "<mount>/NimboYonder"
    static bool backupFolder(char letter, std::string &path);   // "<mount>/NimboYonder.bak"
    static bool partialFolder(char letter, std::string &path);  // the folder being installed
    static bool rootLauncher(char letter, std::string &path);   // "<mount>/NimboYonder.sh"

    bool isExistClient(char letter);
    int driveList(std::vector<U_STORAGE> &drives);

    // Disk preparation. Each also removes a temporary folder that a killed
    // installation left.
    bool backup(char letter);
    bool removeClient(char letter);
    bool clearPartial(char letter);

    // Copies the program folder to the temporary client folder and the
    // launcher to the disk's root; a failure removes what it copied and
    // reports error 0.
    bool copyapp(char letter);
    bool calculatespace(char letter, U_STORAGE &storage, std::vector<ACCOUNT_CAPACITY> &accounts, bool estimate);

    // The temporary folder becomes the client folder; false (nothing
    // renamed) when that fails.
    bool finishInstall(char letter);
    // Undoes a stopped or failed installation while the disk is there: the
    // temporary folder goes, a launcher this installation placed goes when
    // no client folder is left, and in backup mode 0 the set-aside client
    // comes back.
    void rollback(char letter, int backupMode);
    // Why the last step on this thread failed, for (6,6).
    int failureReason(char letter);

    void deviceChanged(int removed, const char *letter) override;

    UDiskExporter &exporter() { return *m_exporter; }

private:
    std::unique_ptr<UDiskExporter> m_exporter;
    std::unique_ptr<cmUsbDisk> m_device;  // registered with the device monitor while the driver lives
    bool m_placedLauncher = false;
};
