// IMAPS against the test Dovecot through libetpan: the certificate checks
// against the test CA and host name, a login, and a refused password.

#include "TlsPeer.h"
#include "testservers/TestServers.h"

#include <libetpan/libetpan.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Imap = std::unique_ptr<mailimap, decltype(&mailimap_free)>;

Imap connectImaps(const testservers::TestServers &servers)
{
    Imap imap(mailimap_new(0, nullptr), &mailimap_free);
    const int rc = mailimap_ssl_connect(imap.get(), servers.host().c_str(), uint16_t(servers.imapsPort()));
    EXPECT_EQ(rc, MAILIMAP_NO_ERROR_NON_AUTHENTICATED);
    if (rc != MAILIMAP_NO_ERROR_NON_AUTHENTICATED)
        return Imap(nullptr, &mailimap_free);
    return imap;
}

TEST(ImapsSmoke, LoginAfterCertificateCheck)
{
    const auto &servers = testservers::TestServers::instance();
    Imap imap = connectImaps(servers);
    ASSERT_TRUE(imap);

    const std::vector<std::string> chain = smoke::peerChain(imap->imap_stream);
    ASSERT_FALSE(chain.empty());
    // The password goes out only to a server that proved who it is.
    ASSERT_EQ(smoke::verifyPeer(chain, servers.caFile(), servers.tlsName()), "");
    EXPECT_EQ(smoke::verifyPeer(chain, servers.caFile(), servers.host()), "");
    EXPECT_NE(smoke::verifyPeer(chain, servers.caFile(), "mail.example.test"), "");
    EXPECT_NE(smoke::verifyPeer(chain, "/etc/ssl/certs/ca-certificates.crt", servers.tlsName()), "");

    const testservers::Account &alice = servers.fixedAccounts().at(0);
    EXPECT_EQ(mailimap_login(imap.get(), alice.login.c_str(), alice.password.c_str()), MAILIMAP_NO_ERROR);
    EXPECT_EQ(mailimap_logout(imap.get()), MAILIMAP_NO_ERROR);
}

TEST(ImapsSmoke, WrongPasswordIsRefused)
{
    const auto &servers = testservers::TestServers::instance();
    Imap imap = connectImaps(servers);
    ASSERT_TRUE(imap);
    ASSERT_EQ(smoke::verifyPeer(smoke::peerChain(imap->imap_stream), servers.caFile(), servers.tlsName()), "");

    const testservers::Account &bob = servers.fixedAccounts().at(1);
    EXPECT_EQ(mailimap_login(imap.get(), bob.login.c_str(), "not-his-password"), MAILIMAP_ERROR_LOGIN);
    // The refusal costs no waiting: the right password works at once.
    EXPECT_EQ(mailimap_login(imap.get(), bob.login.c_str(), bob.password.c_str()), MAILIMAP_NO_ERROR);
}

} // namespace
