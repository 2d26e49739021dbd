// Adding accounts (every result code and what it leaves behind), public
// account numbers, the service lookup, login checks that need no mail
// server, the login limiter and the public-account password refresh.

#include "CreationFixture.h"
#include "base/NotifyCodes.h"

#include "accounts/CLoginMgr.h"
#include "accounts/IPubControl.h"
#include "accounts/LoginProbe.h"

#include "HttpTestServer.h"
#include "testsupport/LoopbackPort.h"
#include "testsupport/TempDir.h"
#include "testsupport/HangLimit.h"
#include "testsupport/Polling.h"

#include <QJsonObject>

#include <fstream>
#include <thread>

namespace {

// Drives the account manager through its public calls and checks the returned code, the account
// list, the folder trees and the posted login results. Servers are replaced by loopback ports
// where nothing listens, a silent server and a small HTTP server with canned replies, so that
// checks end in a known way. An accepted request returns -10 and its outcome is posted to
// `results`, often later from another thread; tests therefore wait there before they look at what
// a check left behind.
class AccountCreation : public CreationFixture {
protected:
    void SetUp() override
    {
        CreationFixture::SetUp();
        // Nothing listens on this port, so a login check against it fails without a mail server
        // and without waiting for a time-out.
        port = testsupport::ClosedLoopbackPort();
        services({{"example.test", "127.0.0.1", port, false, port, false, ""},
                  {"secure.test", "127.0.0.1", 993, true, 995, true, ""}});
    }

    int port = 0;
};

// Goes through the refusals that come before anything is made: -13 for an address that cannot be
// used as it is, -11 when no service or host is found for it. The checks after the loop cover all
// cases together, so one that left an account, a folder tree or a posted result would fail the
// test.
TEST_F(AccountCreation, RefusalsLeaveNothingBehind)
{
    start();
    writeServerConfig({{"servicedomain", "example.test"}});
    struct Case {
        const char *name;
        // The call is kept as a function and made in the loop, so that a failure is reported under
        // its case's name.
        std::function<int()> add;
        int expected;
    };
    const std::vector<Case> cases = {
        {"two at signs", [&] { return manager->QuickNewAccount(std::string("a@b@example.test"), "pw", "A"); }, -13},
        {"no at sign", [&] { return manager->QuickNewBrisaAccount("nobody", "pw", "A"); }, -13},
        {"empty user", [&] { return manager->NewAccount(QString("@example.test")); }, -13},
        {"two at signs, address alone", [&] { return manager->NewAccount(QString("a@b@example.test")); }, -13},
        {"unknown domain", [&] { return manager->NewAccount(QString("me@unknown.test")); }, -11},
        {"customer hosts not configured", [&] { return manager->QuickNewBrisaAccount("me@x.test", "pw", "A"); },
         -11},
        {"public address not split", [&] { return manager->QuickNewAccountEx("shared", "me@example.test", "pw"); },
         -11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.add(), c.expected);
    }
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(folders.made.empty());
    EXPECT_TRUE(results.all().empty());
}

// The folder tree is a precondition of the account: when it is refused, the account is not listed
// and no login check posts a result. folderOf() gives -1 for an account without a tree.
TEST_F(AccountCreation, AFolderTreeThatCannotBeMadeGivesMinus14)
{
    start();
    folders.refuse = true;
    MailAccount a = record("me@example.test", "imap", "127.0.0.1", port, false, "pw");
    EXPECT_EQ(manager->NewAccount(a), -14);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(folderOf("me@example.test", PROTOCOL_IMAP), -1);
    EXPECT_TRUE(results.all().empty());
}

TEST_F(AccountCreation, ABareUserNameIsKeptUnverifiedUnderTheOwnDomain)
{
    writeServerConfig({{"servicedomain", "example.test"}});
    // Written before the manager starts; the add below must import this message into the new
    // account's inbox.
    std::ofstream(m_dir.path() + "/yonder.eml") << "Subject: welcome\r\n\r\nhello\r\n";
    start();
    // Made before the account is added, so that it is there to record the notification looked for
    // below.
    FolderTreeRecorder tree;

    ASSERT_EQ(manager->NewAccount(QString("me")), -10);
    const std::vector<MailAccount> accounts = listed();
    ASSERT_EQ(accounts.size(), 1u);
    const MailAccount &a = accounts[0];
    EXPECT_EQ(a.sAccount, "me@example.test");
    EXPECT_EQ(a.sProtocolType, "IMAP");
    EXPECT_EQ(a.sRecServer, "127.0.0.1");
    EXPECT_EQ(a.iRecPort, port);
    EXPECT_EQ(a.sSendServer, "smtp.example.test");
    EXPECT_EQ(a.iSendPort, 465); // the service's SMTP uses SSL: its SSL port
    EXPECT_TRUE(a.bSendSSL);
    EXPECT_TRUE(a.bUnverified);
    EXPECT_EQ(a.iReserved, 0x11111110);
    EXPECT_EQ(a.iID, folderOf("me@example.test", PROTOCOL_IMAP));
    EXPECT_EQ(a.iWeight, 1);

    const std::vector<LoginFailData> posted = results.all();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].accountId, a.iID);
    // Success is posted although nothing listens at the account's port, which shows that no login
    // was tried.
    EXPECT_EQ(posted[0].code, 0);
    EXPECT_TRUE(posted[0].text.isEmpty());
    bool treePosted = false;
    // Other notifications may come as well, so the test looks for one reload that names exactly
    // this account.
    for (const NotifyIdList &e : tree.events)
        treePosted = treePosted || (e.operation == kIdsReload && e.ids == std::vector<int>{a.iID});
    EXPECT_TRUE(treePosted);
    ASSERT_EQ(folders.imports.size(), 1u);
    EXPECT_EQ(folders.imports[0].first, QStringList{QString::fromStdString(m_dir.path() + "/yonder.eml")});
    EXPECT_EQ(folders.imports[0].second, store->GetAccountSystemFolderID(static_cast<unsigned>(a.iID), FOLDER_TYPE_INBOX));

    // One unverified account at a time.
    EXPECT_EQ(manager->NewAccount(QString("other@example.test")), -18);
    EXPECT_EQ(listed().size(), 1u);
}

