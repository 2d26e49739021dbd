#include "imap/CcxSocketImap.h"

#include "ImapLog.h"
#include "ImapResponses.h"
#include "ImapWatchConnection.h"
#include "SearchCriteria.h"
#include "mailnet/NetStream.h"

#include <libetpan/libetpan.h>
#include <log4cpp/Category.hh>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

// No answer the engine waits for may be larger than this (a whole message,
// or a batch of headers).
constexpr uint64_t kMaxAnswerBytes = 256ull << 20;
// Headers of at most this many messages are asked in one command when the
// mailbox is larger: the headers of a whole large mailbox may not fit one answer.
constexpr size_t kHeaderBatch = 1000;
// Most whole messages asked in one command.
constexpr size_t kMaxWholeBatch = 1000;
// Longest line outside literals (a SEARCH answer for a million messages fits).
constexpr uint64_t kMaxLineBytes = 16ull << 20;
// Longest mailbox name and most mailboxes taken from a listing.
constexpr size_t kMaxMailboxName = 1024;
constexpr size_t kMaxMailboxes = 20000;
// Halvings by message number made for one message before a mailbox that
// keeps changing under them is given up (the message is then not taken for gone).
constexpr int kNumberingRounds = 3;

// Most expunged UIDs taken from one VANISHED answer (its ranges are expanded).
constexpr size_t kMaxVanished = 1000000;

