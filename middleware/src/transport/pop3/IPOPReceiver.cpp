// The core's entry to POP3 receiving and the owner of the received-UID day files.

#include "transport/pop3/IPOPReceiver.h"

#include "transport/pop3/CPop3Impl.h"

#include "base/ProgramFolder.h"
#include "kelvane/AccountMgr.h"
#include "kelvane/MailAccount.h"
#include "pop3/CLogWapper.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#undef POP3_LOG
// Passes the core's requests on to CPop3Impl and keeps the day files of received UIDs, from which
// delete jobs are made. Each request takes its own shared reference from manager(), so the manager
// outlives the request; once shutdown() has taken it away, requests do nothing or answer -1.
// Handlers come back in from their jobs: a UID is noted, then recorded, and cleanUpMailList()
// turns due UIDs into a delete job whose report returns through onMailsDeleted().
#define POP3_LOG(...) CLogWapper scopedLog("CPop3Reciver", "Pop3Reciver", __LINE__, __func__, __VA_ARGS__)

IPOPReceiver *IPOPReceiver::m_pInstance = nullptr;

IPOPReceiver *IPOPReceiver::instance()
{
    // Recursive: starting the manager reads the account manager, whose own
    // start may ask for this receiver again (and gets it, not yet started).
    static std::recursive_mutex creation;
    std::lock_guard<std::recursive_mutex> lock(creation);
    if (!m_pInstance) {
        // The pointer is set before start(), so a nested call finds this object and does not make
        // a second one.
        m_pInstance = new IPOPReceiver;
        m_pInstance->start();
    }
    return m_pInstance;
}

IPOPReceiver::~IPOPReceiver()
{
    shutdown();
}

void IPOPReceiver::start()
{
    // Built before the lock is taken: the constructor takes in the accounts at once, and a call
    // back into manager() on this thread would block on m_mutex, which is not recursive.
    auto manager = std::make_shared<CPop3Impl>(this);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manager = std::move(manager);
}

void IPOPReceiver::shutdown()
{
    std::shared_ptr<CPop3Impl> manager;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // From here on new requests find no manager, while those already running keep their own
        // reference.
        manager.swap(m_manager);
    }
    // A job's handler may hold the manager for a moment (queueing a delete
    // job); the last reference must go here, where ending the library's jobs
    // waits for the running ones.
    while (manager && manager.use_count() > 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Done without m_mutex, since a running job waited for here may itself call manager().
    manager.reset();
}

void IPOPReceiver::shutdownInstance()
{
    // Does not create a receiver just to stop it. The object itself stays, without a manager.
    if (IPOPReceiver *receiver = m_pInstance)
        receiver->shutdown();
}

std::shared_ptr<CPop3Impl> IPOPReceiver::manager() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_manager;
}

int IPOPReceiver::recv(int accountId, int largest)
{
    POP3_LOG("(): accountId = %d, largest = %d", accountId, largest);
    const auto pop = manager();
    // Every negative limit becomes -1, so -5 and -1 ask for the same thing.
    return pop ? pop->recv(accountId, largest < 0 ? -1 : largest) : -1;
}

void IPOPReceiver::unRevcNo(int accountId)
{
    POP3_LOG("(): accountId = %d", accountId);
    // Kind -1 asks for the older mails. The result of starting the job is dropped; the count
    // arrives later through the account's handler.
    if (const auto pop = manager())
        pop->unRevcNo(accountId, -1);
}

void IPOPReceiver::cancel(int accountId, int workId)
{
    POP3_LOG("(): accountId = %d, workId = %d", accountId, workId);
    if (const auto pop = manager())
        pop->cancel(accountId, workId);
}

int IPOPReceiver::list(int accountId, int number)
{
    POP3_LOG("(): accountId = %d, number = %d", accountId, number);
    const auto pop = manager();
    return pop ? pop->list(accountId, number) : -1;
}

