#pragma once
// The first contact with an IMAP account whose older-mail count the core does
// not hold: maps the server's folders into the local tree, records for every
// server folder the UID of its newest message (everything up to it is older
// mail, downloaded only on request) and the account's highest UID, posts each
// folder's count and the account's total (which makes the account ready for
// download), then calls `numbered` with the account, on which the facade
// counts the older mail afresh.
//
// Made and owned by the receiver facade, one per account. Attempts repeat
// until one completes or the server refuses the login, with a pause between
// them that grows to minutes; stop() (the facade's end) ends it at once.

#include "kelvane/MailAccount.h"
#include "util/WorkerStop.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>

class CImapNumberControl : public QThread {
public:
    using Numbered = std::function<void(const MailAccount &account)>;

    CImapNumberControl(const MailAccount &account, int workId, Numbered numbered);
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

    MailAccount m_account;
    int m_workId;
    Numbered m_numbered;
    WorkerStop m_stop;
    std::atomic<int> m_attempts{0};
};
