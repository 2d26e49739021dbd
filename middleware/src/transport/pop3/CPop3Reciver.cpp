// One POP3 account's handler: received messages into the store, the job's
// work item and the notifications of POP3 receiving.

#include "transport/pop3/CPop3Reciver.h"

#include "accounts/LoginProbe.h"

#include "transport/pop3/CPop3StatEvent.h"
#include "transport/pop3/IPOPReceiver.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/MailDesc.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"
#include "pop3/CLogWapper.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#undef POP3_LOG
// Turns the callbacks of a library job into store records, work item changes and notifications.
// Email_search_callback answers with the UIDs stored whole, Email_receive_callback sorts the
// reports by type and sends messages to Email_store, and onDone closes a receive and starts the
// day-file clean-up. Statistics and list answers go to CPop3StatEvent instead, where a waiter on
// another thread takes them. The work item is looked up by id in each callback and may be gone, so
// it is tested before use.
#define POP3_LOG(...) CLogWapper scopedLog("CPop3Reciver", "Pop3Reciver", __LINE__, __func__, __VA_ARGS__)

namespace {

// Atomic, because one thread may set the hook while a job thread reads it; null means that no hook
// is set.
std::atomic<CPop3Reciver::StoreStepHook> g_storeStepHook{nullptr};

void storeStepReached(CPop3Reciver::StoreStep step)
{
    // Loaded once into a local, so the pointer that was tested is the one called even if the hook
    // is cleared in between.
    if (CPop3Reciver::StoreStepHook hook = g_storeStepHook.load())
        hook(step);
}

void postWorkChanged(int workId)
{
    ExecNotify(kNotifyWorkItem, kWorkChanged, &workId);
}

// The work id travels as eventNumber, and folderId is fixed at -1. The count is the library's own
// number, except in progress reports, which send -1.
void postUnsyncCount(int accountId, int workId, int count)
{
    UnsyncCountData data;
    data.accountId = accountId;
    data.eventNumber = workId;
    data.folderId = -1;
    data.count = count;
    ExecNotify(kNotifyUnsync, kUnsyncCountChanged, &data);
}

// The texts of the receive's work item, in the window's language.
struct Pop3Text {
    // The macro's argument is the context under which tr() looks the texts up, so translations
    // filed under IPOPReceiver are found from this helper.
    Q_DECLARE_TR_FUNCTIONS(IPOPReceiver)
};

void setItem(const QSharedPointer<WorkInfo> &item, int status, const QString &description)
{
    item->setTextAndStatus(description, status);
}

// An int32 of a receive report; 0 when the library handed none.
int32_t readInt(const void *data)
{
    // Copied as bytes, since the untyped pointer need not be aligned for an int32.
    int32_t value = 0;
    if (data)
        std::memcpy(&value, data, sizeof value);
    return value;
}

} // namespace

void CPop3Reciver::setStoreStepHook(StoreStepHook hook)
{
    g_storeStepHook = hook;
}

CPop3Reciver::CPop3Reciver(IPOPReceiver *receiver, int accountId) : m_receiver(receiver), m_accountId(accountId)
{
}

int CPop3Reciver::accountId()
{
    return m_accountId;
}

void CPop3Reciver::Email_status_callback(bool online)
{
    POP3_LOG("(): accountId = %d, online = %d", m_accountId, online ? 1 : 0);
    if (m_bNotify)
        ExecNotify(kNotifyMail, kPop3Online, &online);
}

