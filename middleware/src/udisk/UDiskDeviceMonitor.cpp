// The device monitor's thread, its handlers and the connectivity tick.

#include "udisk/UDiskDeviceMonitor.h"

#include "kelvane/NotifyCodes.h"

#include "udisk/LinuxDriveTable.h"
#include "udisk/UDiskProbe.h"
#include "udisk/cmHardware.h"

#include "base/Notify.h"
#include "base/ProgramFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace {

// Handlers find their monitor through this pointer. Each monitor puts itself here when constructed
// and remembers the one before it, which its destructor puts back.
std::atomic<UDiskDeviceMonitor *> g_current{nullptr};

} // namespace

// The monitor is looked up once and kept, so the destructor unregisters from the same one even if
// another has become current since. With no current monitor the handler is never registered and
// hears of no changes.
cmHardware::cmHardware(void *context) : m_context(context), m_monitor(UDiskDeviceMonitor::current())
{
    if (m_monitor)
        m_monitor->add(this);
}

cmHardware::~cmHardware()
{
    if (m_monitor)
        m_monitor->remove(this);
}

cmUsbDisk::cmUsbDisk(cmDeviceEvent *sink) : cmHardware(sink) {}

int cmUsbDisk::handle(bool removed, char letter)
{
    // The sink is told 1 for a removal and 0 for an arrival. The letter is passed by the address
    // of a parameter, so the pointer is good only during the call.
    if (auto *sink = static_cast<cmDeviceEvent *>(m_context))
        sink->deviceChanged(removed ? 1 : 0, &letter);
    return 1;
}

UDiskDeviceMonitor::UDiskDeviceMonitor(LinuxDriveTable &table, char programLetter)
    : m_table(table), m_programLetter(programLetter ? programLetter : table.letterOf(ProgramFolder())),
      m_previous(g_current.exchange(this))
{
    m_table.rescan();
    // This first picture is taken before the thread starts, so volumes already mounted are not
    // reported as arrivals.
    m_removable = m_table.removableVolumes();
    m_thread = std::thread(&UDiskDeviceMonitor::run, this);
}

UDiskDeviceMonitor::~UDiskDeviceMonitor()
{
    {
        // The flag is set under the mutex the thread waits with; otherwise the wake-up could fall
        // between its test of the flag and its sleep and be missed.
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stop = true;
    }
    m_stopWake.notify_all();
    m_thread.join();
    UDiskDeviceMonitor *self = this;
    // The previous monitor is restored only while this one is still current; one made later keeps
    // its place.
    g_current.compare_exchange_strong(self, m_previous);
    std::lock_guard<std::mutex> lock(m_handlersMutex);
    m_handlers.clear();
}

void UDiskDeviceMonitor::ensureStarted()
{
    static std::mutex creation;
    static std::unique_ptr<UDiskDeviceMonitor> process;
    std::lock_guard<std::mutex> lock(creation);
    // No process monitor is made while another is current, so a later call may still create it.
    if (!process && !g_current.load())
        process = std::make_unique<UDiskDeviceMonitor>(SystemDriveTable());
}

UDiskDeviceMonitor *UDiskDeviceMonitor::current()
{
    return g_current.load();
}

void UDiskDeviceMonitor::add(cmHardware *handler)
{
    std::lock_guard<std::mutex> lock(m_handlersMutex);
    m_handlers.push_back(handler);
}

void UDiskDeviceMonitor::remove(cmHardware *handler)
{
    std::lock_guard<std::mutex> lock(m_handlersMutex);
    auto it = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (it != m_handlers.end())
        m_handlers.erase(it);
}

void UDiskDeviceMonitor::scan()
{
    // Held over the comparison and the update of m_removable, so two scans at once cannot report
    // the same change twice.
    std::lock_guard<std::mutex> scanning(m_scanMutex);
    m_table.rescan();
    const std::map<char, std::string> now = m_table.removableVolumes();
    std::vector<std::pair<bool, char>> changes;
    for (const auto &old : m_removable) {
        auto it = now.find(old.first);
        // A letter whose mount point changed counts as gone and come: D moving from /media/a to
        // /media/b yields a removal here and an arrival from the loop below. All removals are
        // handed out before the arrivals.
        if (it == now.end() || it->second != old.second)
            changes.push_back({true, old.first});
    }
    for (const auto &fresh : now) {
        auto it = m_removable.find(fresh.first);
        if (it == m_removable.end() || it->second != fresh.second)
            changes.push_back({false, fresh.first});
    }
    m_removable = now;
    if (changes.empty())
        return;
    // Held while handlers run, so a handler that is being removed is never
    // called after its removal returned.
    std::lock_guard<std::mutex> lock(m_handlersMutex);
    // The mutex is not recursive, so handle() must not create or destroy a cmHardware on this
    // monitor: add() and remove() would deadlock. Calling scan() from it would block on
    // m_scanMutex.
    for (const auto &change : changes)
        for (cmHardware *handler : m_handlers)
            handler->handle(change.first, change.second);
}

void UDiskDeviceMonitor::setProbe(std::function<bool()> probe)
{
    std::lock_guard<std::mutex> lock(m_probeMutex);
    m_probe = std::move(probe);
}

void UDiskDeviceMonitor::tickConnectivity()
{
    std::lock_guard<std::mutex> lock(m_probeMutex);
    bool reachable = m_probe ? m_probe() : ConnectivityProbe();
    // Only a change is posted. m_reachable starts as true, so a network that is up at the first
    // tick causes no notice, while one that is down does.
    if (reachable != m_reachable) {
        ExecNotify(kNotifyUDisk, kUDiskNetwork, &reachable);
        m_reachable = reachable;
    }
}

void UDiskDeviceMonitor::run()
{
    // If the file cannot be opened the loop still works, rescanning on the timer alone.
    const int fd = ::open(m_table.mountTablePath().c_str(), O_RDONLY | O_CLOEXEC);
    auto lastTick = std::chrono::steady_clock::now();
    for (;;) {
        bool changed = false;
        if (fd >= 0) {
            // Linux flags a changed mount table with POLLPRI and POLLERR; plain readability is not
            // asked for, as the file can be read at all times.
            pollfd p{fd, POLLPRI, 0};
            // At most a second, so a stop is seen soon and fake tables are
            // read again without an event.
            if (::poll(&p, 1, 250) > 0 && (p.revents & (POLLPRI | POLLERR))) {
                char buffer[4096];
                ::lseek(fd, 0, SEEK_SET);
                while (::read(fd, buffer, sizeof buffer) > 0) {
                }
                changed = true;
            }
        }
        {
            std::unique_lock<std::mutex> lock(m_stopMutex);
            // The 250 ms poll and this 750 ms wait make up one second, or 1000 ms here when there
            // is nothing to poll. After a reported change the wait is skipped and the scan follows
            // at once.
            if (!changed)
                m_stopWake.wait_for(lock, std::chrono::milliseconds(fd >= 0 ? 750 : 1000), [this] { return m_stop; });
            if (m_stop)
                break;
        }
        scan();
        const auto now = std::chrono::steady_clock::now();
        // The steady clock keeps the interval unaffected by changes to the system time. The first
        // tick comes five seconds after the thread starts.
        if (now - lastTick >= std::chrono::seconds(5)) {
            lastTick = now;
            tickConnectivity();
        }
    }
    if (fd >= 0)
        ::close(fd);
}
