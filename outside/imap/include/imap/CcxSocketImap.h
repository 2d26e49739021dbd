#pragma once
// One IMAP connection: connect, log in, then work on mailboxes and messages.
// Answers are parsed by libetpan, but for header fetches and the searches
// before them, which the engine reads itself (the bulk of a receive pass).
//
// Security: with setSsl(true) the connection uses implicit TLS; without it,
// Connect upgrades with STARTTLS whenever the server offers it. Either way
// the certificate chain and host name are verified; a refused upgrade, a
// failed handshake or a refused certificate fails Connect (ConnectionLost),
// never falling back to plain text. A plain login happens only when the
// server offers no upgrade, and never when it says LOGINDISABLED (Login then
// fails with Refused). Passwords and LOGIN lines are never logged.
//
// An object serves one task on one thread; objects share nothing, so any
// number of them may work on different threads at once. Abort() is the only
// call allowed from another thread.
//
// Mailbox names are the server's names with "/" between levels (the engine
// translates to and from the server's own separator) and non-ASCII
// characters in modified UTF-7, as ListMailboxes gives them.
//
// Failures: every operation returns false or null; GetError() then tells why
// (the codes below) and lastErrorText() gives a readable text, the server's
// own where it sent one. A dropped connection, a time-out, a TLS failure or
// an answer that cannot be parsed gives ConnectionLost and closes the
// connection; later operations fail the same way without touching the network.
//
// Time-out: 60 seconds of silence by default (setTimeout). A failed command
// closes the connection at once, without LOGOUT, so a silent server costs
// one time-out. Messages and answers are accepted up to 256 MiB and lines up
// to 16 MiB; a larger answer fails as ConnectionLost, a literal too large as
// soon as the server announces it.
//
// Fetching a message or its header never sets its \Seen flag (BODY.PEEK).
// Expunge removes only the messages this connection marked \Deleted in the
// selected mailbox, so a message another client marked for deletion is not
// removed on its behalf: by UID EXPUNGE where the server offers UIDPLUS,
// else by a plain EXPUNGE only while no other message carries \Deleted.

#include "imap/CcxEmail.h"
#include "imap/CcxEmailBundle.h"
#include "imap/CcxImapMailBox.h"
#include "imap/CcxMessageSet.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum CcxImapError : int {
    CcxImapNoError = 0,
    CcxImapNoSuchMessage = 1,     // the UID is not in the selected mailbox
    CcxImapConnectionLost = 2,    // connection failed, dropped, timed out, TLS refused, bad answer
    CcxImapAccountLocked = 3,     // the server refuses the account itself
    CcxImapLoginRefused = 4,      // no such user or wrong password
    CcxImapNoSuchMailbox = 5,
    CcxImapRefused = 6,           // the server said NO for another reason
    CcxImapMailboxExists = 7,
    CcxImapMailboxHasChildren = 8,
    CcxImapBadArgument = 9,       // a call the engine cannot send (bad criteria, no mailbox selected...)
    CcxImapTryCreate = 10,        // COPY or APPEND to a mailbox the server lacks but would create
    CcxImapAnswerBelied = 11,     // an answer its own mailbox belies; nothing is taken from it
    CcxImapExpungeWaits = 12,     // Expunge without UIDPLUS beside another client's \Deleted message
};

// What FetchFlags lists of a UID range: the UIDs the mailbox holds there and
// those of them read (\Seen) and starred (\Flagged), each ascending.
struct CcxFlagListing {
    std::vector<uint64_t> uids;
    std::vector<uint64_t> seen;
    std::vector<uint64_t> flagged;
};

class CcxSocketImap {
public:
    CcxSocketImap();
    virtual ~CcxSocketImap(); // closes the connection without logging out
    CcxSocketImap(const CcxSocketImap &) = delete;
    CcxSocketImap &operator=(const CcxSocketImap &) = delete;

    // Before Connect: implicit TLS, and the time-out in seconds (minimum 1).
    void setSsl(bool ssl);
    void setTimeout(int seconds);

