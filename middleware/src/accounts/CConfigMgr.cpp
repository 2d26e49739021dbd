// The settings items, free keys and signatures over the configuration store.

#include "kelvane/CConfigMgr.h"

#include "accounts/ConfigGroup.h"
#include "util/ServiceConfig.h"
#include "kelvane/AccountMgr.h"
#include "kelvane/MailAccount.h"

#include "base/CTrans.h"
#include "pop3/CLogWapper.h"

#include <mutex>

#ifndef KELVANE_PRODUCT_VERSION
// Reads and writes client settings by item number, by free key and by signature section. An item
// number picks a key and a group from kItems; get and set then go through that group's reader or
// writer, which opens the configuration group for the one access. Server items come from
// ServiceConfig instead and are read only here. Signature functions first select a section, named
// by the signature or by the account's address and protocol, and then use a key inside it. Failed
// opens read as empty and drop writes without a report.
#define KELVANE_PRODUCT_VERSION ""
#endif

// Declares a local named scopedLog, so it can stand only once in a scope, and the later
// scopedLog.format calls depend on it.
#define CONFIG_LOG(...) CLogWapper scopedLog("CConfigMgr", "ConfigMgr", __LINE__, __func__, __VA_ARGS__)

namespace {

// The positive values are the group numbers given to OpenConfigGroup. kServerIni is no such group;
// it only marks items that get takes from ServiceConfig.
enum Group { kGeneral = 1, kCompose = 2, kSignature = 3, kSending = 4, kProduct = 6, kFreeKeys = 7, kServerIni = -1 };

// Where one setting lives: its key text and its group. The key is what the store is searched by,
// so changing a text loses the values saved under it.
struct Item {
    const char *key;
    int group;
};

// Index = SET_ITEM.
const Item kItems[] = {
    {"设置为系统默认邮件客户端", kGeneral},
    {"开机自动启动", kGeneral},
    {"关闭主窗口", kGeneral},
    {"弹窗提醒", kGeneral},
    {"播放声音", kGeneral},
    {"字体类型", kCompose},
    {"字体大小", kCompose},
    {"字体颜色", kCompose},
    {"回复时自动引用原始邮件", kCompose},
    {"回复转发前缀", kCompose},
    {"自动保存草稿", kCompose},
    {"间隔时间", kCompose},
    {"自动保存联系人", kCompose},
    {"分组", kCompose},
    {"修改签名", kSignature},
    {"删除签名", kSignature},
    {"新建邮件签名", kSignature},
    {"新建邮件签名内容", kSignature},
    {"回复/转发签名", kSignature},
    {"回复/转发签名内容", kSignature},
    {"启用签名", kGeneral},
    {"自动选择待发邮件编码", kSending},
    {"邮件编码", kSending},
    {"关闭程序后清空垃圾箱", kSending},
    {"关闭程序后清空已删除文件夹", kSending},
    {"版本号", kProduct},
    {"版权", kProduct},
    {"发送邮件附件大小", kGeneral},
    {"收件数目控制", kGeneral},
    {"maildomainchecklist", kServerIni},
    {"getip_url", kServerIni},
    {"sensitwords_url", kServerIni},
};
const int kItemCount = static_cast<int>(sizeof kItems / sizeof kItems[0]);
// The last item set accepts; the server items behind it in the table can only be read. A new
// writable item must therefore stand before them, in the enum and the table alike.
const int kLastWritable = CConfigMgr::SET_RECEIVE_LIMIT;

// The value of `key` at the group's own level; empty when missing.
std::string readKey(int group, const std::string &key)
{
    std::string value;
    if (ConfigGroup config = OpenConfigGroup(group))
        config->getString(key, value);
    return value;
}

void writeKey(int group, const std::string &key, const std::string &value)
{
    if (ConfigGroup config = OpenConfigGroup(group))
        config->setString(key, value);
}

// The account's signature section (address, protocol); empty for an unknown id.
std::pair<std::string, std::string> accountSection(int accountId)
{
    // An unknown id gives two empty strings, and the callers select their section with those.
    MailAccount account;
    if (AccountMgr::Instance()->Get(accountId, account) != 0)
        return {};
    return {account.sAccount, account.sProtocolType};
}

} // namespace

