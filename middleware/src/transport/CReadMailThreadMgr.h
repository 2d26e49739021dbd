#pragma once
// The body threads of the mails the reader asks for, as the mail facade
// (IMail) calls them: select a mail whose body is not cached yet, and let go
// of threads that have finished. Only this calling side is here; until the
// body download exists, selecting a mail starts nothing. Virtual so that
// tests can record what IMail asks.

class CReadMailThreadMgr {
public:
    virtual ~CReadMailThreadMgr() = default;

    // Makes the mail current and starts its body thread unless it is the
    // current mail already. Always 0.
    virtual int selectMail(unsigned mailId)
    {
        m_currentMail = mailId;
        return 0;
    }
    // Frees the mail's thread when it has finished, and every other thread
    // that no longer runs.
    virtual void releaseFinished(unsigned mailId) { (void)mailId; }

protected:
    unsigned m_currentMail = 0;
};
