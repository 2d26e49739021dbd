// The corporate directory sync against a scripted directory service on
// 127.0.0.1: logins, the corporation list, departments, paged users,
// removed users, failures and the stop.

#include "CorpFixture.h"

#include "corp/CorpHttpExchange.h"

#include "HttpTestServer.h"
#include "base/LogInit.h"
#include "base/Notify.h"
#include "base/NotifyCodes.h"
#include "testsupport/Polling.h"

#include <log4cpp/Category.hh>
#include <log4cpp/OstreamAppender.hh>

#include <QJsonArray>
#include <QRegularExpression>

#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

using testsupport::HttpTestServer;

namespace {

QJsonObject answer(const std::string &body)
{
    return QJsonObject{{"body", QString::fromStdString(body)}};
}

// Successive requests to the route get successive answers, so a test that uses this depends on the
// order in which the client asks.
QJsonObject inTurn(const std::vector<QJsonObject> &answers)
{
    QJsonArray list;
    for (const QJsonObject &a : answers)
        list.append(a);
    return QJsonObject{{"answers", list}};
}

// The session id appears twice because the client uses both: sid goes into the URL of later
// requests, and the attrs text is sent back as their Cookie header.
std::string loginOk(const std::string &sid)
{
    return R"({"code":"S_OK","var":{"sid":")" + sid + R"(","corpId":10,"attrs":"Coremail=)" + sid + R"("}})";
}

// The value of `<int name="...">N</int>` in a request body, or -1.
long long xmlInt(const std::string &body, const std::string &name)
{
    const std::string open = "<int name=\"" + name + "\">";
    const size_t at = body.find(open);
    // stoll stops at the "<" of the closing tag, so the rest of the body need not be cut off. It
    // throws if no number follows the opening tag.
    return at == std::string::npos ? -1 : std::stoll(body.substr(at + open.size()));
}

} // namespace

// Runs the real client against a local server. A test scripts answers with route or directory,
// starts a run through http(), and then checks both the stored rows and the requests the server
// saw. Runs go either through the worker thread, which needs waitUntil, or directly through Login
// and requestAccountAllInfo on the test's own thread.
class CorpSync : public CorpFixture {
protected:
    void SetUp() override
    {
        CorpFixture::SetUp();
        server = std::make_unique<HttpTestServer>(serverDir.path());
    }
    void TearDown() override
    {
        ABFixture::TearDown();  // stops the worker before the server goes
        server.reset();
        // The variable and the limits belong to the process, not to the fixture. Resetting them
        // here also covers a test that left early on a failed ASSERT.
        unsetenv("ORVANA_EXTRA_CA_FILE");
        CorpHttpExchange::SetLimitsForTests(CorpHttpExchange::Limits());
    }

    CAsyncHttp *http() { return CExportClass::GetInit()->Gethttp(); }

    // Real requests carry more parameters after the function name, such as cguid, so the server
    // has to match this as a prefix. Routing the same function again replaces its answer; tests
    // call directory first and then override single steps.
    void route(const std::string &func, const QJsonObject &a) { server->route("/s?func=" + func, a); }

    // A directory of one corporation 10 with departments 100 > 101, the
    // users given and no removed user.
    void directory(const std::vector<std::string> &users)
    {
        route("corp:accessListQuery", answer(ok(join({corpJson(10, "甲公司")}))));
        route("addr:listDepts", answer(deptList({deptJson(100, 10, "总部"), deptJson(101, 100, "研发")})));
        // The announced count equals the users given, so this answer is complete in one page.
        route("addr:searchUsers", answer(usersPage(static_cast<int>(users.size()), users)));
        route("addr:externalUserHistoryQuery", answer(ok("[]")));
    }

    // The address-book account id is the local id of the account's node,
    // which heads every dept_id chain of its users.
    int accountNode(const std::string &user)
    {
        EXPECT_TRUE(corp()->addAccount(user));
        // The node is found as the highest id of its type, so the query has to follow its own
        // addAccount before another account is added.
        return static_cast<int>(scalar("SELECT MAX(id) FROM CFolderInfoTb WHERE folderType=4"));
    }

