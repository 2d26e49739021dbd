// The settings items by number, the free keys and the signatures.

#include "AccountsFixture.h"

#include "kelvane/CConfigMgr.h"

namespace {

using Item = CConfigMgr::SET_ITEM;

class ConfigMgrSettings : public AccountsFixture {
protected:
    // The manager is not owned here. What a test writes through it can be compared with the raw
    // store through configValue().
    CConfigMgr *config = CConfigMgr::instance();
};

// Items 14 to 19 are the signature keys, tested with the signatures.
TEST_F(ConfigMgrSettings, ItemsRoundTripUnderTheirKeyAndGroup)
{
    // The item's number, the key and group it must be stored under, and the text to write.
    struct Case {
        int item;
        const char *key;
        int group;
        const char *value;
    };
    const Case cases[] = {
        {0, "设置为系统默认邮件客户端", 1, "false"}, {1, "开机自动启动", 1, "true"},
        {2, "关闭主窗口", 1, "false"},             {3, "弹窗提醒", 1, "false"},
        {4, "播放声音", 1, "true"},                 {5, "字体类型", 2, "微软雅黑"},
        {6, "字体大小", 2, "14"},                   {7, "字体颜色", 2, "#1a2b3c"},
        {8, "回复时自动引用原始邮件", 2, "true"},   {9, "回复转发前缀", 2, "Chinese"},
        {10, "自动保存草稿", 2, "false"},           {11, "间隔时间", 2, "3"},
        {12, "自动保存联系人", 2, "x"},             {13, "分组", 2, "y"},
        {20, "启用签名", 1, "false"},               {21, "自动选择待发邮件编码", 4, "true"},
        {22, "邮件编码", 4, "GB18030"},             {23, "关闭程序后清空垃圾箱", 4, "true"},
        {24, "关闭程序后清空已删除文件夹", 4, "false"}, {26, "版权", 6, "© 2026 示例"},
        {27, "发送邮件附件大小", 1, "50"},          {28, "收件数目控制", 1, "200"},
    };
    for (const Case &c : cases) {
        // Plain numbers are cast instead of using the names, so a shift in the enumeration fails
        // here.
        config->set(static_cast<Item>(c.item), QString::fromUtf8(c.value));
        // The store is read directly as well. If set() and get() shared a wrong key or group, the
        // round trip alone would still pass.
        EXPECT_EQ(configValue(c.group, "", "", c.key), c.value) << "item " << c.item;
        EXPECT_EQ(config->get(static_cast<Item>(c.item)), QString::fromUtf8(c.value)) << "item " << c.item;
    }
}

TEST_F(ConfigMgrSettings, AnItemNeverWrittenReadsEmpty)
{
    // No default is filled in for a missing value; the caller gets an empty text.
    EXPECT_TRUE(config->get(CConfigMgr::SET_FONT_SIZE).isEmpty());
    EXPECT_TRUE(config->get(CConfigMgr::SET_COPYRIGHT).isEmpty());
}

TEST_F(ConfigMgrSettings, TheVersionIsTheBuildsWhateverTheStoreHolds)
{
    config->set(CConfigMgr::SET_VERSION, QStringLiteral("0.0.1"));
    // The write does reach the store, in group 6, but get() answers with the build's version all
    // the same.
    EXPECT_EQ(configValue(6, "", "", "版本号"), "0.0.1");
    EXPECT_EQ(config->get(CConfigMgr::SET_VERSION), QStringLiteral(KELVANE_TEST_VERSION));
}

TEST_F(ConfigMgrSettings, ServerConfigItemsAreReadButNeverWritten)
{
    writeServerConfig({{"maildomainchecklist", "a.test;b.test"},
                       {"getip_url", "http://ip.example.test/"},
                       {"sensitwords_url", "http://words.example.test/"}});
    EXPECT_EQ(config->get(CConfigMgr::SET_MAIL_DOMAIN_CHECK_LIST), QStringLiteral("a.test;b.test"));
    EXPECT_EQ(config->get(CConfigMgr::SET_GET_IP_URL), QStringLiteral("http://ip.example.test/"));
    EXPECT_EQ(config->get(CConfigMgr::SET_SENSITIVE_WORDS_URL), QStringLiteral("http://words.example.test/"));

    config->set(CConfigMgr::SET_MAIL_DOMAIN_CHECK_LIST, QStringLiteral("changed"));
    // 32 and -1 belong to no item: writing them must do nothing and reading them gives an empty
    // text.
    config->set(static_cast<Item>(32), QStringLiteral("changed"));
    config->set(static_cast<Item>(-1), QStringLiteral("changed"));
    EXPECT_EQ(config->get(CConfigMgr::SET_MAIL_DOMAIN_CHECK_LIST), QStringLiteral("a.test;b.test"));
    EXPECT_TRUE(config->get(static_cast<Item>(32)).isEmpty());
    EXPECT_TRUE(config->get(static_cast<Item>(-1)).isEmpty());
    // The write above must not have slipped into the store under the item's own key, whichever
    // group it chose.
    for (int group = 1; group <= 7; ++group)
        EXPECT_TRUE(configValue(group, "", "", "maildomainchecklist").empty()) << "group " << group;
}

TEST_F(ConfigMgrSettings, FreeKeysLiveInGroupSeven)
{
    config->set(QStringLiteral("posAndSize"), QStringLiteral("10,20,300,400"));
    config->set(QStringLiteral("钥匙"), QStringLiteral("值"));
    EXPECT_EQ(configValue(7, "", "", "posAndSize"), "10,20,300,400");
    EXPECT_EQ(config->get(QStringLiteral("钥匙")), QStringLiteral("值"));
    EXPECT_TRUE(config->get(QStringLiteral("never")).isEmpty());
}

TEST_F(ConfigMgrSettings, LockedAndScriptsOnlyForTheExactTextTrue)
{
    // Another case, a 1, or a space at the end all count as false, and so does an empty text.
    const std::pair<const char *, bool> cases[] = {
        {"true", true}, {"True", false}, {"TRUE", false}, {"1", false}, {"", false}, {"true ", false}};
    for (const auto &c : cases) {
        // Both switches are ordinary free keys, so set() with the key's text is enough to change
        // them.
        config->set(QStringLiteral("isLock"), QString::fromUtf8(c.first));
        config->set(QStringLiteral("isJavascriptEnabled"), QString::fromUtf8(c.first));
        EXPECT_EQ(config->isLocked(), c.second) << '"' << c.first << '"';
        EXPECT_EQ(config->isJavascriptEnabled(), c.second) << '"' << c.first << '"';
    }
}

TEST_F(ConfigMgrSettings, AnAccountsSignatureIsReadBackAsContent)
{
    const int id = store->addAccountFolder("sign@example.test", PROTOCOL_IMAP);
    configureAccount("sign@example.test", "IMAP", id);
    auto manager = startManager();

    // Quotes, an entity and Chinese characters have to come back unchanged.
    const QString html = QStringLiteral("<p style=\"color:#000000\">张三 &amp; co</p>");
    // No addSign() comes first, yet the title is in the list below with this text.
    config->modifySign(QStringLiteral("sign@example.test"), html);
    // The account stores only the title of a signature. Asking for the content item looks the
    // title up and returns its text, so the next two reads give the HTML and the title.
    config->setUserSign(id, QStringLiteral("sign@example.test"), CConfigMgr::SET_NEW_MAIL_SIGN);
    EXPECT_EQ(config->getUserSign(id, CConfigMgr::SET_NEW_MAIL_SIGN_CONTENT), html);
    EXPECT_EQ(config->getUserSign(id, CConfigMgr::SET_NEW_MAIL_SIGN), QStringLiteral("sign@example.test"));

    // The content items can only be read: these writes change nothing. The reply content stays
    // empty because no title was set for replies.
    config->setUserSign(id, QStringLiteral("ignored"), CConfigMgr::SET_NEW_MAIL_SIGN_CONTENT);
    config->setUserSign(id, QStringLiteral("ignored"), CConfigMgr::SET_REPLY_SIGN_CONTENT);
    EXPECT_EQ(config->getUserSign(id, CConfigMgr::SET_NEW_MAIL_SIGN_CONTENT), html);
    EXPECT_TRUE(config->getUserSign(id, CConfigMgr::SET_REPLY_SIGN_CONTENT).isEmpty());
    // An item that is not a signature key reads empty here.
    EXPECT_TRUE(config->getUserSign(id, CConfigMgr::SET_SIGN_ENABLED).isEmpty());

    std::vector<std::pair<std::string, std::string>> signs;
    config->getAllSign(signs);
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0].first, "sign@example.test");
    EXPECT_EQ(QString::fromStdString(signs[0].second), html);

    config->addSign(QStringLiteral("second"), QStringLiteral("<p>2</p>"));
    config->delSign(QStringLiteral("sign@example.test"));
    // The vector still holds the entry from the first call. A size of 1 afterwards shows that
    // getAllSign() replaces the contents instead of appending to them.
    config->getAllSign(signs);
    ASSERT_EQ(signs.size(), 1u);
    EXPECT_EQ(signs[0].first, "second");
}

} // namespace