std::string upper(std::string text)
{
    for (char &ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

bool hasControlBytes(const std::string &text)
{
    return std::any_of(text.begin(), text.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return byte < 0x20 || byte == 0x7f;
    });
}

bool hasLineBreak(const std::string &text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

template <typename T, typename F>
void forEach(clist *list, F f)
{
    if (!list)
        return;
    for (clistiter *it = clist_begin(list); it; it = clist_next(it))
        f(static_cast<T *>(clist_content(it)));
}

struct FetchedMessage {
    uint64_t uid = 0;
    uint64_t size = 0;
    bool hasSize = false;
    bool seen = false;
    bool flagged = false;
    bool hasSection = false;
    std::string section;
};

FetchedMessage readMessage(mailimap_msg_att *msg)
{
    FetchedMessage m;
    forEach<mailimap_msg_att_item>(msg->att_list, [&](mailimap_msg_att_item *item) {
        if (item->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC && item->att_data.att_dyn) {
            forEach<mailimap_flag_fetch>(item->att_data.att_dyn->att_list, [&](mailimap_flag_fetch *ff) {
                if (ff->fl_type != MAILIMAP_FLAG_FETCH_OTHER || !ff->fl_flag)
                    return;
                if (ff->fl_flag->fl_type == MAILIMAP_FLAG_SEEN)
                    m.seen = true;
                else if (ff->fl_flag->fl_type == MAILIMAP_FLAG_FLAGGED)
                    m.flagged = true;
            });
        } else if (item->att_type == MAILIMAP_MSG_ATT_ITEM_STATIC && item->att_data.att_static) {
            mailimap_msg_att_static *att = item->att_data.att_static;
            switch (att->att_type) {
            case MAILIMAP_MSG_ATT_UID:
                m.uid = att->att_data.att_uid;
                break;
            case MAILIMAP_MSG_ATT_RFC822_SIZE:
                m.size = att->att_data.att_rfc822_size;
                m.hasSize = true;
                break;
            case MAILIMAP_MSG_ATT_BODY_SECTION:
                if (att->att_data.att_body_section) {
                    const mailimap_msg_att_body_section *body = att->att_data.att_body_section;
                    m.hasSection = true;
                    if (body->sec_body_part)
                        m.section.assign(body->sec_body_part, body->sec_length);
                }
                break;
            default:
                break;
            }
        }
    });
    return m;
}

mailimap_set *singleSet(uint64_t number)
{
    return number >= 1 && number <= UINT32_MAX ? mailimap_set_new_single(static_cast<uint32_t>(number)) : nullptr;
}

} // namespace

struct CcxSocketImap::Impl {
    bool ssl = false;
    int timeout = 60;
    mailnet::Endpoint endpoint;
    const std::shared_ptr<mailnet::StreamStatus> status = std::make_shared<mailnet::StreamStatus>();
    mailimap *imap = nullptr;
    bool encrypted = false; // implicit TLS or upgraded
    bool loggedIn = false;
    char delimiter = '/';
    bool delimiterKnown = false;
    bool selected = false;
    std::string selectedName;       // the server's name of the selected mailbox
    std::set<uint32_t> deletedUids; // \Deleted set by this connection in the selected mailbox
    bool capabilitiesAfterLogin = false; // asked anew after login (mail agent)
    bool qresyncEnabled = false;
    bool searchDisagreementLogged = false; // once per connection
    bool searchesDistrusted = false;       // range searches answered by listing
    int error = CcxImapNoError;
    std::string errorText;

    ~Impl() { close(); }

    // Drops the connection without a word to the server: libetpan's free
    // would send LOGOUT on a stream still open and wait for its answer.
    void close()
    {
        if (imap) {
            if (imap->imap_stream) {
                mailstream_close(imap->imap_stream);
                imap->imap_stream = nullptr;
            }
            mailimap_free(imap);
            imap = nullptr;
        }
        encrypted = false;
        loggedIn = false;
        selected = false;
        delimiterKnown = false;
        deletedUids.clear();
        forgetNumbering();
        capabilitiesAfterLogin = false;
        qresyncEnabled = false;
        searchDisagreementLogged = false;
        searchesDistrusted = false;
    }

    bool fail(int code, const std::string &text)
    {
        error = code;
        errorText = text;
        return false;
    }

    bool succeed()
    {
        error = CcxImapNoError;
        errorText.clear();
        return true;
    }

    // Before a command: the session must be open (and logged in, with a
    // mailbox selected, when asked). Starts the read budget of its answer.
    bool ready(bool needLogin = true, bool needSelected = false)
    {
        if (!imap)
            return fail(CcxImapConnectionLost, "not connected to the server");
        if (needLogin && !loggedIn)
            return fail(CcxImapBadArgument, "not logged in");
        if (needSelected && !selected)
            return fail(CcxImapBadArgument, "no mailbox is selected");
        status->resetBudget(kMaxAnswerBytes);
        return true;
    }

    std::string serverText() const
    {
        return imap && imap->imap_response ? std::string(imap->imap_response) : std::string();
    }

    std::string responseCode() const
    {
        if (imap && imap->imap_response_info && imap->imap_response_info->rsp_atom)
            return upper(imap->imap_response_info->rsp_atom);
        return {};
    }

    // Turns libetpan's result of `command` into the engine's error state.
    bool check(int r, const std::string &command)
    {
        noteCountOfAnswer();
        switch (r) {
        case MAILIMAP_NO_ERROR:
        case MAILIMAP_NO_ERROR_AUTHENTICATED:
        case MAILIMAP_NO_ERROR_NON_AUTHENTICATED:
            return succeed();
        case MAILIMAP_ERROR_MEMORY:
            return lost("out of memory while reading the answer to " + command + " from "
                        + mailnet::describe(endpoint));
        case MAILIMAP_ERROR_STREAM:
        case MAILIMAP_ERROR_CONNECTION_REFUSED:
        case MAILIMAP_ERROR_SSL:
        case MAILIMAP_ERROR_FATAL:
        case MAILIMAP_ERROR_DONT_ACCEPT_CONNECTION: {
            std::string text = status->lastError();
            if (text.empty() || r == MAILIMAP_ERROR_FATAL || r == MAILIMAP_ERROR_DONT_ACCEPT_CONNECTION) {
                const std::string said = serverText();
                text = "the server " + mailnet::describe(endpoint) + " ended the session"
                       + (said.empty() ? std::string() : ": " + said);
            }
            return lost(text);
        }
        case MAILIMAP_ERROR_PARSE:
            // The stream position is unknown after an answer libetpan cannot
            // read: the session cannot go on.
            return lost("the server " + mailnet::describe(endpoint) + " sent an answer to " + command
                        + " that cannot be read");
        case MAILIMAP_ERROR_BAD_STATE:
            return fail(CcxImapBadArgument, command + " is not possible in this state of the session");
        case MAILIMAP_ERROR_INVAL:
            return fail(CcxImapBadArgument, command + " was given a value the server cannot take");
        default:
            break;
        }
        // libetpan keeps TRYCREATE apart from the other atoms.
        const bool tryCreate = imap && imap->imap_response_info && imap->imap_response_info->rsp_trycreate;
        return refused(tryCreate ? "TRYCREATE" : responseCode(), serverText(), command);
    }

    // A tagged NO, or BAD: the session is still in step with the server.
    bool refused(const std::string &code, const std::string &text, const std::string &command)
    {
        int kind = CcxImapRefused;
        if (code == "NONEXISTENT")
            kind = CcxImapNoSuchMailbox;
        else if (code == "ALREADYEXISTS")
            kind = CcxImapMailboxExists;
        else if (code == "HASCHILDREN")
            kind = CcxImapMailboxHasChildren;
        else if (code == "TRYCREATE")
            kind = CcxImapTryCreate;
        return fail(kind, command + " refused by the server: " + text);
    }

    bool lost(const std::string &text)
    {
        imapLog().warn("IMAP %s: %s", mailnet::describe(endpoint).c_str(), text.c_str());
        close();
        return fail(CcxImapConnectionLost, text);
    }

    // Commands the engine sends and reads itself, several in flight (the
    // header fetches): each line goes out with the next of libetpan's tags,
    // and the answers are read in the order the commands went.
    std::string send(const std::string &command)
    {
        const std::string tag = std::to_string(++imap->imap_tag);
        const std::string line = tag + " " + command + "\r\n";
        if (mailstream_write(imap->imap_stream, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return {};
        return tag;
    }
    bool flush() { return mailstream_flush(imap->imap_stream) == 0; }
    bool sendFailed()
    {
        const std::string text = status->lastError();
        return lost(text.empty() ? "sending to " + mailnet::describe(endpoint) + " failed" : text);
    }

    enum class Answer { Ok, Refused, Lost };
    // Reads until one of the commands sent with `tags` and not yet `done`
    // completes (`which`: a server may complete pipelined commands in any
    // order), handing each untagged response other than EXISTS, EXPUNGE,
    // VANISHED and BYE to `untagged`, which says whether it could be read;
    // those three keep the EXISTS count, and the changes they make to the
    // numbering are counted in numberingNews.
    // `whats` name the commands in errors.
    template <typename F>
    Answer readAnswer(imapwire::ResponseReader &reader, const std::vector<std::string> &tags,
                      const std::vector<bool> &done, const std::vector<std::string> &whats, size_t &which,
                      F &&untagged);
    std::string response; // the one being read, kept for its capacity

    bool ensureDelimiter()
    {
        if (delimiterKnown)
            return true;
        clist *list = nullptr;
        if (!check(mailimap_list(imap, "", "", &list), "LIST"))
            return false;
        forEach<mailimap_mailbox_list>(list, [&](mailimap_mailbox_list *mb) {
            if (!delimiterKnown && mb->mb_delimiter) {
                delimiter = mb->mb_delimiter;
                delimiterKnown = true;
            }
        });
        if (list)
            mailimap_list_result_free(list);
        delimiterKnown = true; // a flat server: names are used as given
        return true;
    }

    // The server's form of a name given with "/" between levels.
    bool toServer(const std::string &name, std::string &out)
    {
        if (name.empty() || hasControlBytes(name) || name.size() > kMaxMailboxName)
            return fail(CcxImapBadArgument, "not a valid mailbox name: \"" + name + "\"");
        out = name;
        // Only a name with levels needs the server's separator (one LIST to learn it).
        if (name.find('/') == std::string::npos)
            return true;
        if (!ensureDelimiter())
            return false;
        if (delimiter != '/')
            std::replace(out.begin(), out.end(), '/', delimiter);
        return true;
    }

    // Capability names are atoms: compared without regard to case.
    bool hasCapability(const char *name) const
    {
        if (!imap || !imap->imap_connection_info || !imap->imap_connection_info->imap_capability)
            return false;
        bool found = false;
        clist *caps = imap->imap_connection_info->imap_capability->cap_list;
        forEach<struct mailimap_capability>(caps, [&](struct mailimap_capability *cap) {
            if (cap->cap_type == MAILIMAP_CAPABILITY_NAME && cap->cap_data.cap_name
                && upper(cap->cap_data.cap_name) == name)
                found = true;
        });
        return found;
    }

    // The server's capabilities anew (after the greeting gave none, or
    // after TLS, when what was said in plain must be forgotten).
    bool refreshCapabilities()
    {
        status->resetBudget(kMaxAnswerBytes);
        mailimap_capability_data *caps = nullptr;
        if (!check(mailimap_capability(imap, &caps), "CAPABILITY"))
            return false;
        if (caps)
            mailimap_capability_data_free(caps);
        return true;
    }

    // STATUS of a mailbox (its server name): the values of `atts` the answer
    // gave; nothing, with the error set, when it failed or gave no count.
    std::map<int, uint32_t> statusOf(const std::string &server, const std::string &name, std::initializer_list<int> wanted)
    {
        std::map<int, uint32_t> values;
        mailimap_status_att_list *atts = mailimap_status_att_list_new_empty();
        bool built = atts != nullptr;
        for (int att : wanted)
            built = built && mailimap_status_att_list_add(atts, att) == MAILIMAP_NO_ERROR;
        if (!built) {
            if (atts)
                mailimap_status_att_list_free(atts);
            fail(CcxImapConnectionLost, "out of memory");
            return values;
        }
        mailimap_mailbox_data_status *data = nullptr;
        const int r = mailimap_status(imap, server.c_str(), atts, &data);
        mailimap_status_att_list_free(atts);
        if (!check(r, "STATUS " + name))
            return values;
        if (data) {
            forEach<mailimap_status_info>(data->st_info_list,
                                          [&](mailimap_status_info *info) { values[info->st_att] = info->st_value; });
            mailimap_mailbox_data_status_free(data);
        }
        if (!values.count(MAILIMAP_STATUS_ATT_MESSAGES)) {
            fail(CcxImapConnectionLost, "the server's STATUS answer for " + name + " holds no message count");
            values.clear();
        }
        return values;
    }

    // Without implicit TLS: STARTTLS whenever the server offers it, verified
    // as implicit TLS is; a refusal or a failed handshake ends the
    // connection, never a fall-back to plain text.
    bool secure();

    // One UID FETCH of headers: the UID set as sent, and the bounds of the
    // UIDs its answer may hand over (last 0: no bound).
    struct HeaderAsk {
        std::string set;
        uint64_t first = 0;
        uint64_t last = 0;
    };
    // Sends the fetches of `asks` at once and reads their answers in turn:
    // the messages of each (with a header, within its bounds, not taken
    // yet) go into `bundle`. A refused fetch fails the call once the
    // answers of all are read, so the session stays in step.
    bool fetchHeaders(const std::vector<HeaderAsk> &asks, CcxEmailBundle &bundle, std::set<uint64_t> &taken);
    // What fetchHeaders and FetchMessages share: sends `fetches` (whole
    // commands, `whats` naming them) in one write and reads their answers in
    // turn; every FETCH response goes to `take` (false: unreadable; it may
    // take the section), and `answered` is told each fetch (its index in
    // `fetches`) that completes with OK, as it completes. A refused fetch
    // fails the call once every answer is read, so the session stays in step.
    bool fetchPipelined(const std::vector<std::string> &fetches, const std::vector<std::string> &whats,
                        const std::function<bool(imapwire::FetchedItems &)> &take,
                        const std::function<void(size_t)> &answered);
    // One command of pipelined: its text, what a log calls it, the fetch it
    // is (its index among the fetches; -1 for another command) and whether
    // its refusal fails the call.
    struct Piped {
        std::string text;
        std::string what;
        long fetch = -1;
        bool counts = true;
    };
    // fetchPipelined with the other commands anywhere among the fetches.
    bool pipelined(const std::vector<Piped> &commands, const std::function<bool(imapwire::FetchedItems &)> &take,
                   const std::function<void(size_t)> &answered);
    // What FetchHeaderBlock sends for one block (its NOOP, its search in a
    // large mailbox, its fetch as fetch number `fetch`); false for a block
    // that is not a valid one.
    bool headerBlockCommands(const std::vector<uint64_t> &wanted, long fetch, std::vector<Piped> &commands);
    // The answer to UID SEARCH UID first:last (last 0: "*"), ascending and
    // without repeats; with `within`, only the UIDs in the range (a server
    // answers "n:*" above its highest UID with that UID). False on failure.
    // A search that finds nothing in a mailbox whose EXISTS count is above
    // zero, or finds another count of the whole mailbox ("1:*"), is answered
    // by listUids instead (some servers answer UID searches with nothing, or
    // with ranges off by one).
    bool searchUids(uint64_t first, uint64_t last, bool within, const std::string &what, std::vector<uint64_t> &uids);
    // The UIDs of every message of the selected mailbox, asked by message
    // number (FETCH 1:* (UID)), ascending and without repeats; an answer
    // with more messages than the EXISTS count fails (AnswerBelied).
    bool listUids(std::vector<uint64_t> &uids);
    // One message of a range listing, as small as it can be kept: a hostile
    // answer fills at most the range's bound of these.
    struct Listed {
        uint32_t uid = 0;
        uint32_t number = 0;
        bool seen = false;
        bool flagged = false;
    };
    // The messages of the selected mailbox in first:last (last 0: "*"),
    // asked by UID FETCH (with `flags`: UID FLAGS), in the order of the
    // answer, repeats kept. No more are kept than the range and the EXISTS
    // count can hold; an answer with more fails (AnswerBelied), read to its
    // end so the session stays in step.
    bool listRange(uint64_t first, uint64_t last, bool flags, std::vector<Listed> &listed);
    // The UIDs of the messages numbered `numbers` (FETCH n,m (UID)), as the
    // answer gives them; a number left out stays out of `uidOf`.
    bool uidsAt(const std::vector<uint64_t> &numbers, std::map<uint64_t, uint64_t> &uidOf);
    // Whether the listing of first:last agrees with the mailbox of `held`
    // messages (see FetchFlags); `listed` is sorted by number. False with
    // AnswerBelied when it does not, with another code when the server could
    // not be asked.
    bool listingAgrees(uint64_t first, uint64_t last, std::vector<Listed> &listed, uint64_t held);
    // Halves the message numbers 1..held for the first message whose UID is
    // at least `uid`, one FETCH n (UID) a look (messages are numbered in the
    // order of their UIDs): `found` becomes its UID, 0 when every message
    // lies below. Each look's UID goes to `fits`; one it refuses, or a look
    // whose message is not there, belies the answer to `what`
    // (AnswerBelied). Another code when a look failed.
    bool seekUid(uint64_t uid, uint64_t held, const std::string &what, const std::function<bool(uint64_t)> &fits,
                 uint64_t &found);
    bool belied(const std::string &what, const std::string &why)
    {
        imapLog().warn("IMAP %s: the answer to %s is belied by the mailbox (%s); nothing is taken from it",
                       mailnet::describe(endpoint).c_str(), what.c_str(), why.c_str());
        return fail(CcxImapAnswerBelied, "the answer to " + what + " is belied by the mailbox: " + why);
    }
    // How many changes to the numbering the engine's own reads have met: a
    // change is an EXPUNGE, a VANISHED, or an EXISTS whose count differs from
    // the one known (an EXISTS that repeats it changes nothing). A message
    // number read before a change may name another message after it, even
    // where the count came back to what it was (an expunge and an append
    // reported together).
    uint64_t numberingNews = 0;
    uint64_t selectedCount() const
    {
        const mailimap_selection_info *selection = imap ? imap->imap_selection_info : nullptr;
        return selection && selection->sel_has_exists ? selection->sel_exists : 0;
    }
    // Whether the numbering the engine knows may not be the server's: the
    // count fell without the expunges that make it fall (a server that
    // breaks IMAP; some tell "* 10 EXISTS" of a known 30), or messages went
    // by UID (VANISHED), which says nothing of their numbers. Such a count
    // is no proof that a message is gone: the mailbox is selected again
    // (readNumberingAgain) before a message number is relied on.
    bool numberingUnknown = false;
    // The count the engine last accounted for, and the VANISHED sets told
    // since the mailbox was selected: one told again changes nothing (its
    // messages are gone already), nor does one of expunges from before
    // (EARLIER), whose UIDs the numbering as it stands never held.
    uint64_t accountedCount = 0;
    std::set<std::string, std::less<>> vanishedTold;
    static constexpr size_t kMaxVanishedTold = 64;
    void forgetNumbering()
    {
        numberingUnknown = false;
        accountedCount = selectedCount();
        vanishedTold.clear();
    }
    // After an answer libetpan read: a count that fell further than the
    // expunges it told.
    void noteCountOfAnswer()
    {
        if (!selected || !imap || !imap->imap_selection_info || !imap->imap_selection_info->sel_has_exists)
            return;
        uint64_t expunged = 0;
        if (imap->imap_response_info && imap->imap_response_info->rsp_expunged)
            expunged = static_cast<uint64_t>(clist_count(imap->imap_response_info->rsp_expunged));
        const uint64_t count = selectedCount();
        if (count + expunged < accountedCount) {
            ++numberingNews;
            numberingUnknown = true;
        }
        accountedCount = count;
    }
    // Selects the mailbox anew where its numbering is unknown, keeping what
    // this connection marked deleted there; false (with the error) when the
    // server would not.
    bool readNumberingAgain()
    {
        if (!numberingUnknown)
            return true;
        imapLog().info("IMAP %s: the message count of %s fell without an expunge, or messages went by UID; it is "
                       "read again", mailnet::describe(endpoint).c_str(), selectedName.c_str());
        std::set<std::string, std::less<>> told;
        told.swap(vanishedTold);
        const std::set<uint32_t> marked = deletedUids;
        selected = false;
        if (!check(mailimap_select(imap, selectedName.c_str()), "SELECT " + selectedName))
            return false;
        selected = true;
        deletedUids = marked;
        forgetNumbering();
        vanishedTold.swap(told);
        return true;
    }
    std::unique_ptr<CcxEmailBundle> fetchHeadersInBatches(uint64_t first, uint64_t last);
    bool fetchWhole(mailimap_set *set, const std::set<uint64_t> &wanted, const std::string &what,
                    std::vector<std::pair<uint64_t, std::string>> &out);
};

template <typename F>
CcxSocketImap::Impl::Answer CcxSocketImap::Impl::readAnswer(imapwire::ResponseReader &reader,
                                                            const std::vector<std::string> &tags,
                                                            const std::vector<bool> &done,
                                                            const std::vector<std::string> &whats, size_t &which,
                                                            F &&untagged)
{
    which = 0;
    while (which + 1 < done.size() && done[which])
        ++which;
    const std::string &what = whats[which];
    // A lost session closes the stream: the reader must not touch it after.
    const auto end = [&](const std::string &text) {
        reader.detach();
        lost(text);
        return Answer::Lost;
    };
    const auto unreadable = [&] {
        return end("the server " + mailnet::describe(endpoint) + " sent an answer to " + what + " that cannot be read");
    };
    status->resetBudget(kMaxAnswerBytes);
    for (;;) {
        const imapwire::ResponseReader::Result read = reader.next(response);
        if (read == imapwire::ResponseReader::Unreadable)
            return unreadable();
        if (read != imapwire::ResponseReader::Ok) {
            std::string text = status->lastError();
            if (text.empty())
                text = "the server " + mailnet::describe(endpoint) + " ended the session";
            return end(text);
        }
        imapwire::Response r;
        if (!imapwire::parseResponse(response, r))
            return unreadable();
        switch (r.kind) {
        case imapwire::Response::Tagged:
            which = 0;
            while (which < tags.size() && (done[which] || r.tag != tags[which]))
                ++which;
            if (which == tags.size())
                return unreadable();
            if (r.status == "OK") {
                succeed();
                return Answer::Ok;
            }
            {
                std::string text(r.rest);
                if (!r.code.empty() && !text.empty() && text.front() == '[') {
                    const size_t close = text.find(']');
                    text.erase(0, close == std::string::npos ? text.size() : close + 1);
                    if (!text.empty() && text.front() == ' ')
                        text.erase(0, 1);
                }
                refused(r.code, text, whats[which]);
            }
            return Answer::Refused;
        case imapwire::Response::Bye:
            return end("the server " + mailnet::describe(endpoint) + " ended the session: " + std::string(r.rest));
        case imapwire::Response::Continuation:
            return unreadable();
        case imapwire::Response::Exists: {
            // A server may repeat the count it told before (IMAP allows it at
            // any answer): that moves no message. A count below the one known
            // comes only after the expunges that made it so.
            const bool known = imap->imap_selection_info && imap->imap_selection_info->sel_has_exists;
            if (!known || imap->imap_selection_info->sel_exists != r.number)
                ++numberingNews;
            if (known && selected && r.number < imap->imap_selection_info->sel_exists)
                numberingUnknown = true;
            if (imap->imap_selection_info) {
                imap->imap_selection_info->sel_exists = static_cast<uint32_t>(std::min<uint64_t>(r.number, UINT32_MAX));
                imap->imap_selection_info->sel_has_exists = 1;
            }
            accountedCount = selectedCount();
            break;
        }
        case imapwire::Response::Expunge:
            ++numberingNews;
            if (imap->imap_selection_info && imap->imap_selection_info->sel_exists > 0)
                --imap->imap_selection_info->sel_exists;
            accountedCount = selectedCount();
            break;
        case imapwire::Response::Vanished: {
            // QRESYNC's form of EXPUNGE, by UID: how many of the messages
            // numbered now went is not told (a UID may be one the mailbox
            // never held), so the count is read again before it is relied on.
            bool earlier = false;
            uint64_t gone = 0;
            if (!imapwire::parseVanished(r.rest, earlier, gone))
                return unreadable();
            if (earlier || vanishedTold.count(r.rest))
                break;
            if (vanishedTold.size() < kMaxVanishedTold)
                vanishedTold.insert(std::string(r.rest));
            ++numberingNews;
            if (selected)
                numberingUnknown = true;
            if (imap->imap_selection_info)
                imap->imap_selection_info->sel_exists -=
                    static_cast<uint32_t>(std::min<uint64_t>(gone, imap->imap_selection_info->sel_exists));
            accountedCount = selectedCount();
            break;
        }
        default:
            if (!untagged(r))
                return unreadable();
            break;
        }
    }
}

bool CcxSocketImap::Impl::secure()
{
    if (ssl) {
        encrypted = true;
        return true;
    }
    if (loggedIn)
        return true; // PREAUTH: STARTTLS is no longer allowed
    const bool known = imap->imap_connection_info && imap->imap_connection_info->imap_capability;
    if (!known && !refreshCapabilities())
        return false;
    if (!hasCapability("STARTTLS"))
        return true;
    status->resetBudget(kMaxAnswerBytes);
    const int r = mailimap_starttls(imap);
    // libetpan refuses the upgrade itself when more came after the OK: such
    // bytes were not protected and may be forged.
    if (r == MAILIMAP_ERROR_STARTTLS && imap->imap_stream && imap->imap_stream->read_buffer_len > 0)
        return lost("the server " + mailnet::describe(endpoint) + " sent data before the TLS handshake");
    if (r != MAILIMAP_NO_ERROR) {
        if (!check(r, "STARTTLS"))
            return error == CcxImapConnectionLost ? false : lost(errorText);
        return lost("the server " + mailnet::describe(endpoint) + " did not agree to STARTTLS");
    }
    if (!mailnet::upgradeToTls(imap->imap_stream, endpoint)) {
        const std::string why = status->lastError();
        return lost(why.empty() ? "STARTTLS with " + mailnet::describe(endpoint) + " failed" : why);
    }
    endpoint.tls = true;
    encrypted = true;
    // Capabilities said before TLS may have been forged: ask again.
    if (imap->imap_connection_info && imap->imap_connection_info->imap_capability) {
        mailimap_capability_data_free(imap->imap_connection_info->imap_capability);
        imap->imap_connection_info->imap_capability = nullptr;
    }
    return refreshCapabilities();
}

CcxSocketImap::CcxSocketImap()
    : d(std::make_unique<Impl>())
{
}

CcxSocketImap::~CcxSocketImap() = default;

void CcxSocketImap::setSsl(bool ssl)
{
    d->ssl = ssl;
}

void CcxSocketImap::setTimeout(int seconds)
{
    d->timeout = std::max(1, seconds);
}

bool CcxSocketImap::Connect(const std::string &host, int port)
{
    d->close();
    d->endpoint = mailnet::Endpoint{host, port, d->ssl, d->timeout, kMaxLineBytes, true};
    mailstream *stream = mailnet::openStream(d->endpoint, d->status);
    if (!stream) {
        imapLog().info("IMAP connect to %s failed: %s", mailnet::describe(d->endpoint).c_str(),
                      d->status->lastError().c_str());
        return d->fail(CcxImapConnectionLost, d->status->lastError());
    }
    d->imap = mailimap_new(0, nullptr);
    if (!d->imap) {
        mailstream_close(stream);
        return d->fail(CcxImapConnectionLost, "out of memory");
    }
    mailimap_set_timeout(d->imap, d->timeout);
    d->status->resetBudget(kMaxAnswerBytes);
    const int r = mailimap_connect(d->imap, stream);
    if (r != MAILIMAP_NO_ERROR_AUTHENTICATED && r != MAILIMAP_NO_ERROR_NON_AUTHENTICATED) {
        // libetpan closes the stream when the greeting fails.
        return d->check(r == MAILIMAP_NO_ERROR ? MAILIMAP_ERROR_PARSE : r, "the greeting");
    }
    d->loggedIn = r == MAILIMAP_NO_ERROR_AUTHENTICATED;
    if (!d->secure())
        return false;
    return d->succeed();
}

bool CcxSocketImap::Login(const std::string &user, const std::string &password)
{
    if (!d->ready(false))
        return false;
    if (d->loggedIn)
        return d->succeed();
    // libetpan sends both as quoted strings, where a line break would end
    // the command and send the rest as a command of its own.
    if (hasLineBreak(user) || hasLineBreak(password))
        return d->fail(CcxImapLoginRefused, "the user name or password holds a line break");
    // The password never goes out where the server itself says it must not.
    if (!d->encrypted && d->hasCapability("LOGINDISABLED"))
        return d->fail(CcxImapRefused, "the server " + mailnet::describe(d->endpoint)
                                           + " allows no login without TLS and offers no STARTTLS");
    const int r = mailimap_login(d->imap, user.c_str(), password.c_str());
    if (r == MAILIMAP_NO_ERROR) {
        d->loggedIn = true;
        return d->succeed();
    }
    if (r != MAILIMAP_ERROR_LOGIN && r != MAILIMAP_ERROR_PROTOCOL)
        return d->check(r, "LOGIN");
    // RFC 5530 codes tell a wrong password from an account the server will
    // not let in; servers without them are taken as refusing the password,
    // unless they say the account is locked.
    const std::string code = d->responseCode();
    const std::string text = d->serverText();
    std::string lowered = upper(text);
    int kind = CcxImapLoginRefused;
    if (code == "CONTACTADMIN" || code == "AUTHORIZATIONFAILED" || code == "EXPIRED"
        || (code.empty() && (lowered.find("LOCK") != std::string::npos || text.find("锁") != std::string::npos)))
        kind = CcxImapAccountLocked;
    else if (code == "PRIVACYREQUIRED" || code == "UNAVAILABLE" || code == "SERVERBUG" || code == "LIMIT")
        kind = CcxImapRefused;
    imapLog().info("IMAP login of %s at %s refused: %s", user.c_str(), mailnet::describe(d->endpoint).c_str(),
                  text.c_str());
    return d->fail(kind, "login refused by the server: " + text);
}

bool CcxSocketImap::Noop()
{
    return d->ready(false) && d->check(mailimap_noop(d->imap), "NOOP");
}

bool CcxSocketImap::Logout()
{
    if (!d->ready(false))
        return false;
    const int r = mailimap_logout(d->imap);
    d->close();
    // A server that closes the connection right after its BYE has logged out.
    return r == MAILIMAP_NO_ERROR || r == MAILIMAP_ERROR_STREAM ? d->succeed() : d->fail(CcxImapConnectionLost, "LOGOUT failed");
}

std::unique_ptr<CcxImapMailBox> CcxSocketImap::ListMailboxes(const std::string &reference)
{
    if (!d->ready())
        return nullptr;
    std::string ref;
    if (!reference.empty() && !d->toServer(reference, ref))
        return nullptr;
    clist *list = nullptr;
    if (!d->check(mailimap_list(d->imap, ref.c_str(), "*", &list), "LIST"))
        return nullptr;

    std::vector<std::string> names;
    std::vector<std::string> uses;
    std::set<std::string> seen;
    // A name sent as a literal with a NUL byte reaches here cut at the NUL:
    // it is left out, never taken as the shorter name.
    const std::vector<std::string> cutList = d->status->cutLiterals();
    const std::set<std::string> cut(cutList.begin(), cutList.end());
    forEach<mailimap_mailbox_list>(list, [&](mailimap_mailbox_list *mb) {
        if (!mb->mb_name || names.size() >= kMaxMailboxes)
            return;
        if (cut.count(mb->mb_name)) {
            imapLog().warn("IMAP %s: a mailbox name with a NUL byte is left out of the listing",
                           mailnet::describe(d->endpoint).c_str());
            return;
        }
        bool selectable = true;
        std::string use;
        if (mb->mb_flag) {
            if (mb->mb_flag->mbf_type == MAILIMAP_MBX_LIST_FLAGS_SFLAG
                && mb->mb_flag->mbf_sflag == MAILIMAP_MBX_LIST_SFLAG_NOSELECT)
                selectable = false;
            forEach<mailimap_mbx_list_oflag>(mb->mb_flag->mbf_oflags, [&](mailimap_mbx_list_oflag *flag) {
                if (flag->of_type != MAILIMAP_MBX_LIST_OFLAG_FLAG_EXT || !flag->of_flag_ext)
                    return;
                const std::string attribute = upper(flag->of_flag_ext);
                if (attribute == "NONEXISTENT")
                    selectable = false;
                for (const char *known : {"Sent", "Drafts", "Trash", "Junk", "Archive", "All", "Flagged"})
                    if (use.empty() && attribute == upper(known))
                        use = std::string("\\") + known;
            });
        }
        std::string name = mb->mb_name;
        // Names come from the server: nothing unprintable, nothing endless.
        if (!selectable || name.empty() || hasControlBytes(name) || name.size() > kMaxMailboxName)
            return;
        if (mb->mb_delimiter && mb->mb_delimiter != '/')
            std::replace(name.begin(), name.end(), mb->mb_delimiter, '/');
        if (seen.insert(name).second) {
            names.push_back(std::move(name));
            uses.push_back(std::move(use));
        }
    });
    if (list)
        mailimap_list_result_free(list);
    // Every account has an INBOX. A full listing without one is a broken
    // answer, and taking it would make the receiver drop the local folders.
    if (reference.empty()
        && std::none_of(names.begin(), names.end(), [](const std::string &name) { return upper(name) == "INBOX"; })) {
        d->fail(CcxImapConnectionLost, "the server's mailbox list holds no INBOX");
        return nullptr;
    }
    return std::make_unique<CcxImapMailBox>(std::move(names), std::move(uses));
}

bool CcxSocketImap::SelectMailbox(const std::string &name)
{
    std::string server;
    if (!d->ready() || !d->toServer(name, server))
        return false;
    d->selected = false;
    d->deletedUids.clear();
    if (!d->check(mailimap_select(d->imap, server.c_str()), "SELECT " + name))
        return false;
    d->selected = true;
    d->selectedName = server;
    d->forgetNumbering();
    return true;
}

std::optional<uint64_t> CcxSocketImap::StatusOfMailbox(const std::string &name)
{
    std::string server;
    if (!d->ready() || !d->toServer(name, server))
        return std::nullopt;
    const std::map<int, uint32_t> values = d->statusOf(server, name, {MAILIMAP_STATUS_ATT_MESSAGES});
    const auto messages = values.find(MAILIMAP_STATUS_ATT_MESSAGES);
    if (messages == values.end())
        return std::nullopt;
    return messages->second;
}

bool CcxSocketImap::CreateMailbox(const std::string &name)
{
    std::string server;
    return d->ready() && d->toServer(name, server) && d->check(mailimap_create(d->imap, server.c_str()), "CREATE " + name);
}

bool CcxSocketImap::RenameMailbox(const std::string &oldName, const std::string &newName)
{
    std::string from;
    std::string to;
    return d->ready() && d->toServer(oldName, from) && d->toServer(newName, to)
           && d->check(mailimap_rename(d->imap, from.c_str(), to.c_str()), "RENAME " + oldName);
}

bool CcxSocketImap::DeleteMailbox(const std::string &name)
{
    std::string server;
    if (!d->ready() || !d->toServer(name, server))
        return false;
    const bool ok = d->check(mailimap_delete(d->imap, server.c_str()), "DELETE " + name);
    if (!ok && d->error == CcxImapRefused) {
        // Servers without RFC 5530 codes say it in words.
        const std::string text = upper(d->errorText);
        if (text.find("CHILDREN") != std::string::npos || text.find("NOT EMPTY") != std::string::npos)
            d->error = CcxImapMailboxHasChildren;
    }
    return ok;
}

namespace {

// The range of criteria that are one UID range "UID a:b" or "UID a:*" (a
// below b), as the passes search before their header fetches.
bool oneUidRange(const std::string &criteria, uint64_t &first, uint64_t &last)
{
    const auto number = [](const std::string &text, uint64_t &n) {
        if (text.empty() || text.size() > 10 || text[0] == '0'
            || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        n = std::stoull(text);
        return n <= UINT32_MAX;
    };
    if (criteria.compare(0, 4, "UID ") != 0)
        return false;
    const size_t colon = criteria.find(':', 4);
    if (colon == std::string::npos || !number(criteria.substr(4, colon - 4), first))
        return false;
    const std::string end = criteria.substr(colon + 1);
    if (end == "*") {
        last = 0;
        return true;
    }
    return number(end, last) && last > first;
}

} // namespace

std::unique_ptr<CcxMessageSet> CcxSocketImap::Search(const std::string &criteria, bool byUid)
{
    if (!d->ready(true, true))
        return nullptr;
    uint64_t first = 0;
    uint64_t last = 0;
    if (byUid && oneUidRange(criteria, first, last)) {
        // The engine reads this answer itself: it may hold every UID of a
        // large mailbox.
        std::vector<uint64_t> numbers;
        if (!d->searchUids(first, last, false, "SEARCH " + criteria, numbers))
            return nullptr;
        return std::make_unique<CcxMessageSet>(std::move(numbers));
    }
    std::string why;
    mailimap_search_key *key = parseSearchCriteria(criteria, why);
    if (!key) {
        d->fail(CcxImapBadArgument, why);
        return nullptr;
    }
    clist *result = nullptr;
    const int r = byUid ? mailimap_uid_search(d->imap, nullptr, key, &result)
                        : mailimap_search(d->imap, nullptr, key, &result);
    mailimap_search_key_free(key);
    if (!d->check(r, "SEARCH " + criteria))
        return nullptr;
    std::vector<uint64_t> numbers;
    forEach<uint32_t>(result, [&](uint32_t *n) { numbers.push_back(*n); });
    if (result)
        mailimap_search_result_free(result);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return std::make_unique<CcxMessageSet>(std::move(numbers));
}

bool CcxSocketImap::SearchesDisagree() const
{
    return d->searchesDistrusted;
}

void CcxSocketImap::DistrustSearches()
{
    if (!d->searchesDistrusted)
        imapLog().warn("IMAP %s: a UID search answer disagrees with the mailbox; UID ranges are listed from now on",
                       mailnet::describe(d->endpoint).c_str());
    d->searchesDistrusted = true;
}

std::optional<uint64_t> CcxSocketImap::SearchSIDByUID(uint64_t uid)
{
    if (!d->ready(true, true))
        return std::nullopt;
    mailimap_set *set = singleSet(uid);
    mailimap_search_key *key = set ? mailimap_search_key_new_uid(set) : nullptr;
    if (!key) {
        if (set)
            mailimap_set_free(set);
        d->fail(CcxImapBadArgument, "not a valid UID: " + std::to_string(uid));
        return std::nullopt;
    }
    clist *result = nullptr;
    const int r = mailimap_search(d->imap, nullptr, key, &result);
    mailimap_search_key_free(key);
    if (!d->check(r, "SEARCH UID " + std::to_string(uid)))
        return std::nullopt;
    std::optional<uint64_t> number;
    forEach<uint32_t>(result, [&](uint32_t *n) {
        if (!number || *n < *number)
            number = *n;
    });
    if (result)
        mailimap_search_result_free(result);
    if (!number)
        d->fail(CcxImapNoSuchMessage, "no message with UID " + std::to_string(uid));
    return number;
}

namespace {

std::string uidRange(uint64_t first, uint64_t last)
{
    return std::to_string(first) + ":" + (last ? std::to_string(last) : "*");
}

// The UID set of the ascending, distinct UIDs [from, to), runs of
// consecutive UIDs as one range each ("1:499,501:1001").
template <class It>
std::string setText(It from, It to)
{
    std::string set;
    for (It run = from; run != to;) {
        It next = std::next(run);
        uint64_t last = *run;
        while (next != to && *next == last + 1)
            last = *next++;
        if (!set.empty())
            set += ',';
        set += std::to_string(*run);
        if (last != *run)
            set += ':' + std::to_string(last);
        run = next;
    }
    return set;
}

// A fetched message as the engine hands it over: UID, size and flags (the
// caller adds its text).
CcxEmail mailOf(const imapwire::FetchedItems &m)
{
    CcxEmail mail;
    mail.setUID(m.uid);
    mail.setSizeOfMime(m.size);
    mail.setSeen(m.seen);
    mail.setStar(m.flagged);
    return mail;
}

} // namespace

bool CcxSocketImap::Impl::fetchPipelined(const std::vector<std::string> &fetches, const std::vector<std::string> &whats,
                                         const std::function<bool(imapwire::FetchedItems &)> &take,
                                         const std::function<void(size_t)> &answered)
{
    std::vector<Piped> commands;
    for (size_t i = 0; i < fetches.size(); ++i)
        commands.push_back({fetches[i], whats[i], static_cast<long>(i), true});
    return pipelined(commands, take, answered);
}

bool CcxSocketImap::Impl::pipelined(const std::vector<Piped> &commands,
                                    const std::function<bool(imapwire::FetchedItems &)> &take,
                                    const std::function<void(size_t)> &answered)
{
    std::vector<std::string> tags;
    for (const Piped &command : commands) {
        tags.push_back(send(command.text));
        if (tags.back().empty())
            return sendFailed();
    }
    if (!flush())
        return sendFailed();
    imapwire::ResponseReader reader(imap->imap_stream, kMaxAnswerBytes);
    int refusal = CcxImapNoError;
    std::string refusalText;
    imapwire::FetchedItems m;
    const auto untagged = [&](const imapwire::Response &r) {
        if (r.kind != imapwire::Response::Fetch)
            return true;
        if (!imapwire::parseFetch(r.rest, m))
            return false;
        m.number = r.number;
        return take(m);
    };
    std::vector<std::string> named;
    for (const Piped &command : commands)
        named.push_back(command.what);
    std::vector<bool> done(tags.size(), false);
    for (size_t left = tags.size(); left > 0; --left) {
        size_t i = 0;
        const Answer answer = readAnswer(reader, tags, done, named, i, untagged);
        if (answer == Answer::Lost)
            return false;
        done[i] = true;
        if (answer == Answer::Ok && commands[i].fetch >= 0 && answered)
            answered(static_cast<size_t>(commands[i].fetch));
        if (answer == Answer::Refused && refusal == CcxImapNoError && commands[i].counts) {
            refusal = error;
            refusalText = errorText;
        }
    }
    return refusal == CcxImapNoError ? succeed() : fail(refusal, refusalText);
}

bool CcxSocketImap::Impl::fetchHeaders(const std::vector<HeaderAsk> &asks, CcxEmailBundle &bundle,
                                       std::set<uint64_t> &taken)
{
    // A server may run pipelined fetches side by side, so a message may come
    // within the answer of another: what is taken is bounded by them all.
    uint64_t first = UINT64_MAX;
    uint64_t last = 0;
    bool unbounded = false;
    std::vector<std::string> fetches, whats;
    for (const HeaderAsk &ask : asks) {
        first = std::min(first, ask.first);
        last = std::max(last, ask.last);
        unbounded = unbounded || ask.last == 0;
        fetches.push_back("UID FETCH " + ask.set + " (UID RFC822.SIZE FLAGS BODY.PEEK[HEADER])");
        whats.push_back("UID FETCH " + (ask.first == ask.last ? std::to_string(ask.first) : uidRange(ask.first, ask.last)));
    }
    if (unbounded)
        last = 0;
    const auto take = [&](imapwire::FetchedItems &m) {
        // Unsolicited FETCH answers (flag news of other messages) carry no header.
        if (!m.hasSection || m.uid < first || (last && m.uid > last) || !taken.insert(m.uid).second)
            return true;
        CcxEmail mail = mailOf(m);
        mail.setHeader(std::move(m.section));
        bundle.add(std::move(mail));
        return true;
    };
    return fetchPipelined(fetches, whats, take, nullptr);
}

bool CcxSocketImap::Impl::searchUids(uint64_t first, uint64_t last, bool within, const std::string &what,
                                     std::vector<uint64_t> &uids)
{
    if (searchesDistrusted) {
        std::vector<Listed> listed;
        if (!listRange(first, last, false, listed))
            return false;
        for (const Listed &message : listed)
            if (!within || (message.uid >= first && (!last || message.uid <= last)))
                uids.push_back(message.uid);
        std::sort(uids.begin(), uids.end());
        uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
        return true;
    }
    const std::string tag = send("UID SEARCH UID " + uidRange(first, last));
    if (tag.empty() || !flush())
        return sendFailed();
    imapwire::ResponseReader reader(imap->imap_stream, kMaxAnswerBytes);
    size_t which = 0;
    const Answer answer = readAnswer(reader, {tag}, {false}, {what}, which, [&](const imapwire::Response &r) {
        return r.kind != imapwire::Response::Search || imapwire::parseSearch(r.rest, uids);
    });
    if (answer != Answer::Ok)
        return false;
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    // "n:*" always names the newest message, and "1:*" names every one: nothing
    // found in a mailbox that holds messages, or a whole mailbox found with
    // another count than its EXISTS, is a wrong answer (or a range the server
    // reads otherwise). The listing by message number tells what it holds.
    const uint64_t held = selectedCount();
    if (held > 0 && (uids.empty() || (first <= 1 && !last && uids.size() != held))) {
        std::vector<uint64_t> listed;
        if (!listUids(listed))
            return false;
        const size_t found = uids.size();
        uids.clear();
        for (uint64_t uid : listed)
            if (uid >= first && (!last || uid <= last))
                uids.push_back(uid);
        if (uids.empty() && !last && !within && !listed.empty())
            uids.push_back(listed.back());
        if (uids.size() != found)
            searchesDistrusted = true;
        if (uids.size() != found && !searchDisagreementLogged) {
            searchDisagreementLogged = true;
            imapLog().warn("IMAP %s: UID SEARCH UID %s found %zu UIDs in a mailbox of %llu messages; the UIDs are "
                           "listed by message number instead",
                           mailnet::describe(endpoint).c_str(), uidRange(first, last).c_str(), found,
                           static_cast<unsigned long long>(held));
        }
    }
    if (within)
        uids.erase(std::remove_if(uids.begin(), uids.end(),
                                  [&](uint64_t uid) { return uid < first || (last && uid > last); }),
                   uids.end());
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return true;
}

bool CcxSocketImap::Impl::listRange(uint64_t first, uint64_t last, bool flags, std::vector<Listed> &listed)
{
    // A range a:b holds at most b-a+1 messages, and no more than the mailbox:
    // what a server sends beyond that is a lie, read and dropped.
    const uint64_t held = selectedCount();
    const uint64_t room = last ? std::min(last - first + 1, held) : held;
    bool overflow = false;
    const auto take = [&](imapwire::FetchedItems &m) {
        // Unsolicited FETCH answers of other messages (no UID, or outside the range) are passed over.
        if (!m.uid || m.uid < first || (last && m.uid > last) || (flags && !m.hasFlags))
            return true;
        if (listed.size() >= room) {
            overflow = true;
            return true;
        }
        listed.push_back({static_cast<uint32_t>(m.uid), static_cast<uint32_t>(std::min<uint64_t>(m.number, UINT32_MAX)),
                          m.seen, m.flagged});
        return true;
    };
    const std::string range = uidRange(first, last);
    if (!fetchPipelined({"UID FETCH " + range + (flags ? " (UID FLAGS)" : " (UID)")}, {"UID FETCH " + range}, take,
                        nullptr))
        return false;
    if (overflow)
        return belied("UID FETCH " + range,
                      "more messages than the range and its " + std::to_string(held) + " messages can hold");
    // "n:*" above the highest UID names the highest message, as a search does.
    if (listed.empty() && !last && selectedCount() > 0) {
        std::vector<uint64_t> uids;
        if (!listUids(uids))
            return false;
        if (!uids.empty())
            listed.push_back({static_cast<uint32_t>(uids.back()), 0, false, false});
    }
    return true;
}

bool CcxSocketImap::Impl::listUids(std::vector<uint64_t> &uids)
{
    const std::string command = "FETCH 1:* (UID)";
    const std::string tag = send(command);
    if (tag.empty() || !flush())
        return sendFailed();
    const uint64_t held = selectedCount();
    bool overflow = false;
    imapwire::ResponseReader reader(imap->imap_stream, kMaxAnswerBytes);
    size_t which = 0;
    const Answer answer = readAnswer(reader, {tag}, {false}, {command}, which, [&](const imapwire::Response &r) {
        if (r.kind != imapwire::Response::Fetch)
            return true;
        imapwire::FetchedItems m;
        if (!imapwire::parseFetch(r.rest, m))
            return false;
        if (m.uid && uids.size() >= held)
            overflow = true;
        else if (m.uid)
            uids.push_back(m.uid);
        return true;
    });
    if (answer != Answer::Ok)
        return false;
    if (overflow)
        return belied(command, "more messages than its " + std::to_string(held));
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return true;
}

bool CcxSocketImap::Impl::uidsAt(const std::vector<uint64_t> &numbers, std::map<uint64_t, uint64_t> &uidOf)
{
    std::string set;
    for (uint64_t number : numbers)
        set += (set.empty() ? "" : ",") + std::to_string(number);
    const auto take = [&](imapwire::FetchedItems &m) {
        if (m.uid && std::find(numbers.begin(), numbers.end(), m.number) != numbers.end())
            uidOf.emplace(m.number, m.uid);
        return true;
    };
    return fetchPipelined({"FETCH " + set + " (UID)"}, {"FETCH " + set}, take, nullptr);
}

bool CcxSocketImap::Impl::listingAgrees(uint64_t first, uint64_t last, std::vector<Listed> &listed, uint64_t held)
{
    const std::string what = "UID FETCH " + uidRange(first, last);
    // Messages are numbered in the order of their UIDs, so those of a range
    // are numbered one after another: a listing is whole when its numbers
    // run without a gap and the messages on either side lie outside.
    for (size_t i = 0; i < listed.size(); ++i) {
        const Listed &m = listed[i];
        if (m.number < 1 || m.number > held)
            return belied(what, "message number " + std::to_string(m.number) + " in a mailbox of "
                                    + std::to_string(held));
        if (i > 0 && (m.number != listed[i - 1].number + 1 || m.uid <= listed[i - 1].uid))
            return belied(what, "its messages are not numbered one after another in the order of their UIDs");
    }
    const auto outside = [&](uint64_t uid) { return uid < first || uid > last; };
    if (!listed.empty()) {
        std::vector<uint64_t> around;
        if (listed.front().number > 1)
            around.push_back(listed.front().number - 1);
        if (listed.back().number < held)
            around.push_back(listed.back().number + 1);
        if (around.empty())
            return true;
        std::map<uint64_t, uint64_t> uidOf;
        if (!uidsAt(around, uidOf))
            return false;
        for (uint64_t number : around) {
            const auto found = uidOf.find(number);
            if (found == uidOf.end() || !outside(found->second)
                || (number < listed.front().number) != (found->second < first))
                return belied(what, "message " + std::to_string(number) + " beside the listed ones is "
                                        + (found == uidOf.end() ? "not there" : "UID " + std::to_string(found->second)));
        }
        return true;
    }
    // Nothing listed: the messages below the range and those above it must
    // meet, and every message looked at on the way lies outside the range.
    uint64_t found = 0;
    return seekUid(first, held, what, outside, found);
}

bool CcxSocketImap::Impl::seekUid(uint64_t uid, uint64_t held, const std::string &what,
                                  const std::function<bool(uint64_t)> &fits, uint64_t &found)
{
    uint64_t low = 1, high = held + 1; // every message below `low` is below `uid`, none from `high` on is
    found = 0;
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        std::map<uint64_t, uint64_t> uidOf;
        if (!uidsAt({middle}, uidOf))
            return false;
        const auto at = uidOf.find(middle);
        if (at == uidOf.end() || !fits(at->second))
            return belied(what, "message " + std::to_string(middle) + " is "
                                    + (at == uidOf.end() ? "not there" : "UID " + std::to_string(at->second)));
        if (at->second < uid) {
            low = middle + 1;
        } else {
            high = middle;
            found = at->second;
        }
    }
    return true;
}

namespace {

// A UID set of the ascending, distinct UIDs [from, to), runs of consecutive
// UIDs as one interval each; null when out of memory.
template <class It>
mailimap_set *setOfRuns(It from, It to)
{
    mailimap_set *set = mailimap_set_new_empty();
    if (!set)
        return nullptr;
    for (It run = from; run != to;) {
        It next = std::next(run);
        uint64_t last = *run;
        while (next != to && *next == last + 1)
            last = *next++;
        if (mailimap_set_add_interval(set, static_cast<uint32_t>(*run), static_cast<uint32_t>(last)) != MAILIMAP_NO_ERROR) {
            mailimap_set_free(set);
            return nullptr;
        }
        run = next;
    }
    return set;
}

} // namespace

std::unique_ptr<CcxEmailBundle> CcxSocketImap::Impl::fetchHeadersInBatches(uint64_t first, uint64_t last)
{
    // Which UIDs the range holds, then their headers a batch at a time, each
    // batch an answer of its own; the batches are asked all at once, so the
    // server never waits for the client between them.
    std::vector<uint64_t> uids;
    if (!searchUids(first, last, true, "UID SEARCH UID " + uidRange(first, last), uids))
        return nullptr;
    std::vector<HeaderAsk> asks;
    for (size_t at = 0; at < uids.size(); at += kHeaderBatch) {
        const size_t end = std::min(uids.size(), at + kHeaderBatch);
        asks.push_back({setText(uids.begin() + static_cast<long>(at), uids.begin() + static_cast<long>(end)), uids[at],
                        uids[end - 1]});
    }
    auto bundle = std::make_unique<CcxEmailBundle>();
    std::set<uint64_t> taken;
    if (!asks.empty() && !fetchHeaders(asks, *bundle, taken))
        return nullptr;
    return bundle;
}

std::unique_ptr<CcxEmailBundle> CcxSocketImap::FetchHeaders(uint64_t uid)
{
    if (!d->ready(true, true))
        return nullptr;
    if (uid < 1 || uid > UINT32_MAX) {
        d->fail(CcxImapBadArgument, "not a valid UID: " + std::to_string(uid));
        return nullptr;
    }
    auto bundle = std::make_unique<CcxEmailBundle>();
    std::set<uint64_t> taken;
    if (!d->fetchHeaders({{std::to_string(uid), uid, uid}}, *bundle, taken))
        return nullptr;
    if (bundle->get_MessageCount() == 0) {
        d->fail(CcxImapNoSuchMessage, "no message with UID " + std::to_string(uid));
        return nullptr;
    }
    return bundle;
}

namespace {

// The ascending, distinct UIDs of `uids`; empty when one is not a UID.
std::vector<uint64_t> distinctUids(const std::vector<uint64_t> &uids)
{
    std::vector<uint64_t> out(uids);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    if (!out.empty() && (out.front() < 1 || out.back() > UINT32_MAX))
        out.clear();
    return out;
}

} // namespace

bool CcxSocketImap::Impl::headerBlockCommands(const std::vector<uint64_t> &wanted, long fetch,
                                              std::vector<Piped> &commands)
{
    if (wanted.empty() || wanted.front() < 1 || wanted.back() > UINT32_MAX || wanted.size() > kHeaderBatch)
        return false;
    const uint64_t first = wanted.front();
    const uint64_t last = wanted.back();
    // The commands FetchHeaders would send for the block, after a NOOP: the
    // fetch asks the block's own UIDs, so it need not wait for the search's
    // answer.
    commands.push_back({"NOOP", "NOOP", -1, false});
    std::string set = std::to_string(first);
    if (wanted.size() > 1) {
        const mailimap_selection_info *selection = imap->imap_selection_info;
        if (selection && selection->sel_exists > kHeaderBatch) {
            const std::string search = "UID SEARCH UID " + uidRange(first, last);
            commands.push_back({search, search, -1, true});
            set = setText(wanted.begin(), wanted.end());
        } else {
            set = uidRange(first, last);
        }
    }
    commands.push_back({"UID FETCH " + set + " (UID RFC822.SIZE FLAGS BODY.PEEK[HEADER])",
                        "UID FETCH " + (first == last ? std::to_string(first) : uidRange(first, last)), fetch, true});
    return true;
}

std::unique_ptr<CcxEmailBundle> CcxSocketImap::FetchHeaderBlock(const std::vector<uint64_t> &uids)
{
    std::unique_ptr<CcxEmailBundle> bundle;
    const bool fetched = FetchHeaderBlocks({uids}, [&bundle](size_t, std::unique_ptr<CcxEmailBundle> &headers) {
        bundle = std::move(headers);
    });
    return fetched ? std::move(bundle) : nullptr;
}

bool CcxSocketImap::FetchHeaderBlocks(const std::vector<std::vector<uint64_t>> &blocks, const HeadersOfBlock &each)
{
    if (!d->ready(true, true))
        return false;
    // Each UID belongs to the first block that names it.
    std::map<uint64_t, size_t> blockOf;
    std::vector<Impl::Piped> commands;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::vector<uint64_t> wanted = distinctUids(blocks[i]);
        if (!d->headerBlockCommands(wanted, static_cast<long>(i), commands))
            return d->fail(CcxImapBadArgument, "not a valid block of UIDs");
        for (uint64_t uid : wanted)
            blockOf.emplace(uid, i);
    }
    std::vector<std::unique_ptr<CcxEmailBundle>> fetched;
    for (size_t i = 0; i < blocks.size(); ++i)
        fetched.push_back(std::make_unique<CcxEmailBundle>());
    std::set<uint64_t> taken;
    const auto take = [&](imapwire::FetchedItems &m) {
        // Unsolicited FETCH answers (flag news of other messages) carry no header.
        const auto block = blockOf.find(m.uid);
        if (!m.hasSection || block == blockOf.end() || !taken.insert(m.uid).second)
            return true;
        CcxEmail mail = mailOf(m);
        mail.setHeader(std::move(m.section));
        fetched[block->second]->add(std::move(mail));
        return true;
    };
    const auto answered = [&](size_t i) { each(i, fetched[i]); };
    return d->pipelined(commands, take, answered);
}

std::unique_ptr<CcxEmailBundle> CcxSocketImap::FetchHeaders(uint64_t firstUid, uint64_t lastUid)
{
    if (!d->ready(true, true))
        return nullptr;
    if (firstUid < 1 || firstUid > UINT32_MAX || lastUid > UINT32_MAX || (lastUid && lastUid < firstUid)) {
        d->fail(CcxImapBadArgument, "not a valid UID range");
        return nullptr;
    }
    const mailimap_selection_info *selection = d->imap->imap_selection_info;
    if (selection && selection->sel_exists > kHeaderBatch)
        return d->fetchHeadersInBatches(firstUid, lastUid);
    auto bundle = std::make_unique<CcxEmailBundle>();
    std::set<uint64_t> taken;
    if (!d->fetchHeaders({{uidRange(firstUid, lastUid), firstUid, lastUid}}, *bundle, taken))
        return nullptr;
    return bundle;
}

// The whole messages of `set` (taken) with a UID in `wanted`, each once, in
// the order of the answer.
bool CcxSocketImap::Impl::fetchWhole(mailimap_set *set, const std::set<uint64_t> &wanted, const std::string &what,
                                     std::vector<std::pair<uint64_t, std::string>> &out)
{
    mailimap_fetch_type *type = mailimap_fetch_type_new_fetch_att_list_empty();
    mailimap_section *section = mailimap_section_new(nullptr);
    mailimap_fetch_att *body = section ? mailimap_fetch_att_new_body_peek_section(section) : nullptr;
    if (!type || !body || mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid())
        || mailimap_fetch_type_new_fetch_att_list_add(type, body)) {
        if (type)
            mailimap_fetch_type_free(type);
        mailimap_set_free(set);
        return fail(CcxImapConnectionLost, "out of memory");
    }
    clist *result = nullptr;
    const int r = mailimap_uid_fetch(imap, set, type, &result);
    mailimap_fetch_type_free(type);
    mailimap_set_free(set);
    if (!check(r, what))
        return false;
    std::set<uint64_t> taken;
    forEach<mailimap_msg_att>(result, [&](mailimap_msg_att *msg) {
        FetchedMessage m = readMessage(msg);
        if (m.hasSection && wanted.count(m.uid) && taken.insert(m.uid).second)
            out.emplace_back(m.uid, std::move(m.section));
    });
    if (result)
        mailimap_fetch_list_free(result);
    return true;
}

std::unique_ptr<QByteArray> CcxSocketImap::FetchUIDAsMime(uint64_t uid)
{
    if (!d->ready(true, true))
        return nullptr;
    mailimap_set *set = singleSet(uid);
    if (!set) {
        d->fail(CcxImapBadArgument, "not a valid UID: " + std::to_string(uid));
        return nullptr;
    }
    std::vector<std::pair<uint64_t, std::string>> fetched;
    if (!d->fetchWhole(set, {uid}, "UID FETCH " + std::to_string(uid), fetched))
        return nullptr;
    if (fetched.empty()) {
        d->fail(CcxImapNoSuchMessage, "no message with UID " + std::to_string(uid));
        return nullptr;
    }
    const std::string &text = fetched.front().second;
    return std::make_unique<QByteArray>(text.data(), static_cast<int>(text.size()));
}

std::optional<std::vector<std::pair<uint64_t, std::string>>> CcxSocketImap::FetchUIDsAsMime(
    const std::vector<uint64_t> &uids)
{
    if (!d->ready(true, true))
        return std::nullopt;
    if (uids.size() > kMaxWholeBatch) {
        d->fail(CcxImapBadArgument, "too many messages asked at once");
        return std::nullopt;
    }
    const std::set<uint64_t> wanted(uids.begin(), uids.end());
    if (wanted.empty() || *wanted.begin() < 1 || *wanted.rbegin() > UINT32_MAX) {
        d->fail(CcxImapBadArgument, "not a valid list of UIDs");
        return std::nullopt;
    }
    mailimap_set *set = setOfRuns(wanted.begin(), wanted.end());
    if (!set) {
        d->fail(CcxImapConnectionLost, "out of memory");
        return std::nullopt;
    }
    std::vector<std::pair<uint64_t, std::string>> fetched;
    const std::string what = "UID FETCH of " + std::to_string(wanted.size()) + " messages from "
                             + std::to_string(*wanted.begin());
    if (!d->fetchWhole(set, wanted, what, fetched))
        return std::nullopt;
    return fetched;
}

bool CcxSocketImap::FetchFlags(uint64_t firstUid, uint64_t lastUid, CcxFlagListing &out)
{
    out = CcxFlagListing();
    if (!d->ready(true, true))
        return false;
    if (firstUid < 1 || lastUid < firstUid || lastUid > UINT32_MAX)
        return d->fail(CcxImapBadArgument, "not a valid UID range");
    if (!d->readNumberingAgain())
        return false;
    const uint64_t held = d->selectedCount();
    const uint64_t news = d->numberingNews;
    // Messages expunged or added meanwhile renumber the mailbox, even where
    // the count comes back to what it was: looked at anew next time. An
    // EXISTS that repeats the count is no change (numberingNews).
    const auto unchanged = [&] {
        return (d->selectedCount() == held && d->numberingNews == news)
               || d->belied("UID FETCH " + uidRange(firstUid, lastUid), "the mailbox changed while it was listed");
    };
    std::vector<Impl::Listed> listed;
    if (!d->listRange(firstUid, lastUid, true, listed) || !unchanged())
        return false;
    std::sort(listed.begin(), listed.end(),
              [](const Impl::Listed &a, const Impl::Listed &b) { return a.number < b.number; });
    if (!d->listingAgrees(firstUid, lastUid, listed, held) || !unchanged())
        return false;
    for (const Impl::Listed &m : listed) {
        out.uids.push_back(m.uid);
        if (m.seen)
            out.seen.push_back(m.uid);
        if (m.flagged)
            out.flagged.push_back(m.uid);
    }
    return d->succeed();
}

bool CcxSocketImap::HoldsMessage(uint64_t uid)
{
    if (!d->ready(true, true))
        return false;
    if (uid < 1 || uid > UINT32_MAX)
        return d->fail(CcxImapBadArgument, "not a valid UID: " + std::to_string(uid));
    bool held = false;
    const auto take = [&](imapwire::FetchedItems &m) {
        held = held || m.uid == uid;
        return true;
    };
    const std::string n = std::to_string(uid);
    const std::string what = "UID FETCH " + n;
    if (d->fetchPipelined({what + " (UID)"}, {what}, take, nullptr))
        return held || d->fail(CcxImapNoSuchMessage, "no message with UID " + n);
    if (d->error == CcxImapConnectionLost)
        return false;
    // Refused: GNU Mailutils' imap4d answers BAD for a UID it no longer
    // holds, where others answer an empty OK; a refusal may as well have
    // another reason. The numbering tells, which every server answers.
    const int refusalCode = d->error;
    const std::string refusal = d->errorText;
    if (!d->imap->imap_selection_info || !d->imap->imap_selection_info->sel_has_exists)
        return d->fail(refusalCode, refusal);
    // Each look reads one number, so the looks agree only where the numbering
    // held still between the first and the last: an EXPUNGE, a VANISHED or an
    // EXISTS of another count met meanwhile (another client's expunge and
    // append reported together leave the count as it was) makes the looks
    // start again, a few times at most; an EXISTS that repeats the count does
    // not. A count that fell without an expunge, or a VANISHED, is read
    // again before a halving. A message is gone only by a halving that ran
    // undisturbed.
    for (int round = 0; round < kNumberingRounds; ++round) {
        if (!d->readNumberingAgain())
            return false;
        const uint64_t news = d->numberingNews;
        uint64_t found = 0;
        const bool sought = d->seekUid(uid, d->selectedCount(), what, [](uint64_t) { return true; }, found);
        if (d->numberingNews != news) {
            if (sought || d->error == CcxImapAnswerBelied)
                continue;
            return false;
        }
        if (!sought)
            return false;
        if (found == uid)
            return d->succeed();
        return d->fail(CcxImapNoSuchMessage, "no message with UID " + n + " (" + refusal + ")");
    }
    return d->belied(what, "the mailbox changed each time it was looked at");
}

std::unique_ptr<CcxEmailBundle> CcxSocketImap::FetchSizes(const std::vector<uint64_t> &uids)
{
    if (!d->ready(true, true))
        return nullptr;
    const std::vector<uint64_t> wanted = distinctUids(uids);
    if (wanted.empty() || wanted.size() > kMaxWholeBatch) {
        d->fail(CcxImapBadArgument, "not a valid list of UIDs");
        return nullptr;
    }
    auto bundle = std::make_unique<CcxEmailBundle>();
    std::set<uint64_t> taken;
    const auto take = [&](imapwire::FetchedItems &m) {
        // Unsolicited FETCH answers carry no size.
        if (!m.hasSize || !std::binary_search(wanted.begin(), wanted.end(), m.uid) || !taken.insert(m.uid).second)
            return true;
        bundle->add(mailOf(m));
        return true;
    };
    const std::string set = setText(wanted.begin(), wanted.end());
    if (!d->fetchPipelined({"UID FETCH " + set + " (UID RFC822.SIZE FLAGS)"},
                           {"UID FETCH of the sizes of " + std::to_string(wanted.size()) + " messages"}, take, nullptr))
        return nullptr;
    return bundle;
}

bool CcxSocketImap::FetchMessages(const std::vector<std::vector<uint64_t>> &asks, const MessagesOfAsk &each)
{
    if (!d->ready(true, true))
        return false;
    // Each UID belongs to the first ask that names it.
    std::map<uint64_t, size_t> askOf;
    std::vector<std::string> fetches, whats;
    for (size_t i = 0; i < asks.size(); ++i) {
        const std::vector<uint64_t> wanted = distinctUids(asks[i]);
        if (wanted.empty() || wanted.size() > kMaxWholeBatch)
            return d->fail(CcxImapBadArgument, "not a valid list of UIDs");
        for (uint64_t uid : wanted)
            askOf.emplace(uid, i);
        fetches.push_back("UID FETCH " + setText(wanted.begin(), wanted.end()) + " (UID RFC822.SIZE FLAGS BODY.PEEK[])");
        whats.push_back("UID FETCH of " + std::to_string(wanted.size()) + " messages from " + std::to_string(wanted.front()));
    }
    std::vector<std::vector<CcxEmail>> fetched(asks.size());
    std::set<uint64_t> taken;
    const auto take = [&](imapwire::FetchedItems &m) {
        // A message without text (NIL) is one the server cannot give now.
        const auto ask = askOf.find(m.uid);
        if (!m.hasSection || m.section.empty() || ask == askOf.end() || !taken.insert(m.uid).second)
            return true;
        CcxEmail mail = mailOf(m);
        if (!m.hasSize)
            mail.setSizeOfMime(m.section.size());
        mail.setMime(std::move(m.section));
        fetched[ask->second].push_back(std::move(mail));
        return true;
    };
    const auto answered = [&](size_t i) {
        std::vector<CcxEmail> messages;
        messages.swap(fetched[i]);
        each(i, messages);
    };
    return d->fetchPipelined(fetches, whats, take, answered);
}

std::optional<uint64_t> CcxSocketImap::FetchMimeSizeBySeq(uint64_t first, uint64_t last)
{
    if (!d->ready(true, true))
        return std::nullopt;
    if (first < 1 || last < first || last > UINT32_MAX) {
        d->fail(CcxImapBadArgument, "not a valid message range");
        return std::nullopt;
    }
    mailimap_set *set = mailimap_set_new_interval(static_cast<uint32_t>(first), static_cast<uint32_t>(last));
    mailimap_fetch_type *type = mailimap_fetch_type_new_fetch_att(mailimap_fetch_att_new_rfc822_size());
    if (!set || !type) {
        if (set)
            mailimap_set_free(set);
        if (type)
            mailimap_fetch_type_free(type);
        d->fail(CcxImapConnectionLost, "out of memory");
        return std::nullopt;
    }
    clist *result = nullptr;
    const int r = mailimap_fetch(d->imap, set, type, &result);
    mailimap_fetch_type_free(type);
    mailimap_set_free(set);
    if (!d->check(r, "FETCH RFC822.SIZE"))
        return std::nullopt;
    uint64_t total = 0;
    std::set<uint32_t> counted;
    forEach<mailimap_msg_att>(result, [&](mailimap_msg_att *msg) {
        const FetchedMessage m = readMessage(msg);
        if (m.hasSize && msg->att_number >= first && msg->att_number <= last && counted.insert(msg->att_number).second)
            total += m.size;
    });
    if (result)
        mailimap_fetch_list_free(result);
    return total;
}

bool CcxSocketImap::SetFlag(uint64_t uid, const std::string &flag, int value)
{
    if (!d->ready(true, true))
        return false;
    std::string name = upper(flag);
    if (!name.empty() && name[0] == '\\')
        name.erase(0, 1);
    mailimap_flag *f = nullptr;
    if (name == "SEEN")
        f = mailimap_flag_new_seen();
    else if (name == "FLAGGED")
        f = mailimap_flag_new_flagged();
    else if (name == "DELETED")
        f = mailimap_flag_new_deleted();
    else if (name == "ANSWERED")
        f = mailimap_flag_new_answered();
    else if (name == "DRAFT")
        f = mailimap_flag_new_draft();
    else
        return d->fail(CcxImapBadArgument, "unknown flag \"" + flag + "\"");
    mailimap_set *set = singleSet(uid);
    mailimap_flag_list *flags = mailimap_flag_list_new_empty();
    if (!f || !set || !flags || mailimap_flag_list_add(flags, f) != MAILIMAP_NO_ERROR) {
        if (f && (!flags || clist_count(flags->fl_list) == 0))
            mailimap_flag_free(f);
        if (flags)
            mailimap_flag_list_free(flags);
        if (set)
            mailimap_set_free(set);
        return d->fail(set ? CcxImapConnectionLost : CcxImapBadArgument,
                       set ? "out of memory" : "not a valid UID: " + std::to_string(uid));
    }
    mailimap_store_att_flags *store = value ? mailimap_store_att_flags_new_add_flags_silent(flags)
                                            : mailimap_store_att_flags_new_remove_flags_silent(flags);
    if (!store) {
        mailimap_flag_list_free(flags);
        mailimap_set_free(set);
        return d->fail(CcxImapConnectionLost, "out of memory");
    }
    const int r = mailimap_uid_store(d->imap, set, store);
    mailimap_store_att_flags_free(store);
    mailimap_set_free(set);
    if (!d->check(r, "UID STORE " + std::to_string(uid) + (value ? " +" : " -") + name))
        return false;
    if (name == "DELETED") {
        if (value)
            d->deletedUids.insert(static_cast<uint32_t>(uid));
        else
            d->deletedUids.erase(static_cast<uint32_t>(uid));
    }
    return true;
}

bool CcxSocketImap::Copy(uint64_t uid, const std::string &target)
{
    std::string server;
    if (!d->ready(true, true) || !d->toServer(target, server))
        return false;
    mailimap_set *set = singleSet(uid);
    if (!set)
        return d->fail(CcxImapBadArgument, "not a valid UID: " + std::to_string(uid));
    const int r = mailimap_uid_copy(d->imap, set, server.c_str());
    mailimap_set_free(set);
    return d->check(r, "UID COPY " + std::to_string(uid) + " " + target);
}

bool CcxSocketImap::Expunge()
{
    if (!d->ready(true, true))
        return false;
    // Nothing marked here: nothing of this connection's to remove, and an
    // EXPUNGE would remove what other clients marked.
    if (d->deletedUids.empty())
        return d->succeed();
    int r;
    if (mailimap_has_uidplus(d->imap)) {
        mailimap_set *set = mailimap_set_new_empty();
        if (!set)
            return d->fail(CcxImapConnectionLost, "out of memory");
        for (uint32_t uid : d->deletedUids)
            mailimap_set_add_single(set, uid);
        r = mailimap_uid_expunge(d->imap, set);
        mailimap_set_free(set);
    } else {
        // Without UIDPLUS an EXPUNGE removes every message of the mailbox
        // marked \Deleted, those another client marked (and may still mean
        // to undelete) among them. So it goes only where no message but
        // this connection's carries \Deleted, as a UID SEARCH DELETED just
        // before tells; a mark another client makes between the two is the
        // one risk left, which only UIDPLUS closes. Otherwise this
        // connection's messages stay marked and nothing is sent
        // (ExpungeWaits): the caller keeps a delete queued for them, so they
        // stay hidden here, and a later expunge, when they are alone,
        // removes them.
        const std::unique_ptr<CcxMessageSet> marked = Search("DELETED", true);
        if (!marked)
            return false;
        for (uint64_t uid : marked->getMessageSet())
            if (uid > UINT32_MAX || !d->deletedUids.count(static_cast<uint32_t>(uid)))
                return d->fail(CcxImapExpungeWaits,
                               "another client's message marked deleted shares the mailbox (UID "
                                   + std::to_string(uid) + "); without UIDPLUS the expunge waits until it is gone");
        r = mailimap_expunge(d->imap);
    }
    if (!d->check(r, "EXPUNGE"))
        return false;
    d->deletedUids.clear();
    return true;
}

bool CcxSocketImap::AppendMail(const std::string &target, const CcxEmail &mail)
{
    std::string server;
    if (!d->ready() || !d->toServer(target, server))
        return false;
    const std::string &mime = mail.getMime();
    if (mime.empty())
        return d->fail(CcxImapBadArgument, "no message to append");
    if (mime.size() > kMaxAnswerBytes)
        return d->fail(CcxImapBadArgument, "the message is too large to append");
    mailimap_flag_list *flags = nullptr;
    if (mail.getSeen() || mail.getStar()) {
        flags = mailimap_flag_list_new_empty();
        if (!flags)
            return d->fail(CcxImapConnectionLost, "out of memory");
        if (mail.getSeen())
            mailimap_flag_list_add(flags, mailimap_flag_new_seen());
        if (mail.getStar())
            mailimap_flag_list_add(flags, mailimap_flag_new_flagged());
    }
    const int r = mailimap_append(d->imap, server.c_str(), flags, nullptr, mime.data(), mime.size());
    if (flags)
        mailimap_flag_list_free(flags);
    return d->check(r, "APPEND " + target);
}

int CcxSocketImap::GetError() const
{
    return d->error;
}

std::string CcxSocketImap::lastErrorText() const
{
    return d->errorText;
}

void CcxSocketImap::Abort()
{
    d->status->cancel();
}

// What the mail agent asks beyond the public operations (ImapWatchConnection.h).

bool ImapWatchConnection::hasCondstore()
{
    if (!d->ready())
        return false;
    // The capabilities after login may differ from the greeting's; a server
    // that did not repeat them with its OK is asked once.
    if (d->hasCapability("CONDSTORE"))
        return true;
    if (!d->capabilitiesAfterLogin) {
        d->capabilitiesAfterLogin = true;
        if (!d->refreshCapabilities())
            return false;
    }
    return d->hasCapability("CONDSTORE");
}

bool ImapWatchConnection::enableQresync()
{
    if (d->qresyncEnabled)
        return true;
    if (!hasCondstore() || !d->hasCapability("QRESYNC") || !d->hasCapability("ENABLE"))
        return false;
    char *name = strdup("QRESYNC");
    struct mailimap_capability *cap = name ? mailimap_capability_new(MAILIMAP_CAPABILITY_NAME, nullptr, name) : nullptr;
    clist *list = cap ? clist_new() : nullptr;
    if (!cap || !list || clist_append(list, cap) != 0) {
        if (list)
            clist_free(list);
        if (cap)
            mailimap_capability_free(cap);
        else
            free(name);
        d->fail(CcxImapConnectionLost, "out of memory");
        return false;
    }
    mailimap_capability_data *wanted = mailimap_capability_data_new(list);
    if (!wanted) {
        forEach<struct mailimap_capability>(list, [](struct mailimap_capability *c) { mailimap_capability_free(c); });
        clist_free(list);
        d->fail(CcxImapConnectionLost, "out of memory");
        return false;
    }
    mailimap_capability_data *enabled = nullptr;
    d->status->resetBudget(kMaxAnswerBytes);
    const int r = mailimap_enable(d->imap, wanted, &enabled);
    mailimap_capability_data_free(wanted);
    if (!d->check(r, "ENABLE QRESYNC"))
        return false;
    if (enabled) {
        forEach<struct mailimap_capability>(enabled->cap_list, [&](struct mailimap_capability *c) {
            if (c->cap_type == MAILIMAP_CAPABILITY_NAME && c->cap_data.cap_name && upper(c->cap_data.cap_name) == "QRESYNC")
                d->qresyncEnabled = true;
        });
        mailimap_capability_data_free(enabled);
    }
    return d->qresyncEnabled;
}

std::optional<ImapFolderStatus> ImapWatchConnection::Status(const std::string &name, bool withModSeq)
{
    std::string server;
    if (!d->ready() || !d->toServer(name, server))
        return std::nullopt;
    ImapFolderStatus result;
    if (withModSeq) {
        // libetpan drops HIGHESTMODSEQ from a STATUS answer, but reads it from
        // the answer to EXAMINE, which is as short and names the same numbers.
        d->selected = false;
        d->deletedUids.clear();
        uint64_t modSeq = 0;
        if (!d->check(mailimap_examine_condstore(d->imap, server.c_str(), &modSeq), "EXAMINE " + name))
            return std::nullopt;
        d->selected = true;
        d->selectedName = server;
        d->forgetNumbering();
        // 0 is a mailbox that keeps no mod-sequences (NOMODSEQ).
        result.highestModSeq = modSeq;
        result.hasModSeq = modSeq != 0;
        const mailimap_selection_info *info = d->imap->imap_selection_info;
        if (info && info->sel_has_exists && info->sel_uidvalidity && info->sel_uidnext) {
            result.messages = info->sel_exists;
            result.uidValidity = info->sel_uidvalidity;
            result.uidNext = info->sel_uidnext;
            return result;
        }
        // A server that leaves out what the STATUS tells.
        d->status->resetBudget(kMaxAnswerBytes);
    }
    const std::map<int, uint32_t> values = d->statusOf(
        server, name, {MAILIMAP_STATUS_ATT_MESSAGES, MAILIMAP_STATUS_ATT_UIDVALIDITY, MAILIMAP_STATUS_ATT_UIDNEXT});
    if (values.empty())
        return std::nullopt;
    const auto value = [&](int att) {
        const auto it = values.find(att);
        return it == values.end() ? 0u : it->second;
    };
    result.messages = value(MAILIMAP_STATUS_ATT_MESSAGES);
    result.uidValidity = value(MAILIMAP_STATUS_ATT_UIDVALIDITY);
    result.uidNext = value(MAILIMAP_STATUS_ATT_UIDNEXT);
    return result;
}

bool ImapWatchConnection::FetchFlags(uint32_t first, uint32_t last, uint64_t changedSince, bool vanished,
                                     std::vector<ImapMessageFlags> &flags, std::vector<uint32_t> &vanishedUids)
{
    flags.clear();
    vanishedUids.clear();
    if (!d->ready(true, true))
        return false;
    if (first == 0 || (last && last < first))
        return d->succeed(); // an empty range
    if (vanished && (!changedSince || !d->qresyncEnabled))
        return d->fail(CcxImapBadArgument, "VANISHED needs QRESYNC and a mod-sequence");
    mailimap_set *set = mailimap_set_new_interval(first, last);
    mailimap_fetch_type *type = set ? mailimap_fetch_type_new_fetch_att_list_empty() : nullptr;
    if (!type || mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_uid())
        || mailimap_fetch_type_new_fetch_att_list_add(type, mailimap_fetch_att_new_flags())) {
        if (type)
            mailimap_fetch_type_free(type);
        if (set)
            mailimap_set_free(set);
        return d->fail(CcxImapConnectionLost, "out of memory");
    }
    const std::string what = "UID FETCH " + std::to_string(first) + ":" + (last ? std::to_string(last) : "*")
                             + " (FLAGS)" + (changedSince ? " CHANGEDSINCE" : "");
    clist *result = nullptr;
    mailimap_qresync_vanished *gone = nullptr;
    d->status->resetBudget(kMaxAnswerBytes);
    int r;
    if (vanished)
        r = mailimap_uid_fetch_qresync(d->imap, set, type, changedSince, &result, &gone);
    else if (changedSince)
        r = mailimap_uid_fetch_changedsince(d->imap, set, type, changedSince, &result);
    else
        r = mailimap_uid_fetch(d->imap, set, type, &result);
    mailimap_fetch_type_free(type);
    mailimap_set_free(set);
    if (!d->check(r, what)) {
        if (result)
            mailimap_fetch_list_free(result);
        if (gone)
            mailimap_qresync_vanished_free(gone);
        return false;
    }
    const auto inRange = [&](uint64_t uid) { return uid >= first && (!last || uid <= last); };
    std::set<uint32_t> taken;
    forEach<mailimap_msg_att>(result, [&](mailimap_msg_att *msg) {
        const FetchedMessage m = readMessage(msg);
        if (m.uid && inRange(m.uid) && taken.insert(static_cast<uint32_t>(m.uid)).second)
            flags.push_back({static_cast<uint32_t>(m.uid), m.seen, m.flagged});
    });
    if (result)
        mailimap_fetch_list_free(result);
    // A listing of the whole mailbox tells which messages are gone: it must
    // hold as many as the mailbox says it has, or none is taken for gone.
    if (first == 1 && !last && !changedSince && taken.size() != d->selectedCount()) {
        flags.clear();
        if (gone)
            mailimap_qresync_vanished_free(gone);
        return d->belied(what, std::to_string(taken.size()) + " messages listed in a mailbox of "
                                   + std::to_string(d->selectedCount()));
    }
    if (gone) {
        if (gone->qr_known_uids)
            forEach<mailimap_set_item>(gone->qr_known_uids->set_list, [&](mailimap_set_item *item) {
                const uint32_t from = std::min(item->set_first, item->set_last);
                const uint32_t to = std::max(item->set_first, item->set_last);
                // A range is bounded by the asked range, so a lying answer
                // cannot make the agent walk four billion UIDs.
                const uint32_t low = std::max(from, first);
                const uint32_t high = last ? std::min(to, last) : to;
                for (uint64_t uid = low; uid <= high && vanishedUids.size() < kMaxVanished; ++uid)
                    vanishedUids.push_back(static_cast<uint32_t>(uid));
            });
        mailimap_qresync_vanished_free(gone);
    }
    std::sort(flags.begin(), flags.end(), [](const ImapMessageFlags &a, const ImapMessageFlags &b) { return a.uid < b.uid; });
    std::sort(vanishedUids.begin(), vanishedUids.end());
    vanishedUids.erase(std::unique(vanishedUids.begin(), vanishedUids.end()), vanishedUids.end());
    return d->succeed();
}
