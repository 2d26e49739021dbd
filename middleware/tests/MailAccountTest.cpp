// The account record: defaults, protocol test, the address cache, how a
// section of the configuration reads and writes, and the statistics alias.

#include "AccountsFixture.h"

#include "kelvane/CConfigMgr.h"

#include <QRegularExpression>

#include <fstream>
#include <sstream>

namespace {

TEST(MailAccountRecord, DefaultsAreThoseOfANewAccount)
{
    const MailAccount a;
    EXPECT_EQ(a.iID, 0);
    EXPECT_EQ(a.iWeight, 0);
    EXPECT_TRUE(a.bTimedReceive);
    EXPECT_EQ(a.iReceiveInterval, 5);
    EXPECT_TRUE(a.bKeepSent);
    EXPECT_EQ(a.iKeepDays, -1);
    // The standard IMAP and SMTP ports for connections that do not start in TLS, in keeping with
    // both SSL flags being off.
    EXPECT_EQ(a.iRecPort, 143);
    EXPECT_EQ(a.iSendPort, 25);
    EXPECT_FALSE(a.bRecSSL);
    EXPECT_FALSE(a.bSendSSL);
    EXPECT_FALSE(a.bPublic);
    EXPECT_FALSE(a.bPubUseful);
    EXPECT_FALSE(a.bReserved);
    EXPECT_EQ(a.iReserved, -1);
    EXPECT_FALSE(a.bUnverified);
    EXPECT_TRUE(a.sAccount.empty() && a.sProtocolType.empty() && a.qsEmailCache.isEmpty());
}

TEST(MailAccountRecord, IsImapOnlyForTwoSpellings)
{
    // The match is exact on the whole string: mixed case fails, and so does a longer name that
    // begins with IMAP.
    const std::pair<const char *, bool> cases[] = {
        {"IMAP", true}, {"imap", true}, {"Imap", false}, {"POP", false}, {"", false}, {"IMAPS", false}};
    for (const auto &c : cases) {
        MailAccount a;
        a.sProtocolType = c.first;
        EXPECT_EQ(a.IsImap(), c.second) << c.first;
    }
}

TEST(MailAccountRecord, EmailKeepsTheFirstAddressAndCopiesCarryIt)
{
    MailAccount a;
    a.sAccount = "first@example.test";
    // The first call fills the cache, and a later change of sAccount no longer shows. Code that
    // reuses a record for another address has to set it before anything asks for email().
    EXPECT_EQ(a.email(), QStringLiteral("first@example.test"));
    a.sAccount = "second@example.test";
    EXPECT_EQ(a.email(), QStringLiteral("first@example.test"));
    MailAccount copy = a;
    EXPECT_EQ(copy.email(), QStringLiteral("first@example.test"));
    // The bytes C3 A4 are one letter in UTF-8, so a password decoded byte by byte as Latin-1 would
    // come out one character too long.
    a.sPassword = "p\xC3\xA4ss";
    EXPECT_EQ(a.password(), QString::fromUtf8("p\xC3\xA4ss"));
}

class MailAccountSection : public AccountsFixture {
protected:
    // The keys of a section of the configuration file, in file order.
    std::vector<std::string> keysOf(const std::string &header)
    {
        std::ifstream in(m_dir.path() + "/config/config.ini");
        std::vector<std::string> keys;
        std::string line;
        bool inside = false;
        while (std::getline(in, line)) {
            // Any header line switches the state, so collecting ends at the next section. The
            // header must match the whole line, brackets included; if it or the file is missing,
            // the result is empty.
            if (!line.empty() && line[0] == '[') {
                inside = line == header;
                continue;
            }
            // Cut at the first equals sign, so one inside a value does not lengthen the key.
            if (inside && line.find('=') != std::string::npos)
                keys.push_back(line.substr(0, line.find('=')));
        }
        return keys;
    }
};

TEST_F(MailAccountSection, SaveWritesTheTwentyOneKeysInOrder)
{
    const int id = store->addAccountFolder("keys@example.test", PROTOCOL_POP3);
    configureAccount("keys@example.test", "POP", id);
    auto manager = startManager();
    {
        // The manager has already loaded the account, so removing its section makes Save write it
        // afresh. The order checked below is then that of Save, not one left by configureAccount.
        std::unique_ptr<cmQueryConfigure> config(QueryConfigure(0, nullptr));
        ASSERT_TRUE(config->removeSection("keys@example.test", "POP"));
    }
    ASSERT_EQ(manager->Save(), 0);
    const std::vector<std::string> expected = {
        "账户权重设置", "账户ID", "发件人姓名", "显示名称", "密码", "服务器类型", "收件服务器",
        "收件SSL", "收件端口", "发件服务器", "发件SSL", "发件端口", "定时收取", "定时收取间隔",
        "是否保存已发送邮件", "收取邮件保留天数", "邮件文件夹路径", "公共账户对应的私有账户",
        "私有帐户密码", "是否是公共账户", "当前私有帐户对公有帐户操作的状态"};
    // The header puts the protocol before the address, the reverse of the arguments of
    // removeSection.
    EXPECT_EQ(keysOf("[0|POP|keys@example.test]"), expected);
}

TEST_F(MailAccountSection, ASectionWithOnlyThePasswordKeepsTheDefaults)
{
    {
        // The scope destroys the configuration object before the manager starts and reads the
        // section.
        std::unique_ptr<cmQueryConfigure> config(QueryConfigure(0, nullptr));
        ASSERT_TRUE(config->createSection("only@example.test", "IMAP"));
        config->setString("密码", "secret");
    }
    auto manager = startManager();
    std::vector<MailAccount> accounts;
    manager->GetAllBySeq(accounts);
    ASSERT_EQ(accounts.size(), 1u);
    const MailAccount &a = accounts[0];
    EXPECT_EQ(a.sAccount, "only@example.test");
    EXPECT_EQ(a.sProtocolType, "IMAP");
    EXPECT_EQ(a.sPassword, "secret");
    // The section has no weight and a new record holds 0, so this 1 is given during loading.
    EXPECT_EQ(a.iWeight, 1);
    EXPECT_TRUE(a.bTimedReceive);
    EXPECT_EQ(a.iReceiveInterval, 5);
    EXPECT_EQ(a.iRecPort, 143);
    EXPECT_EQ(a.iSendPort, 25);
    EXPECT_EQ(a.iKeepDays, -1);
    EXPECT_FALSE(a.bPublic);
}

TEST_F(MailAccountSection, BoolsReadTrueOnlyForOneAndBadNumbersKeepTheirDefaults)
{
    const int id = store->addAccountFolder("odd@example.test", PROTOCOL_POP3);
    // Bad bools and bad numbers differ. Timed receiving is on by default, yet "true" turns it off,
    // so a bool other than "1" reads as false and does not fall back. Trailing letters, an empty
    // text and 99999999999, which is beyond a 32-bit int, leave a number at its default, while
    // blanks around 30 do no harm.
    configureAccount("odd@example.test", "POP", id,
                     {{"收件SSL", "2"}, {"发件SSL", "yes"}, {"定时收取", "true"}, {"是否是公共账户", "1"},
                      {"收件端口", "99x"}, {"发件端口", ""}, {"定时收取间隔", "99999999999"},
                      {"收取邮件保留天数", " 30 "}, {"服务器类型", "POP"}});
    auto manager = startManager();
    MailAccount a;
    ASSERT_EQ(manager->Get(id, a), 0);
    EXPECT_FALSE(a.bRecSSL);
    EXPECT_FALSE(a.bSendSSL);
    EXPECT_FALSE(a.bTimedReceive);
    EXPECT_TRUE(a.bPublic);
    EXPECT_EQ(a.iRecPort, 143);
    EXPECT_EQ(a.iSendPort, 25);
    EXPECT_EQ(a.iReceiveInterval, 5);
    EXPECT_EQ(a.iKeepDays, 30);
}

TEST_F(MailAccountSection, AliasOfTheOwnDomainIsTheUserPart)
{
    writeServerConfig({{"servicedomain", "nimbo.test"}});
    // The domain's capital letter differs from the configured one, so the comparison must ignore
    // case. The dot in the user part stays.
    MailAccount a = account("zhang.san@Nimbo.test", "IMAP", 2);
    EXPECT_EQ(a.alias(), QStringLiteral("zhang.san"));
}

TEST_F(MailAccountSection, AliasOfAnotherDomainIsDrawnOnceAndKeptInTheSettings)
{
    writeServerConfig({{"servicedomain", "nimbo.test"}});
    // A fixed seed makes the draw repeatable; it has to be set before the first alias() call,
    // which draws and stores.
    SetAliasSeed(7u);
    MailAccount a = account("someone@elsewhere.test", "IMAP", 2);
    const QString first = a.alias();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^130\\d{8}$")).match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(a.alias(), first);
    // The settings key is the address with AccountAlias joined on directly, so the alias belongs
    // to the address and not to the account's id.
    EXPECT_EQ(CConfigMgr::instance()->get(QStringLiteral("someone@elsewhere.testAccountAlias")), first);

    // A later run draws with another seed, yet keeps the stored alias.
    SetAliasSeed(8u);
    // A fresh record has nothing remembered from the first one, so an equal alias must come from
    // the settings.
    MailAccount later = account("someone@elsewhere.test", "IMAP", 2);
    EXPECT_EQ(later.alias(), first);
    // An address with no stored alias gets a draw of its own.
    MailAccount other = account("other@elsewhere.test", "IMAP", 3);
    EXPECT_NE(other.alias(), first);
}

} // namespace
