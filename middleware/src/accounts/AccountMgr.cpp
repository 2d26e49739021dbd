// The account list: loading and saving it, keeping the store's account
// folders in step, queries, order, deletion and the hand-over to the mail agent.

#include "kelvane/AccountMgr.h"

#include "accounts/AccountLifeHooks.h"
#include "accounts/AutoReceiveTimerMap.h"
#include "accounts/CLoginMgr.h"
#include "accounts/CheckLoginThread.h"
#include "accounts/ConfigGroup.h"
#include "accounts/CoreCallbackTable.h"
#include "accounts/IPubControl.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/CDBTools.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/NotifyIdList.h"
#include "util/CoreUtil.h"
#include "util/Registered.h"

#include "base/CTrans.h"
#include "base/ProgramFolder.h"
#include "base/WorkInfo.h"
#include "imap/mailAgent.h"
#include "pop3/CLogWapper.h"

#include <QNetworkAccessManager>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#undef ACCOUNT_LOG
// Each use declares a local object named scopedLog, so it can stand only once in a scope and lives
// until that scope ends. __LINE__ and __func__ are expanded where the macro is used and so name
// the calling method.
#define ACCOUNT_LOG(...) CLogWapper scopedLog("AccountMgr", "account_mgr", __LINE__, __func__, __VA_ARGS__)

namespace {

// These texts are the key names inside each account's configuration section, shared by get_account
// and set_account. Changing one cuts off the values already stored under it, and the field then
// loads with its default. The weight is written but not read back: loading numbers the accounts by
// the order in which the sections are listed.
const char kKeyWeight[] = "账户权重设置";
const char kKeyId[] = "账户ID";
const char kKeySenderName[] = "发件人姓名";
const char kKeyDisplayName[] = "显示名称";
const char kKeyPassword[] = "密码";
const char kKeyProtocol[] = "服务器类型";
const char kKeyRecServer[] = "收件服务器";
const char kKeyRecSSL[] = "收件SSL";
const char kKeyRecPort[] = "收件端口";
const char kKeySendServer[] = "发件服务器";
const char kKeySendSSL[] = "发件SSL";
const char kKeySendPort[] = "发件端口";
const char kKeyTimedReceive[] = "定时收取";
const char kKeyInterval[] = "定时收取间隔";
const char kKeyKeepSent[] = "是否保存已发送邮件";
const char kKeyKeepDays[] = "收取邮件保留天数";
const char kKeyFolderPath[] = "邮件文件夹路径";
const char kKeyPriMailAddr[] = "公共账户对应的私有账户";
const char kKeyPriPassword[] = "私有帐户密码";
const char kKeyPublic[] = "是否是公共账户";
const char kKeyPubUseful[] = "当前私有帐户对公有帐户操作的状态";

// A key that is missing, or a number that is not one, leaves the default.
void get_detail(const cmQueryConfigure &config, const char *key, bool &value)
{
    std::string text;
    // Unlike the number overload, any text that is present decides the value: "1" is true,
    // everything else, "true" or "yes" included, is false.
    if (config.getString(key, text))
        value = text == "1";
}

void get_detail(const cmQueryConfigure &config, const char *key, int &value)
{
    std::string text;
    if (!config.getString(key, text))
        return;
    const char *begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    // Without this stop a blank value would pass the checks below: strtoll converts nothing,
    // returns 0 and leaves end on the terminator, so 0 would overwrite the default.
    if (*begin == '\0')
        return;
    char *end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so an older error would
    // otherwise make a good number look bad.
    errno = 0;
    const long long number = std::strtoll(begin, &end, 10);
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    // The whole text must be a number that fits an int. "42 \r\n" gives 42 because trailing blanks
    // were skipped; "42x" stops at the x and is refused; 99999999999 fits a long long but exceeds
    // INT_MAX and is refused too.
    if (errno != 0 || *end != '\0' || number < INT_MIN || number > INT_MAX)
        return;
    value = static_cast<int>(number);
}

void get_detail(const cmQueryConfigure &config, const char *key, std::string &value)
{
    std::string text;
    if (config.getString(key, text))
        value = text;
}

// A string literal passed as the value would pick this overload, because pointer to bool is a
// built-in conversion and beats the one to std::string. Text has to arrive as a std::string, as
// the account fields do.
bool set_detail(cmQueryConfigure &config, const char *key, bool value)
{
    return config.setString(key, value ? "1" : "0");
}

bool set_detail(cmQueryConfigure &config, const char *key, int value)
{
    return config.setString(key, CTrans::ITOS(value));
}

bool set_detail(cmQueryConfigure &config, const char *key, const std::string &value)
{
    return config.setString(key, value);
}

// A public account's address without its "_" number.
std::string withoutNumber(const std::string &address)
{
    // Only the last underscore counts: "a_b_3" becomes "a_b", and an address without an underscore
    // comes back unchanged.
    const size_t cut = address.rfind('_');
    return cut == std::string::npos ? address : address.substr(0, cut);
}

PROTOCOL storeProtocol(const MailAccount &account)
{
    // There are only two outcomes: whatever is not IMAP is looked up and created in the store as
    // POP3, and PROTOCOL_NONE never results.
    return account.IsImap() ? PROTOCOL_IMAP : PROTOCOL_POP3;
}

void removeTree(const std::string &path)
{
    std::error_code error;
    // The error_code overload keeps a failed deletion from throwing. The code is dropped, so
    // callers do not learn whether the tree is really gone.
    std::filesystem::remove_all(path, error);
}

void postFolderTree(int operation, std::vector<int> ids)
{
    // The record lives in this stack frame and is passed by address, so a listener that needs the
    // ids later must copy them.
    NotifyIdList note;
    note.operation = operation;
    note.ids = std::move(ids);
    ExecNotify(kNotifyFolderTree, kFolderTreeChanged, &note);
}

Registered<AccountLifeHooks> &lifeHooks()
{
    // A function-local static is built on first use, so hooks can be registered during library
    // loading whatever order the static objects of the other files are initialised in.
    static Registered<AccountLifeHooks> slot;
    return slot;
}

} // namespace

