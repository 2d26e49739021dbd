// POP3 against the test Dovecot through libetpan: STAT sees the messages a
// test put into the account's INBOX; a wrong password is refused.

#include "TlsPeer.h"
#include "testservers/TestServers.h"

#include <libetpan/libetpan.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Pop3 = std::unique_ptr<mailpop3, decltype(&mailpop3_free)>;

// The expected size can be worked out by hand. The first message has 23 bytes and the second 33
// with CRLF line ends, so STAT must say 56. The seven CRs are dropped when the messages are
// stored, so a server that summed the stored files would say 49.
TEST(Pop3Smoke, StatCountsSeededMessages)
{
    const auto &servers = testservers::TestServers::instance();
    const testservers::Account account = servers.newAccount("pop3-stat");
    const std::string first = "Subject: one\r\n\r\nfirst\r\n";
    const std::string second = "Subject: two\r\n\r\nsecond\r\nmessage\r\n";
    servers.addMessage(account, "INBOX", first);
    servers.addMessage(account, "INBOX", second, {"\\Seen"});

    Pop3 pop3(mailpop3_new(0, nullptr), &mailpop3_free);
    ASSERT_EQ(mailpop3_ssl_connect(pop3.get(), servers.host().c_str(), uint16_t(servers.pop3sPort())),
              MAILPOP3_NO_ERROR);
    // libetpan takes whatever certificate it is given, so this assertion has to come before USER
    // and PASS: when it fails, the test ends and the password is not sent.
    ASSERT_EQ(smoke::verifyPeer(smoke::peerChain(pop3->pop3_stream), servers.caFile(), servers.tlsName()), "");
    ASSERT_EQ(mailpop3_user(pop3.get(), account.login.c_str()), MAILPOP3_NO_ERROR);
    ASSERT_EQ(mailpop3_pass(pop3.get(), account.password.c_str()), MAILPOP3_NO_ERROR);

    mailpop3_stat_response *stat = nullptr;
    ASSERT_EQ(mailpop3_stat(pop3.get(), &stat), MAILPOP3_NO_ERROR);
    // The response belongs to the caller. The guard takes it only after the call has succeeded,
    // and frees it however the test ends.
    std::unique_ptr<mailpop3_stat_response, decltype(&mailpop3_stat_resp_free)> guard(stat, &mailpop3_stat_resp_free);
    EXPECT_EQ(stat->msgs_count, 2u);
    // POP3 counts sizes with CRLF line ends, as the messages were given.
    EXPECT_EQ(stat->msgs_size, first.size() + second.size());
    EXPECT_EQ(mailpop3_quit(pop3.get()), MAILPOP3_NO_ERROR);
}

TEST(Pop3Smoke, WrongPasswordIsRefused)
{
    const auto &servers = testservers::TestServers::instance();
    const testservers::Account &alice = servers.fixedAccounts().at(0);

    Pop3 pop3(mailpop3_new(0, nullptr), &mailpop3_free);
    // This is the unencrypted port, so there is no chain to check, and alice's real password is
    // not used here.
    ASSERT_EQ(mailpop3_socket_connect(pop3.get(), servers.host().c_str(), uint16_t(servers.pop3Port())),
              MAILPOP3_NO_ERROR);
    ASSERT_EQ(mailpop3_user(pop3.get(), alice.login.c_str()), MAILPOP3_NO_ERROR);
    EXPECT_EQ(mailpop3_pass(pop3.get(), "not-her-password"), MAILPOP3_ERROR_BAD_PASSWORD);
}

} // namespace
