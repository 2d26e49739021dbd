#pragma once
// The mail side of an installation as the engine and the driver call it:
// measuring accounts, counting and downloading missing texts, exporting an
// account's mail to the disk and writing the disk's configuration. The
// engine and the driver each get theirs from the factory, which tests
// replace with a recording exporter.

#include "kelvane/UDiskTypes.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class UDiskExporter {
public:
    explicit UDiskExporter(cmExportEvent *sink) : m_sink(sink) {}
    virtual ~UDiskExporter();
    UDiskExporter(const UDiskExporter &) = delete;
    UDiskExporter &operator=(const UDiskExporter &) = delete;

    // The target of the next export: the drive and the folder that becomes
    // its client folder.
    virtual void setTarget(char drive, const std::string &clientFolder);
    // Fills the entry for the space check; false when the account cannot be
    // measured.
    virtual bool measure(int accountId, ACCOUNT_CAPACITY &entry, bool estimate) = 0;
    // Appends the ids of the account's newest `mailCount` mails whose text
    // is missing; the number of mails chosen.
    virtual int countMissing(int accountId, int mailCount, std::vector<unsigned> &missing) = 0;
    // Fetches the account's missing texts, counting into the shared result
    // and reporting progress. Always true.
    virtual bool download(int accountId, int mailCount, UDISK_DOWNLOAD_RESULT &result) = 0;
    // Copies the account's chosen texts to the disk, with progress from the
    // shared export counter times `ratio` plus 65.
    virtual bool exportAccount(int accountId, int mailCount, double ratio) = 0;
    // After the last account: what the export gathered over all accounts
    // (the delete list). False when it could not be written.
    virtual bool finishExport();
    // The disk's "config/config.ini" with exactly these accounts, in order.
    virtual bool writeConfiguration(const std::vector<int> &accountIds);

    // Whether a write to the disk failed in a way that ends the installation
    // (no space, read-only, disk gone); reported as an error already.
    bool failed() const { return m_failed; }

    // Stops the running loops at their next check; a step clears it when it
    // starts (clearStop).
    void stop() { m_stopped = true; }
    void stopDownload() { m_stopped = true; }
    void clearStop() { m_stopped = false; }
    bool stopped() const { return m_stopped; }

    // Makes the exporter of an engine or a driver; tests install their own
    // (an empty function puts the default back).
    using Factory = std::function<std::unique_ptr<UDiskExporter>(cmExportEvent *sink)>;
    static std::unique_ptr<UDiskExporter> create(cmExportEvent *sink);
    static void setFactory(Factory factory);

protected:
    cmExportEvent *m_sink;
    char m_drive = 0;
    std::string m_clientFolder;
    std::atomic<bool> m_stopped{false};
    bool m_failed = false;
};

// The process-wide counter of exported mails that the export's progress
// reads; the engine resets it at the start and end of each export.
std::atomic<int> &ExportCounter();
// The percents of the progress table: a download's 30 ÷ total × done + 5
// and an export's counter × ratio + 65, whole parts.
long DownloadPercent(uint32_t total, uint32_t done);
long ExportPercent(long counter, double ratio);
