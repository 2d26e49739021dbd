// The IMAP engine against the loopback Dovecot: every operation the core
// uses, over plain IMAP and IMAPS, with the server's own view checked where
// an operation changes mail.

#include "imap/CcxSocketImap.h"
#include "imap/CcxWinSocketImap.h"
#include "testservers/TestServers.h"
#include "testsupport/HangLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

using testservers::Account;
using testservers::TestServers;

// The text depends on the number alone unless extra is given, so a test can rebuild it and compare
// bytes or sizes. Extra lands before the blank line that ends the header, so each header line in
// it must bring its own CRLF.
std::string message(int n, const std::string &extra = {})
{
    return "From: a@example.test\r\nSubject: message " + std::to_string(n) + "\r\n" + extra + "\r\nbody " + std::to_string(n)
           + "\r\n";
}

// The comparison is exact: the flag is given with its backslash and in the server's spelling, such
// as "\Seen".
bool hasFlag(const testservers::StoredMessage &m, const std::string &flag)
{
    return std::find(m.flags.begin(), m.flags.end(), flag) != m.flags.end();
}

// Each test gets an account of its own, so mail, folders and UIDs left by one test do not disturb
// the numbers another one expects.
class ImapEngine : public ::testing::Test {
protected:
    static TestServers &servers() { return TestServers::instance(); }

    void SetUp() override
    {
        // Set anew for each test and overwriting what is there, because the certificate test
        // leaves the variable pointing at a file that does not exist.
        setenv("ORVANA_EXTRA_CA_FILE", servers().caFile().c_str(), 1);
        me = servers().newAccount("imap");
    }

    // Gives a logged-in session with no mailbox selected. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value: after a failure the test still gets an
    // object, and its later checks fail as well.
    std::unique_ptr<CcxSocketImap> login(bool tls = false)
    {
        auto imap = std::make_unique<CcxWinSocketImap>();
        imap->setSsl(tls);
        // Bounds the wait on a server that stops answering, so a hang becomes a failed check.
        imap->setTimeout(int(testsupport::kHangLimit.count()));
        const int port = tls ? servers().imapsPort() : servers().imapPort();
        // The certificate is checked against the name given here, so the TLS port is reached by a
        // name the certificate holds.
        EXPECT_TRUE(imap->Connect(tls ? servers().tlsName() : servers().host(), port)) << imap->lastErrorText();
        EXPECT_TRUE(imap->Login(me.login, me.password)) << imap->lastErrorText();
        return imap;
    }

    // An INBOX with messages of UIDs 1..n.
    std::unique_ptr<CcxSocketImap> inboxWith(int n, bool tls = false)
    {
        // The mail is stored before the login and the SELECT, so the session knows all of it from
        // the start, and the order of storing gives the UIDs.
        for (int i = 1; i <= n; ++i)
            servers().addMessage(me, "INBOX", message(i));
        auto imap = login(tls);
        EXPECT_TRUE(imap->SelectMailbox("INBOX")) << imap->lastErrorText();
        return imap;
    }

    Account me;
};

// The parameter is what setSsl gets: true for TLS from the first byte on the IMAPS port, false for
// the plain port.
class ImapEngineOverTls : public ImapEngine, public ::testing::WithParamInterface<bool> {};

TEST_P(ImapEngineOverTls, LogsInFetchesAndLogsOut)
{
    auto imap = inboxWith(2, GetParam());
    // With one argument the call fetches that single UID, so one of the two messages comes back.
    auto bundle = imap->FetchHeaders(2);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->get_MessageCount(), 1);
    EXPECT_TRUE(imap->Noop());
    EXPECT_TRUE(imap->Logout());
    // After Logout the object has no connection left, and a further command reports that as a lost
    // connection.
    EXPECT_FALSE(imap->Noop());
    EXPECT_EQ(imap->GetError(), CcxImapConnectionLost);
}