// The table gives secure.test the SSL ports 993 for IMAP and 995 for POP3; 993 here shows that
// IMAP was chosen and its port and SSL flag were taken together.
TEST_F(AccountCreation, AnSslServiceGivesItsSslPort)
{
    start();
    ASSERT_EQ(manager->NewAccount(QString("me@secure.test")), -10);
    const std::vector<MailAccount> accounts = listed();
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].iRecPort, 993);
    EXPECT_TRUE(accounts[0].bRecSSL);
}

// Follows an account through a failed check. NewAccount() lists it and fills in the caller's
// record, including the id under which the result is posted; the failure then takes back the list
// entry, the folder tree and the stored configuration.
TEST_F(AccountCreation, AFailedCheckRemovesTheAccountAgain)
{
    start();
    MailAccount a = record("me@example.test", "imap", "127.0.0.1", port, false, "pw");
    ASSERT_EQ(manager->NewAccount(a), -10);
    // The record is passed by reference and comes back completed: the protocol in capitals, and
    // the address as display name because none was given.
    EXPECT_EQ(a.sProtocolType, "IMAP");
    EXPECT_EQ(a.sDisplayName, "me@example.test");
    EXPECT_GT(a.iID, 0);

    LoginFailData result;
    // The state below may be read only after this wait, and it relies on the account being removed
    // before its result is posted.
    ASSERT_TRUE(results.waitFor(a.iID, result));
    EXPECT_EQ(result.code, -11);
    EXPECT_EQ(result.text, QStringLiteral("Login failed"));
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(folderOf("me@example.test", PROTOCOL_IMAP), -1);
    EXPECT_EQ(configValue(0, "me@example.test", "IMAP", "账户ID"), "");
}

