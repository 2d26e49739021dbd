/*
 * Runs transfers through CHttpQuest and checks the return code, the collected bytes, the error
 * text and the requests the server saw. A test that needs a server starts its own and sets its
 * routes before the first request. The time limits and the environment variable belong to the
 * whole process, so the fixture resets them after each test. A quest reads the limits when it is
 * constructed, so a test must set them before that.
 */
#include "sorrelby/CHttpQuest.h"
#include "sorrelby/CHttpWapper.h"

#include "HttpTestServer.h"
#include "web/WebClientEnv.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using testsupport::HttpTestServer;
using testsupport::TempDir;

namespace {

class HttpTransferTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The empty braces make a TransferLimits with its default members, so later quests get
        // 20000 ms again.
        webclient::SetLimitsForTests({});
        unsetenv("ORVANA_EXTRA_CA_FILE");
    }

    TempDir tmp;
};

TEST_F(HttpTransferTest, PostThenGetOnOneQuestAccumulatesAnswers)
{
    HttpTestServer server(tmp.path());
    server.route("/a", {{"body", "{\"n\":1}"}});
    server.route("/b", {{"body", "second"}});

    // One quest serves both requests, which shows that the handle can switch from POST to GET and
    // that the second answer is appended to the first.
    CHttpQuest quest;
    ASSERT_EQ(quest.post_request(server.url("/a").c_str(), "{\"x\":\"中\"}"), 0);
    ASSERT_EQ(quest.get_request(server.url("/b").c_str()), 0);

    EXPECT_EQ(quest.read_buf(), "{\"n\":1}second");
    // {"n":1} has 7 bytes and "second" has 6, which makes 13.
    EXPECT_EQ(quest.write_len_(), 13);
    // Bodies travel as post fields, never through the upload callback.
    EXPECT_EQ(quest.write_buf(), "");
    EXPECT_EQ(quest.read_len(), 0);
    EXPECT_EQ(quest.GetLastErr(), "");

    const auto seen = server.requests();
    // Must hold before seen[0] and seen[1] are read; ASSERT leaves the test on a mismatch.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "{\"x\":\"中\"}");
    // Eight ASCII bytes and three for the one Chinese character in UTF-8 make 11.
    EXPECT_EQ(seen[0].header("content-length"), "11");  // bytes, not characters
    EXPECT_EQ(seen[0].header("content-type"), "application/json");
    EXPECT_EQ(seen[0].header("accept"), "application/json");
    EXPECT_EQ(seen[0].header("charset"), "utf-8");
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].body, "");
    // A body left over from the POST would show up here as a length.
    EXPECT_FALSE(seen[1].hasHeader("content-length"));
}

TEST_F(HttpTransferTest, EmptyBodyIsAPostOfLengthZero)
{
    HttpTestServer server(tmp.path());
    server.route("/a", {{"body", "ok"}});
    CHttpQuest quest;
    // The body is empty but not null, so post() takes its POST branch.
    ASSERT_EQ(quest.request(server.url("/a").c_str(), ""), 0);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].header("content-length"), "0");
}

TEST_F(HttpTransferTest, CompletedTransferSucceedsWhateverTheStatus)
{
    HttpTestServer server(tmp.path());
    // post() judges only whether the transfer completed, so a 404 or 500 still returns 0 and its
    // body is collected like any other.
    server.route("/404", {{"status", 404}, {"body", "missing"}});
    server.route("/500", {{"status", 500}, {"body", "{\"code\":\"E\"}"}});
    // A chunked answer has no Content-Length; the callback must receive the decoded 16 characters
    // without the chunk framing.
    server.route("/chunked", {{"chunked", true}, {"body", "0123456789abcdef"}});

    CHttpQuest quest;
    EXPECT_EQ(quest.get_request(server.url("/404").c_str()), 0);
    EXPECT_EQ(quest.post_request(server.url("/500").c_str(), "{}"), 0);
    EXPECT_EQ(quest.get_request(server.url("/chunked").c_str()), 0);
    EXPECT_EQ(quest.read_buf(), "missing{\"code\":\"E\"}0123456789abcdef");
    EXPECT_EQ(quest.GetLastErr(), "");
}

TEST_F(HttpTransferTest, FailureReportsLibcurlTextAndSuccessClearsIt)
{
    HttpTestServer server(tmp.path());
    server.route("/ok", {{"body", "fine"}});
    CHttpQuest quest;
    // Nothing listens on port 1 of the loopback.
    EXPECT_EQ(quest.get_request("http://127.0.0.1:1/"), 1);
    // This is libcurl's own wording, so the comparison depends on the libcurl in use.
    EXPECT_EQ(quest.GetLastErr(), "Couldn't connect to server");
    // The same quest is used again: a failed transfer must leave the handle usable, and the
    // completed one must empty the error text.
    EXPECT_EQ(quest.get_request(server.url("/ok").c_str()), 0);
    EXPECT_EQ(quest.GetLastErr(), "");
}

