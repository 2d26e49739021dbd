/*
 * Opens groups of the client's configuration store and reads account names and the client's name
 * from them; a store that cannot be opened yields empty results.
 */
#include "UpdateEnv.h"

#include "platform/cmQueryConfigure.h"


namespace updateenv {

std::unique_ptr<cmQueryConfigure> OpenConfigStore(int group)
{
    return std::unique_ptr<cmQueryConfigure>(QueryConfigure(group, nullptr));
}

std::vector<std::string> AccountNames()
{
    std::vector<std::string> names;
    const auto accounts = OpenConfigStore(0);
    if (!accounts)
        return names;
    cmQueryConfigure::PairList pairs;
    accounts->list(pairs);
    // The first half of each pair is the account's address; the second is not used.
    for (const auto &pair : pairs)
        names.push_back(pair.first);
    return names;
}

std::string ClientName()
{
    std::string name;
    const auto product = OpenConfigStore(6);
    if (product)
        product->getString("软件名称", name);
    return name;
}

} // namespace updateenv