void SetAccountLifeHooks(AccountLifeHooks hooks)
{
    lifeHooks().set(std::move(hooks));
}

AccountLifeHooks AccountLife()
{
    return lifeHooks().get();
}

AccountMgr *AccountMgr::m_pMgr = nullptr;

AccountMgr *AccountMgr::Instance()
{
    // Recursive: a call made while the first one loads (from the store, say)
    // gets the manager being loaded.
    static std::recursive_mutex creation;
    std::lock_guard<std::recursive_mutex> lock(creation);
    if (!m_pMgr) {
        // The pointer is set before start() runs. If the constructor did the loading, a nested
        // Instance() call would still find null and build a second manager. Other threads wait at
        // the lock until start() has returned.
        m_pMgr = new AccountMgr;
        m_pMgr->start();
    }
    return m_pMgr;
}

AccountMgr::AccountMgr()
    : m_pAutoTimers(std::make_unique<AutoReceiveTimerMap>()), m_pCheckThread(std::make_unique<CheckLoginThread>())
{
}

// The check thread ends first, while the manager is whole: the result
// function of a check it ends still runs and reads the thread's state through
// m_pCheckThread. An account still unverified is not kept.
AccountMgr::~AccountMgr()
{
    m_pCheckThread->stop();
    m_pCheckThread.reset();
    m_pLoginMgr.reset();
    const int pending = pendingId();
    if (pending != -1) {
        Delete(pending);
        Save();
    }
    delete m_pNetManager;
    // Only the registered instance clears the pointer; destroying any other manager leaves the
    // shared one reachable.
    if (m_pMgr == this)
        m_pMgr = nullptr;
}

void AccountMgr::start()
{
    ACCOUNT_LOG("()");
    // Loading comes first, so the account list has been read before the two calls after it run.
    Load();
    IPubControl::instance();
    statisticalUsage(-1);
}

// ---- Loading and saving -------------------------------------------------------

