/*
 * Runs real libcurl transfers through SafeTransfer against local HTTP and HTTPS servers, then
 * compares what the client got with what the servers logged. A test scripts its routes first and
 * then calls run(), which makes a fresh handle and guard for one request and returns the code,
 * error text and body. The fixture starts two TLS servers and a plain one, and points
 * ORVANA_EXTRA_CA_FILE at a bundle of both CAs before a request is made.
 */
#include "web/SafeTransfer.h"
#include "web/WebClientEnv.h"

#include "HttpTestServer.h"
#include "testsupport/TempDir.h"
#include "testsupport/Polling.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

using testsupport::HttpTestServer;
using testsupport::TempDir;
using webclient::SafeTransfer;
using webclient::TransferRules;

namespace {

struct CurlFree {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

// libcurl's write callback. The data has no terminating null, so its length is size * count, and
// that full number must be returned: any other makes libcurl end the transfer with
// CURLE_WRITE_ERROR.
size_t collect(char *data, size_t size, size_t count, void *text)
{
    static_cast<std::string *>(text)->append(data, size * count);
    return size * count;
}

struct Outcome {
    CURLcode code = CURLE_OK;
    std::string error;  // the guard's text of a failure
    std::string body;
};

// One request through the safe set-up, as a client makes it: a POST of
// `body` with the JSON headers when one is given, else a GET.
Outcome run(const std::string &url, TransferRules rules, const char *body = nullptr)
{
    EXPECT_TRUE(webclient::EnsureCurlGlobal());
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    Outcome out;
    SafeTransfer guard;
    // Replaces whatever body receiver the caller's rules held, so tests only choose limits and
    // redirect policy. `out` has to outlive the transfer because the callback appends straight
    // into it.
    rules.onBody = collect;
    rules.bodyData = &out.body;
    EXPECT_EQ(guard.apply(curl.get(), rules), CURLE_OK);
    const webclient::HeaderList headers = webclient::JsonRequestHeaders();
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // This option also turns the request into a POST. libcurl keeps the pointer without copying
    // the text, so `body` must stay valid until curl_easy_perform returns.
    if (body)
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body);
    out.code = curl_easy_perform(curl.get());
    if (out.code != CURLE_OK)
        out.error = guard.describe(out.code);
    return out;
}

class SafeTransferTest : public ::testing::Test {
protected:
    // Both https servers are trusted: each made its own test CA.
    void SetUp() override
    {
        QFile bundle(QString::fromStdString(secureDir.file("both.pem")));
        ASSERT_TRUE(bundle.open(QIODevice::WriteOnly));
        // A PEM bundle is the certificates one after the other, so joining the two files is enough
        // to trust both servers.
        for (const HttpTestServer *server : {&secure, &other}) {
            QFile ca(QString::fromStdString(server->caFile()));
            ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
            bundle.write(ca.readAll());
        }
        // Closing flushes the bundle to disk before a transfer is told to read it.
        bundle.close();
        setenv("ORVANA_EXTRA_CA_FILE", secureDir.file("both.pem").c_str(), 1);
    }
    void TearDown() override { unsetenv("ORVANA_EXTRA_CA_FILE"); }

    static TransferRules following(bool credentials)
    {
        TransferRules rules;
        rules.timeoutMs = testsupport::kHangLimitMs;
        rules.maxRedirects = 3;
        rules.credentials = credentials;
        return rules;
    }

