#pragma once
// An accessor of one group of the configuration store, deleted (and so
// committed) when it goes out of scope. Shared by the settings and the
// account manager.

#include "platform/cmQueryConfigure.h"

#include <memory>

struct ConfigGroupDeleter {
    void operator()(cmQueryConfigure *accessor) const { delete accessor; }
};
using ConfigGroup = std::unique_ptr<cmQueryConfigure, ConfigGroupDeleter>;

// Null when the group is unavailable.
inline ConfigGroup OpenConfigGroup(int group)
{
    return ConfigGroup(QueryConfigure(group, nullptr));
}