TEST_P(ImapEngineOverTls, RefusedPasswordGivesCode4)
{
    CcxSocketImap imap;
    imap.setSsl(GetParam());
    ASSERT_TRUE(imap.Connect(servers().host(), GetParam() ? servers().imapsPort() : servers().imapPort()))
        << imap.lastErrorText();
    // The mail agent turns this code into kAgentWrongLogin and then stops its timed looks until
    // new settings arrive, so a refused password must not be confused with a lost connection.
    EXPECT_FALSE(imap.Login(me.login, "wrong"));
    EXPECT_EQ(imap.GetError(), CcxImapLoginRefused);
    // The server's own wording must reach lastErrorText.
    EXPECT_NE(imap.lastErrorText().find("Authentication failed"), std::string::npos) << imap.lastErrorText();
    // An unknown account gives the same code as a wrong password.
    EXPECT_FALSE(imap.Login("nobody-here", "x"));
    EXPECT_EQ(imap.GetError(), CcxImapLoginRefused);
    // The session stays usable after a refusal.
    EXPECT_TRUE(imap.Login(me.login, me.password)) << imap.lastErrorText();
}

TEST_F(ImapEngine, PasswordsWithQuotesSpacesAndNonAsciiLogIn)
{
    // In an IMAP quoted string a double quote or backslash must be escaped, and characters outside
    // ASCII are not allowed at all, so this password fails if it is put between quotes as it
    // stands.
    const Account odd = servers().newAccount("odd", "a b\"c\\d 密码");
    CcxSocketImap imap;
    ASSERT_TRUE(imap.Connect(servers().host(), servers().imapPort()));
    EXPECT_TRUE(imap.Login(odd.login, odd.password)) << imap.lastErrorText();
}

// Bool() runs each TEST_P with false and true, shown as Plain and Tls.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, ImapEngineOverTls, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Tls" : "Plain"; });

// No setSsl call is made here: the default must take the plain port and move to TLS before the
// password is sent.
TEST_F(ImapEngine, APlainPortLogsInOverStartTls)
{
    CcxSocketImap imap;
    imap.setTimeout(int(testsupport::kHangLimit.count()));
    ASSERT_TRUE(imap.Connect(servers().host(), servers().imapPort())) << imap.lastErrorText();
    ASSERT_TRUE(imap.Login(me.login, me.password)) << imap.lastErrorText();
    EXPECT_TRUE(imap.Noop());
    // Asks the server how the login arrived, since a successful Login alone would look the same
    // without encryption.
    EXPECT_TRUE(servers().loggedInOverTls(me, "imap"));
}

TEST_F(ImapEngine, TlsCertificateMustBeTrustedAndNamed)
{
    // Implicit TLS and STARTTLS on the plain port are checked alike.
    for (const bool ssl : {true, false}) {
        SCOPED_TRACE(ssl ? "implicit TLS" : "STARTTLS");
        // Each pass ends with the variable on a missing file, so the second pass has to set the
        // right one again.
        setenv("ORVANA_EXTRA_CA_FILE", servers().caFile().c_str(), 1);
        const int port = ssl ? servers().imapsPort() : servers().imapPort();
        // Trusted and named: by DNS name and by the IP address in the certificate.
        for (const std::string &host : {servers().tlsName(), std::string("127.0.0.1")}) {
            CcxSocketImap imap;
            imap.setSsl(ssl);
            EXPECT_TRUE(imap.Connect(host, port)) << host << ": " << imap.lastErrorText();
        }
        // "127.1" reaches the same server, but the certificate does not name it.
        CcxSocketImap misnamed;
        // Each failure below gets a fresh object, so no earlier connection can influence the
        // result.
        misnamed.setSsl(ssl);
        EXPECT_FALSE(misnamed.Connect("127.1", port));
        EXPECT_EQ(misnamed.GetError(), CcxImapConnectionLost);
        // The text tells a wrong name from an unknown issuer; the error code is the same for both.
        EXPECT_NE(misnamed.lastErrorText().find("does not match"), std::string::npos) << misnamed.lastErrorText();
        EXPECT_FALSE(misnamed.Login(me.login, me.password)); // nothing left to send a password on

        // Without the extra file the test server's issuer is unknown. The host name is one the
        // certificate holds, so trust is the one thing that can fail.
        unsetenv("ORVANA_EXTRA_CA_FILE");
        CcxSocketImap untrusted;
        untrusted.setSsl(ssl);
        EXPECT_FALSE(untrusted.Connect(servers().tlsName(), port));
        EXPECT_EQ(untrusted.GetError(), CcxImapConnectionLost);
        EXPECT_NE(untrusted.lastErrorText().find("NOT trusted"), std::string::npos) << untrusted.lastErrorText();

        // A CA file that cannot be read must fail the connection, not be passed over, and the
        // error must name the path so that the setting can be corrected.
        setenv("ORVANA_EXTRA_CA_FILE", "/nonexistent/ca.pem", 1);
        CcxSocketImap badCaFile;
        badCaFile.setSsl(ssl);
        EXPECT_FALSE(badCaFile.Connect(servers().tlsName(), port));
        EXPECT_NE(badCaFile.lastErrorText().find("/nonexistent/ca.pem"), std::string::npos) << badCaFile.lastErrorText();
    }
}