void IPOPReceiver::update(const std::vector<int> &accountIds)
{
    POP3_LOG("(): %zu accounts", accountIds.size());
    const auto pop = manager();
    if (!pop)
        return;
    // flush() leaves accounts it already holds as they are, so changed settings need update()
    // first. An id not yet held is taken in by the flush() that follows.
    for (int id : accountIds)
        pop->update(id);
    pop->flush();
}

void IPOPReceiver::flush()
{
    POP3_LOG("()");
    if (const auto pop = manager())
        pop->flush();
}

// There is one slot: a later call replaces callback and context together, and deleteNotify()
// clears them whatever callback it is given.
void IPOPReceiver::addNotify(NotifyCallback callback, void *context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facadeCallback = callback;
    m_facadeContext = context;
}

void IPOPReceiver::deleteNotify(NotifyCallback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facadeCallback = nullptr;
    m_facadeContext = nullptr;
}

void IPOPReceiver::addAccountNotify(NotifyCallback callback, void *context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = callback;
    m_context = context;
}

void IPOPReceiver::deleteAccountNotify()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = nullptr;
    m_context = nullptr;
}

// For program folder /app and account 7 this gives /app/maillist/7, made if absent. The path is
// returned even when making it fails, and is empty only when the program folder is unknown.
std::string IPOPReceiver::mailListPath(int accountId)
{
    const std::string program = ProgramFolder();
    if (program.empty())
        return std::string();
    const std::string path = program + "/maillist/" + std::to_string(accountId);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    return path;
}

bool IPOPReceiver::recordReceivedUid(int accountId, const std::string &uid)
{
    return pop3days::appendUid(mailListPath(accountId), uid, now());
}

bool IPOPReceiver::noteHandedUid(int accountId, const std::string &uid)
{
    return pop3days::noteHanded(mailListPath(accountId), uid);
}

int IPOPReceiver::repairDayFiles(int accountId, const std::vector<std::string> &stored)
{
    return pop3days::repairHanded(mailListPath(accountId), stored, now());
}

void IPOPReceiver::markJobDay(int accountId)
{
    pop3days::touchDay(mailListPath(accountId), now());
}

void IPOPReceiver::cleanUpMailList(int accountId)
{
    POP3_LOG("(): accountId = %d", accountId);
    MailAccount account;
    // Without the account's record there is no keep-days value to go by, so nothing is listed for
    // deletion.
    if (AccountMgr::Instance()->Get(accountId, account) != 0)
        return;
    const std::vector<std::string> uids = m_dayFiles.cleanUp(accountId, mailListPath(accountId), account.iKeepDays);
    if (!uids.empty())
        startDeleteJob(accountId, uids);
}

void IPOPReceiver::onMailsDeleted(int accountId, const std::vector<std::string> &uids)
{
    POP3_LOG("(): accountId = %d, %zu handed back", accountId, uids.size());
    // Only the UIDs handed back here are reported to the day files; starting a delete job settles
    // nothing yet.
    m_dayFiles.onMailsDeleted(accountId, uids);
}

void IPOPReceiver::cleanUpAllAccounts()
{
    POP3_LOG("()");
    std::vector<MailAccount> accounts;
    AccountMgr::Instance()->GetAllBySeq(accounts);
    for (const MailAccount &account : accounts) {
        // Public accounts are skipped, and the protocol must match "POP" exactly.
        if (!account.bPublic && account.sProtocolType == "POP")
            cleanUpMailList(account.iID);
    }
}

// A delete job that cannot start leaves the days pending: the next clean-up
// lists them again, so nothing is lost.
void IPOPReceiver::startDeleteJob(int accountId, const std::vector<std::string> &uids)
{
    if (const auto pop = manager())
        pop->del(accountId, uids);
}

// Recording, repairing and marking a day all take their time from here, so they agree on which day
// it is.
std::time_t IPOPReceiver::now() const
{
    return std::time(nullptr);
}
