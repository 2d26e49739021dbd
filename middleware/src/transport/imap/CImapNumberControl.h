#pragma once
// The first contact with an IMAP account whose older-mail count the core does
// not hold: maps the server's folders into the local tree, records for every
// server folder the UID of its newest message (everything up to it is older
// mail, downloaded only on request) and the account's highest UID, posts each
// folder's count and the account's total (which makes the account ready for
// download), then has the facade count the older mail afresh.
//
// Made and owned by the receiver facade, one per account. Attempts repeat
// until one completes or the server refuses the login, with a pause between
// them that grows to minutes; stop() (the facade's end) ends it at once.

#include "kelvane/MailAccount.h"
#include "util/WorkerStop.h"

#include <QThread>

#include <atomic>
#include <chrono>

class IMailReceiver;

class CImapNumberControl : public QThread {
public:
    CImapNumberControl(IMailReceiver *owner, const MailAccount &account, int workId);
    ~CImapNumberControl() override;

    // Ends the thread soon: wakes its pause and aborts its connection.
    void stop() { m_stop.stop(); }
    // Attempts begun so far.
    int attempts() const { return m_attempts.load(); }

    // The pause after the first failed attempt; each further one doubles it,
    // up to kMaxPause.
    static std::chrono::milliseconds s_firstPause;
    static constexpr std::chrono::milliseconds kMaxPause = std::chrono::minutes(5);

protected:
    void run() override;

private:
    enum class Attempt { Complete, Incomplete, Refused };
    Attempt attempt();

    IMailReceiver *m_owner;
    MailAccount m_account;
    int m_workId;
    WorkerStop m_stop;
    std::atomic<int> m_attempts{0};
};