CConfigMgr *CConfigMgr::g_config = nullptr;

CConfigMgr *CConfigMgr::instance()
{
    static std::once_flag once;
    // Concurrent first callers wait here until the one object is made, so g_config is set before
    // anyone returns it.
    std::call_once(once, [] { g_config = new CConfigMgr; });
    return g_config;
}

CConfigMgr::CConfigMgr()
{
    CONFIG_LOG("()");
}

CConfigMgr::~CConfigMgr()
{
    CONFIG_LOG("()");
}

std::string CConfigMgr::G_ReadFrIni(const std::string &key) { return readKey(kGeneral, key); }
void CConfigMgr::G_WriteToIni(const std::string &key, const std::string &value) { writeKey(kGeneral, key, value); }
std::string CConfigMgr::M_ReadFrIni(const std::string &key) { return readKey(kCompose, key); }
void CConfigMgr::M_WriteToIni(const std::string &key, const std::string &value) { writeKey(kCompose, key, value); }
std::string CConfigMgr::SI_ReadFrIni(const std::string &key) { return readKey(kSignature, key); }
void CConfigMgr::SI_WriteToIni(const std::string &key, const std::string &value) { writeKey(kSignature, key, value); }
std::string CConfigMgr::SP_ReadFrIni(const std::string &key) { return readKey(kSending, key); }
void CConfigMgr::SP_WriteToIni(const std::string &key, const std::string &value) { writeKey(kSending, key, value); }

// Compares the key text rather than an item number, so the build's version also answers a direct
// call with that key.
std::string CConfigMgr::PI_ReadFrIni(const std::string &key)
{
    // The version is the build's own, whatever the store holds.
    if (key == kItems[SET_VERSION].key)
        return KELVANE_PRODUCT_VERSION;
    return readKey(kProduct, key);
}

void CConfigMgr::PI_WriteToIni(const std::string &key, const std::string &value) { writeKey(kProduct, key, value); }

QString CConfigMgr::get(SET_ITEM item)
{
    CONFIG_LOG("(nType = %d)", static_cast<int>(item));
    // The number indexes kItems directly, so it is checked against both ends first.
    if (item < 0 || item >= kItemCount)
        return QString();
    const std::string key = kItems[item].key;
    std::string value;
    // Goes through the group readers rather than readKey, which is what lets PI_ReadFrIni replace
    // the stored version.
    switch (kItems[item].group) {
    case kGeneral: value = G_ReadFrIni(key); break;
    case kCompose: value = M_ReadFrIni(key); break;
    case kSignature: value = SI_ReadFrIni(key); break;
    case kSending: value = SP_ReadFrIni(key); break;
    case kProduct: value = PI_ReadFrIni(key); break;
    case kServerIni: value = ServiceConfig::general(key); break;
    }
    // The font family is converted by a different function from the other items and returns before
    // the value is logged.
    if (item == SET_FONT_FAMILY)
        return CTrans::StdString2QString(value);
    scopedLog.format("(): %s", value.c_str());
    return CTrans::StdString2QString_local(value);
}

void CConfigMgr::set(SET_ITEM item, const QString &value)
{
    std::string text = CTrans::QString2StdString(value);
    CONFIG_LOG("(nType = %d, sValue = %s)", static_cast<int>(item), text.c_str());
    if (item < 0 || item > kLastWritable)
        return;
    const std::string key = kItems[item].key;
    // No case for kServerIni is needed, since the check above has turned those items away.
    switch (kItems[item].group) {
    case kGeneral: G_WriteToIni(key, text); break;
    case kCompose: M_WriteToIni(key, text); break;
    case kSignature: SI_WriteToIni(key, text); break;
    case kSending: SP_WriteToIni(key, text); break;
    case kProduct: PI_WriteToIni(key, text); break;
    }
}

// Free keys have a group of their own, so a key chosen by a caller cannot collide with an item's
// key.
QString CConfigMgr::get(const QString &key)
{
    return CTrans::StdString2QString(readKey(kFreeKeys, CTrans::QString2StdString(key)));
}