    bool Connect(const std::string &host, int port);
    bool Login(const std::string &user, const std::string &password);
    bool Noop();
    bool Logout();

    // Selectable mailboxes below `reference` (empty: all). A full listing
    // without INBOX is taken as a broken answer (null, ConnectionLost), so a
    // server's hiccup never looks like the loss of every folder.
    std::unique_ptr<CcxImapMailBox> ListMailboxes(const std::string &reference);
    bool SelectMailbox(const std::string &name);
    // Number of messages in the mailbox (STATUS), nothing on failure.
    std::optional<uint64_t> StatusOfMailbox(const std::string &name);
    bool CreateMailbox(const std::string &name);
    bool RenameMailbox(const std::string &oldName, const std::string &newName);
    bool DeleteMailbox(const std::string &name);

    // Searches the selected mailbox. `criteria` is a list of search keys:
    // "UID <set>", a message-number set, and the flag keys ALL, SEEN, UNSEEN,
    // FLAGGED, UNFLAGGED, DELETED, UNDELETED, ANSWERED, DRAFT; a set is
    // ranges "n", "n:m", "n:*" joined by ",". With `byUid` the answer holds
    // UIDs, else message numbers. Note that IMAP reads "n:*" with n above the
    // highest number as "highest:n", so the answer then holds the highest.
    // A UID search of one range ("UID n:m", "UID n:*") that finds nothing in
    // a mailbox whose EXISTS count is above zero is answered from the UIDs
    // listed by message number (FETCH 1:* (UID)) instead: some servers answer
    // such searches with nothing. The first such answer of a connection is
    // logged. Once a connection's searches disagreed with its mailbox so (or
    // DistrustSearches was called), its later searches of one UID range are
    // answered by listing the range (UID FETCH a:b (UID)), which such servers
    // answer right. A listing with more messages than its range or the
    // mailbox's EXISTS count can hold fails the search (AnswerBelied).
    std::unique_ptr<CcxMessageSet> Search(const std::string &criteria, bool byUid = true);
    // Whether the connection's UID searches are answered by listing instead.
    bool SearchesDisagree() const;
    // From now on the connection answers its searches of one UID range by
    // listing: the caller found a search answer that the mailbox belies.
    void DistrustSearches();
    // The message number of the message with that UID; NoSuchMessage if none.
    std::optional<uint64_t> SearchSIDByUID(uint64_t uid);

