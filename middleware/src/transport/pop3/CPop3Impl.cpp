// The pop3 library's account manager as the core uses it.

#include "transport/pop3/CPop3Impl.h"

#include "accounts/IPubControl.h"
#include "transport/pop3/CPop3Update.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/MailAccount.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"
#include "pop3/CLogWapper.h"
#include "pop3/cmpop3Account.h"

#include <QCoreApplication>
#include <QObject>

#include <list>

#undef POP3_LOG
// Forwards the core's POP3 requests to the library's account objects, which are looked up by
// account id in the keeper. Nearly every request logs its arguments and then runs a small job
// through one helper that holds the accounts lock, so an account is used only while it is locked.
// Refreshing an account is the exception in shape: it locks twice, with the settings read in
// between. The macro declares a local named scopedLog, which the methods pass on to the helper, so
// it has to come before that call in the same scope.
#define POP3_LOG(...) CLogWapper scopedLog("CPop3Reciver", "Pop3Impl", __LINE__, __func__, __VA_ARGS__)

CPop3Impl::CPop3Impl(IPOPReceiver *receiver) : m_receiver(receiver)
{
    m_keeper = std::make_unique<CPop3Update>(this);
}

CPop3Impl::~CPop3Impl() = default;

// Looks the account up and runs the job with the lock held until the job returns, so the pointer
// must not be kept beyond it. An unknown id is logged and gives -1 without running the job;
// otherwise the job's own result is passed on.
template <typename Job>
int CPop3Impl::withAccount(int accountId, CLogWapper &log, Job job)
{
    auto lock = m_keeper->lockAccounts();
    cmpop3Account *account = m_keeper->find(accountId);
    if (!account) {
        log.format("(): can't find user");
        return -1;
    }
    return job(account);
}

int CPop3Impl::recv(int accountId, int largest)
{
    POP3_LOG("(): accountId = %d, largest = %d", accountId, largest);
    return withAccount(accountId, scopedLog, [&](cmpop3Account *account) {
        // Made only once the account is found, so an unknown id leaves no work item behind. The
        // item is filled and announced before the library is given its id, so listeners hear of it
        // before the job is handed over.
        int workId = NewWorkInfo(accountId, QObject::tr("package"), 0, 0);
        if (QSharedPointer<WorkInfo> item = WorkInfoAt(workId)) {
            item->done = 0;
            item->total = 0;
            item->setDescription(QCoreApplication::translate("IPOPReceiver", "Waiting for the start of the task, please wait..."));
        }
        ExecNotify(kNotifyWorkItem, kWorkCreated, &workId);
        Email_receive(account, workId, largest, 1);
        // Says only that the account was found and the request handed on, not that mail has
        // arrived.
        return 0;
    });
}

int CPop3Impl::unRevcNo(int accountId, int kind)
{
    POP3_LOG("(): accountId = %d, kind = %d", accountId, kind);
    return withAccount(accountId, scopedLog, [&](cmpop3Account *account) {
        return Email_count(account, -1, kind);
    });
}

int CPop3Impl::del(int accountId, const std::vector<std::string> &uids)
{
    POP3_LOG("(): accountId = %d, %zu uids", accountId, uids.size());
    return withAccount(accountId, scopedLog, [&](cmpop3Account *account) {
        // The library takes a list, so the UIDs are copied over in their given order; the job's
        // return value is the library's own.
        return Email_delete(account, -1, std::list<std::string>(uids.begin(), uids.end()));
    });
}

int CPop3Impl::cancel(int accountId, int workId)
{
    POP3_LOG("(): accountId = %d, workId = %d", accountId, workId);
    return withAccount(accountId, scopedLog, [&](cmpop3Account *account) {
        Email_cancel(account, workId);
        return 0;
    });
}

// The statistics job reports with work id -1: 0 would name the first work
// item of the registry, which belongs to some other job.
int CPop3Impl::stat(int accountId)
{
    POP3_LOG("(): accountId = %d", accountId);
    return withAccount(accountId, scopedLog, [&](cmpop3Account *account) {
        Email_stat(account, -1, 0);
        return 0;
    });
}

int CPop3Impl::list(int accountId, int number)
{
    POP3_LOG("(): accountId = %d, number = %d", accountId, number);
    return withAccount(accountId, scopedLog, [&](cmpop3Account *account) {
        Email_list(account, number, 1000, 0);
        return 0;
    });
}

int CPop3Impl::AutoRecvTime(int accountId, int minutes)
{
    POP3_LOG("(): accountId = %d, minutes = %d", accountId, minutes);
    return withAccount(accountId, scopedLog, [&](cmpop3Account *account) {
        setAutoRevcTime(account, minutes);
        return 0;
    });
}

void CPop3Impl::update(int accountId)
{
    POP3_LOG("(): accountId = %d", accountId);
    std::string user;
    // Copies the user name out and lets the lock go again, so that reading the account records and
    // refreshing a password do not hold up other requests. An unknown account ends the update
    // here.
    if (withAccount(accountId, scopedLog, [&user](cmpop3Account *account) {
            user = account->getUserName();
            return 0;
        })
        != 0)
        return;
    std::vector<MailAccount> accounts;
    AccountMgr::Instance()->GetAllBySeq(accounts);
    for (MailAccount &record : accounts) {
        // The record must agree in id and user name and must not be IMAP; with no such record the
        // library's account keeps its settings.
        if (record.sAccount != user || record.IsImap() || record.iID != accountId)
            continue;
        // The password refresh asks the web service: not under the lock.
        if (record.bPublic)
            IPubControl::instance()->flush(&record);
        auto lock = m_keeper->lockAccounts();
        // Looked up afresh because the lock was free meanwhile and the account may have gone; the
        // earlier pointer was deliberately not kept.
        cmpop3Account *account = m_keeper->find(accountId);
        if (!account)
            return;
        account->setUrl(record.sRecServer);
        account->setUrlPort(record.iRecPort);
        account->setUserPwd(record.sPassword);
        // An interval of 15 with timed receive on passes 15; with it off, 0 is passed whatever
        // interval is stored.
        account->support_ssl(record.bRecSSL);
        // Timed receive switched off stops the library's own jobs too.
        setAutoRevcTime(account, record.bTimedReceive ? record.iReceiveInterval : 0);
        return;
    }
}

void CPop3Impl::flush()
{
    POP3_LOG("()");
    m_keeper->method();
}
