// The send engine: queue, worker thread, work items and batch positions.

#include "transport/send/CSendMail.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailSender.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/WorkDescription.h"
#include "util/ProgramDisk.h"
#include "transport/MailListCalls.h"
#include "transport/send/CEncryptMailPacker.h"
#include "transport/send/SendServices.h"

#include "base/LogInit.h"
#include "store/MailSchema.h"
#include "sqlstore/Transaction.h"
#include "base/Notify.h"
#include "base/WorkInfo.h"
#include "util/CoreUtil.h"
#include "web/WebClientEnv.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <log4cpp/Category.hh>

#include <system_error>
#include <unistd.h>

namespace {

std::atomic<CSendMail::SendStepHook> g_sendStepHook{nullptr};

// The texts of this file, in the translation context CSendMail.
struct SendText {
    Q_DECLARE_TR_FUNCTIONS(CSendMail)
};

} // namespace

CSendMail::CSendMail() : m_packer(std::make_unique<CEncryptMailPacker>())
{
    webclient::EnsureCurlGlobal();
}

CSendMail::~CSendMail()
{
    shutdown();
}

int CSendMail::threadNumber()
{
    return static_cast<int>(::gettid());
}

SendServices *CSendMail::services()
{
    return SendServices::instance();
}

// ---- Work items ------------------------------------------------------------------

bool CSendMail::isCancelled(int workId)
{
    QSharedPointer<WorkInfo> item = WorkInfoAt(workId);
    return !item || item->status == kWorkCancelled;
}

bool CSendMail::cancelWork(int workId)
{
    QSharedPointer<WorkInfo> item = WorkInfoAt(workId);
    return item && item->setTextAndStatusFrom(kWorkRunning, SendText::tr("You canceled the task."), kWorkCancelled);
}

void CSendMail::report(int workId, const QString &text, int status, int code)
{
    QSharedPointer<WorkInfo> item = WorkInfoAt(workId);
    if (item)
        item->setTextAndStatus(text, status);
    int id = workId;
    ExecNotify(kNotifyWorkItem, code, &id);
}

void CSendMail::reportCode(int workId, int descriptionCode, int a, int b, int status, int code)
{
    SetWorkDescription(WorkInfoAt(workId), descriptionCode, a, b, status);
    int id = workId;
    ExecNotify(kNotifyWorkItem, code, &id);
}

void CSendMail::createWork(int accountId, Send_MailInfo_Tag &record)
{
    record.iWorkID = NewWorkInfo(accountId, SendText::tr("byte"), 1, record.iMailID);
    report(record.iWorkID, SendText::tr("Waiting for the start of the task, please wait..."), kWorkRunning, kWorkCreated);
}

// ---- Batch positions -------------------------------------------------------------

std::pair<int, int> CSendMail::pushPosition()
{
    std::lock_guard<std::mutex> lock(m_positionMutex);
    m_positions.push_back(m_positions.empty() ? 1 : m_positions.back() + 1);
    return {m_positions.front(), m_positions.back()};
}

void CSendMail::popPosition()
{
    std::lock_guard<std::mutex> lock(m_positionMutex);
    if (!m_positions.empty())
        m_positions.pop_front();
    // A batch has ended: the next one starts with nothing failed.
    if (m_positions.empty())
        m_allSent = true;
}

std::pair<int, int> CSendMail::positions()
{
    std::lock_guard<std::mutex> lock(m_positionMutex);
    if (m_positions.empty())
        return {0, 0};
    return {m_positions.front(), m_positions.back()};
}

bool CSendMail::headIsTail()
{
    std::lock_guard<std::mutex> lock(m_positionMutex);
    return m_positions.size() == 1;
}

// ---- Queue -----------------------------------------------------------------------

