#pragma once
// The device monitor: a thread that waits on the mount table (poll with
// POLLPRI, and a rescan each second for mount tables that cannot be polled),
// tells the registered handlers about removable volumes that appear or go,
// and every five seconds probes the network and posts (6,10) when its
// reachability changed. Started with the first UDiskMail (or the core), not
// by a static initialiser; stopped and joined when the library unloads.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class cmHardware;
class LinuxDriveTable;

class UDiskDeviceMonitor {
public:
    // Watches `table`; `programLetter` 0 takes the letter of the program
    // folder's volume now.
    explicit UDiskDeviceMonitor(LinuxDriveTable &table, char programLetter = 0);
    ~UDiskDeviceMonitor();
    UDiskDeviceMonitor(const UDiskDeviceMonitor &) = delete;
    UDiskDeviceMonitor &operator=(const UDiskDeviceMonitor &) = delete;

    // The process's monitor, started on the first call. A monitor made by a
    // test is the current one while it lives.
    static void ensureStarted();
    static UDiskDeviceMonitor *current();

    void add(cmHardware *handler);
    void remove(cmHardware *handler);
    char programLetter() const { return m_programLetter; }

    // One pass: the mount table read again and the changes handed out.
    void scan();
    // One connectivity tick (the thread runs one every five seconds).
    void tickConnectivity();
    // How the ticks probe; tests give their own (empty: the real probe).
    void setProbe(std::function<bool()> probe);

private:
    void run();

    LinuxDriveTable &m_table;
    const char m_programLetter;
    std::mutex m_handlersMutex;
    std::vector<cmHardware *> m_handlers;
    std::mutex m_scanMutex;                   // one scan at a time
    std::map<char, std::string> m_removable;  // as last handed out
    std::mutex m_probeMutex;                  // one tick at a time; m_probe, m_reachable
    bool m_reachable = true;
    std::function<bool()> m_probe;
    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
    bool m_stop = false;
    std::thread m_thread;
    UDiskDeviceMonitor *m_previous;
};
