// The receiver facade: starting receive passes and older-mail downloads.

#include "kelvane/IMailReceiver.h"
#include "kelvane/NotifyCodes.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/UnsyncCountData.h"
#include "transport/MailListCalls.h"
#include "transport/imap/CImapNumberControl.h"
#include "transport/imap/CSyncOldImapThreadMgr.h"
#include "transport/pop3/IPOPReceiver.h"
#include "transport/imap/ImapReceivePass.h"
#include "transport/imap/ReceivePassRegistry.h"
#include "transport/imap/UnsyncCountThreads.h"

#include "imap/CcxFileOject.h"

// Turns a folder id into its account and hands the request to the worker for that account's
// protocol: POP3 goes to IPOPReceiver, IMAP to the pass registry or the older-mail manager. IMAP
// work is gated by the held count of older mail, which must be known for the account first. The
// count and work maps are read under m_countMutex, which is released before other objects are
// called. Construction registers the count handler and then loads the stored counts; destruction
// undoes this in reverse.
IMailReceiver *IMailReceiver::m_pMailRec = nullptr;

int IMailReceiver::accountOf(int folderId)
{
    unsigned accountId = 0;
    // The sign test comes first because the id is cast to unsigned; a failed lookup and an account
    // id of 0 both end as -1.
    if (folderId <= 0 || CCMIStorage::getInstance()->getAccountId(static_cast<unsigned>(folderId), accountId) != 0
        || accountId == 0)
        return -1;
    return static_cast<int>(accountId);
}

IMailReceiver *IMailReceiver::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pMailRec)
        m_pMailRec = new IMailReceiver;
    return m_pMailRec;
}

IMailReceiver::IMailReceiver()
    : m_syncOld(std::make_unique<CSyncOldImapThreadMgr>()),
      m_pStorage(CCMIStorage::getInstance()),
      m_pFile(CcxFileOject::getInstance()),
      m_passes(std::make_unique<ReceivePassRegistry>()),
      m_countThreads(std::make_unique<UnsyncCountThreads>())
{
    // Registered before the stored counts are attached, because attaching can start threads whose
    // count reports arrive through this handler.
    AddNotify(kNotifyUnsync, &IMailReceiver::notify, this);
    if (getKelvaneConf())
        unSyncOldConfigAttach();
}

IMailReceiver::~IMailReceiver()
{
    DeleteNotify(&IMailReceiver::notify, this);
    stopWorkers();
    if (m_pMailRec == this)
        m_pMailRec = nullptr;
}

void IMailReceiver::stopWorkers()
{
    m_passes->stopAll();
    m_countThreads->stopAll();
    QMap<int, CImapNumberControl *> numbering;
    {
        std::lock_guard<std::mutex> lock(m_numberingMutex);
        // The map is emptied under the lock, but the threads are waited for outside it, so
        // hasNumbering and numberingThread do not block meanwhile. Every thread is told to stop
        // before the first delete waits, so they wind down side by side.
        numbering.swap(m_numberingThreads);
    }
    for (CImapNumberControl *thread : numbering)
        thread->stop();
    for (CImapNumberControl *thread : numbering)
        delete thread; // waits for it
    m_syncOld->stopAll();
}

int IMailReceiver::sync(int folderId, int number)
{
    // Folder 0 stands for all accounts.
    return folderId != 0 ? syncAccount(folderId, -1) : syncAllAccount(number);
}

int IMailReceiver::syncAccount(int folderId, int)
{
    const int accountId = accountOf(folderId);
    if (accountId == -1)
        return -1;
    if (!AccountMgr::Instance()->IsImap(accountId))
        return IPOPReceiver::instance()->recv(accountId, 0);
    if (!isAccountReadyForDownload(accountId))
        return RefuseImapReceivePass(accountId);
    startImapPass(accountId, false);
    return 0;
}

int IMailReceiver::syncAllAccount(int)
{
    std::vector<MailAccount> accounts;
    AccountMgr::Instance()->GetAllBySeq(accounts);
    for (const MailAccount &account : accounts) {
        if (account.sProtocolType == "POP")
            IPOPReceiver::instance()->recv(account.iID, 0);
        else
            startImapPass(account.iID, false);
    }
    return 0;
}

int IMailReceiver::receiveMail()
{
    const auto shownAccount = MailList().shownAccount;
    // With no shownAccount function set, 0 is passed on, which accountOf turns into -1.
    return syncAccount(shownAccount ? shownAccount() : 0, -1);
}

int IMailReceiver::startTimerPass(int accountId)
{
    startImapPass(accountId, true);
    return 0;
}

void IMailReceiver::startImapPass(int accountId, bool timer)
{
    if (!isAccountReadyForDownload(accountId))
        return;
    m_passes->start(accountId, timer ? ImapPassKind::Timer : ImapPassKind::Receive);
}

int IMailReceiver::syncOld(int folderId, int number)
{
    const int accountId = accountOf(folderId);
    if (accountId == -1)
        return -1;
    if (AccountMgr::Instance()->IsImap(accountId)) {
        if (!isAccountReadyForDownload(accountId))
            return -1;
        // "All" becomes the folder's held count, so with 250 held the request asks for 250; an
        // unknown count leaves it at -1.
        if (number == -1) {
            std::lock_guard<std::mutex> lock(m_countMutex);
            number = m_unSyncOldNumbersIMAP.value(folderId, -1);
        }
        return m_syncOld->syncOld(folderId, number);
    }
    int workId = -1;
    {
        std::lock_guard<std::mutex> lock(m_countMutex);
        workId = m_pop3Works.value(accountId, -1);
    }
    // A POP3 account whose last reported work item is still running gets no second job.
    if (workId >= 0) {
        QSharedPointer<WorkInfo> work = WorkInfoAt(workId);
        if (work && work->status == kWorkRunning)
            return -1;
    }
    return IPOPReceiver::instance()->recv(accountId, number < 0 ? -1 : number);
}

bool IMailReceiver::isAccountReadyForDownload(const int &accountId)
{
    std::lock_guard<std::mutex> lock(m_countMutex);
    // Looked up by account id, the key of the account's own folder. A count of 0 is ready too: it
    // is known, with nothing older left.
    return m_unSyncOldNumbersIMAP.value(accountId, -1) >= 0;
}

void IMailReceiver::setCurrentFolder(const int &folderId)
{
    const int accountId = accountOf(folderId);
    if (accountId != -1)
        m_syncOld->setCurrentFolder(accountId, folderId);
}

QSharedPointer<WorkInfo> IMailReceiver::workInfo(int folderId)
{
    const int accountId = accountOf(folderId);
    if (accountId == -1 || AccountMgr::Instance()->IsImap(accountId))
        return QSharedPointer<WorkInfo>();
    int workId = -1;
    {
        std::lock_guard<std::mutex> lock(m_countMutex);
        workId = m_pop3Works.value(accountId, -1);
    }
    return workId >= 0 ? WorkInfoAt(workId) : QSharedPointer<WorkInfo>();
}

void IMailReceiver::addNotify(NotifyCallback callback, void *context)
{
    m_callback = callback;
    m_callbackContext = context;
    IPOPReceiver::instance()->addNotify(callback, context);
}

void IMailReceiver::deleteNotify(NotifyCallback callback)
{
    m_callback = nullptr;
    m_callbackContext = nullptr;
    IPOPReceiver::instance()->deleteNotify(callback);
}
