// The receiver facade's counts of older mail: "kelvane.conf", the first
// numbering of accounts, the count threads and the (10,30) handler.

#include "kelvane/IMailReceiver.h"
#include "kelvane/NotifyCodes.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/UnsyncCountData.h"
#include "kelvane/WorkDescription.h"
#include "transport/imap/CImapNumberControl.h"
#include "transport/pop3/IPOPReceiver.h"
#include "transport/imap/UnsyncCountThreads.h"
#include "util/CoreUtil.h"

#include "base/ProgramFolder.h"
#include "imap/CcxFileOject.h"

#include <QObject>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

namespace {

// A change added to a held count: a known count stops at 0, an unknown one
// (-1 or absent) stays unknown. True when the count is known.
bool AddChange(QMap<int, int> &counts, int key, int change)
{
    auto it = counts.find(key);
    // Summed in 64 bits and then clamped: 5 with a change of -8 gives -3 and is held as 0, and a
    // sum above INT_MAX cannot overflow.
    if (it == counts.end() || *it < 0)
        return false;
    *it = static_cast<int>(std::clamp<int64_t>(int64_t(*it) + change, 0, INT_MAX));
    return true;
}

} // namespace

bool IMailReceiver::getKelvaneConf()
{
    const std::string program = ProgramFolder();
    const std::string folder = program + "/config";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + "/kelvane.conf";
    m_confPath = QString::fromUtf8(path.c_str());
    KelvaneLog().debug("IMailReceiver::getKelvaneConf... %s", path.c_str());
    // With no program folder the file is not opened, and m_fileOpen then keeps both the reading
    // and the writing of counts switched off.
    m_fileOpen = !program.empty() && m_pFile->Open(path);
    return m_fileOpen;
}

// Loads the stored counts, then sorts the verified IMAP accounts by them. With {7: 120} stored,
// account 7 joins the list for the count threads, while account 9, which has no entry, reads as -1
// and gets a numbering thread, provided its own folder is of the account type.
void IMailReceiver::unSyncOldConfigAttach()
{
    std::map<int, int> stored;
    if (m_fileOpen && m_pFile->Read(stored)) {
        std::lock_guard<std::mutex> lock(m_countMutex);
        for (const auto &pair : stored)
            m_unSyncOldNumbersIMAP.insert(pair.first, pair.second);
    }
    std::vector<MailAccount> accounts;
    AccountMgr::Instance()->GetAllBySeq(accounts);
    std::vector<MailAccount> known;
    for (const MailAccount &account : accounts) {
        if (!account.IsImap() || account.bUnverified)
            continue;
        int count = -1;
        {
            std::lock_guard<std::mutex> lock(m_countMutex);
            count = m_unSyncOldNumbersIMAP.value(account.iID, -1);
        }
        if (count != -1)
            known.push_back(account);
        else if (CCMIStorage::getInstance()->mailFolderType(account.iID) == FOLDER_TYPE_ACCOUNT)
            startNumbering(account, 2, -1);
    }
    if (!known.empty())
        startCountThread(known);
}

void IMailReceiver::unSyncOldConfigDetach()
{
    QMap<int, int> counts;
    {
        std::lock_guard<std::mutex> lock(m_countMutex);
        // Copied so that the account lookups below run without the lock. Folders that no longer
        // resolve to an IMAP account are left out of what is written.
        counts = m_unSyncOldNumbersIMAP;
    }
    std::map<int, int> pairs;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const int accountId = accountOf(it.key());
        if (accountId != -1 && AccountMgr::Instance()->IsImap(accountId))
            pairs[it.key()] = it.value();
    }
    unSyncOldConfigDetach(pairs);
}

void IMailReceiver::unSyncOldConfigDetach(const std::map<int, int> &pairs)
{
    writePairs(pairs);
}

void IMailReceiver::writePairs(const std::map<int, int> &pairs)
{
    // A failed write is only logged; the counts in memory stay as they are.
    if (m_fileOpen && !pairs.empty() && !m_pFile->Write(pairs))
        KelvaneLog().warn("IMailReceiver: cannot write %s", m_confPath.toUtf8().constData());
}

// Answers from the held counts and never waits. The first question about a folder stores -1 and
// may start the counting; later ones find that entry and return it, so the work is not requested
// again. The real number arrives later through handleCount.
int IMailReceiver::unSyncOldNumber(int folderId)
{
    const int accountId = accountOf(folderId);
    if (accountId == -1)
        return -1;
    if (AccountMgr::Instance()->IsImap(accountId)) {
        {
            std::lock_guard<std::mutex> lock(m_countMutex);
            auto it = m_unSyncOldNumbersIMAP.constFind(folderId);
            if (it != m_unSyncOldNumbersIMAP.constEnd())
                return *it;
            // Inserted under the same lock as the lookup, so two callers cannot both miss the
            // entry and both start the numbering.
            m_unSyncOldNumbersIMAP.insert(folderId, -1);
        }
        // Only the account's own folder, whose id equals the account id, starts a numbering; any
        // other IMAP folder stays at -1 until a count is reported for it.
        if (folderId == accountId && CCMIStorage::getInstance()->mailFolderType(folderId) == FOLDER_TYPE_ACCOUNT) {
            MailAccount account;
            if (AccountMgr::Instance()->Get(accountId, account) == 0)
                startNumbering(account, 3, accountId);
        }
        return -1;
    }
    const int type = CCMIStorage::getInstance()->mailFolderType(folderId);
    if (type != FOLDER_TYPE_INBOX && type != FOLDER_TYPE_ACCOUNT)
        return 0;
    // POP3 has one count per account, so the inbox and the account folder share the key that
    // mailFolder gives; other folder types were answered with 0 above.
    const int key = AccountMgr::Instance()->mailFolder(accountId);
    {
        std::lock_guard<std::mutex> lock(m_countMutex);
        auto it = m_pop3Counts.constFind(key);
        if (it != m_pop3Counts.constEnd())
            return *it;
        m_pop3Counts.insert(key, -1);
    }
    // Asked after the lock is released, because the answer comes back through handleCount, which
    // takes the same mutex.
    IPOPReceiver::instance()->unRevcNo(accountId);
    return -1;
}

