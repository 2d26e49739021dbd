// Login checks of new accounts against the loopback Dovecot (IMAP, IMAPS,
// POP3, POP3S), and public accounts numbered as they are added.

#include "CreationFixture.h"

#include "HttpTestServer.h"
#include "testservers/TestServers.h"
#include "testsupport/TempDir.h"

#include <QJsonObject>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Starts the manager against the loopback mail server with that server's CA file named in
// ORVANA_EXTRA_CA_FILE. Each test then runs the same login check over four ways of connecting: a
// check is started by adding an account, and its verdict is collected later from results.
class LoginCheckDovecot : public CreationFixture {
protected:
    void SetUp() override
    {
        CreationFixture::SetUp();
        // Set before start(), so the CA file is already named when the code under test begins to
        // run.
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        start();
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the variable is removed again after the
        // base teardown, or later tests would inherit the extra CA.
        CreationFixture::TearDown();
        unsetenv("ORVANA_EXTRA_CA_FILE");
    }

    // One way to connect. The name labels traces and test accounts; the protocol string is what
    // record() and configValue() take, so IMAP and IMAPS share "IMAP" and differ only in ssl and
    // port.
    struct Way {
        const char *name;
        const char *protocol;
        bool ssl;
        int port;
    };
    std::vector<Way> ways() const
    {
        return {{"IMAP", "IMAP", false, servers.imapPort()},
                {"IMAPS", "IMAP", true, servers.imapsPort()},
                {"POP3", "POP", false, servers.pop3Port()},
                {"POP3S", "POP", true, servers.pop3sPort()}};
    }

    // Adds the account and waits for its check's result.
    LoginFailData check(MailAccount &account)
    {
        // -10 is the expected answer for an account whose check is still to come. The verdict
        // arrives separately under account.iID, which is why the id is read only after this call.
        EXPECT_EQ(manager->NewAccount(account), -10);
        LoginFailData result;
        EXPECT_TRUE(results.waitFor(account.iID, result));
        return result;
    }

    // Anything but "IMAP" maps to POP3, which covers the "POP" used in ways().
    static PROTOCOL storeProtocol(const char *protocol)
    {
        return std::string(protocol) == "IMAP" ? PROTOCOL_IMAP : PROTOCOL_POP3;
    }

    testservers::TestServers &servers = testservers::TestServers::instance();
};

TEST_F(LoginCheckDovecot, TheRightPasswordKeepsTheAccount)
{
    for (const Way &way : ways()) {
        SCOPED_TRACE(way.name);
        const testservers::Account who = servers.newAccount(std::string("keep-") + way.name);
        MailAccount a = record(who.login, way.protocol, servers.host(), way.port, way.ssl, who.password);
        const LoginFailData result = check(a);
        EXPECT_EQ(result.code, 0);
        EXPECT_TRUE(result.text.isEmpty());
        EXPECT_TRUE(manager->IsExist(a.iID));
        EXPECT_EQ(folderOf(who.login, storeProtocol(way.protocol)), a.iID);
        // The plain ports offer STARTTLS/STLS: the login went over TLS.
        EXPECT_TRUE(servers.loggedInOverTls(who, std::string(way.protocol) == "IMAP" ? "imap" : "pop3"));
    }
    // Accounts of earlier rounds stay in place, so the four ways leave four entries.
    EXPECT_EQ(listed().size(), 4u);
}

