#pragma once
// The on-demand body fetch of the mail being opened: when the mail facade
// finds no cached text for a mail it calls selectMail, which runs a
// CReadMailThread for it. The thread reads the stored message, fetches it by
// UID when the store has none (and stores it), turns it into HTML, puts that
// into CMailTextCache and posts (1,12) with the mail id.
//
// Used from the GUI thread only. It owns its workers (one per mail, reused
// until released); its destructor stops them and waits for them.

#include "util/KeyedWorkers.h"

class WorkerStop;

// A mail's body worker: the same object runs every fetch of the mail.
using CReadMailThread = KeyedWorkers::Worker;

class CReadMailThreadMgr {
public:
    virtual ~CReadMailThreadMgr();

    // Starts the fetch of the mail unless it is the current one. Always 0.
    virtual int selectMail(unsigned mailId);
    // After a cache hit: forgets the finished workers, the mail's among them.
    virtual void releaseFinished(unsigned mailId);
    // Stops every fetch and waits for them (a fetch in the network is
    // aborted); later selects start none.
    void stopAll();

    unsigned currentMail() const { return m_currentMail; }
    // The mail's worker, null when it has none (tests).
    CReadMailThread *thread(unsigned mailId) { return m_workers.worker(static_cast<int>(mailId)); }

protected:
    // Runs the mail's worker (tests of the facade put a recorder here).
    virtual void startThread(unsigned mailId);

    unsigned m_currentMail = 0;

private:
    KeyedWorkers m_workers{KeyedWorkers::Ended::Kept};
};

// The body of one mail as the thread makes it (on the caller's thread):
// fetched when missing, parsed, cached, announced.
void FetchMailBody(unsigned mailId, WorkerStop &stop);

// The start-up fetch of every IMAP body still missing: one background worker,
// one connection per account; an account whose login is refused is skipped.
void StartBodyFetchThread();
// What the worker runs.
void BodyFetchThreadProc(WorkerStop &stop);
