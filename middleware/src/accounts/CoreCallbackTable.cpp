// The core's callback table, under one lock.

#include "accounts/CoreCallbackTable.h"

#include <map>
#include <mutex>

namespace {

// Keeps one process-wide map of callback entries behind a mutex that each public call takes just
// for the map access; call() works on the copy find() made.
std::mutex &callbackTableMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<int, CoreCallbackTable::Entry> &table()
{
    static std::map<int, CoreCallbackTable::Entry> entries;
    return entries;
}

} // namespace

bool CoreCallbackTable::add(int key, NotifyCallback callback, void *context)
{
    std::lock_guard<std::mutex> lock(callbackTableMutex());
    // emplace leaves an existing entry as it is and reports false.
    return table().emplace(key, Entry{callback, context}).second;
}

bool CoreCallbackTable::remove(int key)
{
    std::lock_guard<std::mutex> lock(callbackTableMutex());
    return table().erase(key) > 0;
}

bool CoreCallbackTable::find(int key, Entry &entry)
{
    std::lock_guard<std::mutex> lock(callbackTableMutex());
    auto it = table().find(key);
    if (it == table().end())
        return false;
    entry = it->second;
    return true;
}

bool CoreCallbackTable::call(int key, int code, void *data)
{
    Entry entry;
    if (!find(key, entry) || !entry.callback)
        return false;
    // The lock is released by now, so the callback may add or remove keys without deadlocking on
    // the non-recursive mutex.
    entry.callback(code, data, entry.context);
    return true;
}
