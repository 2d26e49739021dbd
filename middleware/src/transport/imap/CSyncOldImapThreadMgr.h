#pragma once
// The download of older IMAP mail on request: for an ordinary folder a
// CSyncOldImapThread fetches up to N older mails of that folder; for an
// account's root folder an OldMailAccountSync walks all its folders,
// preferring the one the user looks at. Both store the messages whole
// (StoreServerMessages: each header once, with its body), lower the
// older-mail counts with (10,30) per stored mail, hand a mail stored from its
// header only (one too large to fetch with the others) to a body worker of
// the account, and record UIDs the server no longer has as queued type-12
// commands, which the next per-folder download of that folder tries again.
//
// A member of the receiver facade, used from the GUI thread. It owns its
// threads: its destructor (and stopAll) stops them and waits for them.

#include "kelvane/MailAccount.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerStop;

// The older-mail count of a folder as the receiver facade keeps it (-1 when
// asked but unknown). The top floor registers it when the library loads;
// until then no folder has older mail to download.
void SetOlderMailCounts(std::function<int(int folderId)> count);

class CSyncOldImapThread : public QThread {
public:
    CSyncOldImapThread(const MailAccount &account, int folderId, int number);
    ~CSyncOldImapThread() override;
    void stop();
    int workItemId() const { return m_workId.load(); }

protected:
    void run() override;

private:
    MailAccount m_account;
    int m_folderId;
    int m_number;
    std::unique_ptr<WorkerStop> m_stop;
    std::atomic<int> m_workId{-1};
};

// One folder of an account-level download.
struct OldMailFolderEntry {
    int folderId = -1;
    int target = 0;     // mails to fetch in this folder
    int fetched = 0;
    int remaining = 0;  // older mails of the folder; places the searched blocks
    std::deque<uint64_t> uids; // still to fetch, highest at the back
    int failures = 0;   // failed turns in a row
};

class OldMailAccountSync {
public:
    OldMailAccountSync() = default;
    ~OldMailAccountSync();

    // Starts the download of up to `count` older mails of every folder of
    // the account; nothing while one runs.
    void start(int rootId, int count);
    bool isRunning() const { return m_running.load(); }
    void setCurrentFolder(int folderId);
    int workItemId() const { return m_workId.load(); }
    // Asks the download to end and waits for it.
    void stop();

    // The pause after a failed turn, and how many failed turns in a row
    // give a folder up.
    static std::chrono::milliseconds s_turnPause;
    static constexpr int kMaxFailures = 3;

private:
    struct Session;
    // How a turn of the run goes on: to its next step, to the next turn,
    // or to the end of the run (the connection is lost).
    enum class Turn { Go, Again, Lost };

    // The run's steps; each turn takes what one folder still wants, until
    // the user looks at another folder.
    int run(WorkerStop &stop);
    int open(Session &session);
    bool nextEntry(OldMailFolderEntry &entry);
    Turn selectFolder(Session &session, const OldMailFolderEntry &entry);
    Turn queueOlder(Session &session, OldMailFolderEntry &entry);
    Turn fetchBlock(Session &session, OldMailFolderEntry &entry);
    bool turnGoesOn(const Session &session, int folderId);
    Turn failedTurn(Session &session, int folderId, bool mayBeLost = true);
    Turn removeEntry(int folderId);
    int endWith(Session &session, int status, int code, int result);
    void fail(int code);

    std::mutex m_mutex; // the current folder and the entries
    int m_currentFolder = -1;
    std::vector<OldMailFolderEntry> m_entries;
    int m_accountId = -1;
    // The folders of a run, and those it stored down to their first mail
    // (the run's thread only).
    size_t m_folderCount = 0;
    size_t m_foldersEmptied = 0;
    std::atomic<int> m_workId{-1};
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    std::unique_ptr<WorkerStop> m_stop;
};

class CSyncOldImapThreadMgr {
public:
    CSyncOldImapThreadMgr() = default;
    ~CSyncOldImapThreadMgr();
    CSyncOldImapThreadMgr(const CSyncOldImapThreadMgr &) = delete;
    CSyncOldImapThreadMgr &operator=(const CSyncOldImapThreadMgr &) = delete;

    // Downloads up to `number` older mails of the folder (an account root:
    // of the whole account). 0 when started or nothing was to start, -1 when
    // refused (the folder's download runs, the account's runs).
    int syncOld(int folderId, int number);
    void setCurrentFolder(int accountId, int folderId);
    // Stops every download and waits for them.
    void stopAll();

    // Tests: the running or finished download of a folder or account.
    CSyncOldImapThread *folderThread(int folderId);
    OldMailAccountSync *accountSync(int accountId);

private:
    std::map<int, std::unique_ptr<CSyncOldImapThread>> m_threads;
    std::map<int, std::unique_ptr<OldMailAccountSync>> m_accounts;
};
