#pragma once
// The background-work registry: every long-running job of the core (receive,
// synchronisation, send, import, export) owns one WorkInfo item, which the task
// list reads. Items are numbered from 0 in creation order and never removed.

#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <mutex>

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
    std::atomic<int> status{1};        // 0 finished, 1 running, 2 failed, 3 cancelled
    std::atomic<int> accountId{-1};    // -1 until the work facade derives it

    QString getDescription() const;
    void setDescription(const QString &text);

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