// The agent relies on these texts: listOnce checks whether lastErrorText begins with "cannot
// connect" or "cannot find" and then reports kAgentUnreachable, otherwise kAgentServerFailed.
// Rewording or prefixing them changes the code its receiver gets, even where the checks here still
// pass.
TEST_F(ImapEngine, ConnectFailuresAreCode2)
{
    CcxSocketImap imap;
    imap.setTimeout(int(testsupport::kHangLimit.count()));
    EXPECT_FALSE(imap.Connect("127.0.0.1", 1)); // nothing listens there
    EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
    EXPECT_NE(imap.lastErrorText().find("cannot connect"), std::string::npos) << imap.lastErrorText();
    // The top-level name "invalid" is reserved and does not resolve, so this fails at the name
    // lookup, before any connection is tried.
    EXPECT_FALSE(imap.Connect("no.such.host.invalid", 143));
    EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
    EXPECT_NE(imap.lastErrorText().find("cannot find the server"), std::string::npos) << imap.lastErrorText();
    EXPECT_FALSE(imap.Connect("", 143));
    EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
    // Login after a failed Connect must report the missing connection, not a refused password.
    EXPECT_FALSE(imap.Login(me.login, me.password));
    EXPECT_EQ(imap.GetError(), CcxImapConnectionLost);
}

// Folders are created here by their UTF-8 names but listed in modified UTF-7: "ü" becomes "&APw-",
// and a plain "&" becomes "&-".
TEST_F(ImapEngine, ListsSelectableMailboxesWithNonAsciiNamesInModifiedUtf7)
{
    servers().createFolder(me, "Entwürfe");
    servers().createFolder(me, "收件箱/工作");
    servers().createFolder(me, "a&b");
    auto imap = login();
    auto list = imap->ListMailboxes(std::string());
    ASSERT_TRUE(list) << imap->lastErrorText();
    std::vector<std::string> names;
    for (int i = 0; i < list->get_Count(); ++i)
        names.push_back(list->getName(i));
    // Sorted because the test does not depend on the order in which the server lists folders.
    std::sort(names.begin(), names.end());
    // "收件箱" itself is only a container on the server: not selectable, not listed.
    EXPECT_EQ(names, (std::vector<std::string>{"&ZTZO9nux-/&XeVPXA-", "Entw&APw-rfe", "INBOX", "a&-b"}));
    // An index past the end gives an empty name.
    EXPECT_EQ(list->getName(99), "");

    // A listed name can be handed back to SelectMailbox as it is, with no conversion by the
    // caller.
    for (const std::string &name : names)
        EXPECT_TRUE(imap->SelectMailbox(name)) << name << ": " << imap->lastErrorText();
}

