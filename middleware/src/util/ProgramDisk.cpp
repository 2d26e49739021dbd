// The answer to "does the program run from a removable disk", as registered.

#include "util/ProgramDisk.h"

#include <mutex>
#include <utility>

namespace {

// Made on first use: the registration runs while the library loads.
std::mutex &queryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<bool()> &querySlot()
{
    static std::function<bool()> query;
    return query;
}

} // namespace

void SetProgramDiskQuery(std::function<bool()> query)
{
    std::lock_guard<std::mutex> lock(queryMutex());
    querySlot() = std::move(query);
}

bool IsRunningFromUDisk()
{
    std::function<bool()> query;
    {
        std::lock_guard<std::mutex> lock(queryMutex());
        query = querySlot();
    }
    return query && query();
}
