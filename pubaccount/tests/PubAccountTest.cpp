/*
 * Exercises pubAccont, which reads a JSON template from the program folder, posts a query for a
 * shared mailbox and hands back a pubPermitls with the outcome, password and rights. A test
 * usually writes the template, scripts the server's answer with route(), runs query(), then
 * inspects both the result and the requests the server logged. The template and route have to be
 * in place before the query. The https tests add servers and a trusted certificate to the same
 * fixture, while the last groups build pubPermitls directly from answer text and need no transfer.
 */
#include "sorrelby/pubAccont.h"
#include "base/ProgramFolder.h"

#include "HttpTestServer.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include <sys/stat.h>

using testsupport::HttpTestServer;
using testsupport::TempDir;

// Exposes the whole rights map, false entries included. It is returned by reference, so p has to
// outlive its use.
class pubPermitlsProbe {
public:
    static const std::map<std::string, bool> &rights(const pubPermitls &p) { return p.m_rights; }
};

namespace {

// Keeps the granted rights only, so an expectation need not list all 68 names. A right that is
// false and one that is absent look alike here, which is why the map's size is checked separately.
std::map<std::string, bool> trueRights(const pubPermitls &p)
{
    std::map<std::string, bool> on;
    for (const auto &r : pubPermitlsProbe::rights(p))
        if (r.second)
            on.insert(r);
    return on;
}

// MAIL is not among the rights that are true by default, so seeing it granted proves that the
// answer was really read.
const std::string kOkAnswer = R"({"code":"S_OK","var":{"defExtPwd":"pw-123","powerMap":{"MAIL":true}}})";

class PubAccountTest : public ::testing::Test {
protected:
    // The program folder is process-wide state, so each test points it at its own temporary
    // directory before any template is written or read.
    void SetUp() override { SetProgramFolder(program.path()); }
    void TearDown() override { SetProgramFolder(""); }

