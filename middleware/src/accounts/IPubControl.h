#pragma once
// The refresh of public accounts' passwords: a public account is a shared
// mailbox of the mail service used through a private account, and its
// password comes from the service's public-account query. Every public
// account is refreshed when the account manager starts and every five
// minutes (on the timer's thread); the sender, the POP3 account update and
// QuickNewAccountEx refresh one account on demand.
//
// Works on copies of the account records and writes changed ones back
// through the account manager; one Save per refresh that changed something.

#include "kelvane/MailAccount.h"

#include "pop3/cmTimer.h"

class IPubControl : public cmTimer {
public:
    // Made on the first call, which refreshes every public account once
    // and starts the five-minute timer; never freed.
    static IPubControl *instance();
    // Stops the instance's timer, if it was made, and waits for a tick under
    // way. The core's shut-down calls it, so that no refresh runs while the
    // process's static objects go; the timer stays stopped.
    static void stopRefresh();

    // Asks the service for a public account's password; true when the
    // record changed (in memory only).
    bool flush(MailAccount *account);
    // The same for the stored account of the id; true when it changed and
    // was saved.
    bool flush(int id);
    // The timer's tick: every account once.
    void doMethod() override;

protected:
    // `refreshNow`: run doMethod once at once, as the instance does.
    explicit IPubControl(bool refreshNow);
    ~IPubControl() override;
};
