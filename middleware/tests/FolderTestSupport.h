#pragma once
// What the folder facade's tests share: a facade of the test's own with a
// view of its worker registries, a mail list that records what the facade
// asks of it, a recorder of the notifications the facade and its workers
// post, and a gate that holds a worker at one of its work-item posts.

#include "RecordingBus.h"

#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"
#include "kelvane/NotifyCodes.h"
#include "util/KeyedWorkers.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"
#include "testsupport/HangLimit.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class TestMailFolder : public IMailFolder {
public:
    TestMailFolder() : m_previous(m_pInstance) { m_pInstance = this; }
    ~TestMailFolder() override
    {
        waitWorkers();
        m_pInstance = m_previous;
    }

    static bool operationRunning(int accountId) { return m_thdFolOpr.running(accountId); }
    static bool importRunning(int folderId) { return m_thdImport.running(folderId); }
    static void waitWorkers()
    {
        m_thdFolOpr.waitAll();
        m_thdImport.waitAll();
    }

private:
    IMailFolder *m_previous;
};

class ShownMailList : public IMailList {
public:
    ShownMailList() : m_previous(m_pInstance) { m_pInstance = this; }
    ~ShownMailList() override { m_pInstance = m_previous; }

    int currentMailFolder() override { return shown; }
    void setCurrentMailFolder(int folderId) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        shownAgain.push_back(folderId);
    }
    bool deleteMail(const int &mailId) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        takenOff.push_back(mailId);
        return true;
    }

    int shown = 0;
    std::vector<int> shownAgain;
    std::vector<int> takenOff;

private:
    IMailList *m_previous;
    std::mutex m_mutex;
};

// Every notification of types 1, 2, 3, 8 and 9 in order, with its data.
struct FolderBusEvent {
    int type = 0;
    int code = 0;
    bool hasData = false;
    NotifyIdList ids;      // (2,3), (3,1)
    SyncChangeData sync;   // (8,0)
    int number = 0;        // (9,36), (9,37): the work id
};

class FolderBus : public RecordingBus<FolderBusEvent> {
public:
    FolderBus() : RecordingBus({1, 2, 3, 8, 9}, &decode) {}

    // "type,code" of each event of the types given.
    std::vector<std::string> order(std::vector<int> types)
    {
        std::vector<std::string> out;
        for (const Event &e : events())
            for (int type : types)
                if (e.type == type)
                    out.push_back(std::to_string(e.type) + "," + std::to_string(e.code));
        return out;
    }
    // The work id of the latest (9,36); -1 when none was posted.
    int lastWork()
    {
        const std::vector<Event> made = of(kNotifyWorkItem, kWorkCreated);
        return made.empty() ? -1 : made.back().number;
    }

private:
    static void decode(Event &e, void *data)
    {
        e.hasData = true;
        if ((e.type == kNotifyFolderTree && e.code == kFolderTreeChanged) || (e.type == kNotifyMailList && e.code == kMailListChanged))
            e.ids = *static_cast<NotifyIdList *>(data);
        else if (e.type == kNotifySync && e.code == kSyncChanged)
            e.sync = *static_cast<SyncChangeData *>(data);
        else if (e.type == kNotifyWorkItem)
            e.number = *static_cast<int *>(data);
    }
};

// Holds the worker of a work item at its first (9,37) until released, so a
// test can act while that worker runs.
class WorkGate {
public:
    WorkGate() { AddNotify(kNotifyWorkItem, &WorkGate::onNotify, this); }
    ~WorkGate()
    {
        releaseAll();
        DeleteNotify(&WorkGate::onNotify, this);
    }

    // Holds the worker of the next work item made.
    void holdNext()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdNext = true;
    }
    // Waits until `count` workers are held.
    bool waitHeld(size_t count, std::chrono::milliseconds limit = testsupport::kHangLimit)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_waiting >= count; });
    }
    void releaseAll()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.clear();
        m_changed.notify_all();
    }

private:
    static void onNotify(int code, void *data, void *context)
    {
        auto *self = static_cast<WorkGate *>(context);
        const int work = data ? *static_cast<int *>(data) : -1;
        std::unique_lock<std::mutex> lock(self->m_mutex);
        if (code == kWorkCreated && self->m_holdNext) {
            self->m_holdNext = false;
            self->m_held.push_back(work);
            return;
        }
        auto held = [&] {
            for (int id : self->m_held)
                if (id == work)
                    return true;
            return false;
        };
        if (code != kWorkChanged || !held())
            return;
        ++self->m_waiting;
        self->m_changed.notify_all();
        self->m_changed.wait(lock, [&] { return !held(); });
        --self->m_waiting;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holdNext = false;
    std::vector<int> m_held;
    size_t m_waiting = 0;
};
