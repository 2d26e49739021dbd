#pragma once
// The account manager: the user's accounts in display order, kept in group 0
// of the configuration store (one section per account) and in step with the
// mail store's account folders. The GUI, the receivers, senders and facades
// ask it about accounts by id (an account's id is its root folder's id) and
// get copies of the records. Also holds the client lock password, binds
// accounts to the computer's user and posts the usage statistics.
//
// Thread rule: the list is read from the GUI, check, timer and worker threads
// and changed from the GUI thread; it is kept under a lock and handed out
// only as copies. No lock is held while the manager calls out (the stores,
// the receivers, notifications), so callees may call back in.
//
// The store's three queries (GetAllAccountIDBySeq, IsImap, toAccountID) are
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
class QNetworkAccessManager;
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

    static AccountMgr *m_pMgr;

    std::unique_ptr<AutoReceiveTimerMap> m_pAutoTimers;
    QNetworkAccessManager *m_pNetManager = nullptr;

private:
    int Load();
    int loadAcc();
    void get_account(cmQueryConfigure &config, const std::string &name, const std::string &type, unsigned weight,
                     std::vector<MailAccount> &into);
    bool set_account(cmQueryConfigure &config, const MailAccount &account, int weight);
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

    mutable std::mutex m_mutex; // the list, the changed ids and the callback pair
    std::vector<MailAccount> m_pAccounts;
    std::vector<int> m_vModifiedIDs;
    NotifyCallback m_pfnAccountNotify = nullptr;
    void *m_pAccountNotifyContext = nullptr;

    std::mutex m_writeMutex; // one Save or Delete at a time on the configuration
    std::mutex m_netMutex;   // m_pNetManager's creation
};