TEST_F(ImapEngine, SelectAndStatus)
{
    servers().createFolder(me, "Archive");
    for (int i = 1; i <= 3; ++i)
        servers().addMessage(me, "Archive", message(i));
    auto imap = login();
    // Asked for while no mailbox is selected. An empty folder gives 0 and a missing one gives no
    // value, so callers must keep the two apart.
    EXPECT_EQ(imap->StatusOfMailbox("Archive"), std::optional<uint64_t>(3));
    EXPECT_EQ(imap->StatusOfMailbox("INBOX"), std::optional<uint64_t>(0));
    EXPECT_FALSE(imap->StatusOfMailbox("Missing"));
    // An empty mailbox answers every search with an empty set, not a failure.
    ASSERT_TRUE(imap->SelectMailbox("INBOX"));
    // "1:1" and "3:*" name message numbers that an empty mailbox does not have, which a server may
    // refuse as an error; the engine must still answer with an empty set.
    for (const char *criteria : {"UID 1:*", "1:1", "3:*"}) {
        auto none = imap->Search(criteria, true);
        ASSERT_TRUE(none) << criteria << ": " << imap->lastErrorText();
        EXPECT_TRUE(none->getMessageSet().empty()) << criteria;
    }
    EXPECT_TRUE(imap->SelectMailbox("Archive"));
    EXPECT_FALSE(imap->SelectMailbox("Missing"));
    // A refused SELECT must not look like a lost connection: the agent gives up its whole look on
    // the latter but goes on to the next folder otherwise.
    EXPECT_NE(imap->GetError(), CcxImapConnectionLost);
    // A failed SELECT leaves no mailbox selected.
    EXPECT_FALSE(imap->Search("ALL"));
    // Archive was selected before the failed SELECT. If the engine still took it as current, this
    // search would run there and succeed.
    EXPECT_EQ(imap->GetError(), CcxImapBadArgument);
}

TEST_F(ImapEngine, SearchesByUidAndByNumber)
{
    // Seen are 1 and 3, flagged 2 and 3. Nothing is expunged, so UIDs and message numbers are
    // equal throughout this test.
    servers().addMessage(me, "INBOX", message(1), {"\\Seen"});
    servers().addMessage(me, "INBOX", message(2), {"\\Flagged"});
    servers().addMessage(me, "INBOX", message(3), {"\\Seen", "\\Flagged"});
    servers().addMessage(me, "INBOX", message(4));
    servers().addMessage(me, "INBOX", message(5));
    auto imap = login();
    ASSERT_TRUE(imap->SelectMailbox("INBOX"));

    const struct {
        const char *criteria;
        std::vector<uint64_t> expected;
    } cases[] = {
        {"UID 3:*", {3, 4, 5}},
        {"UID 2:4", {2, 3, 4}},
        {"UID 9:*", {5}}, // "n:*" above the highest UID still names the highest message
        {"UID 1:5 SEEN", {1, 3}},
        {"UID 1:5 FLAGGED", {2, 3}},
        {"1:1", {1}},
        {"4:*", {4, 5}},
        {"UID 7:9", {}},
    };
    for (const auto &c : cases) {
        // An empty result such as that for "UID 7:9" is still a set; null is kept for failures.
        auto set = imap->Search(c.criteria, true);
        ASSERT_TRUE(set) << c.criteria << ": " << imap->lastErrorText();
        EXPECT_EQ(set->getMessageSet(), c.expected) << c.criteria;
    }
    auto sequence = imap->Search("2:3", false);
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->getMessageSet(), (std::vector<uint64_t>{2, 3}));

    // FROM is not among the keys parseSearchCriteria knows, so the whole text is refused rather
    // than searched without that part.
    EXPECT_FALSE(imap->Search("UID 1:* FROM x"));
    EXPECT_EQ(imap->GetError(), CcxImapBadArgument);
    EXPECT_TRUE(imap->Noop()); // a refused criteria text sends nothing
}