TEST_F(AccountCreation, TheSameAccountTwiceIsRefused)
{
    // Configured before start(), so the manager finds the account as one from an earlier run.
    configureAccount("me@example.test", "IMAP", 0);
    start();
    // Counted after the start, so that a tree made for the configured account is not taken for one
    // of the refused add.
    const size_t before = folders.made.size();
    MailAccount again = record("me@example.test", "imap", "127.0.0.1", port, false, "pw");
    EXPECT_EQ(manager->NewAccount(again), -12);
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_EQ(folders.made.size(), before);
    // An account that existed is not the check's account: a cancelled
    // dialog deletes nothing.
    EXPECT_EQ(manager->GetCheckAccountID(), 0);
    EXPECT_TRUE(manager->IsCheckSuccess());
}

// While an unverified account waits, adding its address again checks the
// new credentials against it; with no such account listed nothing starts.
TEST_F(AccountCreation, AddingThePendingAddressAgainRechecksIt)
{
    writeServerConfig({{"servicedomain", "example.test"}});
    start();
    ASSERT_EQ(manager->NewAccount(QString("me")), -10);
    const int id = listed().at(0).iID;
    MailAccount again = record("me@example.test", "IMAP", "127.0.0.1", port, false, "new-pw");
    ASSERT_EQ(manager->NewAccount(again), -10);
    // The first result is the one posted when the bare name was accepted; the second comes from
    // the check of the new password.
    testsupport::pollUntil([&] { return results.all().size() >= 2; });
    const std::vector<LoginFailData> posted = results.all();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].accountId, id);
    EXPECT_EQ(posted[1].code, -11); // the server refused: the account stays as it was
    ASSERT_EQ(listed().size(), 1u);
    // The refused "new-pw" was not stored, and the account is still there, unlike a new account
    // whose check fails.
    EXPECT_EQ(listed()[0].sPassword, "");
    EXPECT_TRUE(listed()[0].bUnverified);
}

// The duplicate test sees public addresses without their number, the list
// keeps them with it: a private account of a public mailbox's address finds
// no listed twin to check, so nothing starts and the answer says so.
TEST_F(AccountCreation, WhilePendingADuplicateWithoutAListedTwinGivesMinus12)
{
    writeServerConfig({{"servicedomain", "example.test"}});
    configureAccount("shared@example.test_1", "POP", 0, {{"是否是公共账户", "1"}});
    configureAccount("me@example.test", "POP", 0);
    start();
    // This unverified account must be waiting for the two adds below to take the path under test;
    // without one a duplicate is simply refused.
    ASSERT_EQ(manager->NewAccount(QString("other")), -10);
    const size_t before = results.all().size();

    MailAccount twinless = record("shared@example.test", "POP", "127.0.0.1", port, false, "pw");
    EXPECT_EQ(manager->NewAccount(twinless), -12);

    // A listed twin (not the pending account) is checked again instead.
    MailAccount twin = record("me@example.test", "POP", "127.0.0.1", port, false, "pw");
    EXPECT_EQ(manager->NewAccount(twin), -10);
    LoginFailData result;
    ASSERT_TRUE(results.waitFor(listed().at(1).iID, result));
    EXPECT_EQ(result.code, -11);
    EXPECT_EQ(results.all().size(), before + 1);
    // The two configured accounts and the pending one: a failed check of an account that existed
    // before does not remove it.
    EXPECT_EQ(listed().size(), 3u);
}