    // The two ids differ on purpose: database lookups take accountId, getAccountIsSync takes
    // syncAccountId. For account(3) they are 3 and 103.
    tagLoginInfo account(int id, const std::string &user = "a@corp.example")
    {
        tagLoginInfo info;
        info.host = server->url("");
        info.user = user;
        info.password = "secret";
        info.accountId = id;
        info.syncAccountId = 100 + id;
        return info;
    }

    std::vector<testsupport::HttpRequestSeen> requests(const std::string &func)
    {
        std::vector<testsupport::HttpRequestSeen> out;
        for (auto &r : server->requests())
            if (r.path.find("func=" + func + "&") != std::string::npos)
                out.push_back(r);
        return out;
    }

    bool waitUntil(const std::function<bool()> &done) { return testsupport::pollUntil(done); }

    testsupport::TempDir serverDir;
    std::unique_ptr<HttpTestServer> server;
};

TEST_F(CorpSync, WorkerSynchronisesTwoAccounts)
{
    // The worker handles the accounts one after the other in the order they were added, so the
    // first gets SID1 and the second SID2.
    route("user:login", inTurn({answer(loginOk("SID1")), answer(loginOk("SID2"))}));
    directory({userJson(1, 1, "[101]"), userJson(2, 2, "[100]"), userJson(3, 3, "[101]")});
    // Replaces the empty list from directory. User 3 is on the users page and also in this list,
    // so each account first receives three users and ends with two.
    route("addr:externalUserHistoryQuery", answer(ok(R"([{"id":3,"modify_seq":9}])")));
    // The "&" in the name shows that the login body is XML-escaped; it is expected as "&amp;"
    // below.
    const int first = accountNode("a&b@corp.example");
    const int second = accountNode("c@corp.example");
    struct Spy {
        static void onNotify(int code, void *data, void *context)
        {
            // The type behind data depends on the code, so the cast to a set is made after this
            // check.
            if (code == kDepartmentsRemoved)
                static_cast<std::vector<size_t> *>(context)->push_back(static_cast<std::set<int> *>(data)->size());
        }
    };
    std::vector<size_t> announced;
    // Registered before the worker starts, so that no notification is missed. The context pointer
    // is how the static callback reaches the local vector.
    AddNotify(kNotifyDepartment, &Spy::onNotify, &announced);

    http()->AddAsyncAccountInfo(account(first, "a&b@corp.example"));
    http()->AddAsyncAccountInfo(account(second, "c@corp.example"));
    // An account counts as syncing from the moment it is queued, before a worker exists. The wait
    // below relies on this: it cannot succeed merely because the worker has not started yet.
    EXPECT_TRUE(http()->getAccountIsSync(100 + first));
    ASSERT_TRUE(http()->CreateAsyncCorpThread());
    // A second worker is refused while the first one exists.
    EXPECT_FALSE(http()->CreateAsyncCorpThread());
    ASSERT_TRUE(waitUntil([&] { return !http()->getAccountIsSync(100 + first) && !http()->getAccountIsSync(100 + second); }));
    // The callback writes into a local vector, so it must be gone before that vector is.
    DeleteNotify(&Spy::onNotify, &announced);

    for (int accountId : {first, second}) {
        SCOPED_TRACE(accountId);
        const int corpFolder = folderOf(10, accountId);
        const int dev = folderOf(101, accountId);
        ASSERT_NE(dev, 0);
        EXPECT_EQ(parentOf(dev), folderOf(100, accountId));
        EXPECT_EQ(userChain(userAutoid(1, accountId)), (std::vector<int>{accountId, dev, folderOf(100, accountId), corpFolder}));
        EXPECT_EQ(userAutoid(3, accountId), 0) << "listed as removed";
        // Users count at every folder of their chain. Users 1 and 2 sit in departments 101 and
        // 100, yet both are counted at the corporation and at the account node.
        for (int folder : {accountId, corpFolder}) {
            unsigned count = 0;
            ASSERT_TRUE(corp()->getRosterCountBydeptid(folder, count));
            EXPECT_EQ(count, 2u);
        }
        std::map<int, int> marks;
        ASSERT_TRUE(corp()->getDelRosterValue(accountId, marks));
        // The modify_seq of the removed user, 9, is kept as the mark of corporation 10.
        EXPECT_EQ(marks, (std::map<int, int>{{10, 9}}));
    }
    // One notification per account, each with a set of two ids.
    EXPECT_EQ(announced, (std::vector<size_t>{2, 2}));

    // What went over the wire.
    const auto logins = requests("user:login");
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].method, "POST");
    // The password set by account() is "secret"; what travels is a hex string and not that text.
    EXPECT_EQ(logins[0].body, "<object>\r\n<string name=\"userId\">a&amp;b@corp.example</string>\r\n"
                              "<string name=\"password\">5ebe2294ecd0e0f08eab7690d2a6ee69</string>\r\n"
                              "<int name=\"authType\">1</int>\r\n<int name=\"passType\">0</int>\r\n"
                              "<string name=\"verifyCode\">0</string>\r\n<int name=\"ipCheck\">0</int>\r\n"
                              "<int name=\"cookieCheck\">1</int></object>\r\n");
    EXPECT_EQ(logins[0].header("content-type"), "application/xml; charset=UTF-8");
    EXPECT_EQ(logins[0].header("accept"), "text/javascript");
    // Before the login there is no session, so no cookie is sent. The later requests carry the one
    // from the login answer.
    EXPECT_FALSE(logins[0].hasHeader("cookie"));
    EXPECT_TRUE(QRegularExpression("^/s\\?func=user:login&cguid=\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}$")
                    .match(QString::fromStdString(logins[0].path))
                    .hasMatch())
        << logins[0].path;
    EXPECT_NE(logins[0].path, logins[1].path) << "a fresh guid for every request";

    const auto access = requests("corp:accessListQuery");
    ASSERT_EQ(access.size(), 2u);
    // 58 is the length of the expected text, so the comparison ends right after "cguid" and leaves
    // out the value that changes with each request.
    EXPECT_EQ(access[0].path.substr(0, 58), "/s?func=corp:accessListQuery&sid=SID1&respondLevel=1&cguid");
    EXPECT_EQ(access[0].body, "<object></object>");
    EXPECT_EQ(access[0].header("cookie"), "Coremail=SID1");
    EXPECT_EQ(access[1].header("cookie"), "Coremail=SID2");

    const auto depts = requests("addr:listDepts");
    ASSERT_EQ(depts.size(), 2u);
    EXPECT_EQ(xmlInt(depts[0].body, "corpId"), 10);
    EXPECT_EQ(xmlInt(depts[0].body, "dept_total"), 300000);
    const auto removed = requests("addr:externalUserHistoryQuery");
    ASSERT_EQ(removed.size(), 2u);
    // No mark was stored for the corporation before this run, so the removed users are asked for
    // from 0.
    EXPECT_EQ(xmlInt(removed[0].body, "start_modify_seq"), 0);
}

