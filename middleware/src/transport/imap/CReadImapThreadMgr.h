#pragma once
// The refresh of the folder the user opens in the mail list: one thread per
// folder brings the stored copy of that folder in line with the server in a
// single pass (new headers, mails gone from the server, read and star state),
// leaving alone what queued commands are still to change on the server.
// The mail-list facade holds the manager and calls setCurrentFolder on its
// own thread for every IMAP folder the user opens.
//
// The manager owns its workers, one per folder, reused for every later
// refresh of that folder; stop() and its destructor stop them and wait for
// them.

#include "util/KeyedWorkers.h"

class WorkerStop;

// A folder's refresh worker: the same object runs every refresh of the folder.
using CReadImapThread = KeyedWorkers::Worker;

class CReadImapThreadMgr {
public:
    ~CReadImapThreadMgr();

    // Starts the refresh of the folder when it is not the current one and
    // belongs to an IMAP account. Always 0.
    int setCurrentFolder(unsigned folderId);

    // The core's stop: every refresh is stopped (its socket aborted) and
    // waited for; later ones are dropped.
    void stop() { m_workers.stopAll(); }

    unsigned currentFolder() const { return m_currentFolder; }
    // The folder's worker, null when it has none (tests wait on it).
    CReadImapThread *thread(unsigned folderId) { return m_workers.worker(static_cast<int>(folderId)); }

private:
    void startThread(unsigned folderId);

    KeyedWorkers m_workers{KeyedWorkers::Ended::Kept};
    unsigned m_currentFolder = 0;
};

// One refresh of the folder, on the caller's thread (what the thread runs).
void RefreshImapFolder(unsigned folderId, WorkerStop &stop);