    // The folders are declared ahead of the servers because members are built in this order: each
    // server writes into its folder while it is constructed. Destruction runs backwards, so the
    // servers stop before their folders go.
    TempDir secureDir, otherDir, plainDir;
    HttpTestServer secure{secureDir.path(), true};
    // Another origin: the same CA, the same host, another port.
    HttpTestServer other{otherDir.path(), true};
    HttpTestServer plain{plainDir.path()};
};

enum class Target { SameOrigin, OtherOrigin, PlainHttp };

struct RedirectCase {
    const char *name;
    int status;
    Target target;
    bool post;         // the request carries a body (a password, say)
    bool credentials;  // the handle is marked as carrying credentials
    const char *refusal;  // part of the error text; null: the redirect is followed
};

class Redirects : public SafeTransferTest, public ::testing::WithParamInterface<RedirectCase> {};

// What reaches which server when the first answer redirects. A refused
// redirect sends nothing to the new address: not even a connection.
TEST_P(Redirects, FollowOnlyWhereTheRequestMayGo)
{
    const RedirectCase &c = GetParam();
    // `secure` always gives the first answer; only the server behind the Location changes.
    HttpTestServer &to = c.target == Target::SameOrigin ? secure : c.target == Target::OtherOrigin ? other : plain;
    to.route("/end", {{"body", "arrived"}});
    secure.route("/start", {{"status", c.status}, {"location", QString::fromStdString(to.url("/end"))}});
    // Taken before the run, so that an unchanged count afterwards shows that the refused redirect
    // opened no connection.
    const int connectionsBefore = to.connections();

    const Outcome out = run(secure.url("/start"), following(c.credentials), c.post ? "{\"passwd\":\"secret\"}" : nullptr);

    if (c.refusal) {
        // A refusal arrives as the code libcurl gives when a callback does not accept its data, so
        // the real reason is only in the guard's text.
        EXPECT_EQ(out.code, CURLE_WRITE_ERROR);
        EXPECT_NE(out.error.find(c.refusal), std::string::npos) << out.error;
        EXPECT_NE(out.error.find(to.url("")), std::string::npos) << "names the target: " << out.error;
        // On the same origin, the request for /start would itself have been logged, so these
        // checks only make sense for another server.
        if (&to != &secure) {
            EXPECT_EQ(to.connections(), connectionsBefore);
            EXPECT_TRUE(to.requests().empty());
        }
        return;
    }
    ASSERT_EQ(out.code, CURLE_OK) << out.error;
    EXPECT_EQ(out.body, "arrived");
    const auto seen = to.requests();
    ASSERT_FALSE(seen.empty());
    // 307 and 308 repeat the request as it was, while libcurl turns a POST into a GET on 301 and
    // 302. For Post302ToOtherOriginDropsTheBody, `post` is true but 302 matches neither status, so
    // a GET with an empty body is expected.
    const bool bodyKept = c.post && (c.status == 307 || c.status == 308);
    // The last entry is the one to check: on the same origin, the log holds /start before /end.
    EXPECT_EQ(seen.back().path, "/end");
    EXPECT_EQ(seen.back().method, bodyKept ? "POST" : "GET");
    EXPECT_EQ(seen.back().body, bodyKept ? "{\"passwd\":\"secret\"}" : "");
}

// The refused rows show three separate rules. Plain HTTP is refused even for a GET without
// credentials; another origin is refused when the body would be sent again, even with
// `credentials` false; and it is refused for a handle marked with credentials, even without a
// body.
INSTANTIATE_TEST_SUITE_P(
    SafeTransfer, Redirects,
    ::testing::Values(
        RedirectCase{"Post307ToHttp", 307, Target::PlainHttp, true, true, "not encrypted"},
        RedirectCase{"Post308ToHttp", 308, Target::PlainHttp, true, false, "not encrypted"},
        RedirectCase{"Get302ToHttp", 302, Target::PlainHttp, false, false, "not encrypted"},
        RedirectCase{"Post307ToOtherOrigin", 307, Target::OtherOrigin, true, false, "another site"},
        RedirectCase{"Post308ToOtherOrigin", 308, Target::OtherOrigin, true, false, "another site"},
        RedirectCase{"CredentialsGet302ToOtherOrigin", 302, Target::OtherOrigin, false, true, "another site"},
        RedirectCase{"Post302ToOtherOriginDropsTheBody", 302, Target::OtherOrigin, true, false, nullptr},
        RedirectCase{"Get301ToOtherOrigin", 301, Target::OtherOrigin, false, false, nullptr},
        RedirectCase{"Post307OnTheSameOriginKeepsTheBody", 307, Target::SameOrigin, true, true, nullptr},
        RedirectCase{"Post308OnTheSameOriginKeepsTheBody", 308, Target::SameOrigin, true, true, nullptr}),
    [](const ::testing::TestParamInfo<RedirectCase> &info) { return std::string(info.param.name); });

// The Location has no host and is resolved against the request's URL, so a POST with credentials
// may follow it.
TEST_F(SafeTransferTest, RelativeRedirectStaysOnItsOrigin)
{
    secure.route("/end", {{"body", "arrived"}});
    secure.route("/start", {{"status", 307}, {"location", "/end"}});
    const Outcome out = run(secure.url("/start"), following(true), "{\"passwd\":\"secret\"}");
    ASSERT_EQ(out.code, CURLE_OK) << out.error;
    EXPECT_EQ(out.body, "arrived");
}

// A Content-Length of the POST kept on the GET that follows a 301/302 made
// the server wait for a body until the time-out; the answer now comes.
TEST_F(SafeTransferTest, PostAnsweredBy301Or302EndsPromptly)
{
    secure.route("/end", {{"body", "arrived"}});
    TransferRules rules = following(true);
    rules.timeoutMs = testsupport::kHangLimitMs;
    for (int status : {301, 302, 303}) {
        secure.route("/start", {{"status", status}, {"location", "/end"}});
        const Outcome out = run(secure.url("/start"), rules, "{\"passwd\":\"secret\"}");
        ASSERT_EQ(out.code, CURLE_OK) << status << ": " << out.error;
        EXPECT_EQ(out.body, "arrived");
        // The log grows over the loop, so the last entry belongs to the current status: after the
        // 302 pass it is the GET that came second to that pass's POST.
        const auto seen = secure.requests();
        EXPECT_EQ(seen.back().method, "GET");
        EXPECT_FALSE(seen.back().hasHeader("content-length")) << status;
    }
}

TEST_F(SafeTransferTest, RedirectIsTheAnswerWhenNoneMayBeFollowed)
{
    secure.route("/start", {{"status", 307}, {"location", QString::fromStdString(plain.url("/end"))}, {"body", "moved"}});
    // maxRedirects is left at its default here, so the 307 and its own body are handed back as a
    // successful answer.
    TransferRules rules;
    rules.timeoutMs = testsupport::kHangLimitMs;
    const Outcome out = run(secure.url("/start"), rules, "x");
    EXPECT_EQ(out.code, CURLE_OK) << out.error;
    EXPECT_EQ(out.body, "moved");
    EXPECT_EQ(plain.connections(), 0);
}

// The certificate cases every TLS path of the project is held to: each
// refusal is named the way the IMAP and POP3 engines name it.
TEST(SafeTransferCertificates, EachFailureIsNamed)
{
    const testsupport::CertificateCases certificates;
    for (const auto &c : certificates.cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Each case gets a new server in its own folder, so the request log checked below holds
        // nothing from an earlier case.
        HttpTestServer server(dir.path(), c.pair);
        server.route("/a", {{"body", "secure"}});
        TransferRules rules;
        rules.timeoutMs = testsupport::kHangLimitMs;
        const Outcome out = run(server.url("/a"), rules);
        // An empty text marks a certificate that must be accepted.
        if (!*c.text) {
            EXPECT_EQ(out.code, CURLE_OK) << out.error;
            EXPECT_EQ(out.body, "secure");
            continue;
        }
        EXPECT_EQ(out.code, CURLE_PEER_FAILED_VERIFICATION);
        // Searching backwards from position 0 can only match at the very start, so this checks the
        // prefix; the case's own reason may stand anywhere after it.
        EXPECT_EQ(out.error.rfind("the TLS certificate of localhost is rejected: ", 0), 0u) << out.error;
        EXPECT_NE(out.error.find(c.text), std::string::npos) << out.error;
        // Verification fails during the handshake, before the client sends any HTTP request.
        EXPECT_TRUE(server.requests().empty());
    }
}

TEST_F(SafeTransferTest, TrustedCertificateIsAccepted)
{
    secure.route("/a", {{"body", "secure"}});
    TransferRules rules;
    rules.timeoutMs = testsupport::kHangLimitMs;
    const Outcome out = run(secure.url("/a"), rules);
    EXPECT_EQ(out.code, CURLE_OK) << out.error;
    EXPECT_EQ(out.body, "secure");
}

// Announced or not, a body beyond the bound ends the transfer; one of
// exactly the bound is whole.
TEST_F(SafeTransferTest, AnswerBodyIsBounded)
{
    secure.route("/exact", {{"body", "x"}, {"repeat", 1000}});
    secure.route("/announced", {{"body", "x"}, {"repeat", 1001}});
    // A chunked answer carries no Content-Length, so the excess can only be noticed while the body
    // is arriving.
    secure.route("/chunked", {{"body", "x"}, {"repeat", 5000}, {"chunked", true}});
    TransferRules rules;
    rules.timeoutMs = testsupport::kHangLimitMs;
    rules.maxBodyBytes = 1000;

    const Outcome exact = run(secure.url("/exact"), rules);
    EXPECT_EQ(exact.code, CURLE_OK) << exact.error;
    EXPECT_EQ(exact.body.size(), 1000u);
    for (const char *path : {"/announced", "/chunked"}) {
        const Outcome out = run(secure.url(path), rules);
        EXPECT_NE(out.code, CURLE_OK) << path;
        EXPECT_EQ(out.error, "the answer is larger than 1000 bytes") << path;
        // Pieces delivered before the bound was crossed may already be in the body, so its size is
        // limited but not fixed.
        EXPECT_LE(out.body.size(), 1000u) << path;
    }
}

TEST_F(SafeTransferTest, HeaderBlockIsBounded)
{
    // The filler value alone, at 3000 bytes, exceeds the bound of 2048, whatever other headers the
    // server adds.
    secure.route("/a", {{"headers", QJsonObject{{"X-Filler", QString(3000, QLatin1Char('y'))}}}, {"body", "b"}});
    TransferRules rules;
    rules.timeoutMs = testsupport::kHangLimitMs;
    rules.maxHeaderBytes = 2048;
    const Outcome out = run(secure.url("/a"), rules);
    EXPECT_EQ(out.code, CURLE_WRITE_ERROR);
    EXPECT_EQ(out.error, "the answer's header block is longer than 2048 bytes");
}

// A server that answers nothing costs the one time-out of the rules.
TEST_F(SafeTransferTest, SilentServerEndsAtTheTimeOut)
{
    secure.route("/slow", {{"delay", testsupport::kNeverSeconds}, {"body", "late"}});
    TransferRules rules;
    rules.timeoutMs = 600;
    Outcome out;
    // The second callback kills the server, which closes the connection and releases a client that
    // missed its time-out, so a failure here does not hang the test run.
    EXPECT_TRUE(testsupport::endsUnaided([&] { out = run(secure.url("/slow"), rules, "x"); }, [&] { secure.abort(); }))
        << "no end at the time-out";
    EXPECT_EQ(out.code, CURLE_OPERATION_TIMEDOUT);
    // This is libcurl's own text for the code.
    EXPECT_EQ(out.error, "Timeout was reached");
}

TEST(SafeTransferSetUp, OnlyHttpAndHttpsAreSpoken)
{
    TempDir dir;
    TransferRules rules;
    // The URL names a folder that exists, so the error comes from the scheme and not from a
    // missing path.
    const Outcome out = run("file://" + dir.path(), rules);
    EXPECT_EQ(out.code, CURLE_UNSUPPORTED_PROTOCOL);
}

} // namespace
