/*
 * Checks the mail service table in two ways: the shared instance must answer with the expected
 * entries, and tables built from unusable files must be empty and log a line.
 */
#include "LogCapture.h"

#include "platform/cmXmlConfig.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(MailServiceTableTest, TheShippedTableAnswersByDomain)
{
    cmXmlConfig *table = cmXmlConfig::getInstance();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, cmXmlConfig::getInstance());

    DOMAIN_INFO info;
    ASSERT_TRUE(table->search("example.com", info));
    EXPECT_EQ(info.sDomain, "example.com");
    EXPECT_EQ(info.sImapServer, "imap.example.com");
    EXPECT_EQ(info.sSmtpServer, "smtp.example.com");
    EXPECT_EQ(info.sPop3Server, "pop.example.com");
    EXPECT_EQ(info.iImapPort, 143);
    EXPECT_EQ(info.iImapSSLPort, 993);
    EXPECT_TRUE(info.bImapSSL);
    EXPECT_TRUE(info.bImapPreferred);
    EXPECT_FALSE(info.sPubAccountUrl.empty());
    EXPECT_EQ(info.sWebHost, "web.example.com");
    EXPECT_EQ(info.iWebPort, 8080);

    // A fresh object, so that the empty web host cannot be hidden by values of the previous
    // answer. The domain is found despite its blanks and capitals.
    DOMAIN_INFO net;
    ASSERT_TRUE(table->search(" Example.NET ", net));
    EXPECT_FALSE(net.bImapPreferred);
    EXPECT_TRUE(net.sWebHost.empty());

    // Only search2 falls back to a parent domain.
    DOMAIN_INFO found;
    EXPECT_FALSE(table->search("mail.corp.example.com", found));
    // Two labels, "mail" and "corp", must be dropped before an entry matches.
    ASSERT_TRUE(table->search2("mail.corp.example.com", found));
    EXPECT_EQ(found.sDomain, "example.com");
    EXPECT_FALSE(table->search2("example.invalid", found));
    EXPECT_FALSE(table->search("", found));

    // Starts with three blank entries: list must not leave them in front of the services.
    std::vector<DOMAIN_INFO> all(3);
    table->list(all);
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].sDomain, "example.com");
    EXPECT_EQ(all[1].sDomain, "example.net");
}

TEST(MailServiceTableTest, AnUnusableFileGivesAnEmptyTableAndALogLine)
{
    testsupport::TempDir dir;
    // One bad entry rejects the whole file: in "bad port" the domain is valid, but 70000 exceeds
    // the highest port, 65535, and a.example is not found.
    const struct {
        const char *name;
        const char *xml;
    } cases[] = {
        {"not XML", "this is not XML"},
        {"empty", ""},
        {"other root", "<services><service domain=\"a.example\"/></services>"},
        {"no domain", "<mailservices><service><imap host=\"h\"/></service></mailservices>"},
        {"bad port", "<mailservices><service domain=\"a.example\"><imap host=\"h\" port=\"70000\"/>"
                     "</service></mailservices>"},
        {"bad flag", "<mailservices><service domain=\"a.example\" imapPreferred=\"maybe\"/></mailservices>"},
        {"cut short", "<mailservices><service domain=\"a.example\"><imap host=\"h\"/>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file("table.xml");
        std::ofstream(file) << c.xml;
        // Created before the table, because the constructor reads the file and logs the failure.
        LogCapture log;
        cmXmlConfig table(file);
        std::vector<DOMAIN_INFO> all;
        table.list(all);
        EXPECT_TRUE(all.empty());
        DOMAIN_INFO info;
        EXPECT_FALSE(table.search("a.example", info));
        EXPECT_NE(log.text().find("is not used"), std::string::npos);
    }
    // With no file at all the line must appear on construction, before any query.
    LogCapture log;
    cmXmlConfig missing(dir.file("missing.xml"));
    EXPECT_NE(log.text().find("is not used"), std::string::npos);
}
