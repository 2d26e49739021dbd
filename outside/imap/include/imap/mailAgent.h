#pragma once
// The mail agent: watches the IMAP accounts handed to it and reports what it
// sees through one callback.
//
// How it works: every account handed over with ImapAutoRListAcct gets its own
// thread and connection. The thread looks at the account right away and
// then, with timed receive on, every interval; with timed receive off it
// looks once per hand-over. A look lists the folders with one short command
// each (STATUS for messages, UIDVALIDITY and UIDNEXT; where the server offers
// CONDSTORE, EXAMINE, whose answer also tells HIGHESTMODSEQ) and compares
// with the last look. The first look sets the
// baseline and reports only the listing. Later looks report, in this order:
//   2, 3, 4  a folder created, renamed or deleted on the server: the object
//            is an ImapAgentEvent whose command is
//              Create Folder "name"   Rename Folder "old" "new"
//              Delete Folder "name"
//            (server names with "/" between levels, as the server gave them,
//            modified UTF-7 or not), the extra an int status, always 0. A
//            name with a double quote in it cannot be told so: its change is
//            left to the listing.
//            A vanished and an appeared folder with the same UIDVALIDITY,
//            claimed by no other folder, are a rename; anything doubtful
//            (two folders with one UIDVALIDITY, a folder whose UIDVALIDITY
//            changed) is a deletion and a creation, so no mail is ever
//            moved into the wrong folder. Renames come first, then
//            deletions (children first), then creations (parents first).
//   1        the listing, a MailBox. A listing that fails half-way is not
//            reported (a partial list would make the receiver drop folders).
//   9        per folder, a message expunged since the last look: the object
//            an ImapAgentEvent with the UID and the folder's server path.
//   11       per folder, a message whose flags changed: the same record, the
//            extra an int: 1 read, 2 unread, 3 starred, 4 not starred. With
//            QRESYNC the server tells the current flags of the changed
//            messages, so both the read and the star state are reported.
// Messages that arrived since the last look get no event: the receive
// passes fetch them.
//
// Cost: with QRESYNC (CONDSTORE with expunge reporting) an unchanged folder
// costs the EXAMINE of the listing and nothing else; a changed one a SELECT
// and one UID FETCH ... (CHANGEDSINCE ... VANISHED) of what changed. What is
// kept per folder is UIDVALIDITY, UIDNEXT and HIGHESTMODSEQ. Without QRESYNC
// the UIDs and flags of the folder are kept and compared with a full
// UID FETCH (FLAGS), skipped while HIGHESTMODSEQ is unchanged where the server
// has CONDSTORE (CONDSTORE alone cannot tell which UIDs were expunged).
//
// The agent reports no header counts (codes 12, 13) and no counts of older
// mail (code 14): it fetches no headers and cannot know which older mails the
// store already holds, and a wrong count would overwrite the one the server
// folder numbering establishes.
//
// Failures are reported as event 8 with an error code, once per outage: a
// connection dropped in the middle of a look (7) and the failed connects
// after it (6) are one report; a refused login is always reported. What was
// looked at before a failure stays looked at; the rest is looked at next time.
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
// Tests may shorten the interval's minute with the environment variable
// ORVANA_AGENT_MINUTE_MS (milliseconds, at least 10).

#include "imap/MailBox.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

// The codes of the callback, as described above; 12 to 14 are the core's own
// calls of its callback (header counts and counts of older mail).
enum MailAgentCode : int {
    kAgentListed = 1,
    kAgentFolderCreated = 2,
    kAgentFolderRenamed = 3,
    kAgentFolderDeleted = 4,
    kAgentAccountError = 8,
    kAgentMailExpunged = 9,
    kAgentFlagsChanged = 11,
    kAgentHeaderCountsDone = 12,
    kAgentHeaderCounted = 13,
    kAgentOlderMailCounted = 14,
};

// The error of event 8.
enum MailAgentError : int {
    kAgentAccountRefused = 1,
    kAgentWrongLogin = 2,
    kAgentUnreachable = 6,
    kAgentServerFailed = 7,
};

// The change of event 11.
enum MailAgentFlagChange : int {
    kAgentNowRead = 1,
    kAgentNowUnread = 2,
    kAgentNowStarred = 3,
    kAgentNowNotStarred = 4,
};

// The record of events 2, 3, 4, 9 and 11 (about one folder or mail); valid
// during the callback only.
struct ImapAgentEvent {
    QString uid;        // the mail's server UID as decimal text
    int number = 0;     // the event id current when the account was handed over
    QString folderPath; // the folder's server path
    QString command;    // what was done, e.g. "Create Folder \"Work\"", "UIDExpunge UID=42"
};

// code, object (MailBox* for event 1, ImapAgentEvent* for 2, 3, 4, 9, 11),
// account text, extra (int* status for 2 to 4, error for 8, change for 11)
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
