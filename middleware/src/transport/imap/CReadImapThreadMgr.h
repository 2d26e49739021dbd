#pragma once
// The refresh of the folder the user opens in the mail list: one thread per
// folder brings the stored copy of that folder in line with the server in a
// single pass (new headers, mails gone from the server, read and star state),
// leaving alone what queued commands are still to change on the server.
// The mail-list facade holds the manager and calls setCurrentFolder on its
// own thread for every IMAP folder the user opens.
//
// The manager owns its threads, one per folder, reused for every later
// refresh of that folder; its destructor stops them and waits for them.

#include <QThread>

#include <cstdint>
#include <map>
#include <memory>

class WorkerStop;

class CReadImapThread : public QThread {
public:
    CReadImapThread();
    ~CReadImapThread() override;

    void setFolder(unsigned folderId) { m_folderId = folderId; }
    unsigned folder() const { return m_folderId; }
    // Ends a running refresh soon (its connection is aborted).
    void stop();

protected:
    void run() override;

private:
    unsigned m_folderId = 0;
    std::unique_ptr<WorkerStop> m_stop;
};

class CReadImapThreadMgr {
public:
    CReadImapThreadMgr() = default;
    ~CReadImapThreadMgr();
    CReadImapThreadMgr(const CReadImapThreadMgr &) = delete;
    CReadImapThreadMgr &operator=(const CReadImapThreadMgr &) = delete;

    // Starts the refresh of the folder when it is not the current one and
    // belongs to an IMAP account. Always 0.
    int setCurrentFolder(unsigned folderId);

    unsigned currentFolder() const { return m_currentFolder; }
    // The folder's thread, null when it has none (tests wait on it).
    CReadImapThread *thread(unsigned folderId) const;

private:
    void startThread(unsigned folderId);
    void setPriorities();

    std::map<unsigned, std::unique_ptr<CReadImapThread>> m_threads;
    unsigned m_currentFolder = 0;
};

// One refresh of the folder, on the caller's thread (what the thread runs).
void RefreshImapFolder(unsigned folderId, WorkerStop &stop);
