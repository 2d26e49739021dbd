#pragma once
// The on-demand body fetch of the mail being opened: when the mail facade
// finds no cached text for a mail it calls selectMail, which runs a
// CReadMailThread for it. The thread reads the stored message, fetches it by
// UID when the store has none (and stores it), turns it into HTML, puts that
// into CMailTextCache and posts (1,12) with the mail id.
//
// Used from the GUI thread only. It owns its threads (one per mail, reused);
// its destructor stops them and waits for them.

#include <QThread>

#include <map>
#include <memory>

class WorkerStop;

class CReadMailThread : public QThread {
public:
    CReadMailThread();
    ~CReadMailThread() override;

    void setMail(unsigned mailId) { m_mailId = mailId; }
    void stop();

protected:
    void run() override;

private:
    unsigned m_mailId = 0;
    std::unique_ptr<WorkerStop> m_stop;
};

class CReadMailThreadMgr {
public:
    CReadMailThreadMgr() = default;
    virtual ~CReadMailThreadMgr();
    CReadMailThreadMgr(const CReadMailThreadMgr &) = delete;
    CReadMailThreadMgr &operator=(const CReadMailThreadMgr &) = delete;

    // Starts the fetch of the mail unless it is the current one. Always 0.
    virtual int selectMail(unsigned mailId);
    // After a cache hit: frees the finished threads, the mail's first.
    virtual void releaseFinished(unsigned mailId);

    unsigned currentMail() const { return m_currentMail; }
    // The mail's thread, null when it has none (tests).
    CReadMailThread *thread(unsigned mailId) const;

protected:
    // Runs the mail's thread (tests of the facade put a recorder here).
    virtual void startThread(unsigned mailId);
    void setPriorities();

    unsigned m_currentMail = 0;

private:
    std::map<unsigned, std::unique_ptr<CReadMailThread>> m_threads;
};

// The body of one mail as the thread makes it (on the caller's thread):
// fetched when missing, parsed, cached, announced.
void FetchMailBody(unsigned mailId, WorkerStop &stop);

// The start-up fetch of every IMAP body still missing: one background worker,
// one connection per account; an account whose login is refused is skipped.
void StartBodyFetchThread();
// What the worker runs.
void BodyFetchThreadProc(WorkerStop &stop);