// With UID 2 gone from 1 to 4, UID 4 moves up to number 3, UID 1 keeps number 1, and UID 2 has no
// number any more.
TEST_F(ImapEngine, MessageNumberOfUidFollowsExpunges)
{
    auto imap = inboxWith(4);
    ASSERT_TRUE(imap->SetFlag(2, "DELETED", 1));
    ASSERT_TRUE(imap->Expunge());
    EXPECT_EQ(imap->SearchSIDByUID(4), std::optional<uint64_t>(3));
    EXPECT_EQ(imap->SearchSIDByUID(1), std::optional<uint64_t>(1));
    EXPECT_FALSE(imap->SearchSIDByUID(2));
    EXPECT_EQ(imap->GetError(), CcxImapNoSuchMessage);
}

TEST_F(ImapEngine, FetchesHeadersWithSizeAndFlagsWithoutMarkingRead)
{
    servers().addMessage(me, "INBOX", message(1));
    servers().addMessage(me, "INBOX", message(2), {"\\Seen", "\\Flagged"});
    auto imap = login();
    ASSERT_TRUE(imap->SelectMailbox("INBOX"));

    auto one = imap->FetchHeaders(2);
    ASSERT_TRUE(one) << imap->lastErrorText();
    ASSERT_EQ(one->get_MessageCount(), 1);
    const CcxEmail *mail = one->GetEmail(0);
    EXPECT_EQ(mail->getUID(), 2u);
    // The size is that of the whole message with its CRLF line ends, although only the header was
    // fetched.
    EXPECT_EQ(mail->getSizeOfMime(), message(2).size());
    EXPECT_TRUE(mail->getSeen());
    EXPECT_TRUE(mail->getStar());
    // The header text includes the blank line that closes it.
    EXPECT_EQ(mail->getHeader(), "From: a@example.test\r\nSubject: message 2\r\n\r\n");
    // An index past the last mail gives null, so callers must check before use.
    EXPECT_EQ(one->GetEmail(1), nullptr);

    // An upper end of 0 leaves the range open, so this fetches UID 1 and all that follow.
    auto both = imap->FetchHeaders(1, 0);
    ASSERT_TRUE(both);
    ASSERT_EQ(both->get_MessageCount(), 2);
    EXPECT_EQ(both->GetEmail(0)->getUID(), 1u);
    EXPECT_FALSE(both->GetEmail(0)->getSeen());
    EXPECT_FALSE(both->GetEmail(0)->getStar());

    // A single UID that does not exist is an error, but a range that matches nothing, such as 3 to
    // 10 below, succeeds with an empty bundle.
    EXPECT_FALSE(imap->FetchHeaders(3));
    EXPECT_EQ(imap->GetError(), CcxImapNoSuchMessage);
    auto none = imap->FetchHeaders(3, 10);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->get_MessageCount(), 0);

    // Read from the server, because a fetch that marks mail as read would show there and not in
    // the bundle already returned.
    EXPECT_FALSE(hasFlag(servers().messages(me, "INBOX").at(0), "\\Seen"));
}

TEST_F(ImapEngine, FetchesWholeMessagesAndSizes)
{
    auto imap = inboxWith(3);
    auto bytes = imap->FetchUIDAsMime(2);
    ASSERT_TRUE(bytes) << imap->lastErrorText();
    EXPECT_EQ(bytes->toStdString(), message(2));
    EXPECT_FALSE(hasFlag(servers().messages(me, "INBOX").at(1), "\\Seen"));
    EXPECT_FALSE(imap->FetchUIDAsMime(7));
    EXPECT_EQ(imap->GetError(), CcxImapNoSuchMessage);

    // The numbers in the texts have one digit each, so the three messages are equally long and the
    // sum is three times the first.
    EXPECT_EQ(imap->FetchMimeSizeBySeq(1, 3), std::optional<uint64_t>(message(1).size() * 3));
    EXPECT_EQ(imap->FetchMimeSizeBySeq(2, 2), std::optional<uint64_t>(message(2).size()));
    // A range whose end lies before its start gives no value rather than being turned round.
    EXPECT_FALSE(imap->FetchMimeSizeBySeq(3, 1));
}

