// The exporter's shared parts: the factory, the configuration step, the
// progress arithmetic.

#include "udisk/UDiskExporter.h"

#include "udisk/cmExportConfig.h"
#include "udisk/cmExportMail.h"

#include <cmath>
#include <mutex>

namespace {

// Guards g_factory, which create() reads and setFactory() replaces.
std::mutex g_factoryMutex;
UDiskExporter::Factory g_factory;

} // namespace

UDiskExporter::~UDiskExporter() = default;

void UDiskExporter::setTarget(char drive, const std::string &clientFolder)
{
    m_drive = drive;
    m_clientFolder = clientFolder;
    // A failure belongs to the target it happened on, so a new target starts without it.
    m_failed = false;
}

bool UDiskExporter::finishExport()
{
    return true;
}

bool UDiskExporter::writeConfiguration(const std::vector<int> &accountIds)
{
    // setTarget() must have run first; without a drive or folder this reports ERR_DRIVER to the
    // sink, if there is one, and writes nothing.
    if (m_drive == 0 || m_clientFolder.empty()) {
        if (m_sink)
            m_sink->excption_handler(0, ERR_DRIVER, "");
        return false;
    }
    cmExportConfig config(m_sink, m_clientFolder + "/config");
    return config.write(accountIds);
}

std::unique_ptr<UDiskExporter> UDiskExporter::create(cmExportEvent *sink)
{
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        // Copied so that the factory runs outside the lock and may itself call setFactory().
        factory = g_factory;
    }
    if (factory)
        return factory(sink);
    return std::make_unique<cmExportMail>(sink);
}

void UDiskExporter::setFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

std::atomic<int> &ExportCounter()
{
    static std::atomic<int> counter{0};
    return counter;
}

long DownloadPercent(uint32_t total, uint32_t done)
{
    // With nothing to download the result is the start of the range, and the division by zero is
    // avoided.
    if (total == 0)
        return 5;
    // 30.0 forces floating-point division: 1 of 4 gives 7.5 + 5 = 12.5, cut to 12, and 4 of 4
    // gives 35.
    return static_cast<long>(std::floor(30.0 / total * done + 5));
}

long ExportPercent(long counter, double ratio)
{
    // A counter of 7 with a ratio of 0.5 gives 68.5, cut to 68.
    return static_cast<long>(std::floor(counter * ratio + 65));
}
