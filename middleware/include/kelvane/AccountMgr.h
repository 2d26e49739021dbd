#pragma once
// The account manager: the user's accounts in display order, kept in group 0
// of the configuration store (one section per account) and in step with the
// mail store's account folders. The GUI, the receivers, senders and facades
// ask it about accounts by id (an account's id is its root folder's id) and
// get copies of the records. Also holds the client lock password, binds
// accounts to the computer's user and posts the usage statistics.
//
// Accounts are added by NewAccount (every other way of adding ends there):
// the folder tree is made at once, then a login check on the check thread
// keeps or removes the account and posts (0,19) with a LoginFailData; an
// account made from an address alone is kept unverified instead (at most one
// at a time) until a later check. Nothing is written until Save.
//
// Thread rule: the list is read from the GUI, check, timer and worker threads
// and changed from the GUI thread; it is kept under a lock and handed out
// only as copies. No lock is held while the manager calls out (the stores,
// the receivers, notifications), so callees may call back in.
//
// The manager is the account book: it stands above the mail store and below
// the facades and receivers. The steps of an account's life that reach above
// it (the folder tree, the receivers, the mail list, the calendar group) are
// registered by the core's top floor when the library loads
// (accounts/AccountLifeHooks.h); the store asks the book through functions
// registered the same way. GetAllAccountIDBySeq, IsImap and toAccountID are
// virtual, and m_pMgr may be pointed at another manager, so that tests of
// the store can stand in one of their own.

#include "kelvane/KelvaneGlobal.h"
#include "kelvane/MailAccount.h"

#include "base/Notify.h"

#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AutoReceiveTimerMap;
class CheckLoginThread;
class CLoginMgr;
class QNetworkAccessManager;
struct DOMAIN_INFO; // platform/cmXmlConfig.h
class cmQueryConfigure;

class KELVANE_EXPORT AccountMgr {
public:
    // Made, loaded and started on the first call.
    static AccountMgr *Instance();

    // Writes every account to the configuration store; 0, -1 when the store
    // cannot be opened or refuses a write.
    int Save();
    // Copies (a public account's address without its "_" number); 0, -1.
    int Get(int id, MailAccount &account);
    int GetAllBySeq(std::vector<MailAccount> &accounts);
    // The account ids in display order; 0.
    virtual int GetAllAccountIDBySeq(std::vector<int> &ids);
    void OrderBySeq(std::vector<int> &ids);
    // Replaces the record but keeps its stored address; written by Save.
    int ModifyAccount(int id, const MailAccount &account);
    // The account's folders, mails, configuration section and POP3 day files;
    // the lock password goes with the last account. 0, -1.
    int Delete(int id);

    virtual bool IsImap(int id);
    bool IsExist(int id);
    bool IsPubAcc(int id);
    bool IsPubUseful(int id);
    std::string GetAccountName(int id);
    std::string GetAccountPassword(int id);
    std::string GetRecServerName(int id);
    int GetRecServerPort(int id);
    std::string GetFolderName(int id);
    int GetSeqNum(int id);
    QString displayName(int id);
    // The account of the folder the mail list shows, else the first account;
    // false when there is none.
    bool currentAccount(MailAccount &account);
    int mailFolder(int id);
    // The account that owns a folder; -1 when there is none.
    virtual int toAccountID(int folderId);

    // One place up or down; -1 (nothing changes) for an unknown id, the
    // first account up or the last down. Written by Save.
    int Up(int id);
    int Down(int id);
    bool CanUp(int id) const;
    bool CanDown(int id) const;

    // The account-status callback (code 18 with the failing account's record).
    void addNotify(NotifyCallback callback, void *context);
    void deleteNotify(NotifyCallback callback);

    // Hands every IMAP account to the mail agent's folder listing; 0.
    int SetAutoReceive();
    // The automatic receive timers; the POP3 receiver starts those of the
    // accounts it does not receive for when it takes the accounts in.
    AutoReceiveTimerMap *autoReceiveTimers() { return m_pAutoTimers.get(); }

    // ---- Adding accounts. Results: -10 accepted (the outcome comes as
    // (0,19)), -11 no server settings for the domain, -12 the account exists,
    // -13 the address has not exactly one "@", -14 the folder tree cannot be
    // made, -18 an unverified account is pending, -1 the public mailbox was
    // not granted. A refused account leaves nothing behind.

    // Adds the record (changed in place: display name, protocol in upper
    // case, a public account's number, weight and id).
    int NewAccount(MailAccount &account);
    // An IMAP account from an address alone (a bare user name takes the
    // service's own domain), kept unverified.
    int NewAccount(const QString &address);
    // IMAP on "imap." and "smtp." followed by the domain.
    int QuickNewAccount(const QString &address, const QString &password, const QString &senderName);
    int QuickNewAccount(const std::string &address, const std::string &password, const std::string &senderName);
    // A public POP3 mailbox used through a private account.
    int QuickNewAccountEx(const QString &publicAddress, const QString &privateAddress, const QString &privatePassword);
    // The customer edition's POP3 account on its configured hosts.
    int QuickNewBrisaAccount(const std::string &address, const std::string &password, const std::string &senderName);

