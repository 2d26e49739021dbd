// The background-work facade: the registry as the task list reads it, the
// stop commands, and the description texts every job sets.

#include "kelvane/IWork.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/IMailSender.h"
#include "kelvane/NotifyCodes.h"
#include "transport/pop3/IPOPReceiver.h"
#include "transport/send/CSendMail.h"

#include "base/Notify.h"

#include <QCoreApplication>

#include <mutex>

namespace {

// Atomic because recount writes them on whichever thread raised the notice while others read them
// without a lock. Each value is whole by itself, but three separate reads may mix two recounts.
std::atomic<int> g_successCount{0};
std::atomic<int> g_failCount{0};
std::atomic<int> g_cancelCount{0};

// The texts of this file, in the translation context IWork.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(IWork)
};

} // namespace

IWork *IWork::m_pInstance = nullptr;

IWork *IWork::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance) {
        m_pInstance = new IWork;
        // Registered under the lock and only on creation, so each notice is handled once. The
        // counts and the last work id are not kept up before the first call of instance().
        AddNotify(kNotifyWorkItem, &IWork::notify, m_pInstance);
    }
    return m_pInstance;
}

int IWork::totalNumber()
{
    return WorkInfoTotalNumberWithAccount();
}

int IWork::successNumber()
{
    return g_successCount;
}

int IWork::failNumber()
{
    return g_failCount;
}

int IWork::cancelNumber()
{
    return g_cancelCount;
}

int IWork::account(int workId)
{
    QSharedPointer<WorkInfo> item = WorkInfoAt(workId);
    if (!item)
        return -1;
    // An item that knows only its folder gets its account on the first request, and the result is
    // stored in the item for later calls.
    if (item->accountId == -1)
        item->accountId = AccountMgr::Instance()->toAccountID(item->folderId);
    return item->accountId;
}

int IWork::currentWorkStatus(int index)
{
    QSharedPointer<WorkInfo> item = WorkInfoAt(index);
    // A missing item reads as status 2, which recount counts as failed.
    return item ? item->status.load() : 2;
}

QString IWork::currentWorkDescription(int index)
{
    QSharedPointer<WorkInfo> item = WorkInfoAt(index);
    return item ? item->getDescription() : Text::tr("error");
}

int IWork::currentProgress(int index, int &done, int &total, QString &unit)
{
    QSharedPointer<WorkInfo> item = WorkInfoAt(index);
    if (!item) {
        done = 0;
        total = 0;
        return 0;
    }
    done = item->done;
    total = item->total;
    unit = item->unit;
    return 0;
}

QString IWork::currentTitleDescription()
{
    // m_lastWorkId is the work named by the latest notice, so the title follows whichever job
    // reported last.
    QSharedPointer<WorkInfo> item = WorkInfoAt(m_lastWorkId);
    return item ? item->getDescription() : QString("");
}

int IWork::currentTitleStatus()
{
    QSharedPointer<WorkInfo> item = WorkInfoAt(m_lastWorkId);
    return item ? item->status.load() : -1;
}

void IWork::stop(int index, bool silent)
{
    QSharedPointer<WorkInfo> item = WorkInfoAt(index);
    if (!item)
        return;
    // Kind 1 is cancelled through the mail sender's code. For other work the account decides: an
    // IMAP job is stopped through its own item, and the rest goes to the POP receiver with account
    // and work id.
    if (item->kind != 1) {
        const int accountId = account(index);
        if (AccountMgr::Instance()->IsImap(accountId))
            item->stop();
        else
            IPOPReceiver::instance()->cancel(accountId, index);
        return;
    }
    if (!CSendMail::cancelWork(index))
        return;
    if (!silent)
        IMailSender::instance()->stopCurrentSend(index);
}

void IWork::stopAll()
{
    // The total is read again on each pass, so the loop follows a registry that grows or shrinks
    // while jobs are being stopped.
    for (int i = 0; i < WorkInfoTotalNumberWithAccount(); ++i)
        stop(i, false);
    IMailSender::instance()->stopCurrentSend(0);
}

// Counts from scratch at every notice, so repeated notices about one job cannot count it twice.
// Statuses 0, 0, 2, 1, 3 give two successes, one failure and one cancellation; status 1 is in none
// of the counts.
void IWork::recount()
{
    const int n = WorkInfoTotalNumber();
    int success = 0, fail = 0, cancel = 0;
    for (int i = 0; i < n; ++i) {
        QSharedPointer<WorkInfo> item = WorkInfoAt(i);
        if (!item)
            continue;
        switch (item->status.load()) {
        case 0: ++success; break;
        case 2: ++fail; break;
        case 3: ++cancel; break;
        default: break;
        }
    }
    g_successCount = success;
    g_failCount = fail;
    g_cancelCount = cancel;
}

void IWork::notify(int code, void *data, void *context)
{
    if (!context)
        return;
    auto *self = static_cast<IWork *>(context);
    // Stored before the code is checked, so a notice with any other code also changes which work
    // the title shows.
    if (data)
        self->m_lastWorkId = *static_cast<int *>(data);
    if (code != kWorkCreated && code != kWorkChanged)
        return;
    // The counts are renewed before the list notice goes out, so a receiver that reads them in its
    // handler gets the new numbers.
    recount();
    NotifyIdList list;
    list.operation = code == kWorkCreated ? 0 : 4;
    ExecNotify(kNotifyWorkList, kWorkListChanged, &list);
}