TEST_F(CorpSync, FailedLoginDropsTheRestOfTheBatch)
{
    // Account 1 logs in and account 2 is refused. Account 3 then leaves the queue without a login,
    // and its syncing flag is cleared as well, which the wait below depends on.
    route("user:login", inTurn({answer(loginOk("SID1")), answer(R"({"code":"FA_UNAUTHORIZED"})")}));
    directory({userJson(1, 1, "[101]")});
    for (int id : {1, 2, 3})
        http()->AddAsyncAccountInfo(account(id));
    ASSERT_TRUE(http()->CreateAsyncCorpThread());
    ASSERT_TRUE(waitUntil([&] {
        return !http()->getAccountIsSync(101) && !http()->getAccountIsSync(102) && !http()->getAccountIsSync(103);
    }));
    EXPECT_EQ(requests("user:login").size(), 2u) << "the third account is not tried";
    EXPECT_NE(userAutoid(1, 1), 0);
    EXPECT_EQ(folderOf(10, 3), 0);

    // The failed account sends nothing more until it logs in again; the
    // next batch is served.
    route("user:login", answer(loginOk("SID3")));
    // The worker survived the failed batch, so queueing is enough and no new thread is created.
    http()->AddAsyncAccountInfo(account(3));
    ASSERT_TRUE(waitUntil([&] { return !http()->getAccountIsSync(103); }));
    EXPECT_NE(userAutoid(1, 3), 0);
}

