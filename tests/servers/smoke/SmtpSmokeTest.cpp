// Sending to the test SMTP sink through libcurl with the certificate checked
// against the test CA, over SMTPS and over SMTP with STARTTLS; the sink keeps
// what arrived and refuses a wrong password.

#include "testservers/CurlUpload.h"
#include "testservers/TestServers.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

// One way to reach the sink. The name ends up in the test's name and in the account's login, and
// implicitTls picks the port and decides whether STARTTLS has to be demanded.
struct Route {
    const char *name;
    const char *scheme;
    bool implicitTls;
};

// GoogleTest finds this function through the type's namespace and prints the route's name in
// failure messages instead of its raw bytes.
void PrintTo(const Route &route, std::ostream *out)
{
    *out << route.name;
}

class SmtpSmoke : public ::testing::TestWithParam<Route> {
protected:
    // Sends one message and returns libcurl's result. The password is passed apart from the
    // account, so a test can log in with a wrong one.
    CURLcode send(const testservers::Account &from, const std::string &password, const std::string &to,
                  const std::string &message)
    {
        const auto &servers = testservers::TestServers::instance();
        const Route &route = GetParam();
        const int port = route.implicitTls ? servers.smtpsPort() : servers.smtpPort();
        // The URL carries the certificate's name rather than the address, because libcurl checks
        // the certificate against the host in the URL.
        const std::string url = std::string(route.scheme) + "://" + servers.tlsName() + ":" + std::to_string(port);
        // The certificate is checked for the name "localhost", reached at 127.0.0.1 only.
        const std::string pin = servers.tlsName() + ":" + std::to_string(port) + ":" + servers.host();

        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
        // libcurl keeps only the pointers to these lists and to the upload below, so they must
        // live until curl_easy_perform() returns. String options are copied, which is why
        // temporaries will do for those.
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> resolve(curl_slist_append(nullptr, pin.c_str()),
                                                                             &curl_slist_free_all);
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
            curl_slist_append(nullptr, ("<" + to + ">").c_str()), &curl_slist_free_all);
        testservers::CurlUpload upload{message};
        CURL *c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_RESOLVE, resolve.get());
        curl_easy_setopt(c, CURLOPT_CAINFO, servers.caFile().c_str());
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!route.implicitTls)
            curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL)); // else TLS is silently optional
        curl_easy_setopt(c, CURLOPT_USERNAME, from.login.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + from.address + ">").c_str());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &testservers::CurlUpload::read);
        curl_easy_setopt(c, CURLOPT_READDATA, &upload);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
        return curl_easy_perform(c);
    }
};

// The account is new for each route, so deliveriesBy() finds exactly this message even while other
// tests use the sink.
TEST_P(SmtpSmoke, SendsOverVerifiedTls)
{
    const auto &servers = testservers::TestServers::instance();
    const testservers::Account from = servers.newAccount(std::string("smtp-") + GetParam().name);
    // A line starting with a dot must arrive as it was written.
    const std::string message = "From: <" + from.address + ">\r\nTo: <carol@example.test>\r\nSubject: smoke\r\n\r\n"
                                "Hello\r\n.dotted line\r\n";

    ASSERT_EQ(send(from, from.password, "carol@example.test", message), CURLE_OK);

    const std::vector<testservers::Delivery> sent = servers.deliveriesBy(from);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].listener, GetParam().implicitTls ? "smtps" : "smtp");
    EXPECT_TRUE(sent[0].tls);
    EXPECT_EQ(sent[0].mailFrom, from.address);
    EXPECT_EQ(sent[0].recipients, std::vector<std::string>{"carol@example.test"});
    // The line ".dotted line" travels as "..dotted line", as SMTP requires. Equality with the
    // original shows that the extra dot was added and removed again.
    EXPECT_EQ(sent[0].data, message);
}

TEST_P(SmtpSmoke, WrongPasswordIsRefused)
{
    const auto &servers = testservers::TestServers::instance();
    const testservers::Account from = servers.newAccount(std::string("smtp-refused-") + GetParam().name);

    // The login is unique to this test, so the subject cannot match a message some other test
    // sent.
    const std::string subject = "Subject: refused " + from.login + "\r\n";

    EXPECT_EQ(send(from, "not-the-password", "carol@example.test", subject + "\r\nno\r\n"), CURLE_LOGIN_DENIED);
    // Searches all deliveries rather than those of the account: a message accepted without a login
    // would have an empty login and be missed by deliveriesBy().
    for (const testservers::Delivery &d : servers.deliveries())
        EXPECT_EQ(d.data.find(subject), std::string::npos);
}

// The last argument names the instances after their route, as in
// Routes/SmtpSmoke.WrongPasswordIsRefused/starttls, where GoogleTest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(Routes, SmtpSmoke,
                         ::testing::Values(Route{"smtps", "smtps", true}, Route{"starttls", "smtp", false}),
                         [](const ::testing::TestParamInfo<Route> &info) { return std::string(info.param.name); });

} // namespace