void CPop3Reciver::Email_excption_callback(int workId, int code, const std::string &text)
{
    POP3_LOG("(): accountId = %d, workId = %d, code = %d, text = %s", m_accountId, workId, code, text.c_str());
    // Posted whatever m_bNotify says: ok = false ends the waiter's waitFor() at once, where
    // silence would hold it until its time-out.
    if (code == STAT_FAILD) {
        // The waiter learns that no answer comes, not an earlier account's.
        CPop3StatEvent::instance()->postAnswer(m_accountId, false, 0, 0);
    }
    const QSharedPointer<WorkInfo> item = WorkInfoAt(workId);
    if (m_bNotify && item) {
        switch (code) {
        case LNK_ERROR: setItem(item, kWorkFailed, Pop3Text::tr("The server closed the connection")); break;
        case VERITIFY_URL: setItem(item, kWorkFailed, Pop3Text::tr("Wrong server address")); break;
        case VERITIFY_USC: setItem(item, kWorkFailed, Pop3Text::tr("The server address does not match the mail address")); break;
        // A refused login also raises a login notification; the item takes its text from the same
        // data, so both show the same words.
        case VERITIFY_USCA: {
            LoginFailData data;
            data.accountId = m_accountId;
            data.code = kLoginWrongPassword;
            data.text = ShownLoginText(LoginRefusedText());
            ExecNotify(kNotifyLogin, kLoginRejected, &data);
            setItem(item, kWorkFailed, data.text);
            break;
        }
        case LOGOUT_FAILD: setItem(item, kWorkFailed, Pop3Text::tr("Logging out failed: please check the network connection")); break;
        case REVC_FAILD_TOTAL: setItem(item, kWorkFailed, Pop3Text::tr("Reading the list of mails failed")); break;
        // A cancelled job ends as done, not as failed.
        case CANCEL_OK: setItem(item, kWorkDone, Pop3Text::tr("Cancelled")); break;
        default: break; // logged only
        }
    }
    // Runs for every code, also for those that are only logged, so a listener may be told of a
    // change when the item is as it was.
    postWorkChanged(workId);
}

void CPop3Reciver::Email_proccess_callback(int workId, int total, int done, int64_t number, int64_t size)
{
    POP3_LOG("(): accountId = %d, workId = %d, %d of %d, number = %lld, size = %lld", m_accountId, workId, done,
             total, static_cast<long long>(number), static_cast<long long>(size));
    if (const QSharedPointer<WorkInfo> item = WorkInfoAt(workId)) {
        item->done = done;
        item->total = total;
        setItem(item, kWorkRunning, Pop3Text::tr("Receiving mail, please wait..."));
    }
    postWorkChanged(workId);
    postUnsyncCount(m_accountId, workId, -1);
}