void AccountMgr::get_account(cmQueryConfigure &config, const std::string &name, const std::string &type,
                             unsigned weight, std::vector<MailAccount> &into)
{
    // The account starts with its default values and each get_detail call overwrites one only when
    // the section holds a usable value. A section with few keys therefore still yields an account,
    // which is appended in any case.
    MailAccount account;
    account.sAccount = name;
    account.sProtocolType = type;
    account.iWeight = static_cast<int>(weight);
    account.bReserved = false;
    // The get_detail calls below name no section and depend on this selection. The type given by
    // the section is only a fallback: a stored protocol value replaces it a few lines further
    // down.
    config.selectSection(name, type);
    get_detail(config, kKeyId, account.iID);
    get_detail(config, kKeySenderName, account.sSenderName);
    get_detail(config, kKeyDisplayName, account.sDisplayName);
    get_detail(config, kKeyPassword, account.sPassword);
    get_detail(config, kKeyProtocol, account.sProtocolType);
    get_detail(config, kKeyRecServer, account.sRecServer);
    get_detail(config, kKeyRecSSL, account.bRecSSL);
    get_detail(config, kKeyRecPort, account.iRecPort);
    get_detail(config, kKeySendServer, account.sSendServer);
    get_detail(config, kKeySendSSL, account.bSendSSL);
    get_detail(config, kKeySendPort, account.iSendPort);
    get_detail(config, kKeyTimedReceive, account.bTimedReceive);
    get_detail(config, kKeyInterval, account.iReceiveInterval);
    get_detail(config, kKeyKeepSent, account.bKeepSent);
    get_detail(config, kKeyKeepDays, account.iKeepDays);
    get_detail(config, kKeyFolderPath, account.sFolderPath);
    get_detail(config, kKeyPriMailAddr, account.sPriMailAddr);
    get_detail(config, kKeyPriPassword, account.sPriPassword);
    get_detail(config, kKeyPublic, account.bPublic);
    get_detail(config, kKeyPubUseful, account.bPubUseful);
    into.push_back(account);
}

bool AccountMgr::set_account(cmQueryConfigure &config, const MailAccount &account, int weight)
{
    // The setters below carry no section name and rely on this call, which therefore has to come
    // first. Save runs it for accounts that already have a section as well as for new ones.
    if (!config.createSection(account.sAccount, account.sProtocolType))
        return false;
    bool ok = set_detail(config, kKeyWeight, weight);
    // The call stands to the left of "&& ok" on purpose: written the other way round, the first
    // failure would short-circuit and leave all later keys unwritten. This way every key is tried
    // and one failure still makes the result false.
    ok = set_detail(config, kKeyId, account.iID) && ok;
    ok = set_detail(config, kKeySenderName, account.sSenderName) && ok;
    ok = set_detail(config, kKeyDisplayName, account.sDisplayName) && ok;
    ok = set_detail(config, kKeyPassword, account.sPassword) && ok;
    ok = set_detail(config, kKeyProtocol, account.sProtocolType) && ok;
    ok = set_detail(config, kKeyRecServer, account.sRecServer) && ok;
    ok = set_detail(config, kKeyRecSSL, account.bRecSSL) && ok;
    ok = set_detail(config, kKeyRecPort, account.iRecPort) && ok;
    ok = set_detail(config, kKeySendServer, account.sSendServer) && ok;
    ok = set_detail(config, kKeySendSSL, account.bSendSSL) && ok;
    ok = set_detail(config, kKeySendPort, account.iSendPort) && ok;
    ok = set_detail(config, kKeyTimedReceive, account.bTimedReceive) && ok;
    ok = set_detail(config, kKeyInterval, account.iReceiveInterval) && ok;
    ok = set_detail(config, kKeyKeepSent, account.bKeepSent) && ok;
    ok = set_detail(config, kKeyKeepDays, account.iKeepDays) && ok;
    ok = set_detail(config, kKeyFolderPath, account.sFolderPath) && ok;
    ok = set_detail(config, kKeyPriMailAddr, account.sPriMailAddr) && ok;
    ok = set_detail(config, kKeyPriPassword, account.sPriPassword) && ok;
    ok = set_detail(config, kKeyPublic, account.bPublic) && ok;
    ok = set_detail(config, kKeyPubUseful, account.bPubUseful) && ok;
    return ok;
}

int AccountMgr::loadAcc()
{
    ConfigGroup config = OpenConfigGroup(0);
    if (!config) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // When the configuration cannot be opened the list is emptied rather than left with older
        // accounts, and -1 tells Load to stop.
        m_pAccounts.clear();
        return -1;
    }
    cmQueryConfigure::PairList sections;
    config->listSections(sections);
    std::vector<MailAccount> accounts;
    // Weights are places counted from 1: the first listed section gets 1, the third gets 3.
    for (size_t i = 0; i < sections.size(); ++i)
        get_account(*config, sections[i].first, sections[i].second, static_cast<unsigned>(i + 1), accounts);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The new list is built without the lock and swapped in at once, so a reader sees either the
    // old list or the complete new one.
    m_pAccounts.swap(accounts);
    return 0;
}

