#pragma once
// The mail agent: watches the IMAP accounts handed to it and reports what it
// sees through one callback.
//
// How it works: every account handed over with ImapAutoRListAcct gets its own
// thread and connection. The thread lists the account's folders with their
// message counts right away and then, with timed receive on, every interval;
// with timed receive off it lists once per hand-over. Each complete listing
// is reported as event 1 with a MailBox; a listing that fails half-way is not
// reported (a partial list would make the receiver drop folders). Failures
// are reported as event 8 with an error code, once per change from working to
// failing:
//   1  the server refuses the account itself (locked or disabled)
//   2  wrong user name or password; the account is then not tried again
//      until it is handed over anew (a new password), so a wrong password
//      never locks the account on the server
//   6  the server cannot be reached
//   7  the server failed (TLS refused, connection dropped, time-out, bad answer)
// The account text of every event is the user key of the hand-over.
//
// Security: with the account's SSL flag the connection uses implicit TLS;
// without it, STARTTLS whenever the server offers it. Either way the
// certificate and host name are verified, and a failed upgrade is a failure
// (code 7), never a fall-back to plain text. A hand-over without the flag
// takes port 993 as implicit TLS and any other port as STARTTLS when offered.
//
// Callbacks are never made by two threads at once, so the receiver needs no
// lock of its own. After UnInit returns no callback runs or starts; UnInit
// stops every connection at once, even in the middle of a slow answer. It
// must not be called from inside the callback.
//
// The agent reports no per-message events (deleted or re-flagged mails): the
// receive passes and the folder refresh reconcile mails folder by folder.

#include "imap/MailBox.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

// The record some agent events carry (events about one mail or folder).
struct ImapAgentEvent {
    QString uid;        // the mail's server UID as decimal text
    int number = 0;     // the event id current when the account was handed over
    QString folderPath; // the folder's server path
    QString command;    // what was done, e.g. "UIDFetchHeader UID=42"
};

// code, object (MailBox* for event 1), account text, extra (int* error for event 8)
using mailAgentCallback = void (*)(int code, void *data, const char *account, void *extra);

class mailAgent {
public:
    static mailAgent *GetInstance();

    // The event id that the next hand-overs put into their event records.
    void SetEventID(int64_t id);
    int Init();   // 0; a second call changes nothing
    int UnInit(); // 0; forgets every account
    int ImapRegisterCB(mailAgentCallback callback); // 0

    // Hands an account over: `userKey` is its address, "@" and its incoming
    // host; `port` is decimal text. A second hand-over of the same key
    // replaces its settings and lists at once. With `timed` the interval is
    // 1 minute to a year (written back to `minutes`). Returns 0, or -1 when
    // the agent is not initialised or the key or port is malformed.
    int ImapAutoRListAcct(const std::string &userKey, const std::string &password, const std::string &port,
                          bool &timed, int &minutes);
    // The same with the account's incoming SSL flag, used as the engine's setSsl.
    int ImapAutoRListAcct(const std::string &userKey, const std::string &password, const std::string &port,
                          bool ssl, bool &timed, int &minutes);

    ~mailAgent();

private:
    mailAgent();
    struct Impl;
    std::unique_ptr<Impl> d;
};
