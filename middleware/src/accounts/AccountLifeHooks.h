#pragma once
// The steps of an account's life that reach above the account book: its
// folder tree and sample mail (the folder facade), its calendar group, the
// POP3 receiver, the background work and the mail list. The top floor
// (life/AccountLife.cpp) registers them once when the library loads; the
// account manager calls them where its operations take those steps and
// skips a step that nobody registered.

#include "base/Notify.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

struct AccountLifeHooks {
    // NewAccount: the folder tree of a new account; its id, <= 0 on failure.
    std::function<int(const std::string &address, const std::string &protocol)> makeFolders;
    // NewAccount of an unverified account: a sample mail into its inbox.
    std::function<void(const QString &file, int inboxId)> importSample;
    // A login check kept the account: its calendar group.
    std::function<void(int accountId)> loggedIn;
    // Save: the changed accounts go to the POP3 receiver.
    std::function<void(const std::vector<int> &changed)> saved;
    // Delete of an IMAP account: its background work stops.
    std::function<void(int accountId)> stopWork;
    // Delete, once the account's section is gone: its POP3 list and day
    // files, the mail list, and the folder-tree notice.
    std::function<void(int accountId)> removed;
    // The account of the folder the mail list shows (0 or -1: none).
    std::function<int()> shownAccount;
    // The account-status callback for the POP3 receiver; null clears it.
    std::function<void(NotifyCallback callback, void *context)> statusCallback;
};

void SetAccountLifeHooks(AccountLifeHooks hooks);
// A copy of the registered hooks, taken under their lock.
AccountLifeHooks AccountLife();