TEST_F(ImapEngine, StoresSeenFlaggedAndDeleted)
{
    auto imap = inboxWith(1);
    const struct {
        const char *flag;
        const char *serverFlag;
    } flags[] = {{"SEEN", "\\Seen"}, {"FLAGGED", "\\Flagged"}, {"DELETED", "\\Deleted"}};
    // Each flag is set and then cleared again, so the next one starts from a message without it.
    for (const auto &f : flags) {
        ASSERT_TRUE(imap->SetFlag(1, f.flag, 1)) << imap->lastErrorText();
        // One more round trip on the session before the server's own copy is read.
        ASSERT_TRUE(imap->Noop());
        EXPECT_TRUE(hasFlag(servers().messages(me, "INBOX").at(0), f.serverFlag)) << f.flag;
        ASSERT_TRUE(imap->SetFlag(1, f.flag, 0));
        ASSERT_TRUE(imap->Noop());
        EXPECT_FALSE(hasFlag(servers().messages(me, "INBOX").at(0), f.serverFlag)) << f.flag;
    }
    // A flag name the engine does not know is refused as a bad argument.
    EXPECT_FALSE(imap->SetFlag(1, "SHINY", 1));
    EXPECT_EQ(imap->GetError(), CcxImapBadArgument);
}

TEST_F(ImapEngine, CopiesAndExpungesOnlyWhatItMarked)
{
    servers().createFolder(me, "Trash");
    servers().addMessage(me, "INBOX", message(1));
    servers().addMessage(me, "INBOX", message(2), {"\\Deleted"}); // marked by another client
    servers().addMessage(me, "INBOX", message(3));
    auto imap = login();
    ASSERT_TRUE(imap->SelectMailbox("INBOX"));
    ASSERT_TRUE(imap->Expunge()); // nothing marked here yet: nothing goes
    EXPECT_EQ(servers().messages(me, "INBOX").size(), 3u);

    // Copy, mark, expunge is how a mail is moved. The copy has to succeed first, since the expunge
    // removes the original for good.
    ASSERT_TRUE(imap->Copy(3, "Trash")) << imap->lastErrorText();
    ASSERT_TRUE(imap->SetFlag(3, "DELETED", 1));
    ASSERT_TRUE(imap->Expunge()) << imap->lastErrorText();

    const auto inbox = servers().messages(me, "INBOX");
    ASSERT_EQ(inbox.size(), 2u);
    EXPECT_EQ(inbox[0].uid, 1u);
    // UID 2 also carries \Deleted, so an EXPUNGE without a UID list would have removed it along
    // with UID 3.
    EXPECT_EQ(inbox[1].uid, 2u);
    const auto trash = servers().messages(me, "Trash");
    ASSERT_EQ(trash.size(), 1u);
    // The server helper gives the stored text with bare LF line ends, unlike the CRLF that a fetch
    // returns.
    EXPECT_EQ(trash[0].data, "From: a@example.test\nSubject: message 3\n\nbody 3\n");

    EXPECT_FALSE(imap->Copy(1, "Missing"));
    EXPECT_NE(imap->GetError(), CcxImapConnectionLost);
}

// A server without UIDPLUS (Dovecot telling the account no extension, as GNU Mailutils'
// imap4d tells none): an EXPUNGE there removes every message marked \Deleted, so the engine
// sends one only while no message but those this connection marked carries the mark (a UID
// SEARCH DELETED just before). Another client's marked message stays; this connection's waits,
// marked, and goes with the first expunge after it is alone.
class AnotherClientsDeletedMailStays : public ImapEngine {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because it sets the CA file; its account is then replaced by
        // one whose announced capabilities are just IMAP4rev1.
        ImapEngine::SetUp();
        me = servers().newAccount("noplus", {}, false, "IMAP4rev1");
    }
};

