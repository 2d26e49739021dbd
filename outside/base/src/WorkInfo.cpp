#include "base/WorkInfo.h"

#include <deque>

namespace {

// Items are kept for the life of the process: the task list addresses them by
// number, and a job may still hold its item after the list was cleared.
struct Registry {
    std::mutex mutex;
    std::deque<QSharedPointer<WorkInfo>> items;
    int nextEventId = 0x40000000; // ids that name no item
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

WorkInfo::WorkInfo(int id, int folder, const QString &unitText, int kindValue, int mail)
    : workId(id), folderId(folder), mailId(mail), kind(kindValue), unit(unitText)
{
}

QString WorkInfo::getDescription() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_description;
}

void WorkInfo::setDescription(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_description = text;
}

void WorkInfo::setTextAndStatus(const QString &text, int newStatus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The text first: a reader of the status alone reads the text after it.
    m_description = text;
    status.m_value = newStatus;
}

bool WorkInfo::setTextAndStatusFrom(int from, const QString &text, int newStatus)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (status.m_value != from)
        return false;
    m_description = text;
    status.m_value = newStatus;
    return true;
}

std::pair<QString, int> WorkInfo::textAndStatus() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_description, status.m_value.load()};
}

int NewWorkInfo(int folderId, const QString &unit, int kind, int mailId)
{
    auto &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const int id = static_cast<int>(r.items.size());
    r.items.push_back(QSharedPointer<WorkInfo>::create(id, folderId, unit, kind, mailId));
    return id;
}

int NewWorkInfo()
{
    auto &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.nextEventId++;
}

QSharedPointer<WorkInfo> WorkInfoAt(int workId)
{
    auto &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (workId < 0 || static_cast<size_t>(workId) >= r.items.size())
        return {};
    return r.items[static_cast<size_t>(workId)];
}

bool StopWorkInfoByWorkID(int workId)
{
    const auto item = WorkInfoAt(workId);
    if (!item)
        return false;
    item->stop();
    return true;
}

int WorkInfoTotalNumber()
{
    auto &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return static_cast<int>(r.items.size());
}

int WorkInfoTotalNumberWithAccount()
{
    return WorkInfoTotalNumber();
}
