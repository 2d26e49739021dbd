#pragma once
// The POP3 engine: accounts, and the jobs that receive, count, list and
// delete their mail, over libetpan.
//
// Threads: every account added gets one job thread of its own, which runs
// the account's jobs one after another in the order they were asked for
// (POP3 servers lock a mailbox to one session) and sleeps when there is
// none. Accounts work in parallel. Every job opens its own connection and
// closes it at its end. The operations below only queue a job and return at
// once (0, or -1 for an account that was not added); results come to the
// account's handler from its job thread.
//
// Receiving: the job reads the server's message list with UIDs, asks the
// handler which UIDs are stored already (Email_search_callback) and hands
// every other message it takes over whole (receive type 1). A message counts
// as stored only when the handler returns its size; otherwise it stays on
// the server and is offered again by the next job. Receive jobs never delete
// anything: only a delete job does, for the UIDs it is given. A "new" message
// is one listed after the newest stored message (all of them while nothing
// is stored), an "older" one a not yet stored message listed before it.
// Messages larger than 256 MiB are not taken (REVC_FAILD).
//
// Connection: with the account's SSL flag the job uses implicit TLS;
// without it, STLS whenever the server offers it (CAPA), and a plain login
// only when it offers none. The server's certificate and name are verified
// on either path; a refused upgrade, a failed handshake or a refused
// certificate ends the job with LNK_ERROR, never falling back to plain
// text. A connection that fails, drops or stays silent for the time-out
// (60 s by default) ends the job with LNK_ERROR at once. QUIT, which commits
// deletions, is sent only at the successful end of a job: a failing job and
// a destroyed session just close the connection. Lines longer than 16 MiB
// and answers larger than 256 MiB end the job. Passwords are never logged.
// A job can be cancelled while it waits for the server.
//
// Ownership: add_account takes the account (and so its handler);
// delete_account and the destructor cancel the account's jobs, wait for the
// running one (unless called from it) and free the account.

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class cmUserAccount;
class Pop3Worker;

class cmUserManager {
public:
    cmUserManager();
    virtual ~cmUserManager();
    cmUserManager(const cmUserManager &) = delete;
    cmUserManager &operator=(const cmUserManager &) = delete;

    int add_account(cmUserAccount *account);
    int delete_account(cmUserAccount *account);
    // The engine receives new mail for the account every `minutes` (0 or
    // less: never; at most a year), as jobs with work id -1 and the handler's
    // notify flag off. The first comes one interval after the call.
    int setAutoRevcTime(cmUserAccount *account, int minutes);
    // Seconds of silence after which a job gives up (minimum 1), for jobs
    // started later.
    void setTimeout(int seconds);

    // Counts messages not stored: kind > 0 all of them, 0 the new ones,
    // < 0 the older ones; answers with receive type 4 and size -1.
    virtual int Email_count(cmUserAccount *account, int workId, int kind);
    // Receives: largest 0 all new messages (oldest first); largest > 0 up to
    // that many older messages, newest first; largest < 0 all older ones.
    // `flag` is not used.
    virtual int Email_receive(cmUserAccount *account, int workId, int largest, int flag);
    // Message count and total size (receive type 7).
    virtual int Email_stat(cmUserAccount *account, int workId, int flag);
    // Number and size of the newest `number` messages (all for 0 or less),
    // as receive type 8. `pageSize` and `flag` are not used.
    virtual int Email_list(cmUserAccount *account, int number, int pageSize, int flag);
    // Deletes the messages with these UIDs; UIDs the server does not hold
    // count as deleted. Answers with receive type 5.
    virtual int Email_delete(cmUserAccount *account, int workId, const std::list<std::string> &uids);
    // Cancels the queued or running job with that work id (CANCEL_OK).
    virtual int Email_cancel(cmUserAccount *account, int workId);

private:
    std::shared_ptr<Pop3Worker> find(cmUserAccount *account);

    std::mutex m_mutex;
    std::map<cmUserAccount *, std::shared_ptr<Pop3Worker>> m_workers;
    int m_timeout = 60;
};