// The domain is compared without regard to case, and a full address gives the same service as its
// domain. GetService() wants the exact domain, while GetServiceEx() also finds "example.test" for
// "mail.example.test".
TEST_F(AccountCreation, GetServiceTakesAnAddressOrItsDomain)
{
    DOMAIN_INFO byAddress, byDomain, missing;
    EXPECT_TRUE(AccountMgr::GetService(std::string("me@Example.test"), byAddress));
    EXPECT_TRUE(AccountMgr::GetService(QString("example.test"), byDomain));
    EXPECT_EQ(byAddress.sDomain, "example.test");
    EXPECT_EQ(byDomain.sDomain, "example.test");
    EXPECT_EQ(byAddress.sImapServer, byDomain.sImapServer);
    EXPECT_FALSE(AccountMgr::GetService(std::string("me@mail.example.test"), missing));
    EXPECT_TRUE(AccountMgr::GetServiceEx("me@mail.example.test", missing));
    EXPECT_EQ(missing.sDomain, "example.test");

    // The list starts with a name of its own to show that the services are appended, in the
    // table's order, and that the caller's entries stay.
    std::vector<std::string> names{"kept"};
    AccountMgr::GetServerNameList(names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "example.test", "secure.test"}));
}

// ---- Public accounts and their password refresh -------------------------------

const char kGranted[] = R"({"code":"S_OK","var":{"defExtPwd":"pub-pw","powerMap":{"MAIL":true}}})";
// A refusal has a code other than "S_OK" and no password, and must make a stored password go.
const char kRefused[] = R"({"code":"FA_NO_RIGHT","var":{}})";

// Lets a test call doMethod() and flush() itself, so the refresh is done when the call returns and
// its effects can be checked without waiting.
class TestPubControl : public IPubControl {
public:
    TestPubControl() : IPubControl(false) {}
    ~TestPubControl() override = default;
};

// Sets up public accounts whose password comes from an HTTP query, answered here by a local server
// that grants unless a test changes the route. Mail servers are again a closed port.
class PubControl : public CreationFixture {
protected:
    void SetUp() override
    {
        CreationFixture::SetUp();
        // The pattern of the query: the requests checked later carry the same keys, with the
        // private account, its password and the mailbox id filled in.
        std::ofstream(m_dir.path() + "/config/pub_url.json") << R"({"email":"","passwd":"","pubMailId":"","isExtList":1})";
        server.route("/pub", {{"body", kGranted}});
        port = testsupport::ClosedLoopbackPort();
    }

    // Public accounts configured as an earlier run left them; the table is
    // in place only once the manager runs, so the process's first refresh
    // at start leaves them alone.
    void startWithTable()
    {
        start();
        services({{"pub.test", "127.0.0.1", port, false, port, false, server.url("/pub")},
                  {"nourl.test", "127.0.0.1", port, false, port, false, ""}});
    }

    // Writes a public account as stored: the address with its number, the private account used to
    // ask for the password, the password last received and whether access was granted at that
    // time.
    void configurePublic(const std::string &numbered, const std::string &password, bool useful)
    {
        configureAccount(numbered, "POP", 0,
                         {{"是否是公共账户", "1"},
                          {"公共账户对应的私有账户", "me@own.test"},
                          {"私有帐户密码", "own-pw"},
                          {"密码", password},
                          {"当前私有帐户对公有帐户操作的状态", useful ? "1" : "0"}});
    }

    // Takes the recorded updates as the number of saves. Tests compare it before and after a call,
    // since starting the manager may add some of its own.
    size_t saves() const { return pop.updates.size(); }

    // Declared before the server, which is given this folder's path when it is made; members are
    // destroyed in reverse, so the server ends before its folder goes.
    testsupport::TempDir serverDir;
    testsupport::HttpTestServer server{serverDir.path()};
    int port = 0;
};

