// Adding accounts: the general NewAccount, the quick builders, public-account
// numbering and the lookup of known mail services.

#include "kelvane/AccountMgr.h"
#include "kelvane/NotifyCodes.h"

#include "accounts/AccountLifeHooks.h"
#include "accounts/CheckLoginThread.h"
#include "accounts/IPubControl.h"
#include "util/ServiceConfig.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/LoginFailData.h"
#include "kelvane/NotifyIdList.h"
#include "util/CoreUtil.h"

#include "base/CTrans.h"
#include "base/Notify.h"
#include "base/ProgramFolder.h"
#include "platform/cmXmlConfig.h"
#include "pop3/CLogWapper.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

#undef ACCOUNT_LOG
// Expands to a local object named scopedLog, so a scope can hold one use at most. The line and
// function recorded are those of the place where the macro is used.
#define ACCOUNT_LOG(...) CLogWapper scopedLog("AccountMgr", "account_mgr", __LINE__, __func__, __VA_ARGS__)

namespace {

// Accepted means the request was taken, not that a login succeeded. Where a server check runs, its
// outcome arrives later through the kLoginChecked notification.
const int kAccepted = -10;
const int kNoService = -11;
const int kExists = -12;
const int kBadAddress = -13;
const int kNoFolders = -14;
const int kPending = -18;
const int kNotGranted = -1;

// Accounts made by the quick builders carry this word.
const int32_t kQuickMark = 0x11111110;

// The user part and domain of an address with exactly one "@" and text on
// both sides of it.
bool splitAddress(const std::string &address, std::string &user, std::string &domain)
{
    const std::vector<std::string> parts = CTrans::StringSplit(address, "@");
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty())
        return false;
    // The outputs are written only after the test, so a false return leaves the caller's strings
    // as they were.
    user = parts[0];
    domain = parts[1];
    return true;
}

// Changes ASCII letters only and does not depend on the locale; every other byte passes through.
// "Imap" becomes "IMAP", the spelling that the exact protocol comparisons here rely on.
std::string upperCase(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string createdWithoutNumber(const std::string &address)
{
    // Cutting at the last underscore keeps underscores that belong to the address: "a_b@..._2"
    // gives "a_b@...". What follows the underscore is not tested for digits here; ItemMax does
    // that.
    const size_t cut = address.rfind('_');
    return cut == std::string::npos ? address : address.substr(0, cut);
}

// An account of a known service: its IMAP or POP3 server and its SMTP
// server, each on its SSL port where the service uses SSL.
MailAccount serviceAccount(const std::string &address, const std::string &user, const DOMAIN_INFO &service,
                           bool imap)
{
    MailAccount account;
    // Stays -1 until NewAccount has made the folders and puts their id here.
    account.iID = -1;
    account.sAccount = address;
    account.sSenderName = user;
    account.sDisplayName = user;
    if (imap) {
        account.sRecServer = service.sImapServer;
        account.bRecSSL = service.bImapSSL;
        account.iRecPort = service.bImapSSL ? service.iImapSSLPort : service.iImapPort;
    } else {
        account.sRecServer = service.sPop3Server;
        account.bRecSSL = service.bPop3SSL;
        account.iRecPort = service.bPop3SSL ? service.iPop3SSLPort : service.iPop3Port;
    }
    account.sSendServer = service.sSmtpServer;
    account.bSendSSL = service.bSmtpSSL;
    account.iSendPort = service.bSmtpSSL ? service.iSmtpSSLPort : service.iSmtpPort;
    account.sProtocolType = imap ? "IMAP" : "POP";
    account.iReserved = kQuickMark;
    account.iKeepDays = -1;
    return account;
}

// The receiver gets a pointer to a local object, valid only until this function returns, so it has
// to copy whatever it wants to keep.
void postLoginResult(int id, int code, const QString &text)
{
    LoginFailData data;
    data.accountId = id;
    data.code = code;
    data.text = text;
    ExecNotify(kNotifyLogin, kLoginChecked, &data);
}

void postCreatedTree(int id)
{
    NotifyIdList note;
    note.operation = kIdsReload;
    note.ids.push_back(id);
    ExecNotify(kNotifyFolderTree, kFolderTreeChanged, &note);
}

} // namespace