// An account is intact only when its id names an account folder of its own
// address and protocol: an id that names another account's folder would give
// two accounts one id. Otherwise the account takes the store's folder of its
// address and protocol, and a new folder tree is made only when there is
// none. A store that cannot be read has lost nothing, and the content files
// and older-mail numbers are dropped only for a store that held no account
// folder at all (a new database): never while intact accounts own mail.
int AccountMgr::Load()
{
    ACCOUNT_LOG("()");
    if (loadAcc() == -1)
        return -1;

    std::list<CMailFolderInfo> roots;
    // Folder 1 is the store root, so this condition selects its direct children, among which are
    // the account root folders. Their ids serve as the account ids.
    const uint32_t read = CDBTools().getMailFolderInfoFromDBTool(roots, "uParentId = 1");
    // The result is unsigned, hence the cast: -2 arrives as 4294967294. It is treated like 0 and
    // the repair goes on with whatever roots holds; any other value skips the repair.
    if (read != 0 && read != static_cast<uint32_t>(-2)) {
        KelvaneLog().error("account folders cannot be read from the mail store; accounts kept as they are");
    } else {
        std::vector<MailAccount> accounts;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            accounts = m_pAccounts;
        }
        // Finds the first account folder with the account's address and protocol that also passes
        // the caller's extra test. The pointer refers into roots, which is not changed after the
        // read, so it stays valid through both passes.
        auto folderOf = [&roots](const MailAccount &account, auto &&accept) -> const CMailFolderInfo * {
            for (const CMailFolderInfo &root : roots)
                if (root.iFolderType == FOLDER_TYPE_ACCOUNT && root.sLocalPath == account.sAccount &&
                    root.iProtocol == storeProtocol(account) && accept(root))
                    return &root;
            return nullptr;
        };
        std::set<unsigned> claimed;
        std::vector<bool> intact(accounts.size(), false);
        // All intact accounts claim their folders before any other account is repaired. Take two
        // sections matching the same address and protocol, the first with a stale id 7, the second
        // with id 12, and only folder 12 in the store. This pass gives 12 to the second; a single
        // pass would have handed it to the first.
        for (size_t i = 0; i < accounts.size(); ++i) {
            const int id = accounts[i].iID;
            if (folderOf(accounts[i], [id, &claimed](const CMailFolderInfo &root) {
                    return static_cast<int>(root.uFolderId) == id && !claimed.count(root.uFolderId);
                })) {
                intact[i] = true;
                claimed.insert(static_cast<unsigned>(id));
            }
        }
        bool changed = false;
        int recreated = 0;
        for (size_t i = 0; i < accounts.size(); ++i) {
            if (intact[i])
                continue;
            MailAccount &account = accounts[i];
            if (const CMailFolderInfo *own =
                    folderOf(account, [&claimed](const CMailFolderInfo &root) { return !claimed.count(root.uFolderId); })) {
                account.iID = static_cast<int>(own->uFolderId);
            } else if (folderOf(account, [](const CMailFolderInfo &) { return true; })) {
                // Another section of the same address and protocol holds the
                // folder; a new tree would take its place.
                continue;
            } else {
                const int id = CCMIStorage::getInstance()->addAccountFolder(account.sAccount, storeProtocol(account));
                if (id <= 0) {
                    KelvaneLog().error("the folders of an account cannot be made again");
                    continue;
                }
                account.iID = id;
                ++recreated;
            }
            // A folder that was just adopted or created is claimed at once, so no later account in
            // this pass can receive the same id.
            claimed.insert(static_cast<unsigned>(account.iID));
            changed = true;
        }
        if (changed) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_pAccounts = accounts;
            }
            // The repaired ids must reach the configuration now, because loadAcc below rereads it
            // and would bring the old ids back. The list lock is released first: Save takes the
            // same non-recursive mutex itself.
            Save();
        }
        const std::string program = ProgramFolder();
        // roots was read before any tree was made again, so it still shows the store as it was
        // found. The test on program matters as well: with an empty folder name the paths below
        // would become "/config/kelvane.conf" and "/storage", at the root of the file system.
        if (recreated > 0 && roots.empty() && !program.empty()) {
            std::error_code error;
            std::filesystem::remove(program + "/config/kelvane.conf", error);
            removeTree(program + "/storage");
        }
    }

    if (loadAcc() == -1)
        return -1;
    // Every key of every account is written, so a section that lacked some keys now holds their
    // defaults. Save also posts the folder-tree reload and calls the saved hook.
    Save();
    return 0;
}

