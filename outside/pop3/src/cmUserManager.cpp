/*
 * Gives each account a worker with its own job thread and passes requests on to it. The Email_
 * calls other than Email_cancel fill a Job, look the worker up by the account's address and queue
 * the job: 0 means queued, -1 an unknown account, and results come later through the account's
 * handler. m_mutex guards the map and the time-out. shutdown() is called without it, because it
 * waits for a job thread that would block forever if its handler called the manager meanwhile.
 */
#include "pop3/cmUserManager.h"

#include "Pop3Worker.h"
#include "pop3/cmUserAccount.h"

cmUserManager::cmUserManager() = default;

cmUserManager::~cmUserManager()
{
    std::map<cmUserAccount *, std::shared_ptr<Pop3Worker>> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (auto &entry : workers)
        entry.second->shutdown();
}

// The shared pointer keeps the worker alive for the caller even if delete_account() erases the
// entry meanwhile. The address is only compared, so a null one simply finds nothing.
std::shared_ptr<Pop3Worker> cmUserManager::find(cmUserAccount *account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_workers.find(account);
    return found == m_workers.end() ? nullptr : found->second;
}

int cmUserManager::add_account(cmUserAccount *account)
{
    if (!account)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second worker for the same address would delete the account twice.
    if (m_workers.count(account))
        return -1;
    auto worker = std::make_shared<Pop3Worker>(std::unique_ptr<cmUserAccount>(account), m_timeout);
    worker->start();
    m_workers.emplace(account, std::move(worker));
    return 0;
}

int cmUserManager::delete_account(cmUserAccount *account)
{
    std::shared_ptr<Pop3Worker> worker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_workers.find(account);
        if (found == m_workers.end())
            return -1;
        worker = std::move(found->second);
        m_workers.erase(found);
    }
    worker->shutdown(); // the account goes with the last reference to its worker
    return 0;
}

int cmUserManager::setAutoRevcTime(cmUserAccount *account, int minutes)
{
    auto worker = find(account);
    if (!worker)
        return -1;
    worker->setAutoInterval(minutes);
    return 0;
}

void cmUserManager::setTimeout(int seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // At least one second: 0 and -5 both become 1. The value is kept for accounts added later and
    // given to the present workers.
    m_timeout = seconds < 1 ? 1 : seconds;
    for (auto &entry : m_workers)
        entry.second->setTimeout(m_timeout);
}

namespace {

int queue(const std::shared_ptr<Pop3Worker> &worker, Pop3Worker::Job job)
{
    if (!worker)
        return -1;
    worker->enqueue(std::move(job));
    return 0;
}

} // namespace

int cmUserManager::Email_count(cmUserAccount *account, int workId, int kind)
{
    Pop3Worker::Job job;
    job.kind = Pop3Worker::Job::Count;
    job.workId = workId;
    job.number = kind;
    return queue(find(account), std::move(job));
}

int cmUserManager::Email_receive(cmUserAccount *account, int workId, int largest, int)
{
    Pop3Worker::Job job;
    job.kind = Pop3Worker::Job::Receive;
    job.workId = workId;
    job.number = largest;
    return queue(find(account), std::move(job));
}

int cmUserManager::Email_stat(cmUserAccount *account, int workId, int)
{
    Pop3Worker::Job job;
    job.kind = Pop3Worker::Job::Stat;
    job.workId = workId;
    return queue(find(account), std::move(job));
}

// The job keeps the default work id -1; the last two parameters are ignored.
int cmUserManager::Email_list(cmUserAccount *account, int number, int, int)
{
    Pop3Worker::Job job;
    job.kind = Pop3Worker::Job::List;
    job.number = number;
    return queue(find(account), std::move(job));
}

int cmUserManager::Email_delete(cmUserAccount *account, int workId, const std::list<std::string> &uids)
{
    Pop3Worker::Job job;
    job.kind = Pop3Worker::Job::Delete;
    job.workId = workId;
    job.uids = uids;
    return queue(find(account), std::move(job));
}

int cmUserManager::Email_cancel(cmUserAccount *account, int workId)
{
    auto worker = find(account);
    if (!worker)
        return -1;
    worker->cancel(workId);
    return 0;
}
