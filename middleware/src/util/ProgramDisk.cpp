// The answer to "does the program run from a removable disk", as registered.

#include "util/ProgramDisk.h"

#include "util/Registered.h"

#include <utility>

namespace {

Registered<std::function<bool()>> &query()
{
    static Registered<std::function<bool()>> slot;
    return slot;
}

} // namespace

void SetProgramDiskQuery(std::function<bool()> registered)
{
    query().set(std::move(registered));
}

bool IsRunningFromUDisk()
{
    const std::function<bool()> ask = query().get();
    return ask && ask();
}