// Runs the refresh four times: a new password, nothing new, a refusal and the same refusal again.
// Only the first and third change a record, and a run that changes something saves once, however
// many accounts it has gone through.
TEST_F(PubControl, ARefreshSavesOnceWhenSomethingChanged)
{
    configurePublic("shared@pub.test_1", "old", true);
    configurePublic("other@pub.test_1", "pub-pw", true); // already current
    configureAccount("me@own.test", "IMAP", 0);
    startWithTable();
    TestPubControl control;

    size_t before = saves();
    control.doMethod();
    EXPECT_EQ(saves(), before + 1);
    const std::vector<MailAccount> accounts = listed();
    EXPECT_EQ(accounts[0].sPassword, "pub-pw");
    EXPECT_TRUE(accounts[0].bPubUseful);
    EXPECT_EQ(configValue(0, "shared@pub.test_1", "POP", "密码"), "pub-pw");

    // Nothing changes the second time: no save.
    before = saves();
    control.doMethod();
    EXPECT_EQ(saves(), before);

    // The service refuses: the password goes, once.
    server.route("/pub", {{"body", kRefused}});
    before = saves();
    control.doMethod();
    EXPECT_EQ(saves(), before + 1);
    EXPECT_EQ(listed()[0].sPassword, "");
    EXPECT_FALSE(listed()[0].bPubUseful);
    before = saves();
    control.doMethod();
    EXPECT_EQ(saves(), before);

    // The query carried the private account and the mailbox id.
    bool asked = false;
    for (const auto &request : server.requests())
        asked = asked || (request.body.find("\"pubMailId\" : \"shared\"") != std::string::npos &&
                          request.body.find("\"email\" : \"me@own.test\"") != std::string::npos &&
                          request.body.find("\"passwd\" : \"own-pw\"") != std::string::npos);
    EXPECT_TRUE(asked);
}