TEST_F(CorpSync, AccountWithoutValidLoginSendsNothing)
{
    route("user:login", answer(R"({"code":"FA_USER_LOCKED"})"));
    directory({});
    EXPECT_EQ(http()->Login(account(1)), SYNC_LOGIN_ERROR);
    // Counted after the login, so the comparison below shows that both steps are refused locally,
    // without a request.
    const size_t sent = server->requests().size();
    EXPECT_EQ(http()->RequestUserPower(1), SYNC_LOGIN_ERROR);
    EXPECT_EQ(http()->RequestListDepts(10, 1), SYNC_LOGIN_ERROR);
    EXPECT_EQ(server->requests().size(), sent);
}

// In these cases a user's id is also its modify_seq. A page that ends with user 10000 therefore
// makes the next request start at 10001, and fetching ends once the announced count is reached.
// That is why exactly 10000 users take one request and 25000 take three.
struct PagingCase {
    int users;
    std::vector<long long> starts;  // start_modify_seq of each request
};

class CorpPaging : public CorpSync, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(CorpPaging, FetchesEveryPage)
{
    const int n = GetParam().users;
    std::vector<QJsonObject> pages;
    // max(n, 1) yields one empty page when there are no users, because the client still asks once.
    // min(n, ...) below shortens the last page: with 25000 users it holds 20001 to 25000.
    for (int first = 1; first <= std::max(n, 1); first += kUsersPerPage) {
        std::vector<std::string> users;
        for (int id = first; id <= std::min(n, first + kUsersPerPage - 1); ++id)
            users.push_back(userJson(id, id, "[101]"));
        pages.push_back(answer(usersPage(n, users)));
    }
    route("user:login", answer(loginOk("S")));
    directory({});
    // Comes after directory, whose single empty page it replaces.
    route("addr:searchUsers", inTurn(pages));

    ASSERT_TRUE(http()->requestAccountAllInfo(account(1)));
    std::vector<long long> starts;
    for (const auto &r : requests("addr:searchUsers")) {
        starts.push_back(xmlInt(r.body, "start_modify_seq"));
        EXPECT_EQ(xmlInt(r.body, "total"), 10000);
    }
    EXPECT_EQ(starts, GetParam().starts);
    unsigned count = 0;
    // The users belong to department 101, two levels below the corporation, so a correct count
    // here also needs complete chains.
    ASSERT_TRUE(corp()->getRosterCountBydeptid(folderOf(10, 1), count));
    EXPECT_EQ(count, static_cast<unsigned>(n));
}

INSTANTIATE_TEST_SUITE_P(Users, CorpPaging,
                         ::testing::Values(PagingCase{0, {0}}, PagingCase{10000, {0}},
                                           PagingCase{10001, {0, 10001}}, PagingCase{25000, {0, 10001, 20001}}),
                         [](const ::testing::TestParamInfo<PagingCase> &info) {
                             // The user count becomes the test's name suffix, so it has to differ
                             // between cases.
                             return std::to_string(info.param.users);
                         });

TEST_F(CorpSync, NextRunStartsAfterTheStoredSequence)
{
    route("user:login", answer(loginOk("S")));
    directory({userJson(1, 41, "[101]"), userJson(2, 42, "[101]")});
    ASSERT_TRUE(http()->requestAccountAllInfo(account(1)));
    ASSERT_TRUE(http()->requestAccountAllInfo(account(1)));
    const auto pages = requests("addr:searchUsers");
    ASSERT_EQ(pages.size(), 2u);
    // The highest stored modify_seq is 42, so the second run asks from 43.
    EXPECT_EQ(xmlInt(pages[1].body, "start_modify_seq"), 43);
    // The corporation's structure did not change: its departments are not fetched again.
    EXPECT_EQ(requests("addr:listDepts").size(), 1u);
}

