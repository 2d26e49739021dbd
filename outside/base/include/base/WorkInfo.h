#pragma once
// The background-work registry: every long-running job of the core (receive,
// synchronisation, send, import, export) owns one WorkInfo item, which the task
// list reads. Items are numbered from 0 in creation order and never removed.

#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <mutex>
#include <utility>

// A work item's status as every reader sees it (0 finished, 1 running, 2
// failed, 3 cancelled). Only its item writes it, together with the item's
// text (WorkInfo::setTextAndStatus), so no reader meets a status beside the
// text of another state.
class WorkStatus {
public:
    operator int() const { return m_value.load(); }
    int load() const { return m_value.load(); }

    WorkStatus(const WorkStatus &) = delete;
    WorkStatus &operator=(const WorkStatus &) = delete;

private:
    friend class WorkInfo;
    explicit WorkStatus(int value) : m_value(value) {}
    std::atomic<int> m_value;
};

class WorkInfo {
public:
    WorkInfo(int workId, int folderId, const QString &unit, int kind, int mailId);

    // The members below are read and written directly by the jobs and the
    // work facade; their order is part of the interface.
    const int workId;         // the item's own number
    int folderId;             // a folder of the job's account (or the account itself)
    int mailId;               // for a send job, the mail being sent
    int kind;                 // 1 send job, other values receive and other jobs
    QString unit;             // unit of total/done ("byte" counts bytes)
    std::atomic<int> total{0};
    std::atomic<int> done{0};
    WorkStatus status{1};              // 0 finished, 1 running, 2 failed, 3 cancelled: read here, set below
    std::atomic<int> accountId{-1};    // -1 until the work facade derives it

    QString getDescription() const;
    // A new text in the state the item is in (progress while it runs).
    void setDescription(const QString &text);
    // The one writer of the status: the text and the status change at once,
    // and a reader of both (textAndStatus) sees them as they were set.
    void setTextAndStatus(const QString &text, int status);
    // The same only while the item's status is `from` (a stop asked of a
    // running item); false, with nothing changed, when it is not.
    bool setTextAndStatusFrom(int from, const QString &text, int status);
    std::pair<QString, int> textAndStatus() const;

    // Asks the job to end; the job polls isStop().
    void stop() { m_stop = true; }
    bool isStop() const { return m_stop; }

private:
    mutable std::mutex m_mutex;
    QString m_description;
    std::atomic<bool> m_stop{false};
};

// Creates an item and returns its number (its work id).
int NewWorkInfo(int folderId, const QString &unit, int kind, int mailId);

// A fresh id for an event source that shows no item (the IMAP agent's event
// id). It never names an item: WorkInfoAt gives null for it.
int NewWorkInfo();

// The item numbered `workId`, or null when no item has that number.
QSharedPointer<WorkInfo> WorkInfoAt(int workId);

// Sets the stop flag of the item; false when there is no such item.
bool StopWorkInfoByWorkID(int workId);

// Number of items in the registry; items are numbered 0 .. count-1.
int WorkInfoTotalNumber();

// Number of items that belong to an account, i.e. that a job created with
// NewWorkInfo(folder, ...). Every item does, so this equals WorkInfoTotalNumber.
int WorkInfoTotalNumberWithAccount();