TEST_F(LoginCheckDovecot, AWrongPasswordRemovesTheAccount)
{
    for (const Way &way : ways()) {
        SCOPED_TRACE(way.name);
        const testservers::Account who = servers.newAccount(std::string("wrong-") + way.name);
        // The prefix makes the password differ from the real one whatever that is.
        MailAccount a = record(who.login, way.protocol, servers.host(), way.port, way.ssl, "not-" + who.password);
        // Read before the check starts: the reload may happen before the wait below begins, and a
        // count taken later would already include it.
        const int before = results.listReloads();
        const LoginFailData result = check(a);
        EXPECT_EQ(result.code, -11);
        EXPECT_EQ(result.text, QStringLiteral("Login failed"));
        EXPECT_FALSE(manager->IsExist(a.iID));
        // The removal has to reach the folder store and the configuration too, not just the
        // manager's list: -1 means no folder is found, and an empty id means no entry is left.
        EXPECT_EQ(folderOf(who.login, storeProtocol(way.protocol)), -1);
        EXPECT_EQ(configValue(0, who.login, way.protocol, "账户ID"), "");
        EXPECT_TRUE(results.waitForReloadsAbove(before));
    }
    EXPECT_TRUE(listed().empty());
}

TEST_F(LoginCheckDovecot, AnUntrustedCertificateFails)
{
    // The fixture has already started with the CA in place, so this relies on the variable being
    // looked up again for each check.
    unsetenv("ORVANA_EXTRA_CA_FILE");
    for (const Way &way : ways()) {
        SCOPED_TRACE(way.name);
        const testservers::Account who = servers.newAccount("untrusted");
        // The password is the right one, which leaves the certificate as the reason for failure.
        // The plain ports must fail as well, so a refused TLS upgrade may not fall back to a
        // cleartext login.
        MailAccount a = record(who.login, way.protocol, servers.host(), way.port, way.ssl, who.password);
        const LoginFailData result = check(a);
        EXPECT_EQ(result.code, -11);
        EXPECT_EQ(result.text, QStringLiteral("Login failed"));
        EXPECT_FALSE(manager->IsExist(a.iID));
    }
}

// No password reaches stderr or a log: not ours, not libcurl's trace, not
// the server's.
TEST_F(LoginCheckDovecot, APasswordNeverReachesALog)
{
    const std::string marker = "Marker-Pw-5d2e9";
    // The capture works on the file descriptor, so output written by C libraries is caught as well
    // as that of std::cerr.
    testing::internal::CaptureStderr();
    for (const Way &way : ways()) {
        const testservers::Account who = servers.newAccount("marker");
        MailAccount wrong = record(who.login, way.protocol, servers.host(), way.port, way.ssl, marker);
        // The verdict is ignored; waiting for it keeps the login attempt inside the capture.
        check(wrong);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find(marker), std::string::npos);

    std::vector<std::string> folders{m_dir.path()};
    if (const char *serversDir = std::getenv("ORVANA_TEST_SERVERS"))
        folders.push_back(std::string(serversDir) + "/log");
    int files = 0;
    for (const std::string &folder : folders) {
        std::error_code error;
        // With the error_code overloads a missing or unreadable folder yields the end iterator and
        // the loop is skipped instead of throwing.
        for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error)) {
            if (error || !it->is_regular_file(error))
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            ++files;
            EXPECT_EQ(text.str().find(marker), std::string::npos) << it->path();
        }
    }
    // Without a single file read, the search above would pass while proving nothing.
    EXPECT_GT(files, 0);
}

// ---- Public accounts ---------------------------------------------------------------

