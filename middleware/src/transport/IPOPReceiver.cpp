// The POP3 receiver's part that the account manager uses.

#include "transport/IPOPReceiver.h"

#include "udisk/CPop3StatEvent.h"

#include "base/ProgramFolder.h"
#include "kelvane/AccountMgr.h"
#include "kelvane/MailAccount.h"

#include <filesystem>
#include <system_error>

IPOPReceiver *IPOPReceiver::m_pInstance = nullptr;

IPOPReceiver *IPOPReceiver::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new IPOPReceiver;
    return m_pInstance;
}

void IPOPReceiver::update(const std::vector<int> &)
{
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

void IPOPReceiver::cancel(int, int)
{
}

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

// Until POP3 receiving is built, a request starts nothing and no count comes.
int IPOPReceiver::recv(int, int)
{
    return 0;
}

void IPOPReceiver::unRevcNo(int)
{
}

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

bool IPOPReceiver::recordReceivedUid(int accountId, const std::string &uid)
{
    return pop3days::appendUid(mailListPath(accountId), uid, now());
}

void IPOPReceiver::markJobDay(int accountId)
{
    pop3days::touchDay(mailListPath(accountId), now());
}

void IPOPReceiver::cleanUpMailList(int accountId)
{
    MailAccount account;
    if (AccountMgr::Instance()->Get(accountId, account) != 0)
        return;
    const std::vector<std::string> uids = m_dayFiles.cleanUp(accountId, mailListPath(accountId), account.iKeepDays);
    if (!uids.empty())
        startDeleteJob(accountId, uids);
}

void IPOPReceiver::onMailsDeleted(int accountId, const std::vector<std::string> &uids)
{
    m_dayFiles.onMailsDeleted(accountId, uids);
}

void IPOPReceiver::cleanUpAllAccounts()
{
    std::vector<MailAccount> accounts;
    AccountMgr::Instance()->GetAllBySeq(accounts);
    for (const MailAccount &account : accounts) {
        if (!account.bPublic && account.sProtocolType == "POP")
            cleanUpMailList(account.iID);
    }
}

// Until the POP3 engine's delete job is bound, no delete starts; the pending
// days stay until the next clean-up, so nothing is lost.
void IPOPReceiver::startDeleteJob(int, const std::vector<std::string> &)
{
}

std::time_t IPOPReceiver::now() const
{
    return std::time(nullptr);
}

void IPOPReceiver::list(int, int)
{
    // Nothing can count a POP3 mailbox until the receiving is built: the
    // pending request gets its answer at once, as no measurement.
    CPop3StatEvent &event = CPop3StatEvent::instance();
    event.answer(event.pending(), false, 0, 0);
}