int AccountMgr::pendingId() const
{
    // The lock covers the read alone. The id can change as soon as this returns, which is why
    // CheckLoginCallBack compares it again before clearing it.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_iPendingID;
}

// ---- Known mail services ---------------------------------------------------------

bool AccountMgr::GetService(const std::string &domainOrAddress, DOMAIN_INFO &info)
{
    const size_t at = domainOrAddress.find('@');
    // Takes a full address or a bare domain: text without "@" is looked up as it stands, otherwise
    // everything after the first "@" is used.
    const std::string domain = at == std::string::npos ? domainOrAddress : domainOrAddress.substr(at + 1);
    return ServiceTable().search(domain, info);
}

bool AccountMgr::GetService(const QString &domainOrAddress, DOMAIN_INFO &info)
{
    return GetService(CTrans::QString2StdString(domainOrAddress), info);
}

bool AccountMgr::GetServiceEx(const std::string &domainOrAddress, DOMAIN_INFO &info)
{
    const size_t at = domainOrAddress.find('@');
    const std::string domain = at == std::string::npos ? domainOrAddress : domainOrAddress.substr(at + 1);
    // The domain is cut out just as in GetService; only the table lookup differs, search2 in place
    // of search.
    return ServiceTable().search2(domain, info);
}

void AccountMgr::GetServerList(std::vector<DOMAIN_INFO> &infos)
{
    ServiceTable().list(infos);
}

void AccountMgr::GetServerNameList(std::vector<std::string> &names)
{
    std::vector<DOMAIN_INFO> infos;
    GetServerList(infos);
    // Names are appended; entries the caller already has in the vector stay.
    for (const DOMAIN_INFO &info : infos)
        names.push_back(info.sDomain);
}

// ---- Duplicates and public numbers -------------------------------------------------

bool AccountMgr::CheckHave(const std::string &address, const std::string &protocol)
{
    std::vector<MailAccount> accounts;
    GetAllBySeq(accounts);
    // Both comparisons are exact and case-sensitive, so the protocol must already be in upper
    // case. NewAccount converts it before calling.
    const bool found = std::any_of(accounts.begin(), accounts.end(), [&](const MailAccount &a) {
        return a.sAccount == address && a.sProtocolType == protocol;
    });
    // The account existed before: a new-account dialog cancelled now must
    // not delete it as the account of its check.
    if (found)
        m_pCheckThread->resetAsSuccess();
    return found;
}

bool AccountMgr::CheckHave(const std::string &address, const std::string &privateAddress, const std::string &protocol)
{
    std::vector<MailAccount> accounts;
    GetAllBySeq(accounts);
    // Unlike the form without a private address, a match here leaves the check thread's state
    // alone.
    return std::any_of(accounts.begin(), accounts.end(), [&](const MailAccount &a) {
        return a.sAccount == address && a.sPriMailAddr == privateAddress && a.sProtocolType == protocol;
    });
}

int AccountMgr::ItemMax(const std::vector<std::string> &addresses)
{
    // Zero is the result for an empty list or one without usable numbers, so numbering starts at 1
    // in setAccountAs.
    int largest = 0;
    for (const std::string &address : addresses) {
        const size_t cut = address.rfind('_');
        if (cut == std::string::npos)
            continue;
        const std::string digits = address.substr(cut + 1);
        // Nine digits at most keep atoi inside the range of int: 999999999 fits, while ten digits
        // might not. Longer, empty or non-numeric endings are skipped, so endings _2, _10 and _x
        // give 10.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9)
            continue;
        largest = std::max(largest, std::atoi(digits.c_str()));
    }
    return largest;
}

// The next number after the largest one that the public address carries in
// the list. Only the same public address counts: an address that merely
// contains the new one ("xpub@..." for "pub@...") has numbers of its own.
void AccountMgr::setAccountAs(MailAccount &account)
{
    std::vector<std::string> numbered;
    {
        // Matching addresses are copied out under the lock, and the number is worked out after it
        // is released.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const MailAccount &stored : m_pAccounts)
            if (stored.bPublic && stored.sProtocolType == account.sProtocolType &&
                createdWithoutNumber(stored.sAccount) == account.sAccount)
                numbered.push_back(stored.sAccount);
    }
    // Gaps are not filled: with _1 and _3 stored, the new account gets _4. The address must arrive
    // without a number, since one ending in _1 would match no stripped entry and come out as _1_1.
    account.sAccount += "_" + std::to_string(ItemMax(numbered) + 1);
}

