#pragma once
// The core's table of callbacks by key: at most one {callback, context} per
// key, the first registration winning. The account manager keeps the
// account-status entry (key 2) in it; the IMAP agent's callback reads it on
// the agent's threads, so every access takes the table's lock. A callback is
// called outside the lock.

#include "base/Notify.h"

class CoreCallbackTable {
public:
    enum { kAccountStatus = 2 };

    struct Entry {
        NotifyCallback callback = nullptr;
        void *context = nullptr;
    };

    // False (and nothing changes) when the key is taken.
    static bool add(int key, NotifyCallback callback, void *context);
    // False when the key was not there.
    static bool remove(int key);
    static bool find(int key, Entry &entry);
    // Calls the key's callback with (code, data, its context); false when the
    // key has no entry.
    static bool call(int key, int code, void *data);
};