bool IMailReceiver::hasNumbering(int accountId)
{
    std::lock_guard<std::mutex> lock(m_numberingMutex);
    return m_numberingThreads.contains(accountId);
}

CImapNumberControl *IMailReceiver::numberingThread(int accountId)
{
    std::lock_guard<std::mutex> lock(m_numberingMutex);
    return m_numberingThreads.value(accountId, nullptr);
}

// Starts at most one numbering per account: an account already in the map is left alone. Once the
// thread has numbered the account, its callback passes that account on to the count threads.
void IMailReceiver::startNumbering(const MailAccount &account, int descriptionCode, int first)
{
    int workId = -1;
    CImapNumberControl *thread = nullptr;
    {
        // Held from the check to the insert, so two callers cannot both create a thread and a work
        // item for one account.
        std::lock_guard<std::mutex> lock(m_numberingMutex);
        if (m_numberingThreads.contains(account.iID))
            return;
        workId = NewWorkInfo(account.iID, QObject::tr("package"), 0, 0);
        QSharedPointer<WorkInfo> work = WorkInfoAt(workId);
        SetWorkDescription(work, descriptionCode, first, -1, kWorkRunning);
        thread = new CImapNumberControl(account, workId,
                                        [this](const MailAccount &numbered) { startCountThread({numbered}); });
        m_numberingThreads.insert(account.iID, thread);
    }
    // Sent before the thread starts, so listeners learn of the work item before the thread can
    // report on it, and outside the lock, so they may call hasNumbering.
    ExecNotify(kNotifyWorkItem, kWorkCreated, &workId);
    thread->start(QThread::InheritPriority);
}

bool IMailReceiver::onlineSynOldNumber(const std::vector<MailAccount> &accounts)
{
    // An empty list succeeds without creating the facade.
    if (accounts.empty())
        return true;
    return instance()->startCountThread(accounts);
}

bool IMailReceiver::startCountThread(const std::vector<MailAccount> &accounts)
{
    return accounts.empty() || m_countThreads->start(accounts);
}

void IMailReceiver::notify(int code, void *data, void *context)
{
    auto *self = static_cast<IMailReceiver *>(context);
    // The context is the object the constructor registered; other codes under this notification
    // and empty data are ignored.
    if (code != kUnsyncCountChanged || !data || !self)
        return;
    self->handleCount(*static_cast<const UnsyncCountData *>(data));
}

// A count of 0 or more replaces the held one, while a negative count is a change to it, so -1 here
// means one mail fewer, not unknown. With folder 12 at 40 and its account 7 at 100, a report of
// -10 for folder 12 leaves 30 and 90, and both pairs are written.
void IMailReceiver::handleCount(const UnsyncCountData &data)
{
    if (data.accountId <= 0)
        return;
    int key = 0;
    if (AccountMgr::Instance()->IsImap(data.accountId)) {
        if (data.folderId <= 0)
            return;
        key = data.folderId;
        std::map<int, int> written;
        {
            std::lock_guard<std::mutex> lock(m_countMutex);
            if (data.count >= 0) {
                m_unSyncOldNumbersIMAP.insert(key, data.count);
                written[key] = data.count;
            } else {
                if (AddChange(m_unSyncOldNumbersIMAP, key, data.count))
                    written[key] = m_unSyncOldNumbersIMAP.value(key);
                // The account's total follows its folder's change. When the folder is the
                // account's own, the test on the key keeps the change from being applied twice.
                if (data.accountId != key && AddChange(m_unSyncOldNumbersIMAP, data.accountId, data.count))
                    written[data.accountId] = m_unSyncOldNumbersIMAP.value(data.accountId);
            }
            // Written while the lock is held, so the file receives the changes in the order in
            // which the map took them.
            writePairs(written);
        }
    } else {
        key = AccountMgr::Instance()->mailFolder(data.accountId);
        std::lock_guard<std::mutex> lock(m_countMutex);
        if (data.count >= 0)
            m_pop3Counts.insert(key, data.count);
        else
            AddChange(m_pop3Counts, key, data.count);
        // Remembers the account's latest work item, which workInfo returns and syncOld checks for
        // a running job.
        if (data.eventNumber >= 0)
            m_pop3Works.insert(data.accountId, data.eventNumber);
    }
    // Sent with the lock released, since a listener may ask unSyncOldNumber for the new count,
    // which locks the same mutex. It goes out even when a change met an unknown count and altered
    // nothing.
    ExecNotify(kNotifyMailList, kUnsyncCountShown, &key);
}
