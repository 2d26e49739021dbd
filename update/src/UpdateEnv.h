#pragma once
// Where the updater library meets the client's configuration store.

#include <memory>
#include <string>
#include <vector>

class cmQueryConfigure;

namespace updateenv {

// An accessor of `group` of the client's configuration store, or null.
std::unique_ptr<cmQueryConfigure> OpenConfigStore(int group);

// The login addresses of the client's accounts, in the store's order.
std::vector<std::string> AccountNames();
// The executable name of the client (group 6, "软件名称"); empty when unset.
std::string ClientName();

} // namespace updateenv