    // The known mail service of a domain, or of an address's domain; true
    // when found. GetServiceEx also takes the nearest listed parent domain.
    static bool GetService(const std::string &domainOrAddress, DOMAIN_INFO &info);
    static bool GetService(const QString &domainOrAddress, DOMAIN_INFO &info);
    static bool GetServiceEx(const std::string &domainOrAddress, DOMAIN_INFO &info);
    static void GetServerList(std::vector<DOMAIN_INFO> &infos);
    // Appends every service's name.
    static void GetServerNameList(std::vector<std::string> &names);

    // ---- Login checks (results as (0,19) on the check thread).

    // Checks a newly added account; a failure removes it. 0.
    int AsyncCheckLogin(const MailAccount &account, int id);
    // Checks other credentials of an existing account; a success stores them. 0.
    int AsyncCheckLoginEx(const MailAccount &account, int id);
    bool IsCheckSuccess();
    int GetCheckAccountID();
    int GetCurrentCheckID();
    CheckLoginThread *GetCheckThreadPoint();
    // The removable-disk edition's login: -16 no such account, -17 locked
    // after three attempts, -10 check started.
    int Login(const QString &email, const QString &password, const std::string &protocol);

    // Writes the account into the configuration group (its section, made
    // when missing) with that order weight; the USB-disk export writes the
    // disk's configuration with it. False when a write is refused.
    bool set_account(cmQueryConfigure &config, const MailAccount &account, int weight);

    // The client lock password in clear text; empty when none is set.
    QString getLockPassword();
    // 0 stored, -1 the store refused it, -2 enciphering failed, -3 the
    // settings group is unavailable. Empty text removes the lock password.
    int setLockPassword(const QString &password);

protected:
    AccountMgr();
    virtual ~AccountMgr();
    AccountMgr(const AccountMgr &) = delete;
    AccountMgr &operator=(const AccountMgr &) = delete;

    // What the first Instance call does after making the manager.
    void start();

    // Binds the account to the computer's user; the store's result.
    int addAuthorityInfo(unsigned accountId);
    // Keeps only the accounts bound to the computer's user; -1 for an empty
    // list or an unknown user, else the store's result.
    int compareAutorityInfo(std::vector<MailAccount> &accounts);
    // Posts the statistics of the account, or of every account when the id
    // is not an account's. Callable from any thread.
    void statisticalUsage(int id);

    static void CheckLoginCallBack();
    static void CheckLoginCallBackEx();

    static AccountMgr *m_pMgr;

    std::unique_ptr<AutoReceiveTimerMap> m_pAutoTimers;
    QNetworkAccessManager *m_pNetManager = nullptr;

private:
    int Load();
    int loadAcc();
    void get_account(cmQueryConfigure &config, const std::string &name, const std::string &type, unsigned weight,
                     std::vector<MailAccount> &into);
    int Delete(const std::string &address, const std::string &protocol);
    // The list position of the id, -1 when absent; under m_mutex.
    int getIdPos(int id) const;
    int move(int id, int step);
    static void ReCoveryName(std::vector<MailAccount> &accounts);
    // The one call of the mail agent's hand-over.
    int handToAgent(const std::string &userKey, const std::string &password, const std::string &port, bool ssl,
                    bool &timed, int &minutes);
    void doStatisticalUsage(QNetworkAccessManager *manager, MailAccount *account);
    QNetworkAccessManager *netManager();

    bool CheckHave(const std::string &address, const std::string &protocol);
    bool CheckHave(const std::string &address, const std::string &privateAddress, const std::string &protocol);
    void setAccountAs(MailAccount &account);
    static int ItemMax(const std::vector<std::string> &addresses);
    std::string GetCheckAccountIDCode();
    int pendingId() const;

    mutable std::mutex m_mutex; // the list, the changed ids and the callback pair
    std::vector<MailAccount> m_pAccounts;
    std::vector<int> m_vModifiedIDs;
    NotifyCallback m_pfnAccountNotify = nullptr;
    void *m_pAccountNotifyContext = nullptr;
    int m_iPendingID = -1; // the unverified account, -1 when none; under m_mutex

    std::unique_ptr<CheckLoginThread> m_pCheckThread;
    std::mutex m_loginMutex; // m_pLoginMgr's creation
    std::unique_ptr<CLoginMgr> m_pLoginMgr;

    std::mutex m_writeMutex; // one Save or Delete at a time on the configuration
    std::mutex m_netMutex;   // m_pNetManager's creation
};
