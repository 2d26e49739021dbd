#pragma once
// What the receivers and the sender ask of the mail list facade above them:
// the account of the shown folder (the user's receive command), a reload of
// the shown folder after a server change, and a refresh of one folder after
// a send. The top floor registers the calls when the library loads; an
// empty call does nothing (and no account is shown).

#include <functional>

struct MailListCalls {
    std::function<int()> shownAccount;
    std::function<void()> reloadShown;
    std::function<void(int folderId)> refreshFolder;
};

void SetMailListCalls(MailListCalls calls);
// A copy of the registered calls, taken under their lock.
MailListCalls MailList();
