#pragma once
// The receiver facade of the GUI: starts the receiving of new mail (one
// account, every account, or the account of the folder shown), the download
// of older mail, and answers how many older mails of a folder are not yet
// downloaded. IMAP accounts are received by passes of its own, at most one
// per account at a time, and only once the account's first numbering has
// counted its older mail ("ready for download"); POP3 accounts are handed to
// the POP3 receiver.
//
// The counts of older IMAP mail per folder and account are kept in
// "config/kelvane.conf" in the program folder: read at construction, written
// on every change and once more at shut-down (unSyncOldConfigDetach).
//
// Thread rule: the operations run on the caller's thread and return at once;
// the work runs on threads the facade owns. Destroying the facade stops and
// joins every one of them.

#include "kelvane/KelvaneGlobal.h"
#include "kelvane/MailAccount.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CCMIStorage;
class CcxFileOject;
class CImapNumberControl;
class CSyncOldImapThreadMgr;
class ReceivePassRegistry;
class UnsyncCountThreads;
struct UnsyncCountData;

class KELVANE_EXPORT IMailReceiver {
public:
    static IMailReceiver *instance();

    // Folder id not 0: syncAccount(folder, -1); 0: syncAllAccount.
    int sync(int folderId, int number);
    // Receives the folder's account; -1 for a folder without account, the
    // POP3 receiver's result for a POP3 account, else 0.
    int syncAccount(int folderId, int unused);
    int syncAllAccount(int unused);
    // The account of the folder the mail list shows.
    int receiveMail();
    // Downloads older mail of the folder (number -1: all); -1 when nothing
    // can start.
    int syncOld(int folderId, int number);
    // Older mails of the folder not yet downloaded; -1 while unknown.
    int unSyncOldNumber(int folderId);
    bool isAccountReadyForDownload(const int &accountId);
    void setCurrentFolder(const int &folderId);
    // The work item of the running POP3 job of the folder's account; null
    // for IMAP accounts and accounts without a job.
    QSharedPointer<WorkInfo> workInfo(int folderId);
    void addNotify(NotifyCallback callback, void *context);
    void deleteNotify(NotifyCallback callback);

    // Handler of notification type 10 (code 30, an UnsyncCountData).
    static void notify(int code, void *data, void *context);
    // Counts the older mail of the accounts on their servers, on a thread
    // of the facade; true also for no account.
    static bool onlineSynOldNumber(const std::vector<MailAccount> &accounts);
    void unSyncOldConfigAttach();
    void unSyncOldConfigDetach();
    void unSyncOldConfigDetach(const std::map<int, int> &pairs);

    // Stops every thread of the facade (receive passes, numbering, counts,
    // older-mail downloads) and waits for them; later passes do not start.
    // The core's shut-down.
    void stopWorkers();

    // A timer tick of the account: a timer pass, on the same rule as the
    // user's receive command. 0.
    int startTimerPass(int accountId);

protected:
    IMailReceiver();
    virtual ~IMailReceiver();
    IMailReceiver(const IMailReceiver &) = delete;
    IMailReceiver &operator=(const IMailReceiver &) = delete;

    // The account's numbering thread; null when it has none (tests).
    CImapNumberControl *numberingThread(int accountId);

    static IMailReceiver *m_pMailRec;

private:
    // The account of a folder; -1 when it has none.
    static int accountOf(int folderId);
    bool getKelvaneConf();
    // A receive pass of an IMAP account, when it is ready and has none.
    void startImapPass(int accountId, bool timer);
    // The numbering thread of the account, unless it has one already; the
    // work item gets the description code with (first, -1).
    void startNumbering(const MailAccount &account, int descriptionCode, int first);
    bool hasNumbering(int accountId);
    bool startCountThread(const std::vector<MailAccount> &accounts);
    void handleCount(const UnsyncCountData &data);
    void writePairs(const std::map<int, int> &pairs);

    NotifyCallback m_callback = nullptr;
    void *m_callbackContext = nullptr;

    std::mutex m_numberingMutex;
    QMap<int, CImapNumberControl *> m_numberingThreads; // owned; entries stay after a thread ends

    std::unique_ptr<CSyncOldImapThreadMgr> m_syncOld;
    CCMIStorage *m_pStorage = nullptr;

    // The count lock: the three count maps and the POP3 work items.
    std::mutex m_countMutex;
    QMap<int, int> m_unSyncOldNumbersIMAP; // folder or account id -> count, -1 asked but unknown
    QMap<int, int> m_pop3Counts;           // account's mail folder -> count
    QMap<int, int> m_pop3Works;            // account id -> work id

    CcxFileOject *m_pFile = nullptr;
    bool m_fileOpen = false;
    QString m_confPath;

    std::unique_ptr<ReceivePassRegistry> m_passes;
    std::unique_ptr<UnsyncCountThreads> m_countThreads;
};