TEST_F(CorpSync, FailuresGiveTheirStepResults)
{
    tagLoginInfo nowhere = account(1);
    // Nothing is expected to listen on port 1, so the connection itself fails.
    nowhere.host = "127.0.0.1:1";
    EXPECT_EQ(http()->Login(nowhere), SYNC_LOGIN_ERROR) << "no connection";

    route("user:login", QJsonObject{{"status", 500}, {"body", "<html>busy</html>"}});
    EXPECT_EQ(http()->Login(account(1)), SYNC_LOGIN_ERROR);

    route("user:login", answer(loginOk("S")));
    // The steps below need a valid session. This login provides it, and the earlier failures must
    // not prevent it.
    ASSERT_EQ(http()->Login(account(1)), SYNC_SUCCESS);
    struct Case {
        const char *name;
        QJsonObject answer;
        SYNC_CODE result;
    };
    // The header alone is 6000 characters, more than the client accepts.
    const QJsonObject longHeaders{{"headers", QJsonObject{{"X-Filler", QString(6000, 'x')}}},
                                  {"body", QString::fromStdString(ok("[]"))}};
    // Announces 500 bytes but sends a much shorter body, so the response ends before it is
    // complete.
    const QJsonObject cutShort{{"length", 500}, {"body", QString::fromStdString(ok("[]"))}};
    // The codes separate two kinds of failure. SYNC_ANSWER_ERROR means a whole response arrived
    // but its status or content is unusable; SYNC_RESPONSE_ERROR means the response could not be
    // taken in completely. Chunked transfer is a success, so a missing length is no error.
    for (const Case &c : {Case{"not json", answer("<html>"), SYNC_ANSWER_ERROR},
                          Case{"not ok", answer(R"({"code":"FA_INVALID_SESSION"})"), SYNC_ANSWER_ERROR},
                          Case{"status 500", QJsonObject{{"status", 500}, {"body", ""}}, SYNC_ANSWER_ERROR},
                          Case{"headers too long", longHeaders, SYNC_RESPONSE_ERROR},
                          Case{"body cut short", cutShort, SYNC_RESPONSE_ERROR},
                          Case{"chunked", QJsonObject{{"chunked", true}, {"body", QString::fromStdString(ok("[]"))}},
                               SYNC_SUCCESS}}) {
        route("corp:accessListQuery", c.answer);
        EXPECT_EQ(http()->RequestUserPower(1), c.result) << c.name;
    }

    // No corporation: the department step has nothing to do, the users
    // step has no data, and the run fails.
    route("corp:accessListQuery", answer(ok("[]")));
    EXPECT_FALSE(http()->requestAccountAllInfo(account(1)));

    // The session from the login is still held, so the step gets as far as sending and fails there
    // with its own code rather than SYNC_LOGIN_ERROR.
    server.reset();
    EXPECT_EQ(http()->RequestUserPower(1), SYNC_REQUEST_ERROR) << "the service went away";
}

TEST_F(CorpSync, MalformedUsersPageIsSkipped)
{
    route("user:login", answer(loginOk("S")));
    directory({});
    // Wrong in two places: the count is a string, and var is an object where an array belongs. The
    // run still reports success and goes on to the removed users.
    route("addr:searchUsers", answer(R"({"code":"S_OK","employee_count":"many","var":{"id":1}})"));
    EXPECT_TRUE(http()->requestAccountAllInfo(account(1)));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUserTb"), 0);
    EXPECT_EQ(requests("addr:externalUserHistoryQuery").size(), 1u) << "the run goes on";
}

