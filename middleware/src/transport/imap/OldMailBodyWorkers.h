#pragma once
// The body workers of the older-mail downloads: every mail a download stores
// from its header only is queued, by its id, for a worker of its account,
// which fetches the whole messages over one connection while the download
// goes on. One worker per
// account and registry; it waits (woken by new mail or by the end of the
// download) while its list is empty, and ends once the download that feeds
// it has cleared the account's flag and the last list is done.
//
// Two registries of the same kind: one for the account-level download, one
// for the per-folder downloads. A failed connect is retried after a pause
// while the account is wanted; a refused login ends the worker at once, so a
// wrong password costs one failed login.

#include "kelvane/MailAccount.h"

#include <chrono>
#include <memory>
#include <vector>

class OldMailBodyRegistry {
public:
    static OldMailBodyRegistry &accountLevel();
    static OldMailBodyRegistry &perFolder();

    // Appends the mails to the account's list, starting the account's worker
    // when it has none. A block's mails queued at once are fetched together.
    void queue(const MailAccount &account, const std::vector<unsigned> &mailIds);
    void queue(const MailAccount &account, unsigned mailId) { queue(account, std::vector<unsigned>{mailId}); }
    // The download that fed the account ended: its worker finishes its list
    // and ends.
    void clearFlag(int accountId);
    // Every account's flag (the core's shut-down).
    void clearAll();
    bool hasWorker(int accountId);

    // Idle wait between looks at an empty list, and the pause after a failed
    // connect (tests shorten them).
    static std::chrono::milliseconds s_idle;
    static std::chrono::milliseconds s_retryPause;

    OldMailBodyRegistry();
    ~OldMailBodyRegistry();
    OldMailBodyRegistry(const OldMailBodyRegistry &) = delete;
    OldMailBodyRegistry &operator=(const OldMailBodyRegistry &) = delete;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

// Registry B's queueing, used by the per-folder download.
void QueueOldMailBody(const MailAccount &account, unsigned mailId);
