// The engine's listing of a UID range (FetchFlags), the answer a caller may take a missing
// UID from for a message gone: taken only when it agrees with the mailbox's count and
// numbering, refused (AnswerBelied) with the session still in step otherwise, and never
// kept beyond what the range and the mailbox can hold, whatever the server sends. The same
// for the check of one message (HoldsMessage), the answer a queued command is dropped on.

#include "imap/CcxSocketImap.h"
#include "testsupport/HangLimit.h"
#include "testsupport/MemoryLimit.h"
#include "testsupport/ScriptedServer.h"

#include <gtest/gtest.h>

namespace {

using scripted::ScriptedServer;
using scripted::Step;

const char *const kListingGreeting = "* OK [CAPABILITY IMAP4rev1 UIDPLUS] ready\r\n";

std::string Fetched(uint64_t number, uint64_t uid, const std::string &flags = "")
{
    return "* " + std::to_string(number) + " FETCH (UID " + std::to_string(uid) + " FLAGS (" + flags + "))\r\n";
}

std::string UidAt(uint64_t number, uint64_t uid)
{
    return "* " + std::to_string(number) + " FETCH (UID " + std::to_string(uid) + ")\r\n";
}

// Messages numbered `from` on with the UIDs `uids`.
std::string NumberedFrom(uint64_t from, std::initializer_list<uint64_t> uids)
{
    std::string out;
    for (uint64_t uid : uids)
        out += Fetched(from++, uid);
    return out;
}

// Logged in, INBOX selected with `exists` messages, then `more`, then a NOOP that shows
// the session still in step.
std::vector<Step> Script(uint64_t exists, std::vector<Step> more)
{
    std::vector<Step> steps = {Step::on("{tag} LOGIN", "{tag} OK done\r\n"),
                               Step::on("{tag} SELECT", "* " + std::to_string(exists) + " EXISTS\r\n{tag} OK done\r\n")};
    steps.insert(steps.end(), more.begin(), more.end());
    steps.push_back(Step::on("{tag} NOOP", "{tag} OK done\r\n"));
    return steps;
}

Step Answer(const std::string &command, const std::string &untagged)
{
    return Step::on("{tag} " + command, untagged + "{tag} OK done\r\n");
}

bool OpenSelected(CcxSocketImap &imap, const ScriptedServer &server)
{
    imap.setTimeout(int(testsupport::kHangLimit.count()));
    return imap.Connect("127.0.0.1", server.port()) && imap.Login("user", "pass") && imap.SelectMailbox("INBOX");
}

// A listing of [first, last] in a mailbox of `exists` messages: taken with its UIDs where it
// agrees, else refused as belied, the session in step either way.
struct ListingCase {
    const char *name;
    uint64_t exists, first, last;
    std::vector<Step> steps;    // after the SELECT
    std::vector<uint64_t> uids; // taken; empty with `agrees` false: refused
    bool agrees;
};

void ExpectListing(const ListingCase &c)
{
    SCOPED_TRACE(c.name);
    ScriptedServer server(kListingGreeting, Script(c.exists, c.steps));
    CcxSocketImap imap;
    ASSERT_TRUE(OpenSelected(imap, server)) << imap.lastErrorText();
    CcxFlagListing listing;
    EXPECT_EQ(imap.FetchFlags(c.first, c.last, listing), c.agrees) << imap.lastErrorText();
    if (c.agrees) {
        EXPECT_EQ(listing.uids, c.uids);
    } else {
        EXPECT_EQ(imap.GetError(), CcxImapAnswerBelied) << imap.lastErrorText();
        EXPECT_TRUE(listing.uids.empty());
    }
    EXPECT_TRUE(imap.Noop()) << imap.lastErrorText();
}

TEST(ListingAgreesWithMailbox, ATrueListingIsTakenAndALyingOneRefusedWithTheSessionInStep)
{
    const ListingCase cases[] = {
        {"the whole mailbox, nothing beside it", 3, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", Fetched(1, 1, "\\Seen") + Fetched(2, 2, "\\Flagged") + Fetched(3, 3))},
         {1, 2, 3}, true},
        {"the middle of the mailbox, older and newer mail beside it", 5, 10, 20,
         {Answer("UID FETCH 10:20 (UID FLAGS)", NumberedFrom(2, {10, 15, 20})), Answer("FETCH 1,5 (UID)", UidAt(1, 5) + UidAt(5, 25))},
         {10, 15, 20}, true},
        {"a gap where mail was expunged", 4, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", NumberedFrom(1, {1, 2, 7, 40}))}, {1, 2, 7, 40}, true},
        {"cut short: the message after it is in the range", 40, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", NumberedFrom(1, {1, 2, 3, 4, 5, 6, 7, 8, 9})), Answer("FETCH 10 (UID)", UidAt(10, 10))},
         {}, false},
        {"cut short: the message after it is not given", 40, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", NumberedFrom(1, {1, 2, 3})), Answer("FETCH 4 (UID)", "")}, {}, false},
        {"cut short at its start", 5, 10, 20,
         {Answer("UID FETCH 10:20 (UID FLAGS)", NumberedFrom(3, {15, 20})), Answer("FETCH 2,5 (UID)", UidAt(2, 10) + UidAt(5, 25))},
         {}, false},
        {"empty, a message of the range found by halving", 40, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", ""), Answer("FETCH 21 (UID)", UidAt(21, 21))}, {}, false},
        {"empty, the mailbox holding only newer mail", 2, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", ""), Answer("FETCH 2 (UID)", UidAt(2, 51)),
          Answer("FETCH 1 (UID)", UidAt(1, 50))},
         {}, true},
        {"empty, the mailbox holding only older mail", 2, 10, 40,
         {Answer("UID FETCH 10:40 (UID FLAGS)", ""), Answer("FETCH 2 (UID)", UidAt(2, 4))}, {}, true},
        {"empty, an empty mailbox", 0, 1, 40, {Answer("UID FETCH 1:40 (UID FLAGS)", "")}, {}, true},
        {"numbers with a gap", 3, 1, 40, {Answer("UID FETCH 1:40 (UID FLAGS)", Fetched(1, 1) + Fetched(3, 3))}, {}, false},
        {"a message twice", 3, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", Fetched(1, 1) + Fetched(1, 1) + Fetched(2, 2))}, {}, false},
        {"UIDs against the numbering", 2, 1, 40, {Answer("UID FETCH 1:40 (UID FLAGS)", NumberedFrom(1, {2, 1}))}, {}, false},
        {"a number beyond the count", 3, 1, 40, {Answer("UID FETCH 1:40 (UID FLAGS)", Fetched(5, 1))}, {}, false},
        {"more messages than the range holds", 40, 1, 3,
         {Answer("UID FETCH 1:3 (UID FLAGS)", NumberedFrom(1, {1, 2, 3}) + Fetched(4, 3))}, {}, false},
        {"the mailbox changed while it was listed", 3, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", NumberedFrom(1, {1, 2, 3}) + "* 2 EXPUNGE\r\n")}, {}, false},
        {"an expunge and an append while its neighbours were looked at, the count as it was", 4, 10, 20,
         {Answer("UID FETCH 10:20 (UID FLAGS)", NumberedFrom(2, {10, 15})),
          Answer("FETCH 1,4 (UID)", UidAt(1, 5) + "* 1 EXPUNGE\r\n* 4 EXISTS\r\n" + UidAt(4, 30))},
         {}, false},
    };
    for (const ListingCase &c : cases)
        ExpectListing(c);
}

TEST(ListingAgreesWithMailbox, ATrueListingCarriesTheReadAndStarState)
{
    ScriptedServer server(kListingGreeting, Script(3, {Answer("UID FETCH 1:3 (UID FLAGS)", Fetched(1, 1, "\\Seen \\Flagged")
                                                                                        + Fetched(2, 2, "\\Flagged")
                                                                                        + Fetched(3, 3, "\\Seen"))}));
    CcxSocketImap imap;
    ASSERT_TRUE(OpenSelected(imap, server));
    CcxFlagListing listing;
    ASSERT_TRUE(imap.FetchFlags(1, 3, listing)) << imap.lastErrorText();
    EXPECT_EQ(listing.uids, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_EQ(listing.seen, (std::vector<uint64_t>{1, 3}));
    EXPECT_EQ(listing.flagged, (std::vector<uint64_t>{1, 2}));
    EXPECT_TRUE(imap.Noop());
}

// A mailbox of 40 messages whose stored range spans four billion UIDs, and a listing of a
// million distinct UIDs in it: refused, the client held within a few megabytes, where
// keeping them took over 100 MB. The same for a search answered by listing.
TEST(ListingAgreesWithMailbox, AHugeListingIsRefusedWithoutHoldingIt)
{
    std::string huge;
    for (uint64_t n = 1; n <= 1000000; ++n)
        huge += Fetched(n, n * 4000);
    const auto run = [&](bool search) {
        ScriptedServer server(kListingGreeting, Script(40, {Answer("UID FETCH 1:4000000000 (UID", huge)}));
        return testsupport::runUnderMemoryLimit(48u << 20, [&] {
            CcxSocketImap imap;
            if (!OpenSelected(imap, server))
                return "not selected: " + imap.lastErrorText();
            bool answered = false;
            if (search) {
                imap.DistrustSearches();
                answered = imap.Search("UID 1:4000000000") != nullptr;
            } else {
                CcxFlagListing listing;
                answered = imap.FetchFlags(1, 4000000000u, listing);
            }
            const std::string told = std::to_string(imap.GetError()) + " " + imap.lastErrorText();
            return std::string(answered ? "taken" : told) + (imap.Noop() ? " / in step" : " / lost");
        });
    };
    for (bool search : {false, true}) {
        SCOPED_TRACE(search ? "search" : "listing");
        const auto text = run(search);
        ASSERT_TRUE(text) << "the client died";
        EXPECT_EQ(text->rfind("11 ", 0), 0u) << *text;
        EXPECT_NE(text->find("/ in step"), std::string::npos) << *text;
    }
}

// Whatever form the server's answer to UID FETCH n takes, the message counts as gone only
// where the server showed it gone: an OK without it, or, after a refusal (imap4d answers BAD
// for a UID it no longer holds), a numbering without it. A failure to tell is never gone.
TEST(GoneMailCommandsCheck, AMessageIsGoneOnlyWhereTheServerShowsIt)
{
    const std::string bad = "{tag} BAD Failed to parse message set\r\n";
    const auto refused = [](const std::string &command, const std::string &reply) {
        return Step::on("{tag} " + command, reply);
    };
    // The mailbox holds UIDs 2, 4 and 6 (numbers 1 to 3) unless a case says otherwise.
    const struct {
        const char *name;
        uint64_t exists, uid;
        std::vector<Step> steps; // after the SELECT
        int error;               // NoError: held
        bool inStep;             // the session goes on (else the last step drops it)
    } cases[] = {
        {"the message listed", 3, 4, {Answer("UID FETCH 4 (UID)", UidAt(2, 4))}, CcxImapNoError, true},
        {"an OK without it (Dovecot, Cyrus)", 3, 5, {Answer("UID FETCH 5 (UID)", "")}, CcxImapNoSuchMessage, true},
        {"an untagged NO, an OK without it", 3, 5, {Answer("UID FETCH 5 (UID)", "* NO message expunged\r\n")},
         CcxImapNoSuchMessage, true},
        {"BAD (imap4d), the numbering lacks it", 3, 5,
         {refused("UID FETCH 5 (UID)", bad), Answer("FETCH 2 (UID)", UidAt(2, 4)), Answer("FETCH 3 (UID)", UidAt(3, 6))},
         CcxImapNoSuchMessage, true},
        {"BAD, above every message", 3, 9,
         {refused("UID FETCH 9 (UID)", bad), Answer("FETCH 2 (UID)", UidAt(2, 4)), Answer("FETCH 3 (UID)", UidAt(3, 6))},
         CcxImapNoSuchMessage, true},
        {"BAD, below every message", 3, 1,
         {refused("UID FETCH 1 (UID)", bad), Answer("FETCH 2 (UID)", UidAt(2, 4)), Answer("FETCH 1 (UID)", UidAt(1, 2))},
         CcxImapNoSuchMessage, true},
        {"NO, the numbering lacks it", 3, 3,
         {refused("UID FETCH 3 (UID)", "{tag} NO no such message\r\n"), Answer("FETCH 2 (UID)", UidAt(2, 4)),
          Answer("FETCH 1 (UID)", UidAt(1, 2))},
         CcxImapNoSuchMessage, true},
        {"BAD, an empty mailbox", 0, 5, {refused("UID FETCH 5 (UID)", bad)}, CcxImapNoSuchMessage, true},
        {"BAD, the numbering holds it", 3, 4,
         {refused("UID FETCH 4 (UID)", bad), Answer("FETCH 2 (UID)", UidAt(2, 4)), Answer("FETCH 1 (UID)", UidAt(1, 2))},
         CcxImapNoError, true},
        {"NO for a passing failure, the looks refused too", 3, 4,
         {refused("UID FETCH 4 (UID)", "{tag} NO [UNAVAILABLE] try later\r\n"),
          refused("FETCH 2 (UID)", "{tag} NO [UNAVAILABLE] try later\r\n")},
         CcxImapRefused, true},
        {"BAD, a look without its message", 3, 5, {refused("UID FETCH 5 (UID)", bad), Answer("FETCH 2 (UID)", "")},
         CcxImapAnswerBelied, true},
        // The looks by number hold only while the numbering holds still: another client's
        // expunge and append, told by EXPUNGE or VANISHED and EXISTS together, keep the count
        // but move the messages; the looks are made again (after a VANISHED, which does not
        // say how many of the messages numbered went, of the count read again).
        {"BAD, an expunge and an append while looked at, the count as it was", 3, 6,
         {refused("UID FETCH 6 (UID)", bad), Answer("FETCH 2 (UID)", UidAt(2, 4)),
          Answer("FETCH 3 (UID)", "* 1 EXPUNGE\r\n* 3 EXISTS\r\n" + UidAt(3, 8)), Answer("FETCH 2 (UID)", UidAt(2, 6)),
          Answer("FETCH 1 (UID)", UidAt(1, 4))},
         CcxImapNoError, true},
        {"BAD, VANISHED and an append while looked at, the count as it was", 3, 6,
         {refused("UID FETCH 6 (UID)", bad), Answer("FETCH 2 (UID)", UidAt(2, 4)),
          Answer("FETCH 3 (UID)", "* VANISHED 2\r\n* 3 EXISTS\r\n" + UidAt(3, 8)),
          Step::on("{tag} SELECT", "* 3 EXISTS\r\n{tag} OK done\r\n"), Answer("FETCH 2 (UID)", UidAt(2, 6)),
          Answer("FETCH 1 (UID)", UidAt(1, 4))},
         CcxImapNoError, true},
        {"BAD, an expunge alone while looked at", 3, 6,
         {refused("UID FETCH 6 (UID)", bad), Answer("FETCH 2 (UID)", UidAt(2, 4)), Answer("FETCH 3 (UID)", "* 1 EXPUNGE\r\n"),
          Answer("FETCH 2 (UID)", UidAt(2, 6)), Answer("FETCH 1 (UID)", UidAt(1, 4))},
         CcxImapNoError, true},
        {"BAD, an append alone while looked at, the numbering then lacks it", 3, 5,
         {refused("UID FETCH 5 (UID)", bad), Answer("FETCH 2 (UID)", UidAt(2, 4) + "* 4 EXISTS\r\n"),
          Answer("FETCH 3 (UID)", UidAt(3, 6)), Answer("FETCH 3 (UID)", UidAt(3, 6)), Answer("FETCH 2 (UID)", UidAt(2, 4))},
         CcxImapNoSuchMessage, true},
        {"BAD, an expunge told with the refusal, before the looks", 3, 5,
         {refused("UID FETCH 5 (UID)", "* 1 EXPUNGE\r\n" + bad), Answer("FETCH 2 (UID)", UidAt(2, 6)),
          Answer("FETCH 1 (UID)", UidAt(1, 4))},
         CcxImapNoSuchMessage, true},
        {"BAD, the numbering moving at every round", 3, 5,
         {refused("UID FETCH 5 (UID)", bad), Answer("FETCH 2 (UID)", UidAt(2, 4)),
          Answer("FETCH 3 (UID)", "* 1 EXPUNGE\r\n* 3 EXISTS\r\n" + UidAt(3, 6)), Answer("FETCH 2 (UID)", UidAt(2, 4)),
          Answer("FETCH 3 (UID)", "* 1 EXPUNGE\r\n* 3 EXISTS\r\n" + UidAt(3, 6)), Answer("FETCH 2 (UID)", UidAt(2, 4)),
          Answer("FETCH 3 (UID)", "* 1 EXPUNGE\r\n* 3 EXISTS\r\n" + UidAt(3, 6))},
         CcxImapAnswerBelied, true},
        {"dropped at the check", 3, 5, {refused("UID FETCH 5 (UID)", "")}, CcxImapConnectionLost, false},
        {"dropped at a look", 3, 5, {refused("UID FETCH 5 (UID)", bad), refused("FETCH 2 (UID)", "")},
         CcxImapConnectionLost, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> steps = Script(c.exists, c.steps);
        if (!c.inStep) {
            steps.pop_back(); // the NOOP
            steps.back().action = Step::ReplyThenClose;
        }
        ScriptedServer server(kListingGreeting, steps);
        CcxSocketImap imap;
        ASSERT_TRUE(OpenSelected(imap, server)) << imap.lastErrorText();
        EXPECT_EQ(imap.HoldsMessage(c.uid), c.error == CcxImapNoError) << imap.lastErrorText();
        EXPECT_EQ(imap.GetError(), c.error) << imap.lastErrorText();
        if (c.inStep) {
            EXPECT_TRUE(imap.Noop()) << imap.lastErrorText();
        }
    }
}

// A server may repeat the message count it told before in any answer (none of the servers
// here does; IMAP allows it). Such an EXISTS moves no message: the lookup by number and the
// listing are taken as where it is not sent, while an EXISTS of another count, an EXPUNGE
// or a VANISHED still makes them look again or refuse.
TEST(RepeatedExistsChangesNothing, TheLookupFindsTheMailThereOrGone)
{
    const std::string bad = "{tag} BAD Failed to parse message set\r\n";
    const std::string three = "* 3 EXISTS\r\n";
    // The mailbox holds UIDs 2, 4 and 6 (numbers 1 to 3).
    const struct {
        const char *name;
        uint64_t uid;
        std::vector<Step> steps; // after the SELECT
        int error;               // NoError: held
    } cases[] = {
        {"the mail there", 4,
         {Step::on("{tag} UID FETCH 4 (UID)", three + bad), Answer("FETCH 2 (UID)", three + UidAt(2, 4)),
          Answer("FETCH 1 (UID)", UidAt(1, 2) + three)},
         CcxImapNoError},
        {"the mail gone", 5,
         {Step::on("{tag} UID FETCH 5 (UID)", three + bad), Answer("FETCH 2 (UID)", three + UidAt(2, 4)),
          Answer("FETCH 3 (UID)", UidAt(3, 6) + three)},
         CcxImapNoSuchMessage},
        // The expunge moves the numbering; the count it leaves, told again, does not.
        {"the mail gone, the new count repeated after an expunge", 5,
         {Step::on("{tag} UID FETCH 5 (UID)", bad), Answer("FETCH 2 (UID)", UidAt(2, 4) + "* 1 EXPUNGE\r\n* 2 EXISTS\r\n"),
          Answer("FETCH 3 (UID)", ""), Answer("FETCH 2 (UID)", "* 2 EXISTS\r\n" + UidAt(2, 6)),
          Answer("FETCH 1 (UID)", "* 2 EXISTS\r\n" + UidAt(1, 4))},
         CcxImapNoSuchMessage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(kListingGreeting, Script(3, c.steps));
        CcxSocketImap imap;
        ASSERT_TRUE(OpenSelected(imap, server)) << imap.lastErrorText();
        EXPECT_EQ(imap.HoldsMessage(c.uid), c.error == CcxImapNoError) << imap.lastErrorText();
        EXPECT_EQ(imap.GetError(), c.error) << imap.lastErrorText();
        EXPECT_TRUE(imap.Noop()) << imap.lastErrorText();
    }
}

TEST(RepeatedExistsChangesNothing, TheListingIsTaken)
{
    const ListingCase cases[] = {
        {"the count before the listing", 3, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", "* 3 EXISTS\r\n" + NumberedFrom(1, {1, 2, 3}))}, {1, 2, 3}, true},
        {"the count after the listing, a message gone from it", 3, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", NumberedFrom(1, {1, 3, 7}) + "* 3 EXISTS\r\n")}, {1, 3, 7}, true},
        {"the count while its neighbours were looked at", 5, 10, 20,
         {Answer("UID FETCH 10:20 (UID FLAGS)", "* 5 EXISTS\r\n" + NumberedFrom(2, {10, 15, 20})),
          Answer("FETCH 1,5 (UID)", UidAt(1, 5) + "* 5 EXISTS\r\n" + UidAt(5, 25))},
         {10, 15, 20}, true},
        {"the count repeated, then another", 3, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", "* 3 EXISTS\r\n" + NumberedFrom(1, {1, 2, 3}) + "* 4 EXISTS\r\n")},
         {}, false},
        {"an expunge and an append, the count repeated", 3, 1, 40,
         {Answer("UID FETCH 1:40 (UID FLAGS)", NumberedFrom(1, {1, 2, 3}) + "* 2 EXPUNGE\r\n* 3 EXISTS\r\n* 3 EXISTS\r\n")},
         {}, false},
    };
    for (const ListingCase &c : cases)
        ExpectListing(c);
}

// A count below the one known, without the expunges that make it so, comes from a server that
// breaks IMAP ("* 10 EXISTS" of a known 30): the numbering is read again (the mailbox selected
// anew) before a look by number, so a mail there is never taken for gone from the count that
// fell; where the count keeps falling the check ends unanswered (AnswerBelied), never "gone".
// A VANISHED of expunges from before (EARLIER), or one told before, changes nothing: it keeps
// no check from ending. The mailbox holds UIDs 2, 4, ..., 12 (numbers 1 to 6).
TEST(ACountThatFallsIsReadAgain, TheLookupByNumberReadsTheCountAgain)
{
    const std::string bad = "{tag} BAD Failed to parse message set\r\n";
    const std::string fallen = "* 2 EXISTS\r\n";
    const Step selectAgain = Step::on("{tag} SELECT", "* 6 EXISTS\r\n{tag} OK done\r\n");
    const auto refused = [&](uint64_t uid, const std::string &before) {
        return Step::on("{tag} UID FETCH " + std::to_string(uid) + " (UID)", before + bad);
    };
    // The looks of a halving of six messages for UID 10 (or 9): numbers 4, 6 and 5, `before`
    // told before the answer to the first, `always` before every answer.
    const auto looks = [](const std::string &before, const std::string &always = "") {
        return std::vector<Step>{Answer("FETCH 4 (UID)", before + always + UidAt(4, 8)),
                                 Answer("FETCH 6 (UID)", always + UidAt(6, 12)),
                                 Answer("FETCH 5 (UID)", always + UidAt(5, 10))};
    };
    const auto join = [](std::vector<std::vector<Step>> parts) {
        std::vector<Step> all;
        for (auto &part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const struct {
        const char *name;
        uint64_t uid;
        std::vector<Step> steps; // after the SELECT
        bool noopFirst;          // a NOOP answered with the count that fell comes before the check
        int error;               // NoError: held
    } cases[] = {
        {"the count falls with the refusal, the mail there", 10,
         join({{refused(10, fallen), selectAgain}, looks("")}), false, CcxImapNoError},
        {"the count falls with the refusal, the mail gone", 9, join({{refused(9, fallen), selectAgain}, looks("")}),
         false, CcxImapNoSuchMessage},
        {"the count fell at a NOOP before, the mail there", 10,
         join({{Step::on("{tag} NOOP", fallen + "{tag} OK done\r\n"), refused(10, ""), selectAgain}, looks("")}), true,
         CcxImapNoError},
        {"the count falls at a look", 10, join({{refused(10, "")}, looks(fallen), {selectAgain}, looks("")}), false,
         CcxImapNoError},
        {"the count falls at every look", 10,
         join({{refused(10, "")}, looks(fallen), {selectAgain}, looks(fallen), {selectAgain}, looks(fallen)}), false,
         CcxImapAnswerBelied},
        {"VANISHED (EARLIER) of a UID never held at every look, the mail gone", 9,
         join({{refused(9, "")}, looks("", "* VANISHED (EARLIER) 99\r\n")}), false, CcxImapNoSuchMessage},
        {"VANISHED (EARLIER) of a UID never held at every look, the mail there", 10,
         join({{refused(10, "")}, looks("", "* VANISHED (EARLIER) 99\r\n")}), false, CcxImapNoError},
        {"VANISHED of a UID never held, told again at every look", 10,
         join({{refused(10, "")}, looks("", "* VANISHED 99\r\n"), {selectAgain}, looks("", "* VANISHED 99\r\n")}),
         false, CcxImapNoError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(kListingGreeting, Script(6, c.steps));
        CcxSocketImap imap;
        ASSERT_TRUE(OpenSelected(imap, server)) << imap.lastErrorText();
        if (c.noopFirst) {
            ASSERT_TRUE(imap.Noop()) << imap.lastErrorText();
        }
        EXPECT_EQ(imap.HoldsMessage(c.uid), c.error == CcxImapNoError) << imap.lastErrorText();
        EXPECT_EQ(imap.GetError(), c.error) << imap.lastErrorText();
        EXPECT_TRUE(imap.Noop()) << imap.lastErrorText();
    }
}

// The listing of a range, which a caller may take a missing UID from for a message gone, is
// asked of the count read again, not of the one that fell.
TEST(ACountThatFallsIsReadAgain, TheListingIsAskedOfTheCountReadAgain)
{
    ScriptedServer server(kListingGreeting,
                          Script(5, {Step::on("{tag} NOOP", "* 2 EXISTS\r\n{tag} OK done\r\n"),
                                     Step::on("{tag} SELECT", "* 5 EXISTS\r\n{tag} OK done\r\n"),
                                     Answer("UID FETCH 10:20 (UID FLAGS)", NumberedFrom(2, {10, 15, 20})),
                                     Answer("FETCH 1,5 (UID)", UidAt(1, 5) + UidAt(5, 25))}));
    CcxSocketImap imap;
    ASSERT_TRUE(OpenSelected(imap, server)) << imap.lastErrorText();
    ASSERT_TRUE(imap.Noop()) << imap.lastErrorText();
    CcxFlagListing listing;
    ASSERT_TRUE(imap.FetchFlags(10, 20, listing)) << imap.lastErrorText();
    EXPECT_EQ(listing.uids, (std::vector<uint64_t>{10, 15, 20}));
    EXPECT_TRUE(imap.Noop()) << imap.lastErrorText();
}

} // namespace