void CConfigMgr::set(const QString &key, const QString &value)
{
    writeKey(kFreeKeys, CTrans::QString2StdString(key), CTrans::QString2StdString(value));
}

QString CConfigMgr::serverSetting(const QString &key)
{
    // Read from the service configuration, not the store, with white space cut from both ends.
    return CTrans::StdString2QString(ServiceConfig::general(CTrans::QString2StdString(key))).trimmed();
}

void CConfigMgr::getAllSign(std::vector<std::pair<std::string, std::string>> &signs)
{
    CONFIG_LOG("(): vSing = 0x%p", static_cast<void *>(&signs));
    // When the group cannot be opened, signs keeps whatever the caller passed in.
    if (ConfigGroup config = OpenConfigGroup(kSignature))
        config->list(signs);
}

void CConfigMgr::addSign(const QString &name, const QString &value)
{
    const std::string sName = CTrans::QString2StdString(name);
    const std::string sValue = CTrans::QString2StdString(value);
    CONFIG_LOG("(): sName = %s, sValue = %s", sName.c_str(), sValue.c_str());
    if (ConfigGroup config = OpenConfigGroup(kSignature)) {
        // The section must be selected before the write: the content key is the same for every
        // signature, and only the section named after it tells them apart.
        config->selectSection(sName, std::string());
        config->setString(kItems[SET_SIGN_CONTENT].key, sValue);
    }
}

void CConfigMgr::modifySign(const QString &name, const QString &value)
{
    // Adding and changing are the same write, to the section of that name.
    addSign(name, value);
}

void CConfigMgr::delSign(const QString &name)
{
    const std::string sName = CTrans::QString2StdString(name);
    CONFIG_LOG("(): sName = %s", sName.c_str());
    // Writes the name as the value of the delete item at the group's own level; no section is
    // selected here.
    writeKey(kSignature, kItems[SET_SIGN_DELETE].key, sName);
}

QString CConfigMgr::getUserSign(int accountId, SET_ITEM item)
{
    CONFIG_LOG("(): id = %d, item = %d", accountId, static_cast<int>(item));
    // A range test that relies on the enum order: the new-mail and reply signatures and their
    // contents stand side by side.
    if (item < SET_NEW_MAIL_SIGN || item > SET_REPLY_SIGN_CONTENT)
        return QString();
    const auto section = accountSection(accountId);
    scopedLog.format("(): Account[%s],Protocol[%s]", section.first.c_str(), section.second.c_str());
    std::string value;
    if (ConfigGroup config = OpenConfigGroup(kSignature)) {
        config->selectSection(section.first, section.second);
        config->getString(kItems[item].key, value);
    }
    scopedLog.format("(): 【%d】%s", static_cast<int>(item), value.c_str());
    return CTrans::StdString2QString(value);
}

void CConfigMgr::setUserSign(int accountId, const QString &value, SET_ITEM item)
{
    const std::string sName = CTrans::QString2StdString(value);
    CONFIG_LOG("(id = %d, sName = %s,  item = %d)", accountId, sName.c_str(), static_cast<int>(item));
    // Only the two signature choices can be set for an account; their content items can be read by
    // getUserSign but are ignored here.
    if (item != SET_NEW_MAIL_SIGN && item != SET_REPLY_SIGN)
        return;
    const auto section = accountSection(accountId);
    scopedLog.format("(): Account[%s],Protocol[%s]", section.first.c_str(), section.second.c_str());
    if (ConfigGroup config = OpenConfigGroup(kSignature)) {
        config->selectSection(section.first, section.second);
        config->setString(kItems[item].key, sName);
    }
}

bool CConfigMgr::isJavascriptEnabled()
{
    // Only the exact text "true" counts; a missing key, "1" or "True" reads as false.
    return get(QStringLiteral("isJavascriptEnabled")) == QLatin1String("true");
}

bool CConfigMgr::isLocked()
{
    return get(QStringLiteral("isLock")) == QLatin1String("true");
}