int AccountMgr::Save()
{
    ACCOUNT_LOG("()");
    std::vector<MailAccount> accounts;
    std::vector<int> modified;
    int result = 0;
    {
        // Held from before the list is copied until the last section is written. Delete by address
        // takes the same mutex, so an account cannot be removed in between and then be written
        // back from the copy. The order is always this mutex first, then m_mutex.
        std::lock_guard<std::mutex> write(m_writeMutex);
        ConfigGroup config = OpenConfigGroup(0);
        if (!config)
            return -1;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            accounts = m_pAccounts;
            // Taking the changed ids also empties the member, so the next Save reports only later
            // changes. When the configuration could not be opened, the return above leaves them in
            // place for another try.
            modified.swap(m_vModifiedIDs);
        }
        for (size_t i = 0; i < accounts.size(); ++i)
            if (!set_account(*config, accounts[i], static_cast<int>(i + 1)))
                result = -1;
    }
    // Both locks are released by now, so listeners and hooks can call back into the manager
    // without blocking on it.
    postFolderTree(kIdsReload, {});
    if (const auto saved = AccountLife().saved)
        saved(modified);
    for (int id : modified) {
        MailAccount account;
        // An account deleted since the copy was taken is no longer found, so it gets no timer.
        if (Get(id, account) == 0)
            m_pAutoTimers->setInterval(id, account.iReceiveInterval);
    }
    return result;
}

// ---- Queries ------------------------------------------------------------------

int AccountMgr::getIdPos(int id) const
{
    // Does not lock: the caller must hold m_mutex, and the position is valid only as long as it
    // does.
    for (size_t i = 0; i < m_pAccounts.size(); ++i)
        if (m_pAccounts[i].iID == id)
            return static_cast<int>(i);
    return -1;
}

void AccountMgr::ReCoveryName(std::vector<MailAccount> &accounts)
{
    // Meant for copies only. The manager's own list must keep the numbered address, because that
    // names the configuration section and is what Delete compares.
    for (MailAccount &account : accounts)
        if (account.bPublic)
            account.sAccount = withoutNumber(account.sAccount);
}

int AccountMgr::Get(int id, MailAccount &account)
{
    std::vector<MailAccount> one;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int pos = getIdPos(id);
        // For an unknown id the caller's account is left untouched, so the result has to be
        // checked before the account is used.
        if (pos < 0)
            return -1;
        one.push_back(m_pAccounts[static_cast<size_t>(pos)]);
    }
    ReCoveryName(one);
    account = one.front();
    return 0;
}

int AccountMgr::GetAllBySeq(std::vector<MailAccount> &accounts)
{
    std::vector<MailAccount> copy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copy = m_pAccounts;
    }
    ReCoveryName(copy);
    accounts.swap(copy);
    return 0;
}

int AccountMgr::GetAllAccountIDBySeq(std::vector<int> &ids)
{
    std::vector<int> out;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const MailAccount &account : m_pAccounts)
            out.push_back(account.iID);
    }
    ids.swap(out);
    return 0;
}

void AccountMgr::OrderBySeq(std::vector<int> &ids)
{
    // The ids passed in are not sorted but replaced: the vector comes back with the ids of all
    // accounts in list order.
    GetAllAccountIDBySeq(ids);
}

int AccountMgr::ModifyAccount(int id, const MailAccount &account)
{
    ACCOUNT_LOG("(): id = %d", id);
    std::lock_guard<std::mutex> lock(m_mutex);
    const int pos = getIdPos(id);
    if (pos < 0)
        return -1;
    // The address names the configuration section; the id and the place in
    // the list are the manager's, whatever an older copy says.
    MailAccount &stored = m_pAccounts[static_cast<size_t>(pos)];
    // Copies handed out by Get carry a public account's address without its number. Keeping the
    // stored address lets a caller get, edit and give back such a copy without renaming the
    // account.
    const std::string address = stored.sAccount;
    stored = account;
    stored.sAccount = address;
    stored.iID = id;
    stored.iWeight = pos + 1;
    // The change exists only in memory until Save, which uses this id to inform the saved hook and
    // to reset the account's receive timer.
    m_vModifiedIDs.push_back(id);
    return 0;
}