// flush() of a record returns whether the record changed, not whether access was granted. A grant
// with the same password still counts as a change when the useful flag was off, and a refusal with
// an empty password and the flag off counts as none.
TEST_F(PubControl, FlushOfOneRecord)
{
    startWithTable();
    TestPubControl control;
    struct Case {
        const char *name;
        std::string address;
        bool isPublic;
        std::string password;
        bool useful;
        const char *answer;
        bool changed;
        std::string passwordAfter;
        bool usefulAfter;
    };
    const std::vector<Case> cases = {
        {"not public", "shared@pub.test", false, "x", false, kGranted, false, "x", false},
        {"no service", "shared@none.test", true, "x", false, kGranted, false, "x", false},
        {"no query url", "shared@nourl.test", true, "x", false, kGranted, false, "x", false},
        {"granted", "shared@pub.test", true, "", false, kGranted, true, "pub-pw", true},
        {"granted, same password, not yet useful", "shared@pub.test", true, "pub-pw", false, kGranted, true, "pub-pw",
         true},
        {"granted, nothing new", "shared@pub.test", true, "pub-pw", true, kGranted, false, "pub-pw", true},
        {"refused, already empty", "shared@pub.test", true, "", false, kRefused, false, "", false},
        {"refused, password dropped", "shared@pub.test", true, "old", true, kRefused, true, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/pub", {{"body", c.answer}});
        MailAccount a = record(c.address, "POP", "127.0.0.1", port, false, c.password);
        // The fields are set by hand and the record is passed directly, so it need not be in the
        // manager's list.
        a.bPublic = c.isPublic;
        a.bPubUseful = c.useful;
        a.sPriMailAddr = "me@own.test";
        a.sPriPassword = "own-pw";
        EXPECT_EQ(control.flush(&a), c.changed);
        EXPECT_EQ(a.sPassword, c.passwordAfter);
        EXPECT_EQ(a.bPubUseful, c.usefulAfter);
    }

    // An address without an at sign is the mailbox id as a whole (and the
    // domain the table is searched for).
    server.route("/pub", {{"body", kGranted}});
    MailAccount bare = record("pub.test", "POP", "127.0.0.1", port, false, "");
    bare.bPublic = true;
    // Counted just before the call, so that exactly one new request can be expected and the last
    // one is known to be this one.
    const size_t asked = server.requests().size();
    EXPECT_TRUE(control.flush(&bare));
    ASSERT_EQ(server.requests().size(), asked + 1);
    EXPECT_NE(server.requests().back().body.find("\"pubMailId\" : \"pub.test\""), std::string::npos);
}

// With an id, flush() works on the listed account and saves it when it changed. A private account
// and an unknown id give false and cause no save.
TEST_F(PubControl, FlushById)
{
    configurePublic("shared@pub.test_1", "old", true);
    configureAccount("me@own.test", "IMAP", 0);
    startWithTable();
    TestPubControl control;
    const std::vector<MailAccount> accounts = listed();

    size_t before = saves();
    EXPECT_FALSE(control.flush(accounts[1].iID)); // a private account
    EXPECT_FALSE(control.flush(12345));
    EXPECT_EQ(saves(), before);
    EXPECT_TRUE(control.flush(accounts[0].iID));
    EXPECT_EQ(saves(), before + 1);
    // The configuration is looked up under the numbered address, although the list hands the
    // account out without its number.
    EXPECT_EQ(configValue(0, "shared@pub.test_1", "POP", "密码"), "pub-pw");
    EXPECT_EQ(listed()[0].sAccount, "shared@pub.test"); // handed out without its number
}

// The service is asked before anything is made, so a refusal leaves neither an account nor a
// folder tree.
TEST_F(PubControl, ARefusedPublicMailboxIsNotCreated)
{
    startWithTable();
    server.route("/pub", {{"body", kRefused}});
    EXPECT_EQ(manager->QuickNewAccountEx("shared@pub.test", "me@own.test", "own-pw"), -1);
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(folders.made.empty());
}

// The caller gives the plain address and the number is added on storing. A second request for the
// same mailbox and private account is still recognised and answered -12 instead of getting another
// number.
TEST_F(PubControl, AGrantedPublicMailboxIsAddedWithANumber)
{
    startWithTable();
    ASSERT_EQ(manager->QuickNewAccountEx("shared@pub.test", "me@own.test", "own-pw"), -10);
    ASSERT_EQ(folders.made.size(), 1u);
    EXPECT_EQ(folders.made[0], "shared@pub.test_1"); // the folder tree under the stored address
    EXPECT_EQ(manager->QuickNewAccountEx("shared@pub.test", "me@own.test", "own-pw"), -12);
}

// ---- Login checks that need no mail server --------------------------------------

class LoginCheck : public CreationFixture {};

// Checks the text a user gets for the ways a login can fail. An unknown host has a text of its own
// with IMAP, while POP3 gives the general one. Whatever the reason, the code is -11 and the new
// account is removed again.
TEST_F(LoginCheck, FailureTexts)
{
    start();
    // Accepts connections but sends no answer, so a check against it ends by its time-out. It must
    // outlive the loop that uses its port.
    testsupport::SilentServer silent;
    struct Case {
        const char *name;
        MailAccount account;
        const char *text;
        // Only the silent server meets a short time-out; every other answer
        // may take as long as a busy machine needs.
        long timeoutMs = testsupport::kHangLimitMs;
    };
    const std::vector<Case> cases = {
        {"name does not resolve, IMAP", record("a@x.test", "IMAP", "no-such-host.invalid", 143, false, "pw"),
         "The domain name cannot be resolved"},
        {"name does not resolve, POP3", record("b@x.test", "POP", "no-such-host.invalid", 110, false, "pw"),
         "Login failed"},
        {"silent server, IMAP", record("c@x.test", "IMAP", "127.0.0.1", silent.port(), false, "pw"), "Timed out", 1000},
        {"nothing listens", record("d@x.test", "IMAP", "127.0.0.1", testsupport::ClosedLoopbackPort(), false, "pw"), "Login failed"},
        {"a host with a path", record("e@x.test", "IMAP", "127.0.0.1/INBOX", 143, false, "pw"), "Login failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because the short time-out of the silent server would otherwise
        // stay in force for the cases after it.
        CheckLoginThread::setTimeoutForTests(c.timeoutMs);
        // The cases are const and NewAccount() fills in the record it is given, so it gets a copy.
        MailAccount a = c.account;
        ASSERT_EQ(manager->NewAccount(a), -10);
        LoginFailData result;
        ASSERT_TRUE(results.waitFor(a.iID, result));
        EXPECT_EQ(result.code, -11);
        EXPECT_EQ(result.text, QString::fromUtf8(c.text));
        EXPECT_FALSE(manager->IsExist(a.iID));
    }
}

// Adds four accounts without waiting in between, so checks can queue up. Each must post exactly
// one result, in the order in which the accounts were added.
TEST_F(LoginCheck, ChecksStartedTogetherEachEndOnce)
{
    start();
    const int port = testsupport::ClosedLoopbackPort();
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i) {
        MailAccount a = record("u" + std::to_string(i) + "@x.test", "IMAP", "127.0.0.1", port, false, "pw");
        ASSERT_EQ(manager->NewAccount(a), -10);
        ids.push_back(a.iID);
    }
    for (int id : ids) {
        LoginFailData result;
        ASSERT_TRUE(results.waitFor(id, result));
    }
    // The thread ends with the last check.
    EXPECT_TRUE(manager->GetCheckThreadPoint()->wait(testsupport::kHangLimitMs));
    const std::vector<LoginFailData> posted = results.all();
    ASSERT_EQ(posted.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(posted[i].accountId, ids[i]);
    EXPECT_TRUE(listed().empty());
}

// The program ends while a new account's check waits for its server: the
// check ends at once and its result function still runs on a whole manager.
TEST_F(LoginCheck, TheManagerEndsWhileACheckWaitsForItsServer)
{
    start();
    testsupport::SilentServer silent;
    MailAccount a = record("late@x.test", "IMAP", "127.0.0.1", silent.port(), false, "pw");
    ASSERT_EQ(manager->NewAccount(a), -10);
    // Waits until the check has really connected; an earlier reset could end the manager before
    // the check reached its server.
    ASSERT_TRUE(testsupport::pollUntil([&] { return silent.connections() > 0; }));
    // Destroys the manager in the middle of the check. The result recorder belongs to the fixture
    // and lives on, so the failure can still be read below.
    manager.reset();
    LoginFailData result;
    ASSERT_TRUE(results.waitFor(a.iID, result));
    EXPECT_EQ(result.code, -11);
}

// The reply rules of a failed POP3 transfer, over replies servers send.
TEST(LoginCheckReplies, Pop3ReplyRulesAndTexts)
{
    struct Case {
        const char *replies;
        int result;
        const char *errorAfter;
        // Null for a successful login, which has no failure text to compare.
        const char *text;
    };
    const Case cases[] = {
        {"+OK ready\r\n+OK\r\n+OK LOGIN completed\r\n-ERR unknown command\r\n", 0, "libcurl", nullptr},
        {"+OK ready\r\n+OK login success\r\n", 0, "libcurl", nullptr},
        {"+OK ready\r\n+OK LOGIN SUCCESS\r\n", 0, "libcurl", nullptr},
        {"+OK ready\r\n-ERR login fail, please check user and password\r\n", -12345,
         "-ERR login fail, please check user and password\r", "Wrong user name or password"},
        {"+OK Dovecot ready.\r\n-ERR [AUTH] Authentication failed.\r\n", -12345, "libcurl", "Login failed"},
        {"", -12345, "libcurl", "Login failed"},
        {"+OK ready\r\n-ERR LOGIN refused\r\n-ERR login again\r\n", -12345, "-ERR LOGIN refused\r", "Login failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.replies);
        std::string error = "libcurl";
        EXPECT_EQ(LoginProbe::checkPop3Reply(c.replies, error), c.result);
        EXPECT_EQ(error, c.errorAfter);
        if (c.text) {
            EXPECT_STREQ(LoginFailText(c.result, error), c.text);
        }
    }
    // 6, 28 and 67 are libcurl's codes for an unresolved host, a time-out and a denied login. The
    // second call shows that the code goes before the text: a time-out stays one even if the text
    // speaks of the password.
    EXPECT_STREQ(LoginFailText(6, ""), "The domain name cannot be resolved");
    EXPECT_STREQ(LoginFailText(28, "please check user and password"), "Timed out");
    EXPECT_STREQ(LoginFailText(67, "Login denied"), "Login failed");
}

// ---- The limiter -----------------------------------------------------------------

class LoginCheckLimiter : public CreationFixture {
protected:
    // The account has a stored password and a server port where nothing listens, so an attempt
    // that goes to the server fails and one that succeeds must have been decided without it.
    void SetUp() override
    {
        CreationFixture::SetUp();
        configureAccount("me@x.test", "IMAP", 0,
                         {{"密码", "stored-pw"}, {"收件服务器", "127.0.0.1"}, {"收件端口", std::to_string(testsupport::ClosedLoopbackPort())}});
    }
    void TearDown() override
    {
        // The period is set for the whole process and not for one manager, so it is put back for
        // the tests that follow.
        CLoginMgr::setLockPeriodForTests(0);
        CreationFixture::TearDown();
    }

    // Makes one attempt and waits for its result. With an expected code other than -10 no check
    // starts and no result would come, so it returns an empty one at once.
    LoginFailData login(const char *password, int expected = -10)
    {
        const size_t before = results.all().size();
        EXPECT_EQ(manager->Login("me@x.test", password, "imap"), expected);
        LoginFailData last;
        if (expected != -10)
            return last;
        testsupport::pollUntil([&] { return results.all().size() != before; });
        const auto all = results.all();
        // Exactly one result per attempt; a second one would spoil the count the next attempt
        // starts from.
        EXPECT_EQ(all.size(), before + 1);
        return all.empty() ? last : all.back();
    }
};

TEST_F(LoginCheckLimiter, ThreeAttemptsThenLockedForThePeriod)
{
    // A period no test outlives: the lock holds however slow the machine.
    CLoginMgr::setLockPeriodForTests(unsigned(2 * testsupport::kHangLimitMs));
    start();
    // An address or protocol that is not configured gives -16. Neither attempt counts towards the
    // lock, as three more are still checked below.
    EXPECT_EQ(manager->Login("nobody@x.test", "pw", "IMAP"), -16);
    EXPECT_EQ(manager->Login("me@x.test", "pw", "POP"), -16);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LoginFailData r = login("wrong");
        EXPECT_EQ(r.code, -11);
        EXPECT_EQ(r.text, QStringLiteral("Login failed"));
    }
    // The fourth attempt is refused before any check, and so is the right password after it.
    login("wrong", -17);
    login("stored-pw", -17); // locked, whatever the password
    EXPECT_EQ(listed().at(0).sPassword, "stored-pw");
}

TEST_F(LoginCheckLimiter, TheLockEndsWithItsPeriod)
{
    CLoginMgr::setLockPeriodForTests(200);
    start();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(login("wrong").code, -11) << i;
    login("wrong", -17);  // the lock begins
    // Its period over, an attempt is checked again (attempts while it holds
    // are refused and not counted).
    const size_t before = results.all().size();
    // The polled call is itself the attempt: the first one not answered -17 has started a check,
    // whose result the next line waits for.
    ASSERT_TRUE(testsupport::pollUntil([&] { return manager->Login("me@x.test", "wrong", "imap") != -17; }));
    ASSERT_TRUE(testsupport::pollUntil([&] { return results.all().size() > before; }));
    EXPECT_EQ(results.all().back().code, -11);
    EXPECT_EQ(listed().at(0).sPassword, "stored-pw");
}

TEST_F(LoginCheckLimiter, TheStoredPasswordSucceedsWithoutAServerAndResetsTheCount)
{
    start();
    login("wrong");
    login("wrong");
    // Nothing listens at the account's server, so this success can only come from comparing with
    // the stored password.
    const LoginFailData ok = login("stored-pw");
    EXPECT_EQ(ok.code, 0);
    EXPECT_TRUE(ok.text.isEmpty());
    // Three attempts again before a lock.
    login("wrong");
    // Without the reset this would be the fourth wrong password since the start and be answered
    // -17.
    login("wrong");
    login("wrong");
    login("wrong", -17);
    EXPECT_EQ(listed().at(0).sPassword, "stored-pw");
}

} // namespace