// What data and size mean depends on type: the bytes and length of a message, an int32 with a
// second number in size, a list of UIDs, or an entry array with its count in size. Each case must
// therefore read data only in its own form, and the cases that read it accept null.
long CPop3Reciver::Email_receive_callback(int workId, int type, void *data, long size, const std::string &uid)
{
    POP3_LOG("(): accountId = %d, workId = %d, type = %d, size = %ld", m_accountId, workId, type, size);
    switch (type) {
    case RECV_AUTH:
        scopedLog.format("(): logged in: %d", readInt(data));
        break;
    case RECV_MAIL:
        return Email_store(data, size, uid) ? size : 0;
    case RECV_UNRECEIVED:
        if (m_bNotify) {
            postUnsyncCount(m_accountId, workId, readInt(data));
            // Here size works as a marker: 0 resets the progress and announces that the list is
            // read, while another value posts the count alone.
            if (size == 0) {
                if (const QSharedPointer<WorkInfo> item = WorkInfoAt(workId)) {
                    item->done = 0;
                    item->total = 0;
                    setItem(item, kWorkRunning, Pop3Text::tr("The list of mails is read"));
                }
                postWorkChanged(workId);
            }
        }
        break;
    case RECV_PHASE:
        // A job can still report after its account has left the account manager; its item is then
        // left alone.
        if (m_bNotify && AccountMgr::Instance()->IsExist(m_accountId)) {
            if (const QSharedPointer<WorkInfo> item = WorkInfoAt(workId)) {
                item->done = 0;
                item->total = 0;
                QString text = item->getDescription(); // another phase keeps the text it had
                switch (readInt(data)) {
                case 0: text = Pop3Text::tr("Downloading the list of mails, please wait..."); break;
                case 1: text = Pop3Text::tr("Reading the list of mails, please wait..."); break;
                case 2: text = Pop3Text::tr("Receiving mail, please wait..."); break;
                default: break;
                }
                setItem(item, kWorkRunning, text);
            }
            postWorkChanged(workId);
        }
        break;
    case RECV_DONE:
        onDone(workId, readInt(data), size);
        break;
    // A null list is passed on as an empty vector, so the receiver hears of the report either way.
    case RECV_DELETED: {
        std::vector<std::string> back;
        if (data) {
            const auto &uids = *static_cast<const std::list<std::string> *>(data);
            back.assign(uids.begin(), uids.end());
        }
        m_receiver->onMailsDeleted(m_accountId, back);
        break;
    }
    case RECV_STAT: {
        // The total size comes as two 32-bit halves, the low one first: words 5 and 1 give 1 *
        // 4294967296 + 5 = 4294967301. Without data both stay 0.
        uint32_t words[2] = {0, 0};
        if (data)
            std::memcpy(words, data, sizeof words);
        CPop3StatEvent::instance()->postAnswer(m_accountId, true, static_cast<int>(size),
                                           (static_cast<uint64_t>(words[1]) << 32) | words[0]);
        break;
    }
    case RECV_LIST: {
        // Entries of two 64-bit words (number, size), read only as far as
        // the stated count.
        uint64_t total = 0;
        // Null data or a size below 1 counts as no entries; an answer of 0 messages and 0 bytes is
        // still posted, so the waiter is not left waiting.
        const long count = data && size > 0 ? size : 0;
        const auto *bytes = static_cast<const unsigned char *>(data);
        for (long i = 0; i < count; ++i) {
            uint64_t entrySize = 0;
            // Each entry takes 16 bytes and its size starts at byte 8, so entry 2 is read from
            // bytes 40 to 47.
            std::memcpy(&entrySize, bytes + i * 16 + 8, sizeof entrySize);
            total += entrySize;
        }
        CPop3StatEvent::instance()->postAnswer(m_accountId, true, static_cast<int>(count), total);
        break;
    }
    case RECV_COUNT:
        scopedLog.format("(): %d messages on the server", readInt(data));
        break;
    case RECV_LOGOUT:
        scopedLog.format("(): logged out");
        break;
    default:
        scopedLog.format("(): unknown report");
        break;
    }
    return size;
}

// Closes a job's reports. Nothing is posted or cleaned up for an account that no longer exists, as
// its settings and folder can't be relied on.
void CPop3Reciver::onDone(int workId, int remaining, long received)
{
    if (!AccountMgr::Instance()->IsExist(m_accountId))
        return;
    // With received at -1 only the remaining count is passed on: the item stays as it is, and no
    // stored-mail notification, day mark or clean-up follows.
    if (received == -1) {
        postUnsyncCount(m_accountId, workId, remaining);
        return;
    }
    // A remaining count of 0 gives the plain text, while 3 gives "Mail received, 3 not received
    // yet".
    if (const QSharedPointer<WorkInfo> item = WorkInfoAt(workId))
        setItem(item, kWorkDone,
                remaining < 1 ? Pop3Text::tr("Mail received")
                              : Pop3Text::tr("Mail received, %1 not received yet").arg(remaining));
    postUnsyncCount(m_accountId, workId, remaining);
    postWorkChanged(workId);
    int account = m_accountId;
    ExecNotify(kNotifyStored, kAccountMailStored, &account);
    // Today is marked before the clean-up reads the day files. The clean-up may in turn start a
    // delete job for this same account, from inside the running job's callback.
    m_receiver->markJobDay(m_accountId);
    m_receiver->cleanUpMailList(m_accountId);
}