bool AccountMgr::IsImap(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int pos = getIdPos(id);
    return pos >= 0 && m_pAccounts[static_cast<size_t>(pos)].IsImap();
}

bool AccountMgr::IsExist(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return getIdPos(id) >= 0;
}

bool AccountMgr::IsPubAcc(int id)
{
    MailAccount account;
    return Get(id, account) == 0 && account.bPublic;
}

bool AccountMgr::IsPubUseful(int id)
{
    MailAccount account;
    return Get(id, account) == 0 && account.bPubUseful;
}

std::string AccountMgr::GetAccountName(int id)
{
    MailAccount account;
    return Get(id, account) == 0 ? account.sAccount : std::string();
}

std::string AccountMgr::GetAccountPassword(int id)
{
    MailAccount account;
    return Get(id, account) == 0 ? account.sPassword : std::string();
}

std::string AccountMgr::GetRecServerName(int id)
{
    MailAccount account;
    return Get(id, account) == 0 ? account.sRecServer : std::string();
}

int AccountMgr::GetRecServerPort(int id)
{
    MailAccount account;
    return Get(id, account) == 0 ? account.iRecPort : -1;
}

std::string AccountMgr::GetFolderName(int id)
{
    MailAccount account;
    return Get(id, account) == 0 ? account.sFolderPath : std::string();
}

int AccountMgr::GetSeqNum(int id)
{
    MailAccount account;
    return Get(id, account) == 0 ? account.iWeight : -1;
}

QString AccountMgr::displayName(int id)
{
    MailAccount account;
    // The result is not needed: an unknown id simply leaves the account as constructed. For a
    // public account without a display name, the text shown is the address without its number.
    Get(id, account);
    return CTrans::StdString2QString(account.sDisplayName.empty() ? account.sAccount : account.sDisplayName);
}

// With no folder shown the mail list answers 0 (or -1): then the first
// account stands for the current one.
bool AccountMgr::currentAccount(MailAccount &account)
{
    const auto shownAccount = AccountLife().shownAccount;
    const int shown = shownAccount ? shownAccount() : 0;
    // The first account stands in only when no folder is shown. A shown account that the list does
    // not know gives false instead of another account.
    if (shown > 0)
        return Get(shown, account) == 0;
    std::vector<MailAccount> accounts;
    GetAllBySeq(accounts);
    if (accounts.empty())
        return false;
    account = accounts.front();
    return true;
}

int AccountMgr::mailFolder(int id)
{
    // An account's id is the id of its root folder, a rule that Load restores for accounts whose
    // ids no longer match.
    return id;
}

int AccountMgr::toAccountID(int folderId)
{
    return CCMIStorage::getInstance()->folderAccount(folderId);
}

// ---- Order --------------------------------------------------------------------

int AccountMgr::move(int id, int step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int pos = getIdPos(id);
    const int other = pos + step;
    // An unknown id gives pos -1, and with step 1 other would be 0 and look valid, which is why
    // pos is tested too. With three accounts, moving the last one down gives other 3, which equals
    // the size and is refused.
    if (pos < 0 || other < 0 || other >= static_cast<int>(m_pAccounts.size()))
        return -1;
    std::swap(m_pAccounts[static_cast<size_t>(pos)], m_pAccounts[static_cast<size_t>(other)]);
    // Weights follow the places, not the accounts, so both are renumbered after the swap. Nothing
    // is written until Save.
    m_pAccounts[static_cast<size_t>(pos)].iWeight = pos + 1;
    m_pAccounts[static_cast<size_t>(other)].iWeight = other + 1;
    return 0;
}

int AccountMgr::Up(int id)
{
    ACCOUNT_LOG("(): id = %d", id);
    return move(id, -1);
}

int AccountMgr::Down(int id)
{
    ACCOUNT_LOG("(): id = %d", id);
    return move(id, 1);
}

bool AccountMgr::CanUp(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first account has position 0 and an unknown one -1, so a single comparison refuses both.
    return getIdPos(id) > 0;
}

bool AccountMgr::CanDown(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int pos = getIdPos(id);
    return pos >= 0 && pos + 1 < static_cast<int>(m_pAccounts.size());
}

// ---- Deletion -----------------------------------------------------------------

