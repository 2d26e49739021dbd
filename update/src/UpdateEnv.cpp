#include "UpdateEnv.h"

#include "platform/cmQueryConfigure.h"

#include <mutex>

namespace updateenv {

namespace {

std::mutex g_lock;
std::string g_storeFile;

} // namespace

std::unique_ptr<cmQueryConfigure> OpenConfigStore(int group)
{
    std::string file;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        file = g_storeFile;
    }
    return std::unique_ptr<cmQueryConfigure>(QueryConfigure(group, file.empty() ? nullptr : file.c_str()));
}

std::vector<std::string> AccountNames()
{
    std::vector<std::string> names;
    const auto accounts = OpenConfigStore(0);
    if (!accounts)
        return names;
    cmQueryConfigure::PairList pairs;
    accounts->list(pairs);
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

void SetConfigStoreForTests(const std::string &file)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_storeFile = file;
}

} // namespace updateenv