    // Opening with WriteOnly truncates the file, so a test may call this repeatedly and each query
    // sees just the latest text.
    void writeTemplate(const std::string &text)
    {
        QDir().mkpath(QString::fromStdString(program.file("config")));
        QFile f(QString::fromStdString(program.file("config/pub_url.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }

    // The three fixed values come back in the posted body as email, passwd and pubMailId. The
    // temporary URL string lives until the call has returned.
    pubPermitls query(const std::string &path)
    {
        return pubAccont("me@example.org", "secret", "shared", server.url(path).c_str());
    }

    // Order matters: serverDir is built before the server that keeps its files there, and
    // destruction runs in reverse, so the server goes before its folder.
    TempDir program;
    TempDir serverDir;
    HttpTestServer server{serverDir.path()};
};

// Of the template only isExtList survives. The three "old" values are replaced by the call's
// arguments, "extra" is dropped, and the template's "url" does not override the address passed in.
TEST_F(PubAccountTest, SendsTheFourMembersInStyledFormToTheGivenUrl)
{
    writeTemplate(R"({ // comments are allowed
        "email": "old", "passwd": "old", "pubMailId": "old", "isExtList": 1,
        "url": "http://elsewhere/", "extra": "not sent" })");
    server.route("/pub", {{"body", QString::fromStdString(kOkAnswer)}});

    const pubPermitls result = query("/pub");
    EXPECT_TRUE(result.isOK());

    const auto seen = server.requests();
    // ASSERT rather than EXPECT, as seen[0] would be out of range without a request.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/pub");
    // Compared byte for byte: members in alphabetical order, an indent of three spaces and a final
    // newline.
    EXPECT_EQ(seen[0].body, "{\n"
                            "   \"email\" : \"me@example.org\",\n"
                            "   \"isExtList\" : 1,\n"
                            "   \"passwd\" : \"secret\",\n"
                            "   \"pubMailId\" : \"shared\"\n"
                            "}\n");
}

TEST_F(PubAccountTest, IsExtListDefaultsToZeroAndAWrongTypeSendsNoBody)
{
    server.route("/pub", {{"body", QString::fromStdString(kOkAnswer)}});
    writeTemplate(R"({"email": ""})");
    query("/pub");
    writeTemplate(R"({"isExtList": "yes"})");
    query("/pub");

    // Both queries reach the server. The template without isExtList sends 0, while the one holding
    // the text "yes" still causes a POST, but with nothing in it.
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    // A missing member would give an undefined QJsonValue, which does not equal 0, so this also
    // proves that the member was sent.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(seen[0].body)).object().value("isExtList"), 0);
    EXPECT_EQ(seen[1].body, "");
}

TEST_F(PubAccountTest, UnusableTemplateSendsNothing)
{
    server.route("/pub", {{"body", QString::fromStdString(kOkAnswer)}});
    // The last two texts are valid JSON, but their top level is an array and a string instead of
    // an object.
    for (const char *text : {"", "not json", "[1, 2]", "\"text\""}) {
        SCOPED_TRACE(text);
        writeTemplate(text);
        const pubPermitls result = query("/pub");
        EXPECT_FALSE(result.isOK());
        EXPECT_EQ(result.GetLastError(), "无效的Json，请检查相关配置是否存在");
    }
    // Covers the missing file, and also frees the name: mkfifo fails if the path already exists.
    QFile::remove(QString::fromStdString(program.file("config/pub_url.json")));
    EXPECT_EQ(query("/pub").GetLastError(), "无效的Json，请检查相关配置是否存在");
    // A FIFO in the file's place is refused rather than waited on.
    ASSERT_EQ(mkfifo(program.file("config/pub_url.json").c_str(), 0600), 0);
    EXPECT_EQ(query("/pub").GetLastError(), "无效的Json，请检查相关配置是否存在");
    // Checked once at the end for all six queries: four bad texts, the missing file and the FIFO.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PubAccountTest, MissingConfigFolderIsCreated)
{
    // No template is written first, as writeTemplate would create the folder itself. The result of
    // the query does not matter here.
    query("/pub");
    EXPECT_TRUE(QDir(QString::fromStdString(program.file("config"))).exists());
}

TEST_F(PubAccountTest, SuccessfulAnswerReplacesTheDefaultRights)
{
    writeTemplate("{}");
    // A 500 answer with a JSON body is read like any other.
    server.route("/pub", {{"status", 500}, {"body", QString::fromStdString(kOkAnswer)}});
    const pubPermitls result = query("/pub");
    EXPECT_TRUE(result.isOK());
    EXPECT_EQ(result.pub_right(), 1);
    EXPECT_EQ(result.pub_password_(), "pw-123");
    EXPECT_EQ(result.GetLastError(), "");
    // The answer names one right, yet the map keeps its full set of 68 names.
    EXPECT_EQ(pubPermitlsProbe::rights(result).size(), 68u);
    // MAIL_CONFIG_LOGIN and MAIL_INBOX start out true and are not in the answer, so they must have
    // been switched off: an accepted answer replaces the defaults instead of adding to them.
    EXPECT_EQ(trueRights(result), (std::map<std::string, bool>{{"MAIL", true}}));
}

TEST_F(PubAccountTest, TransferFailuresLeaveDefaultsWithTheirErrorText)
{
    writeTemplate("{}");
    server.route("/empty", {{"body", ""}});
    const std::map<std::string, bool> defaults{{"MAIL_CONFIG_LOGIN", true}, {"MAIL_INBOX", true}};

    const pubPermitls empty = query("/empty");
    EXPECT_EQ(empty.GetLastError(), "http下载数据失败");
    // Nothing is expected to listen on port 1, so the connection is refused at once. The message
    // is libcurl's own wording, passed on unchanged.
    const pubPermitls refused = pubAccont("a", "b", "c", "http://127.0.0.1:1/");
    EXPECT_EQ(refused.GetLastError(), "Couldn't connect to server");

    // However the transfer failed, the object must be left in the same state, with pub_right at -1
    // and the default rights still granted.
    for (const pubPermitls *p : {&empty, &refused}) {
        EXPECT_FALSE(p->isOK());
        EXPECT_EQ(p->pub_right(), -1);
        EXPECT_EQ(p->pub_password_(), "");
        EXPECT_EQ(p->toString(), "");
        EXPECT_EQ(trueRights(*p), defaults);
    }
}

TEST_F(PubAccountTest, OversizeAnswerIsRefused)
{
    writeTemplate("{}");
    // 16 bytes repeated 70000 times make 1,120,000 bytes, over the limit of 1,048,576; 65536
    // repeats would only just reach it.
    server.route("/big", {{"body", "0123456789abcdef"}, {"repeat", 70000}});
    const pubPermitls result = query("/big");
    EXPECT_FALSE(result.isOK());
    EXPECT_EQ(result.GetLastError(), "the answer is larger than 1048576 bytes");
}

// The service on https, beside another https origin and a plain http server
// that a redirect may point at.
class PubAccountHttpsTest : public PubAccountTest {
protected:
    void SetUp() override
    {
        PubAccountTest::SetUp();
        // Has to be set before the first query so that the server's certificate is accepted. The
        // environment belongs to the whole process, so TearDown removes the variable before other
        // tests run.
        setenv("ORVANA_EXTRA_CA_FILE", secure.caFile().c_str(), 1);
        writeTemplate("{}");
    }
    void TearDown() override
    {
        unsetenv("ORVANA_EXTRA_CA_FILE");
        PubAccountTest::TearDown();
    }

    pubPermitls secureQuery(const std::string &path)
    {
        return pubAccont("me@example.org", "secret", "shared", secure.url(path).c_str());
    }

    // As in the base fixture, the folders are declared ahead of the servers that use them.
    TempDir secureDir, otherDir;
    HttpTestServer secure{secureDir.path(), true};
    HttpTestServer other{otherDir.path(), true};
};

// A 307 or 308 would send the password again to the new address: refused
// when that is plain http or another origin, before anything reaches it.
TEST_F(PubAccountHttpsTest, PasswordNeverFollowsARedirectElsewhere)
{
    struct Case {
        int status;
        HttpTestServer *target;
        const char *why;
    };
    // Crosses both statuses with both kinds of target: the base fixture's plain http server and a
    // second https server on another port. The last field is a fragment of the expected error
    // text.
    for (const Case &c : {Case{307, &server, "not encrypted"}, Case{308, &server, "not encrypted"},
                          Case{307, &other, "another site"}, Case{308, &other, "another site"}}) {
        // The target is ready to answer S_OK, so a redirect that was followed would show up as a
        // successful result.
        c.target->route("/steal", {{"body", QString::fromStdString(kOkAnswer)}});
        secure.route("/pub", {{"status", c.status}, {"location", QString::fromStdString(c.target->url("/steal"))}});
        const pubPermitls result = secureQuery("/pub");
        EXPECT_FALSE(result.isOK()) << c.status;
        EXPECT_NE(result.GetLastError().find(c.why), std::string::npos) << c.status << ": " << result.GetLastError();
        // Stricter than the check for requests: not even a connection may be opened, so a
        // handshake without a query would fail the test too.
        EXPECT_EQ(c.target->connections(), 0) << c.status;
        EXPECT_TRUE(c.target->requests().empty()) << c.status;
    }
}

// libcurl turns the POST into a GET; the answer comes (a server left waiting
// for the POST's body would answer nothing, and the query would end at its
// time-out, not OK).
TEST_F(PubAccountHttpsTest, MovedQueryIsAnsweredPromptly)
{
    secure.route("/moved", {{"body", QString::fromStdString(kOkAnswer)}});
    for (int status : {301, 302}) {
        // The relative location stays on the same https origin, so this redirect may be followed,
        // unlike those to another site.
        secure.route("/pub", {{"status", status}, {"location", "/moved"}});
        const pubPermitls result = secureQuery("/pub");
        EXPECT_TRUE(result.isOK()) << status << ": " << result.GetLastError();
        EXPECT_EQ(result.pub_password_(), "pw-123");
        const auto seen = secure.requests();
        // The log grows over both rounds and also holds the POST to /pub, so only the last entry
        // is the redirected request.
        EXPECT_EQ(seen.back().method, "GET");
        EXPECT_EQ(seen.back().body, "");
    }
}

TEST_F(PubAccountHttpsTest, RefusedCertificateIsNamed)
{
    const testsupport::CertificateCases certificates;
    const auto &expired = certificates.cases().back();
    // The case is picked by position, so its label is checked first: a reordered list fails here
    // instead of silently testing another defect.
    ASSERT_STREQ(expired.text, "expired");
    TempDir dir;
    // Hides the fixture's plain http server of the same name, so the request check below looks at
    // this one.
    HttpTestServer server(dir.path(), expired.pair);
    const pubPermitls result = pubAccont("me@example.org", "secret", "shared", server.url("/pub").c_str());
    EXPECT_FALSE(result.isOK());
    EXPECT_NE(result.GetLastError().find("the TLS certificate of localhost is rejected"), std::string::npos)
        << result.GetLastError();
    EXPECT_NE(result.GetLastError().find("expired"), std::string::npos) << result.GetLastError();
    // The certificate is rejected during the handshake, before the POST with the password could be
    // sent.
    EXPECT_TRUE(server.requests().empty());
}

// Answers are read the same however they arrive; these need no server.
struct AnswerCase {
    // Also becomes the test's name suffix, so it must be unique and made of letters, digits and
    // underscores only, as GoogleTest requires.
    const char *name;
    // A bare pointer: the text must live as long as the tests do, which literals and the
    // namespace-level kDeep satisfy.
    const char *answer;
    bool ok;
    const char *password;
    std::map<std::string, bool> on;  // rights that end up true
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

// What stays granted when an answer is not accepted; each case below with ok false expects it.
const std::map<std::string, bool> kDefaults{{"MAIL_CONFIG_LOGIN", true}, {"MAIL_INBOX", true}};

// Nesting deeper than the parser allows.
const std::string kDeep(5000, '[');

class PubAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PubAnswerTest, ReadsTheAnswer)
{
    const AnswerCase &c = GetParam();
    const pubPermitls p{std::string(c.answer)};
    EXPECT_EQ(p.isOK(), c.ok);
    EXPECT_EQ(p.pub_right(), c.ok ? 1 : -1);
    EXPECT_EQ(p.pub_password_(), c.password);
    EXPECT_EQ(trueRights(p), c.on);
    EXPECT_EQ(pubPermitlsProbe::rights(p).size(), 68u);
    // Text that is refused or cannot be parsed sets no error here, so callers have to rely on
    // isOK().
    EXPECT_EQ(p.GetLastError(), "");
}

// Without the code S_OK, var is ignored, as "refused" shows. With it, the defaults are cleared
// even if var is missing or unusable. In "numbersAndJunk" the number 2 grants MAIL and 0 does not
// grant MAIL_VAS, while the text "true" and the array [1] grant nothing; the numeric password 7 is
// read as "7".
INSTANTIATE_TEST_SUITE_P(
    Answers, PubAnswerTest,
    ::testing::Values(
        AnswerCase{"refused", R"({"code":"FA_DENIED","errorCode":"E1","summary":"no","var":{"defExtPwd":"x","powerMap":{"MAIL":true}}})",
                   false, "", kDefaults},
        AnswerCase{"notJson", "<html>oops</html>", false, "", kDefaults},
        AnswerCase{"empty", "", false, "", kDefaults},
        AnswerCase{"noVar", R"({"code":"S_OK"})", true, "", {}},
        AnswerCase{"numbersAndJunk",
                   R"({"code":"S_OK","var":{"defExtPwd":7,"powerMap":{"MAIL":2,"MAIL_VAS":0,"CENTER":"true","MAIL_PUBLIC":[1],"MAIL_INBOX":true}}})",
                   true, "7", {{"MAIL", true}, {"MAIL_INBOX", true}}},
        AnswerCase{"codeNotText", R"({"code":["S_OK"],"var":{"powerMap":{"MAIL":true}}})", false, "", kDefaults},
        AnswerCase{"varNotObject", R"({"code":"S_OK","var":[1,2]})", true, "", {}},
        AnswerCase{"powerMapNotObject", R"({"code":"S_OK","var":{"defExtPwd":{"a":1},"powerMap":"all"}})", true, "", {}},
        AnswerCase{"topLevelArray", R"([{"code":"S_OK"}])", false, "", kDefaults},
        AnswerCase{"deepNesting", kDeep.c_str(),
                   false, "", kDefaults}),
    [](const ::testing::TestParamInfo<AnswerCase> &info) { return std::string(info.param.name); });

TEST(PubPermitlsText, ToStringCutsThePowerMapOut)
{
    const pubPermitls p{std::string(
        R"({"code":"S_OK","var":{"defExtPwd":"x","powerMap":{"MAIL":true,"MAIL_INBOX":false},"z":1}})")};
    // The cut starts at the name powerMap, without its opening quote, and ends at the map's
    // closing brace, so the password before it and "z" after it are left out. The inner indent is
    // that of the full styled text.
    EXPECT_EQ(p.toString(), "{\r\n"
                            "powerMap\" : {\n"
                            "         \"MAIL\" : true,\n"
                            "         \"MAIL_INBOX\" : false\n"
                            "      }\r\n}");

    // A refusal still shows its permission text; an answer without one shows all.
    const pubPermitls refused{std::string(R"({"code":"NO","var":{"powerMap":{}}})")};
    // The 14 characters are the brace, CR, LF, the name of eight letters, its quote, a space and
    // the colon.
    EXPECT_EQ(refused.toString().substr(0, 14), "{\r\npowerMap\" :");
    const pubPermitls bare{std::string(R"({"code":"NO"})")};
    EXPECT_EQ(bare.toString(), "{\r\n{\n   \"code\" : \"NO\"\n}\n");
}

} // namespace