// ---- NewAccount --------------------------------------------------------------------

int AccountMgr::NewAccount(MailAccount &account)
{
    ACCOUNT_LOG("(): %s,%s", account.sAccount.c_str(), account.sProtocolType.c_str());
    account.sDisplayName = account.sAccount;
    // Has to come before the duplicate tests and before storing, because stored protocols are
    // compared letter for letter, also by Login.
    account.sProtocolType = upperCase(account.sProtocolType);

    if (account.bPublic) {
        if (CheckHave(account.sAccount, account.sPriMailAddr, account.sProtocolType))
            return kExists;
    } else if (CheckHave(account.sAccount, account.sProtocolType)) {
        // While an unverified account waits, adding its address again checks
        // the new credentials against it.
        int listed = -1;
        {
            // The pending id and the account list are read under one lock, so both belong to the
            // same moment.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_iPendingID == -1)
                return kExists;
            for (const MailAccount &stored : m_pAccounts)
                if (stored.sAccount == account.sAccount && stored.sProtocolType == account.sProtocolType) {
                    listed = stored.iID;
                    break;
                }
        }
        // CheckHave worked on its own copy of the list, so the account may have been removed since
        // then.
        if (listed == -1)
            return kExists;
        // The Ex check is used because its failure path leaves the listed account in place. This
        // path makes no folders and adds no second record, and the caller's account gets no new
        // id.
        AsyncCheckLoginEx(account, listed);
        return kAccepted;
    }

    // The numbered address first: the folder tree is made under the address
    // the account is stored by, which is how loading matches them again.
    if (account.bPublic)
        setAccountAs(account);
    const auto makeFolders = AccountLife().makeFolders;
    // The id returned for the folder tree becomes the account id. Without a hook it is -1, which
    // ends below as kNoFolders before anything has been added to the list.
    const int id = makeFolders ? makeFolders(account.sAccount, account.sProtocolType) : -1;
    if (id <= 0)
        return kNoFolders;

    // The record is listed before its check starts, so that a check ending
    // at once finds the account it keeps or removes.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The new account goes to the end of the order: with three accounts listed it gets weight
        // 4.
        account.iWeight = static_cast<int>(m_pAccounts.size()) + 1;
        account.iID = id;
        // Set under the same lock as the insertion, so nobody holding m_mutex sees a pending id
        // whose record is not yet listed.
        if (account.bUnverified)
            m_iPendingID = id;
        m_pAccounts.push_back(account);
    }

    // No server check runs for an unverified account. The success result that a check would report
    // is posted directly, with code 0.
    if (account.bUnverified) {
        const std::string program = ProgramFolder();
        const QString sample = QString::fromStdString(program + "/yonder.eml");
        // With an empty program folder the path would be "/yonder.eml" at the root, hence the test
        // for it. A missing sample, inbox or hook only skips the import; the account is still
        // accepted.
        if (!program.empty() && QFileInfo(sample).isFile()) {
            const int inbox = CCMIStorage::getInstance()->GetAccountSystemFolderID(static_cast<unsigned>(id), FOLDER_TYPE_INBOX);
            const auto importSample = AccountLife().importSample;
            if (inbox > 0 && importSample)
                importSample(sample, inbox);
        }
        // Posted after m_mutex has been released, so a receiver can call back into methods that
        // take it, such as pendingId.
        postLoginResult(id, 0, QString());
        postCreatedTree(id);
        statisticalUsage(id);
    } else {
        // Acceptance is provisional here: CheckLoginCallBack deletes the account again if the
        // check fails, unless it is the pending one.
        AsyncCheckLogin(account, id);
    }
    return kAccepted;
}