class AccountCreationPublic : public CreationFixture {
protected:
    void SetUp() override
    {
        CreationFixture::SetUp();
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        // The fixed accounts with a full address qualify, and the last of them wins. The '@' is
        // needed below, where the domain is cut from the login.
        for (const testservers::Account &a : servers.fixedAccounts())
            if (a.login.find('@') != std::string::npos)
                shared = a;
        ASSERT_FALSE(shared.login.empty());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // start().
        std::ofstream(m_dir.path() + "/config/pub_url.json") << R"({"email":"","passwd":"","pubMailId":"","isExtList":1})";
        // The password is pasted into the JSON unescaped, so it must not contain quotes or
        // backslashes.
        const QString answer = QString::fromStdString(R"({"code":"S_OK","var":{"defExtPwd":")" + shared.password +
                                                      R"(","powerMap":{"MAIL":true}}})");
        http.route("/pub", {{"body", answer}});
        start();
        // Ties the mailbox's domain to the loopback server's TLS ports and to the public-account
        // URL answered by the HTTP server above.
        ServiceRow row;
        row.domain = shared.login.substr(shared.login.find('@') + 1);
        row.host = servers.host();
        row.pop3Port = servers.pop3sPort();
        row.pop3Ssl = true;
        row.imapPort = servers.imapsPort();
        row.imapSsl = true;
        row.pubUrl = http.url("/pub");
        services({row});
    }
    void TearDown() override
    {
        CreationFixture::TearDown();
        unsetenv("ORVANA_EXTRA_CA_FILE");
    }

    // Adds the shared mailbox for a private account; its id once the check kept it.
    int addFor(const std::string &privateAddress)
    {
        // Compared after the call to prove that each added account makes exactly one folder.
        const size_t before = folders.made.size();
        EXPECT_EQ(manager->QuickNewAccountEx(QString::fromStdString(shared.login),
                                             QString::fromStdString(privateAddress), "own-pw"),
                  -10);
        EXPECT_EQ(folders.made.size(), before + 1);
        std::vector<MailAccount> accounts = listed();
        if (accounts.empty())
            return -1;
        // The call returns a status and not an id, so the id comes from the last listed account;
        // this counts on new accounts being listed at the end.
        const int id = accounts.back().iID;
        LoginFailData result;
        EXPECT_TRUE(results.waitFor(id, result));
        EXPECT_EQ(result.code, 0);
        return id;
    }

    // Finds the section whose stored id matches and returns its address, or an empty string if
    // none does. Get() can't serve here, as it gives the address without its number.
    std::string stored(int id)
    {
        // Sections are named by the stored (numbered) address.
        manager->Save();
        std::unique_ptr<cmQueryConfigure> config(QueryConfigure(0, nullptr));
        cmQueryConfigure::PairList sections;
        config->listSections(sections);
        for (const auto &s : sections)
            if (configValue(0, s.first, s.second, "账户ID") == std::to_string(id))
                return s.first;
        return std::string();
    }

    testservers::TestServers &servers = testservers::TestServers::instance();
    testservers::Account shared;
    testsupport::TempDir httpDir;
    // Must stay declared after httpDir: members are built in declaration order, and this
    // initializer uses the directory's path.
    testsupport::HttpTestServer http{httpDir.path()};
};

// Numbering goes by the largest number still in use, not by the count or the first gap. With _1
// and _2 present and _1 deleted, the next is _3; a count plus one would give _2 again and clash
// with the second account.
TEST_F(AccountCreationPublic, NumbersFollowTheLargestOneLeft)
{
    const int first = addFor("p1@own.test");
    const int second = addFor("p2@own.test");
    EXPECT_EQ(stored(first), shared.login + "_1");
    EXPECT_EQ(stored(second), shared.login + "_2");
    EXPECT_EQ(folders.made, (std::vector<std::string>{shared.login + "_1", shared.login + "_2"}));
    MailAccount copy;
    ASSERT_EQ(manager->Get(first, copy), 0);
    // The number exists only in storage and folder names; the account handed out carries the real
    // login, the password from the HTTP answer instead of "own-pw", and the POP3S port although
    // the service row also offers IMAP.
    EXPECT_EQ(copy.sAccount, shared.login);
    EXPECT_EQ(copy.sPassword, shared.password);
    EXPECT_TRUE(copy.bPubUseful);
    EXPECT_EQ(copy.iRecPort, servers.pop3sPort());

    ASSERT_EQ(manager->Delete(first), 0);
    const int third = addFor("p3@own.test");
    EXPECT_EQ(stored(third), shared.login + "_3");
    // The same private account twice is refused.
    EXPECT_EQ(manager->QuickNewAccountEx(QString::fromStdString(shared.login), "p2@own.test", "own-pw"), -12);
}

} // namespace