bool CSendMail::addTask(const Send_MailInfo_Tag &record)
{
    std::pair<int, int> numbers;
    {
        std::lock_guard<std::mutex> life(m_lifeMutex);
        if (!m_bRuning) {
            // A worker that shutdown() ended is joined before another starts.
            if (m_worker.joinable())
                m_worker.join();
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                m_bRuning = true;
            }
            try {
                m_worker = std::thread(&CSendMail::sendThread, this);
            } catch (const std::system_error &) {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                m_bRuning = false;
                return false;
            }
        }
        std::lock_guard<std::mutex> lock(m_queueMutex);
        numbers = pushPosition();
    }
    // The item shows its place before the worker can take the record up, so this
    // report never comes after the worker's own (packing, a stop, the outcome).
    // Posted outside the locks: a listener may call back into the sender.
    reportCode(record.iWorkID, kWorkTextSendingOf, numbers.first, numbers.second, kWorkRunning, kWorkChanged);
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (!m_bRuning) {
            // Shut down meanwhile: left unsent, as every record a shutdown finds queued.
            popPosition();
            return true;
        }
        m_queue.push_back(record);
    }
    m_wake.notify_one();
    return true;
}

void CSendMail::stopCurrent(int workId)
{
    if (workId == 0 || workId == m_currentWorkId) {
        // The transfer's progress callback sees the item's status 3, which
        // the work facade sets before it asks; a packing is cancelled here.
        m_packer->cancel();
        return;
    }
    report(workId, SendText::tr("You canceled the task."), kWorkCancelled, kWorkChanged);
}

void CSendMail::shutdown()
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_bRuning = false;
    }
    m_wake.notify_all();
    m_packer->cancel();
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id())
        m_worker.join();
}

int CSendMail::onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *engine = static_cast<CSendMail *>(self);
    return !engine->m_bRuning || isCancelled(engine->m_currentWorkId) ? 1 : 0;
}

void CSendMail::sendThread()
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    while (m_bRuning) {
        m_wake.wait(lock, [this] { return !m_queue.empty() || !m_bRuning; });
        if (!m_bRuning) {
            mail_storage_log.debug("recv exit send mail thread event");
            break;
        }
        std::deque<Send_MailInfo_Tag> local;
        local.swap(m_queue);
        lock.unlock();
        while (!local.empty()) {
            if (!m_bRuning) {
                // Left unsent: the mail stays a draft of status 1.
                mail_storage_log.debug("m_bRuning==false clear send mail task");
                popPosition();
                local.pop_front();
                continue;
            }
            processRecord(local.front());
            local.pop_front();
        }
        lock.lock();
    }
    // Records queued meanwhile go the same way, so a later worker starts
    // with an empty queue and a new batch.
    for (; !m_queue.empty(); m_queue.pop_front()) {
        mail_storage_log.debug("m_bRuning==false clear send mail task");
        popPosition();
    }
    mail_storage_log.debug("send mail thread safe exit");
}

void CSendMail::processRecord(Send_MailInfo_Tag &record)
{
    if (isCancelled(record.iWorkID)) {
        setSendStatus(record.iMailID, kSendCancelled);
        report(record.iWorkID, SendText::tr("You canceled the task."), kWorkCancelled, kWorkChanged);
        saveImapCopy(record, IMAP_EXECUTE_APPEND);
        popPosition();
        return;
    }
    m_currentWorkId = record.iWorkID;
    const Send_MailInfo_Tag unchanged = record;
    // The archive's folder lives until the record is done, whatever the outcome.
    std::unique_ptr<QTemporaryDir> packFolder;
    if (record.bEncrypt && !encryptMail(record, packFolder)) {
        saveImapCopy(unchanged, IMAP_EXECUTE_APPEND);
        popPosition();
        return;
    }
    const int thread = threadNumber();
    if (record.bGroupSingle) {
        const int result = SendGroupSingleSend(record);
        KelvaneLog().info("[Th-%d]:CSendMail::SendGroupSingleSend, ret: %d.", thread, result);
        if (result == 0) {
            // Each recipient was recorded as the server took the mail; the
            // mail is sent once all were.
            recordDelivery(record.iMailID);
            delivered(unchanged);
        } else {
            setSendStatus(record.iMailID, kSendFailed);
        }
    } else {
        const int result = SendSingleMail(record);
        KelvaneLog().info("[Th-%d]:CSendMail::SendSingleMail, ret: %d.", thread, result);
        if (result == 0) {
            delivered(unchanged);
        } else {
            setSendStatus(record.iMailID, kSendFailed);
            saveImapCopy(unchanged, IMAP_EXECUTE_APPEND);
        }
    }
    // Every record leaves the position list exactly once, here.
    popPosition();
}