int AccountMgr::NewAccount(const QString &address)
{
    ACCOUNT_LOG("()");
    std::string text = CTrans::QString2StdString(address);
    // A bare user name is completed with the configured own domain; text that already has an "@"
    // is left alone.
    if (text.find('@') == std::string::npos)
        text += "@" + ServiceConfig::read().ownDomain;
    // Only one unverified account may wait at a time, since m_iPendingID holds a single id. This
    // is tested before the address is, so a malformed address also gets kPending while one waits.
    if (pendingId() != -1)
        return kPending;
    std::string user, domain;
    if (!splitAddress(text, user, domain))
        return kBadAddress;
    DOMAIN_INFO service;
    if (!GetService(text, service))
        return kNoService;

    MailAccount account = serviceAccount(text, user, service, true);
    // There is no password yet, and this flag makes NewAccount record the account as pending
    // instead of checking it.
    account.bUnverified = true;
    return NewAccount(account);
}

int AccountMgr::QuickNewAccount(const QString &address, const QString &password, const QString &senderName)
{
    return QuickNewAccount(CTrans::QString2StdString(address), CTrans::QString2StdString(password),
                           CTrans::QString2StdString(senderName));
}

int AccountMgr::QuickNewAccount(const std::string &address, const std::string &password,
                                const std::string &senderName)
{
    ACCOUNT_LOG("(): %s", address.c_str());
    std::string user, domain;
    if (!splitAddress(address, user, domain))
        return kBadAddress;
    MailAccount account;
    account.sAccount = address;
    account.sPassword = password;
    account.sSenderName = senderName;
    account.sDisplayName = user;
    // Server names are built from the domain without asking the service table: for the domain
    // "example.org" they are "smtp.example.org" and "imap.example.org". Ports and SSL flags keep
    // the defaults of MailAccount.
    account.sSendServer = "smtp." + domain;
    account.sRecServer = "imap." + domain;
    account.sProtocolType = "IMAP";
    account.iKeepDays = -1;
    return NewAccount(account);
}

int AccountMgr::QuickNewAccountEx(const QString &publicAddress, const QString &privateAddress,
                                  const QString &privatePassword)
{
    const std::string publicText = CTrans::QString2StdString(publicAddress);
    const std::string privateText = CTrans::QString2StdString(privateAddress);
    ACCOUNT_LOG("(): %s,%s", publicText.c_str(), privateText.c_str());
    if (CheckHave(publicText, privateText, "POP"))
        return kExists;
    std::string user, domain;
    if (!splitAddress(publicText, user, domain))
        return kNoService;
    DOMAIN_INFO service;
    if (!GetService(publicText, service))
        return kNoService;

    // False selects the POP3 server, matching the "POP" used in the duplicate test above.
    MailAccount account = serviceAccount(publicText, user, service, false);
    // Must be set before NewAccount, which numbers the address only for public accounts.
    account.bPublic = true;
    account.sPriMailAddr = privateText;
    account.sPriPassword = CTrans::QString2StdString(privatePassword);
    // Runs before NewAccount, so the control object sees the address without its number, and a
    // refusal leaves no folders or record behind.
    if (!IPubControl::instance()->flush(&account))
        return kNotGranted;
    return NewAccount(account);
}

// The customer's hosts are deployment values; without them there is no
// server to check against.
int AccountMgr::QuickNewBrisaAccount(const std::string &address, const std::string &password,
                                     const std::string &senderName)
{
    ACCOUNT_LOG("(): %s", address.c_str());
    std::string user, domain;
    if (!splitAddress(address, user, domain))
        return kBadAddress;
    const ServiceConfig config = ServiceConfig::read();
    // Both hosts are required; if either is empty, nothing is created.
    if (config.customerPop3Host.empty() || config.customerSmtpHost.empty())
        return kNoService;
    MailAccount account;
    account.sAccount = address;
    account.sPassword = password;
    account.sSenderName = senderName;
    account.sDisplayName = user;
    account.sSendServer = config.customerSmtpHost;
    account.sRecServer = config.customerPop3Host;
    account.sProtocolType = "POP";
    // 110 is the standard port for POP3 without implicit SSL.
    account.iRecPort = 110;
    account.bTimedReceive = true;
    account.iReceiveInterval = 3;
    account.bReserved = true;
    account.iKeepDays = 3;
    return NewAccount(account);
}