TEST_F(AnotherClientsDeletedMailStays, ThisConnectionsMarkedMessageWaitsUntilItIsAlone)
{
    servers().createFolder(me, "Trash");
    servers().addMessage(me, "INBOX", message(1));
    servers().addMessage(me, "INBOX", message(2), {"\\Deleted"}); // marked by another client
    servers().addMessage(me, "INBOX", message(3));
    servers().addMessage(me, "INBOX", message(4));
    // Reads the mailbox from the server at each call and writes a message marked \Deleted with a
    // plus: "2+" is UID 2, marked.
    const auto uidsAndMarks = [&] {
        std::vector<std::string> out;
        for (const auto &m : servers().messages(me, "INBOX"))
            out.push_back(std::to_string(m.uid) + (hasFlag(m, "\\Deleted") ? "+" : ""));
        return out;
    };
    auto imap = login();
    ASSERT_TRUE(imap->SelectMailbox("INBOX"));
    ASSERT_TRUE(imap->Expunge()) << "nothing marked here: nothing to send";
    EXPECT_EQ(uidsAndMarks(), (std::vector<std::string>{"1", "2+", "3", "4"}));

    ASSERT_TRUE(imap->Copy(3, "Trash")) << imap->lastErrorText();
    ASSERT_TRUE(imap->SetFlag(3, "DELETED", 1));
    // UID 2 carries a mark this connection did not set, so nothing is sent. UID 3 stays in the
    // mailbox, marked, and the caller learns of the wait from the error code.
    EXPECT_FALSE(imap->Expunge());
    EXPECT_EQ(imap->GetError(), CcxImapExpungeWaits) << imap->lastErrorText();
    EXPECT_EQ(uidsAndMarks(), (std::vector<std::string>{"1", "2+", "3+", "4"}));
    ASSERT_TRUE(imap->Noop()) << "the session goes on";

    // The other client takes its mark back; a later connection marks its own again.
    {
        auto other = login();
        ASSERT_TRUE(other->SelectMailbox("INBOX"));
        // With the mark on 2 gone, UID 3 is the one marked message left, still from the first
        // connection.
        ASSERT_TRUE(other->SetFlag(2, "DELETED", 0));
        other->Logout();
    }
    // What a connection has marked is known to that object alone, so this one starts with nothing
    // of its own.
    auto later = login();
    ASSERT_TRUE(later->SelectMailbox("INBOX"));
    ASSERT_TRUE(later->SetFlag(4, "DELETED", 1));
    EXPECT_FALSE(later->Expunge()) << "3 is marked, by another connection as far as this one knows";
    EXPECT_EQ(later->GetError(), CcxImapExpungeWaits);
    // Setting a mark the server already holds still counts it as this connection's own. Now 3 and
    // 4 are both its own, no other message is marked, and the expunge may go out.
    ASSERT_TRUE(later->SetFlag(3, "DELETED", 1));
    ASSERT_TRUE(later->Expunge()) << later->lastErrorText();
    EXPECT_EQ(uidsAndMarks(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(servers().messages(me, "Trash").size(), 1u);
}

TEST_F(ImapEngine, AppendsWithFlags)
{
    servers().createFolder(me, "Sent");
    auto imap = login();
    CcxEmail mail;
    mail.setMime(message(7));
    mail.setSeen(true);
    ASSERT_TRUE(imap->AppendMail("Sent", mail)) << imap->lastErrorText();
    // A mail with no MIME text is refused before anything is stored, so the folder still holds one
    // message below.
    EXPECT_FALSE(imap->AppendMail("Sent", CcxEmail()));
    EXPECT_EQ(imap->GetError(), CcxImapBadArgument);

    const auto sent = servers().messages(me, "Sent");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(hasFlag(sent[0], "\\Seen"));
    // Star was not set on the mail, so the append must not add \Flagged by itself.
    EXPECT_FALSE(hasFlag(sent[0], "\\Flagged"));
    EXPECT_EQ(imap->StatusOfMailbox("Sent"), std::optional<uint64_t>(1));
}

TEST_F(ImapEngine, CreatesRenamesAndDeletesMailboxes)
{
    auto imap = login();
    // Mailbox names go to the engine already in modified UTF-7, the same form ListMailboxes
    // returns.
    const std::string work = "&XeVPXA-"; // 工作
    ASSERT_TRUE(imap->CreateMailbox(work)) << imap->lastErrorText();
    ASSERT_TRUE(imap->CreateMailbox(work + "/2024")) << imap->lastErrorText();
    // A name already taken has a code of its own, so callers can tell it from other refusals.
    EXPECT_FALSE(imap->CreateMailbox(work));
    EXPECT_EQ(imap->GetError(), CcxImapMailboxExists);

    ASSERT_TRUE(imap->RenameMailbox(work + "/2024", work + "/2025")) << imap->lastErrorText();
    EXPECT_FALSE(imap->RenameMailbox("Missing", "Other"));
    EXPECT_EQ(imap->GetError(), CcxImapNoSuchMailbox);

    ASSERT_TRUE(imap->DeleteMailbox(work + "/2025")) << imap->lastErrorText();
    EXPECT_FALSE(imap->DeleteMailbox("Missing"));
    EXPECT_EQ(imap->GetError(), CcxImapNoSuchMailbox);

    auto list = imap->ListMailboxes(std::string());
    ASSERT_TRUE(list);
    std::vector<std::string> names;
    for (int i = 0; i < list->get_Count(); ++i)
        names.push_back(list->getName(i));
    std::sort(names.begin(), names.end());
    // Deleting the child leaves its parent in place, and neither the old nor the new name of the
    // child remains.
    EXPECT_EQ(names, (std::vector<std::string>{work, "INBOX"}));

    // A line break would end the IMAP command in the middle of the name, so such a name is refused
    // as a bad argument.
    EXPECT_FALSE(imap->CreateMailbox("bad\r\nname"));
    EXPECT_EQ(imap->GetError(), CcxImapBadArgument);
}

// After the login no mailbox is selected, so UIDs have nothing to refer to. The engine reports a
// bad argument, and the final Noop shows that the session is still usable.
TEST_F(ImapEngine, MailboxOperationsNeedASelectedMailbox)
{
    servers().addMessage(me, "INBOX", message(1));
    auto imap = login();
    EXPECT_FALSE(imap->FetchHeaders(1));
    EXPECT_EQ(imap->GetError(), CcxImapBadArgument);
    EXPECT_FALSE(imap->SetFlag(1, "SEEN", 1));
    EXPECT_EQ(imap->GetError(), CcxImapBadArgument);
    EXPECT_TRUE(imap->Noop());
}

TEST_F(ImapEngine, ObjectsOnSeveralThreadsWorkAtOnce)
{
    for (int i = 1; i <= 20; ++i)
        servers().addMessage(me, "INBOX", message(i));
    std::vector<std::thread> threads;
    // Atomic because all six threads add to it.
    std::atomic<int> fetched{0};
    for (int t = 0; t < 6; ++t) {
        // The thread number is copied because the loop goes on changing it. The rest is shared by
        // reference, which holds because the threads are joined before those variables end.
        threads.emplace_back([&, t] {
            CcxSocketImap imap;
            // Even numbers use the IMAPS port and odd ones the plain port, three threads each, so
            // both kinds of connection run side by side.
            imap.setSsl(t % 2 == 0);
            // A thread that cannot get this far just returns; the failure shows in the total,
            // which is then 20 short for that thread.
            if (!imap.Connect(servers().tlsName(), t % 2 == 0 ? servers().imapsPort() : servers().imapPort())
                || !imap.Login(me.login, me.password) || !imap.SelectMailbox("INBOX"))
                return;
            for (uint64_t uid = 1; uid <= 20; ++uid)
                if (auto bytes = imap.FetchUIDAsMime(uid); bytes && bytes->toStdString() == message(int(uid)))
                    ++fetched;
        });
    }
    for (auto &t : threads)
        t.join();
    // Each of the six threads must get all 20 messages byte for byte, 120 in all; a reply mixed up
    // between connections would lower the count.
    EXPECT_EQ(fetched.load(), 6 * 20);
}

} // namespace
