#pragma once
// The export engine: runs the steps of a USB-disk installation and of a
// space estimate one at a time on a worker thread of its own, so the GUI
// never waits on disk or network work. The facade queues a task; the engine
// carries it out through the driver (disk steps) and the exporter (mail
// steps) and reports its end to the sink; the sink decides what comes next.
//
// Stopping: stop() ends the running task at its next check (it then reports
// event 6) and drops queued tasks. Flags are set only while a task runs and
// are cleared when the next one starts, so a stop after the end of an
// installation leaves nothing behind that would cut the next one short.
// skipDownload() skips only the download: a running space check finishes
// first, and the download, when it comes, ends at once with event 6 (true).

#include "kelvane/UDiskTypes.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class cmExportDriver;
class UDiskExporter;

class cmExport {
public:
    explicit cmExport(cmExportEvent *sink);
    ~cmExport();
    cmExport(const cmExport &) = delete;
    cmExport &operator=(const cmExport &) = delete;

    // True when a stoppable task was running: its end follows as event 6.
    bool stop();
    void skipDownload();

    void driver(int backupMode, char drive);
    void checkSpace(char drive, const std::vector<UDISK_ACCOUNT> &accounts, bool estimate);
    void download(const std::vector<UDISK_ACCOUNT> &accounts);
    void copyApp(char drive);
    // Moves the login account to the front of the caller's list first.
    void exportMail(char drive, std::vector<UDISK_ACCOUNT> &accounts, int loginAccountId);
    // Undoes a stopped or failed installation; reports event 7 with `reason`.
    void rollback(char drive, int backupMode, int reason);

    // Why the current step failed (UDISK_FAIL_REASON); for the sink's error
    // handling, which runs on the worker thread.
    int failureReason(char drive);
    bool waitIdle(int timeoutMs);

    cmExportDriver &driverObject() { return *m_driver; }

private:
    enum Kind {
        U_TASK_DRIVER = 1,
        U_TASK_CHECK_SAPCE = 2,
        U_DOWNLOAD_EMAIL = 3,
        U_COPY_APP = 4,
        U_TASK_EXPORT = 5,
        U_TASK_ROLLBACK = 7,
    };
    struct Task {
        int kind = 0;
        int backupMode = 0;
        char drive = 0;
        bool estimate = false;
        std::vector<UDISK_ACCOUNT> accounts;
        int reason = -1;
    };

    void push(Task task);
    void loop();
    void runTask(Task &task);
    // Ends a task: true when it was stopped (event 6 is then reported).
    bool finish(bool skipped = false);

    void runDriver(Task &task);
    void runCheck(Task &task);
    void runDownload(Task &task);
    void runCopy(Task &task);
    void runExport(Task &task);

    cmExportEvent *m_sink;
    std::unique_ptr<cmExportDriver> m_driver;
    std::unique_ptr<UDiskExporter> m_exporter;

    std::mutex m_mutex;  // the queue, m_current, m_busy, m_quit
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_queue;
    int m_current = 0;    // the stoppable task that runs, 0 when none
    bool m_busy = false;  // a task is being run
    bool m_quit = false;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_skip{false};
    std::thread m_worker;
};