TEST_F(CorpSync, FullAddressBookStopsEveryLaterAccount)
{
    route("user:login", answer(loginOk("S")));
    directory({});
    // The corporation is known; its structure changed, so its departments
    // are fetched, and they no longer fit.
    storeCorps(1, {corpJson(10, "甲公司", 1)});
    route("corp:accessListQuery", answer(ok(join({corpJson(10, "甲公司", 2)}))));
    std::vector<std::string> depts;
    // 3000 names of over 200 characters each make more than 600,000 bytes, enough to exceed the
    // limit set below.
    for (int i = 0; i < 3000; ++i)
        depts.push_back(deptJson(5000 + i, 10, std::string(200, 'x') + std::to_string(i)));
    route("addr:listDepts", answer(deptList(depts)));
    db().setSizeLimit(1);
    EXPECT_FALSE(http()->requestAccountAllInfo(account(1)));
    // The limit is lifted before the second account runs. That account is still skipped, so the
    // full state is remembered and not found anew by another failed write.
    db().setSizeLimit(0);
    const size_t sent = server->requests().size();
    // True here means that the run ended without an error to report, not that anything was
    // synchronised.
    EXPECT_TRUE(http()->requestAccountAllInfo(account(2)));
    EXPECT_EQ(server->requests().size(), sent) << "skipped without traffic";
}

struct StallCase {
    const char *name;
    QJsonObject answer;
};

class CorpStop : public CorpSync, public ::testing::WithParamInterface<StallCase> {};