TEST_F(HttpTransferTest, StalledServerTimesOut)
{
    webclient::TransferLimits limits;
    // Replaces the default of 20 seconds and so keeps the test short; the other limits keep their
    // defaults.
    limits.queryTimeoutMs = 700;
    webclient::SetLimitsForTests(limits);
    HttpTestServer server(tmp.path());
    server.route("/slow", {{"delay", testsupport::kNeverSeconds}, {"body", "late"}});
    CHttpQuest quest;
    EXPECT_EQ(quest.get_request(server.url("/slow").c_str()), 1);
    EXPECT_EQ(quest.GetLastErr(), "Timeout was reached");
    // The body of the delayed answer must not have reached the callback.
    EXPECT_EQ(quest.read_buf(), "");
}

TEST_F(HttpTransferTest, FollowsOneRedirectButNotTwo)
{
    HttpTestServer server(tmp.path());
    server.route("/end", {{"body", "arrived"}});
    server.route("/one", {{"location", QString::fromStdString(server.url("/end"))}});
    // From /two the way leads over /one to /end, two redirects where init() allows one. All
    // targets are on one server, so the origin stays the same and only the count decides.
    server.route("/two", {{"location", QString::fromStdString(server.url("/one"))}});
    CHttpQuest quest;
    EXPECT_EQ(quest.get_request(server.url("/one").c_str()), 0);
    EXPECT_EQ(quest.read_buf(), "arrived");
    EXPECT_EQ(quest.get_request(server.url("/two").c_str()), 1);
    EXPECT_EQ(quest.GetLastErr(), "Number of redirects hit maximum amount");
}

TEST_F(HttpTransferTest, RefusesSchemesOtherThanHttp)
{
    CHttpQuest quest;
    EXPECT_EQ(quest.get_request(("file://" + tmp.path()).c_str()), 1);
    // The text shows that the scheme was refused, as opposed to a path that could not be read.
    EXPECT_EQ(quest.GetLastErr(), "Unsupported protocol");
}

TEST_F(HttpTransferTest, HttpsVerifiesTheServerCertificate)
{
    HttpTestServer server(tmp.path(), true);
    server.route("/a", {{"body", "secure"}});

    CHttpQuest untrusting;
    EXPECT_EQ(untrusting.get_request(server.url("/a").c_str()), 1);
    // The wording of a certificate error depends on the TLS library, so only its presence is
    // checked.
    EXPECT_NE(untrusting.GetLastErr(), "");

    setenv("ORVANA_EXTRA_CA_FILE", server.caFile().c_str(), 1);
    CHttpQuest trusting;
    EXPECT_EQ(trusting.get_request(server.url("/a").c_str()), 0) << trusting.GetLastErr();
    EXPECT_EQ(trusting.read_buf(), "secure");
}

// Two workers make eight https requests each while a third thread keeps constructing and
// destroying idle transfer objects. Passing relies on EnsureCurlGlobal() setting libcurl up once
// and leaving it up when a transfer object goes away.
TEST_F(HttpTransferTest, TransfersOnOtherThreadsOutliveTransferObjectsComingAndGoing)
{
    HttpTestServer server(tmp.path(), true);
    server.route("/a", {{"body", "secure"}});
    setenv("ORVANA_EXTRA_CA_FILE", server.caFile().c_str(), 1);

    std::atomic<bool> done{false};
    // The workers only count failures; the main thread checks the total after joining them.
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 8; ++i) {
                // A new quest per round starts with an empty callback, so read_buf() must equal
                // exactly one answer.
                CHttpQuest quest;
                if (quest.get_request(server.url("/a").c_str()) != 0 || quest.read_buf() != "secure")
                    ++failures;
            }
        });
    }
    // Each transfer object set libcurl's process-wide state up and tore it
    // down again, under the TLS sessions of the other threads.
    std::thread churn([&] {
        // The named object lives for one pass of the loop, so each pass runs a full construction
        // and destruction. A null callback is allowed: init() then sets the handle up without
        // receivers.
        while (!done)
            CHttpWapper idle(nullptr);
    });
    for (std::thread &t : workers)
        t.join();
    // Set after the workers are joined, so the churn lasts until their final transfer; joining the
    // churn thread before this would never return.
    done = true;
    churn.join();
    EXPECT_EQ(failures, 0);
}

} // namespace