bool CSendMail::encryptMail(Send_MailInfo_Tag &record, std::unique_ptr<QTemporaryDir> &folder)
{
    report(record.iWorkID, SendText::tr("Encrypting email, please wait..."), kWorkRunning, kWorkChanged);
    const bool packed = m_packer->pack(record, folder);
    if (packed && !isCancelled(record.iWorkID))
        return true;
    if (packed) {
        setSendStatus(record.iMailID, kSendCancelled);
        report(record.iWorkID, SendText::tr("You canceled the task."), kWorkCancelled, kWorkChanged);
        return false;
    }
    setSendStatus(record.iMailID, kSendFailed);
    report(record.iWorkID, SendText::tr("Encrypting email failed."), kWorkFailed, kWorkChanged);
    return false;
}

void CSendMail::recordDelivery(int mailId)
{
    setSendStatus(mailId, kSendSent);
    stepReached(SendStep::DeliveryRecorded);
}

void CSendMail::delivered(const Send_MailInfo_Tag &record)
{
    moveToSentFolder(record);
}

void CSendMail::moveToSentFolder(const Send_MailInfo_Tag &record)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    const unsigned account = static_cast<unsigned>(record.iAccountID);
    const int sent = store->GetAccountSystemFolderID(account, FOLDER_TYPE_SENT);
    if (sent <= 0)
        KelvaneLog().error("account %u has no sent folder: the sent mail %d stays in drafts", account,
                           record.iMailID);
    {
        // The move and the queued server copy are one step: a restart finds both or neither.
        sqlstore::Database *db = GetDataBase();
        sqlstore::Transaction tx = db ? db->write() : sqlstore::Transaction();
        if (sent > 0)
            store->moveMail(static_cast<unsigned>(record.iMailID), static_cast<unsigned>(sent));
        saveImapCopy(record, IMAP_EXECUTE_REPLACE);
        if (tx.ok())
            tx.commit();
    }
    const int drafts = store->GetAccountSystemFolderID(account, FOLDER_TYPE_DRAFTS);
    if (const auto refreshFolder = MailList().refreshFolder) {
        refreshFolder(sent);
        refreshFolder(drafts);
    }
}

void CSendMail::finishDeliveredSends()
{
    std::vector<std::pair<unsigned, unsigned>> mails; // account, mail
    CCMIStorage::getInstance()->getDeliveredDrafts(mails);
    for (const auto &mail : mails) {
        Send_MailInfo_Tag record;
        record.iAccountID = static_cast<int>(mail.first);
        record.iMailID = static_cast<int>(mail.second);
        KelvaneLog().info("mail %u was delivered before its move to sent: moved now", mail.second);
        moveToSentFolder(record);
    }
}

void CSendMail::setSendStepHook(SendStepHook hook)
{
    g_sendStepHook = hook;
}

void CSendMail::stepReached(SendStep step)
{
    if (SendStepHook hook = g_sendStepHook.load())
        hook(step);
}

void CSendMail::saveImapCopy(const Send_MailInfo_Tag &record, IMAP_MAIL_EXECUTE_TYPE type)
{
    if (!AccountMgr::Instance()->IsImap(record.iAccountID))
        return;
    // The command names the mail by its PC flag; the receive pass appends
    // the mail's stored message, so the message is not built again here.
    IMailSender *sender = IMailSender::instance();
    const std::string pcFlag = sender->GernerateImapPCFlag(record.iMailID, record.iAccountID);
    sender->SaveMailToImap(record.iMailID, static_cast<unsigned>(record.iAccountID), std::string(), pcFlag, type);
}

void CSendMail::setSendStatus(int mailId, int status)
{
    if (status == kSendFailed && IsRunningFromUDisk() && !services()->networkReachable())
        ExecNotify(kNotifySend, kSendOffline, nullptr);
    CCMIStorage::getInstance()->SetMailSendStatus(static_cast<unsigned>(mailId), static_cast<unsigned>(status));
}