    // UID, size, flags and header text of the message with that UID
    // (NoSuchMessage when there is none), or of every message with a UID in
    // [firstUid, lastUid] (lastUid 0: no upper bound): in one round trip, or
    // in a mailbox of more than 1000 messages a UID SEARCH of the range and
    // one UID FETCH per 1000 of its messages, so no answer grows too large;
    // those fetches go out together.
    std::unique_ptr<CcxEmailBundle> FetchHeaders(uint64_t uid);
    std::unique_ptr<CcxEmailBundle> FetchHeaders(uint64_t firstUid, uint64_t lastUid);
    // The headers of a block of at most 1000 UIDs as a receive pass walks new
    // mail: a NOOP, then what FetchHeaders of the block's range sends (in a
    // mailbox of more than 1000 messages a UID SEARCH of the range and one
    // UID FETCH of the block's own UIDs), all in one write and read in
    // turn. The messages the server still has (none: an empty bundle);
    // null on failure. A refused NOOP is no failure.
    std::unique_ptr<CcxEmailBundle> FetchHeaderBlock(const std::vector<uint64_t> &uids);
    // Several such blocks asked in one write (each block's commands as
    // FetchHeaderBlock sends them, in turn), so the server answers them
    // without waiting between blocks: `each` gets a block's index and the
    // headers of it the server still has (the bundle is the callee's to
    // keep) as soon as that block's fetch is answered. False on failure;
    // blocks handed over before stay handed over. A refused NOOP is no
    // failure.
    using HeadersOfBlock = std::function<void(size_t block, std::unique_ptr<CcxEmailBundle> &headers)>;
    bool FetchHeaderBlocks(const std::vector<std::vector<uint64_t>> &blocks, const HeadersOfBlock &each);
    // The whole message with that UID; NoSuchMessage when there is none.
    std::unique_ptr<QByteArray> FetchUIDAsMime(uint64_t uid);
    // The whole messages with these UIDs (at most 1000) in one round trip:
    // (UID, text) of each the server still has, the others left out; nothing
    // on failure. The whole answer counts against the 256 MiB bound, so a
    // caller asks for as many as fit.
    std::optional<std::vector<std::pair<uint64_t, std::string>>> FetchUIDsAsMime(const std::vector<uint64_t> &uids);
    // UID, size and read and star state, without any text, of the messages
    // with these UIDs (at most 1000) the server still has, in one round
    // trip; null on failure.
    std::unique_ptr<CcxEmailBundle> FetchSizes(const std::vector<uint64_t> &uids);
    // The whole messages of `asks` (each at most 1000 UIDs) with their UID,
    // size and read and star state (the text in getMime), all asked in one
    // write and their answers read in turn. `each` gets an ask's index and
    // the messages of it the server still has as soon as that ask's answer
    // is complete; a server may complete pipelined asks in any order, so a
    // message that comes early waits for its ask. False on failure, asks
    // handed over before staying handed over. The caller bounds what it asks
    // at once (every message of an ask not yet complete is held).
    using MessagesOfAsk = std::function<void(size_t ask, std::vector<CcxEmail> &messages)>;
    bool FetchMessages(const std::vector<std::vector<uint64_t>> &asks, const MessagesOfAsk &each);
    // UID and read and star state of every message with a UID in
    // [firstUid, lastUid] (UID FETCH a:b (UID FLAGS)); false on failure.
    // Servers that read a bounded UID search as message numbers answer this
    // right. A caller may take a UID missing here for a message gone, so the
    // listing is taken only when it agrees with the mailbox: its messages
    // are numbered one after another, in the order of their UIDs, within the
    // EXISTS count, and the messages numbered next to them (one FETCH n (UID)
    // of the two; for an empty listing, a halving search of a few such
    // fetches) lie outside the range. A listing cut short, empty, or longer
    // than the range or the mailbox can hold fails with AnswerBelied (logged)
    // and the session goes on; so does one during which the mailbox changed.
    // What the answer holds is bounded by the range and the EXISTS count,
    // whatever the server sends.
    bool FetchFlags(uint64_t firstUid, uint64_t lastUid, CcxFlagListing &out);
    // Whether the selected mailbox holds the message with that UID (UID FETCH
    // n (UID)): false with NoSuchMessage when it does not, with another code
    // when the server could not tell. A server that refuses the fetch (BAD or
    // NO: some answer so for a UID they no longer hold) is asked by message
    // number, halving the EXISTS count (FETCH n (UID), a few looks), and the
    // message is taken for gone only when that numbering lacks it.
    bool HoldsMessage(uint64_t uid);
    // Sum of the sizes of the messages numbered first..last.
    std::optional<uint64_t> FetchMimeSizeBySeq(uint64_t first, uint64_t last);

    // Sets (value 1) or clears (0) "SEEN", "FLAGGED", "DELETED", "ANSWERED"
    // or "DRAFT" on the message with that UID.
    bool SetFlag(uint64_t uid, const std::string &flag, int value);
    bool Copy(uint64_t uid, const std::string &target);
    // Removes the messages this connection marked \Deleted in the selected
    // mailbox (none: nothing is sent). Without UIDPLUS, where another
    // message carries \Deleted too, nothing is removed and the marks stay:
    // false with ExpungeWaits, to be tried again when they are alone.
    bool Expunge();
    // Appends mail.getMime() to `target`, with \Seen and \Flagged as the
    // mail's getSeen and getStar say.
    bool AppendMail(const std::string &target, const CcxEmail &mail);

    int GetError() const;
    std::string lastErrorText() const;

    // Makes the operation running on another thread, and every later one,
    // fail at once with ConnectionLost.
    void Abort();

protected:
    struct Impl;
    std::unique_ptr<Impl> d;
};