int AccountMgr::Delete(int id)
{
    ACCOUNT_LOG("(): id = %d", id);
    // The protocol must be asked for while the account is still in the list; once it is removed,
    // IsImap answers false and the timer and background work would go on.
    if (IsImap(id)) {
        m_pAutoTimers->remove(id);
        if (const auto stop = AccountLife().stopWork)
            stop(id);
    }
    MailAccount account;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A pending change of this account is forgotten, so that the next Save does not pass a
        // deleted id to the saved hook.
        m_vModifiedIDs.erase(std::remove(m_vModifiedIDs.begin(), m_vModifiedIDs.end(), id), m_vModifiedIDs.end());
        const int pos = getIdPos(id);
        if (pos < 0)
            return -1;
        // Copied straight from the list instead of through Get, which would strip a public
        // account's number; the deletion by address below would then find no match.
        account = m_pAccounts[static_cast<size_t>(pos)];
    }
    CCMIStorage::getInstance()->removeAccount(static_cast<unsigned>(id));

    const int result = Delete(account.sAccount, account.sProtocolType);
    if (result == 0) {
        if (const auto removed = AccountLife().removed)
            removed(id);
    }
    bool empty = false;
    {
        // The list is checked under the lock, but the lock password is reset after its release,
        // and only when no account is left.
        std::lock_guard<std::mutex> lock(m_mutex);
        empty = m_pAccounts.empty();
    }
    if (empty)
        setLockPassword(QString());
    return result;
}

int AccountMgr::Delete(const std::string &address, const std::string &protocol)
{
    // The same lock order as in Save; taking the two the other way round could deadlock with it.
    // Section and list entry go together under both locks. An address without a match also returns
    // 0.
    std::lock_guard<std::mutex> write(m_writeMutex);
    ConfigGroup config = OpenConfigGroup(0);
    if (!config)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_pAccounts.begin(); it != m_pAccounts.end(); ++it) {
        if (it->sAccount == address && it->sProtocolType == protocol) {
            config->removeSection(address, protocol);
            m_pAccounts.erase(it);
            // The erase has invalidated the iterator, so the loop must end here.
            break;
        }
    }
    return 0;
}

// ---- Account status and the mail agent -------------------------------------------

void AccountMgr::addNotify(NotifyCallback callback, void *context)
{
    ACCOUNT_LOG("()");
    if (const auto statusCallback = AccountLife().statusCallback)
        statusCallback(callback, context);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // There is one slot, so a second registration replaces the first. The hook and the
        // callback table are called outside the lock.
        m_pfnAccountNotify = callback;
        m_pAccountNotifyContext = context;
    }
    CoreCallbackTable::add(CoreCallbackTable::kAccountStatus, callback, context);
}

void AccountMgr::deleteNotify(NotifyCallback)
{
    ACCOUNT_LOG("()");
    // The callback argument has no name and is not compared: whatever callback is registered gets
    // cleared, even if the caller passes a different one.
    if (const auto statusCallback = AccountLife().statusCallback)
        statusCallback(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pfnAccountNotify = nullptr;
        m_pAccountNotifyContext = nullptr;
    }
    CoreCallbackTable::remove(CoreCallbackTable::kAccountStatus);
}

int AccountMgr::handToAgent(const std::string &userKey, const std::string &password, const std::string &port,
                            bool ssl, bool &timed, int &minutes)
{
    return mailAgent::GetInstance()->ImapAutoRListAcct(userKey, password, port, ssl, timed, minutes);
}

int AccountMgr::SetAutoReceive()
{
    ACCOUNT_LOG("()");
    std::vector<MailAccount> accounts;
    GetAllBySeq(accounts);
    for (const MailAccount &account : accounts) {
        if (!account.IsImap())
            continue;
        // The key is the address, an "@" and the receiving server, so it contains two "@" when the
        // address has one itself. GetAllBySeq has already removed a public account's number, so
        // the key is built without it.
        const std::string userKey = account.sAccount + "@" + account.sRecServer;
        // The timer flag and the minutes go to the agent by reference, so these are local copies:
        // a change made there does not reach the account list.
        bool timed = account.bTimedReceive;
        int minutes = account.iReceiveInterval;
        mailAgent::GetInstance()->SetEventID(NewWorkInfo());
        // A refusal is only logged and the loop goes on with the next account; the method returns
        // 0 in every case.
        if (handToAgent(userKey, account.sPassword, std::to_string(account.iRecPort), account.bRecSSL, timed,
                        minutes) != 0)
            KelvaneLog().warn("the mail agent refused account %d", account.iID);
    }
    return 0;
}