// Answers with the stored UIDs less those whose record has no content: with a, b and c stored and
// b incomplete, the library gets a and c, so b can be received again.
void CPop3Reciver::Email_search_callback(std::list<std::string> &uids)
{
    POP3_LOG("(): accountId = %d", m_accountId);
    CCMIStorage *store = CCMIStorage::getInstance();
    std::vector<std::string> stored;
    store->getAllMailUid(static_cast<unsigned>(m_accountId), stored);
    // A record without its content file is not a stored message: the next
    // copy of it completes the record.
    std::vector<unsigned> incomplete;
    store->getOnlyDownLoadHead(static_cast<unsigned>(m_accountId), incomplete);
    std::set<std::string> missing;
    for (unsigned id : incomplete) {
        std::string uid;
        // A record whose UID can't be read or is empty has nothing to match against the stored
        // list, so it takes no part in the filter.
        if (store->getMailServerUid(id, uid) == 0 && !uid.empty())
            missing.insert(uid);
    }
    std::vector<std::string> whole;
    whole.reserve(stored.size());
    for (std::string &uid : stored)
        if (!missing.count(uid))
            whole.push_back(std::move(uid));
    // A message stored by a job that died before its day-file line is stored all the same;
    // its line is written now, so the keep-days rule still deletes it on the server.
    const int repaired = m_receiver->repairDayFiles(m_accountId, whole);
    // Appended, so entries already in the list stay. The strings are moved out of `whole`, which
    // is why the repair has to run before this line.
    uids.insert(uids.end(), std::make_move_iterator(whole.begin()), std::make_move_iterator(whole.end()));
    scopedLog.format("(): %zu stored, %zu without content, %d day-file lines repaired", uids.size(),
                     missing.size(), repaired);
}

// Nothing of the message is recorded before the store has committed it with
// its content file: a UID in a day file is due for deletion on the server,
// and a message the store refused must stay there to be offered again.
bool CPop3Reciver::Email_store(const void *data, long size, const std::string &uid)
{
    storeStepReached(StoreStep::HandedOver);
    CCMIStorage *store = CCMIStorage::getInstance();
    // Looked up before anything is noted or stored: without an inbox the message has no place to
    // go, and false leaves it on the server.
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(m_accountId), FOLDER_TYPE_INBOX);
    if (inbox < 0) {
        POP3_LOG(": Acc_Name[%s][%d],folder_id[%d],size[%ld] get storage id faild",
                 AccountMgr::Instance()->GetAccountName(m_accountId).c_str(), m_accountId, inbox, size);
        return false;
    }
    if (!data || size <= 0)
        return false;
    MailDesc desc;
    desc.iKind = 1;
    desc.iFolderID = inbox;
    desc.iMode = 1;
    desc.iSize = static_cast<int>(size);
    desc.sUID = uid;
    // The note must come before the store gets the message. If the process ends between the commit
    // and the day-file line, the repair in a later search relies on this note. A failed note is
    // logged, and the message is stored all the same.
    if (!m_receiver->noteHandedUid(m_accountId, uid))
        POP3_LOG("(): accountId = %d: the UID handed to the store could not be noted", m_accountId);
    // The string is built with an explicit length, so zero bytes inside the message do not cut it
    // short.
    const int mailId = store->addNewMail(std::string(static_cast<const char *>(data), static_cast<size_t>(size)),
                                         &desc);
    // A refused message returns before its UID reaches a day file, so it never becomes due for
    // deletion on the server.
    if (mailId <= 0) {
        POP3_LOG("(): accountId = %d, size = %ld: not stored (%d), left on the server", m_accountId, size, mailId);
        return false;
    }
    // A failed day-file line does not undo the store: the result stays true, and the only effect
    // is that the server's copy is kept.
    if (!m_receiver->recordReceivedUid(m_accountId, uid))
        POP3_LOG("(): accountId = %d, mail %d: its UID is in no day file, the server keeps it", m_accountId, mailId);
    storeStepReached(StoreStep::UidRecorded);
    // Announced only after the commit, when mailId names a record that listeners can look up.
    SyncChangeData change;
    change.operation = kIdsAdded;
    change.mails.emplace_back(inbox, mailId);
    ExecNotify(kNotifySync, kSyncChanged, &change);
    return true;
}