TEST_P(CorpStop, StopEndsAStalledExchangeAtOnce)
{
    route("user:login", GetParam().answer);
    http()->AddAsyncAccountInfo(account(1));
    ASSERT_TRUE(http()->CreateAsyncCorpThread());
    // Waits until the server has seen the request. Otherwise the stop could come before the
    // exchange begins and the test would miss the stalled wait.
    ASSERT_TRUE(waitUntil([&] { return !requests("user:login").empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // inside the wait for the answer
    // The second function is the way out when the first does not end by itself: aborting the
    // server frees the stalled exchange, so a broken stop fails the test and does not hang it.
    EXPECT_TRUE(testsupport::endsUnaided([] { CExportClass::deleteExportClass(); }, [&] { server->abort(); }))
        << "the stop waited for the stalled answer";
    EXPECT_EQ(userAutoid(1, 1), 0);
}

// One case holds back the whole answer; the other sends five bytes of the body and then stalls.
// The stop has to work in the wait for the headers and in the reading of the body.
INSTANTIATE_TEST_SUITE_P(
    Answers, CorpStop,
    ::testing::Values(StallCase{"BeforeTheAnswer", QJsonObject{{"delay", testsupport::kNeverSeconds}, {"body", "{}"}}},
                      StallCase{"InsideTheBody", QJsonObject{{"stall_after", 5}, {"stall", testsupport::kNeverSeconds},
                                                              {"body", QString::fromStdString(loginOk("S"))}}}),
    [](const ::testing::TestParamInfo<StallCase> &info) { return std::string(info.param.name); });

TEST_F(CorpSync, StopBeforeStartIsFinal)
{
    http()->StopAsyncCorpThread();
    // A second stop must be harmless even though no worker was ever started.
    http()->StopAsyncCorpThread();
    EXPECT_FALSE(http()->CreateAsyncCorpThread());
    EXPECT_TRUE(http()->requestAccountAllInfo(account(1))) << "a stopping library ends runs quietly";
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(CorpSync, SilentServerEndsWithinTheStallLimit)
{
    // The other limits keep their defaults. They are set before the login because its exchange has
    // to run under them; TearDown restores them.
    CorpHttpExchange::Limits limits;
    limits.stallSeconds = 1;
    CorpHttpExchange::SetLimitsForTests(limits);
    route("user:login", QJsonObject{{"delay", testsupport::kNeverSeconds}, {"body", "{}"}});
    int result = 0;
    EXPECT_TRUE(testsupport::endsUnaided([&] { result = http()->Login(account(1)); }, [&] { server->abort(); }))
        << "no end at the stall limit";
    // The request went out but no response came, so Login returns SYNC_RESPONSE_ERROR. A refused
    // login or a failed connection gives SYNC_LOGIN_ERROR.
    EXPECT_EQ(result, SYNC_RESPONSE_ERROR);
}

// Captures what mail_storage_log writes while it lives.
class LogCapture {
public:
    // Passed by reference, so log4cpp does not take ownership of the appender. The destructor must
    // remove it, or the category would keep a pointer to a dead object.
    LogCapture() { mail_storage_log.addAppender(m_appender); }
    ~LogCapture() { mail_storage_log.removeAppender(&m_appender); }
    std::string text() const { return m_stream.str(); }
    int count(const std::string &part) const
    {
        int n = 0;
        const std::string all = text();
        // The search resumes one character after each match, so overlapping occurrences are
        // counted too.
        for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + 1))
            ++n;
        return n;
    }

private:
    // Declared before the appender, which keeps a pointer to it; members are destroyed in reverse
    // order, so the stream outlives its user.
    std::ostringstream m_stream;
    log4cpp::OstreamAppender m_appender{"corp-test", &m_stream};
};

// A host configured without a scheme is reached over https: the TLS
// server answers, which a plain request could not make it do.
TEST_F(CorpSync, HostWithoutSchemeIsReachedOverHttps)
{
    testsupport::TempDir dir;
    HttpTestServer tls(dir.path(), true);
    tls.route("/s?func=user:login", answer(loginOk("S")));
    // Must be set before the login, which has to accept the test server's own authority. TearDown
    // removes it.
    setenv("ORVANA_EXTRA_CA_FILE", tls.caFile().c_str(), 1);
    tagLoginInfo info = account(1);
    info.host = tls.url("").substr(std::string("https://").size());
    // Guards the test itself: with a scheme left in the host, the login would succeed without
    // showing the default.
    ASSERT_EQ(info.host.find("://"), std::string::npos);
    LogCapture log;
    EXPECT_EQ(http()->Login(info), SYNC_SUCCESS);
    ASSERT_EQ(tls.requests().size(), 1u);
    EXPECT_EQ(tls.requests()[0].method, "POST");
    EXPECT_EQ(log.count("plain http"), 0);
}

TEST_F(CorpSync, PlainHttpAddressWorksWithOneWarning)
{
    route("user:login", answer(loginOk("S")));
    LogCapture log;
    EXPECT_EQ(http()->Login(account(1)), SYNC_SUCCESS);
    EXPECT_EQ(http()->Login(account(1)), SYNC_SUCCESS);
    // Two logins to the same address give one warning, so it is not repeated for each request.
    EXPECT_EQ(log.count("credentials travel unencrypted"), 1) << log.text();
    EXPECT_EQ(requests("user:login").size(), 2u);
}

TEST_F(CorpSync, RefusedCertificateIsNamedInTheLog)
{
    const testsupport::CertificateCases certificates;
    const auto &otherCa = certificates.cases()[1];
    // Pins the case picked by index, so a reordered list fails here and not in the log checks
    // below.
    ASSERT_STREQ(otherCa.text, "issuer is unknown");
    testsupport::TempDir dir;
    HttpTestServer tls(dir.path(), otherCa.pair);
    tagLoginInfo info = account(1);
    info.host = tls.url("");
    LogCapture log;
    EXPECT_EQ(http()->Login(info), SYNC_LOGIN_ERROR);
    EXPECT_NE(log.text().find("the TLS certificate of localhost is rejected"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find(otherCa.text), std::string::npos) << log.text();
    // The connection is refused during the TLS handshake, so the login body with the credentials
    // is not sent.
    EXPECT_TRUE(tls.requests().empty());
}

TEST(CorpSyncTls, EachCertificateFailureIsNamed)
{
    const testsupport::CertificateCases certificates;
    for (const auto &c : certificates.cases()) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        HttpTestServer server(dir.path(), c.pair);
        server.route("/s", answer(loginOk("S")));
        CorpHttpExchange exchange;
        CorpHttpExchange::Answer reply;
        const auto result = exchange.post(server.url("/s"), {}, "x", reply);
        // A case with an empty text is the one whose certificate must be accepted; for the others
        // the text has to appear in the error.
        if (!*c.text) {
            EXPECT_EQ(result, CorpHttpExchange::Result::Ok) << exchange.lastErrorText();
            continue;
        }
        EXPECT_EQ(result, CorpHttpExchange::Result::ConnectFailed);
        EXPECT_NE(exchange.lastErrorText().find(c.text), std::string::npos) << exchange.lastErrorText();
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST(CorpSyncTls, CertificateIsVerified)
{
    testsupport::TempDir dir;
    HttpTestServer server(dir.path(), true);
    server.route("/s", answer(loginOk("S")));
    CorpHttpExchange exchange;
    CorpHttpExchange::Answer reply;
    EXPECT_EQ(exchange.post(server.url("/s"), {}, "x", reply), CorpHttpExchange::Result::ConnectFailed);
    // The same exchange and server are used again and the variable is the one thing that changes,
    // so it has to be looked up for each post and not once per process.
    setenv("ORVANA_EXTRA_CA_FILE", server.caFile().c_str(), 1);
    EXPECT_EQ(exchange.post(server.url("/s"), {}, "x", reply), CorpHttpExchange::Result::Ok);
    // There is no fixture here whose TearDown would do this, and a leftover value would affect
    // later tests.
    unsetenv("ORVANA_EXTRA_CA_FILE");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, loginOk("S"));
    // rfind from position 0 tests for a prefix: the headers text begins with the status line.
    EXPECT_EQ(reply.headers.rfind("HTTP/1.", 0), 0u);
}

// The exchange step by step: a completed wait and its answer, a wait with
// nothing sent, and a stop ending a wait for a stalled answer.
TEST(CorpExchange, StepsAndTheirEvents)
{
    testsupport::TempDir dir;
    HttpTestServer server(dir.path());
    server.route("/s?func=quick", answer(R"({"code":"S_OK"})"));
    server.route("/s?func=slow", QJsonObject{{"delay", testsupport::kNeverSeconds}, {"body", "{}"}});
    CorpHttpExchange exchange;
    int event = -1;

    ASSERT_TRUE(exchange.InitInternetInfo(server.url("")));
    // Waiting with no request sent returns at once with false, where it could otherwise block for
    // good.
    EXPECT_FALSE(CorpHttpExchange::WaitExitEvent(&exchange, event));
    EXPECT_EQ(event, CorpHttpExchange::kClosing) << "nothing was sent";
    exchange.resetHandle();
    ASSERT_TRUE(exchange.openRequest("/s?func=quick", {"Accept: text/javascript"}));
    ASSERT_TRUE(exchange.sendRequest("<object></object>"));
    EXPECT_TRUE(CorpHttpExchange::WaitExitEvent(&exchange, event));
    EXPECT_EQ(event, CorpHttpExchange::kComplete);
    long status = 0;
    std::string headers;
    std::string body;
    ASSERT_TRUE(exchange.GetResponseEx(status, headers, body));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(headers.rfind("HTTP/1.", 0), 0u);
    EXPECT_EQ(body, R"({"code":"S_OK"})");
    exchange.CloseAsyncRequestResource();

    ASSERT_TRUE(exchange.InitInternetInfo(server.url("")));
    exchange.resetHandle();
    ASSERT_TRUE(exchange.openRequest("/s?func=slow", {}));
    ASSERT_TRUE(exchange.sendRequest("x"));
    // interrupt comes from another thread because this one is blocked in the wait. The delay lets
    // the wait begin first.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        exchange.interrupt();
    });
    // Starts as true, so the false expected below has to come from the wait.
    bool waited = true;
    EXPECT_TRUE(testsupport::endsUnaided([&] { waited = CorpHttpExchange::WaitExitEvent(&exchange, event); },
                                         [&] { server.abort(); }))
        << "the stop did not end the wait";
    // Joined before the checks, since destroying a thread that is still joinable terminates the
    // program.
    stopper.join();
    EXPECT_FALSE(waited);
    EXPECT_EQ(event, CorpHttpExchange::kFailed);
    EXPECT_FALSE(exchange.GetResponseEx(status, headers, body));
    exchange.CloseAsyncRequestResource();
    // The quick and the slow request; the first wait, with nothing sent, added none.
    EXPECT_EQ(server.requests().size(), 2u);
}
