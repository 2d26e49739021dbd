#pragma once
// The background-work facade of the GUI: reads the base library's work
// registry (one WorkInfo item per receive, sync, send, import or export job)
// for the task list, counts how items ended, and stops one item or all. It
// listens to the jobs' (9,36) and (9,37) and re-posts them as (4,28) with
// operation 0 (an item was added) or 4 (items changed).
//
// Threads: notify runs on the job's thread; the counters and the latest work
// id are atomics, items are handed out as shared pointers, so the GUI reads
// while jobs run. The counters are as fresh as the last type-9 notification.
//
// Virtual where the account manager's tests stand in a facade of their own.

#include "kelvane/KelvaneGlobal.h"
#include "kelvane/WorkDescription.h"

#include "base/WorkInfo.h"

#include <QSharedPointer>
#include <QString>

#include <atomic>

class KELVANE_EXPORT IWork {
public:
    // Made on the first call and registered for type 9; lives until the end.
    static IWork *instance();

    // Items that belong to an account (every item of the registry).
    int totalNumber();
    int successNumber();
    int failNumber();
    int cancelNumber();
    // Rows of the task list are work numbers.
    int at(int index) { return index; }

    // The item's account (derived once from its folder); -1 when absent.
    virtual int account(int workId);
    // 0 finished, 1 running, 2 failed, 3 cancelled; 2 when absent.
    int currentWorkStatus(int index);
    // tr("error") when absent.
    QString currentWorkDescription(int index);
    // Copies done, total and unit; absent: done and total 0, unit untouched.
    // Always 0.
    int currentProgress(int index, int &done, int &total, QString &unit);
    // Description of the item of the latest type-9 notification; "" when
    // there is none.
    QString currentTitleDescription();
    // That item's status as currentWorkStatus gives it; -1 when there is none.
    int currentTitleStatus();

    // A send item is cancelled only while it runs (and, unless silent, the
    // sender is told); an IMAP item is asked to stop; a POP3 item is
    // cancelled by the POP3 receiver. Absent items: nothing.
    void stop(int index, bool silent);
    // Every item, then the send running now.
    void stopAll();

    // The type-9 handler; context is the facade.
    static void notify(int code, void *data, void *context);

protected:
    IWork() = default;
    virtual ~IWork() = default;
    IWork(const IWork &) = delete;
    IWork &operator=(const IWork &) = delete;

    // Counts finished, failed and cancelled items of the whole registry.
    static void recount();

    static IWork *m_pInstance;

    // 0x7FFFFFF names no item.
    std::atomic<int> m_lastWorkId{0x7FFFFFF};
};
