#pragma once
// A calendar store in a temporary folder, a calendar manager of the test's
// own with a facade over it, a recorder of the type-14 notifications, the
// requests the calendar sessions queued, and a recorder of Qt's log.

#include "calendar/CalendarMgr.h"
#include "calendar/CalendarSession.h"
#include "calendar/SessionAccounts.h"
#include "kelvane/ICalendar.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "db/CalendarDB.h"
#include "message/Message.h"

#include "testsupport/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using testsupport::spin;
using testsupport::waitUntil;

// A facade over the test's manager.
class TestCalendar : public ICalendar {
public:
    explicit TestCalendar(CalendarMgr *manager) : ICalendar(manager) {}
    ~TestCalendar() override = default;
};

// Accounts as the tests say; sessions made for them have no host, so their
// requests stay queued where the tests read them.
class RecordingAccounts : public SessionAccounts {
public:
    RecordingAccounts() { setInstance(this); }
    ~RecordingAccounts() override { setInstance(nullptr); }

    bool account(int accountId, MailAccount &) override
    {
        asked.push_back(accountId);
        return false;
    }
    bool service(const QString &, DOMAIN_INFO &) override { return false; }
    std::vector<int> accountIds() override { return ids; }

    std::vector<int> ids;
    std::vector<int> asked;
};

struct Posted {
    int code = 0;
    int operation = -1;  // (14,22) only
    std::vector<int> ids;
    std::thread::id thread;
    int remindersListed = -1; // (14,24): allRemindActions asked in the callback
};

class CalendarCoreFixture : public ::testing::Test {
protected:
    static constexpr int kAccount = 7;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(CalendarDB::open(m_dir.filePath(QStringLiteral("CalendarStore.db")).toStdString()));
        AddNotify(kNotifyCalendar, &CalendarCoreFixture::onBus, this);
        manager = std::make_unique<CalendarMgr>();
        calendar = std::make_unique<TestCalendar>(manager.get());
        takeQueued(kAccount); // left by an earlier test
    }
    void TearDown() override
    {
        calendar.reset();
        manager.reset();
        DeleteNotify(&CalendarCoreFixture::onBus, this);
        CalendarDB::close();
        takeQueued(kAccount);
    }

    static void onBus(int code, void *data, void *context)
    {
        auto *self = static_cast<CalendarCoreFixture *>(context);
        Posted p;
        p.code = code;
        p.thread = std::this_thread::get_id();
        if (code == kCalendarGroupsChanged && data) {
            const auto *list = static_cast<const NotifyIdList *>(data);
            p.operation = list->operation;
            p.ids = list->ids;
        }
        if (code == kCalendarReminderDue && self->calendar)
            p.remindersListed = self->calendar->allRemindActions().size();
        self->posts.push_back(p);
    }
    int count(int code) const
    {
        int n = 0;
        for (const Posted &p : posts)
            n += p.code == code;
        return n;
    }

    // The requests the account's session queued since the last call.
    static std::vector<QSharedPointer<Request>> takeQueued(int accountId)
    {
        CalendarSession *session = CalendarSession::forAccount(accountId);
        std::vector<QSharedPointer<Request>> queued;
        while (QSharedPointer<Request> request = session->nextUnsent()) {
            queued.push_back(request);
            session->removeRequest(request);
        }
        return queued;
    }

    // A node stored as the store does it (its notice reaches the manager);
    // makeHiddenNode stores one behind the manager's back.
    int makeNode(int parent, int type, const QString &name, int accountId = 0, const QString &labelId = QString(),
                 const QString &color = QStringLiteral("#336699"))
    {
        const int id = makeHiddenNode(parent, type, name, accountId, labelId, color, true);
        posts.clear();
        return id;
    }
    static int makeHiddenNode(int parent, int type, const QString &name, int accountId = 0,
                              const QString &labelId = QString(), const QString &color = QStringLiteral("#336699"),
                              bool notify = false)
    {
        auto record = QSharedPointer<CalendarData>::create();
        record->parentId = parent;
        record->type = type;
        record->name = name;
        record->accountId = accountId;
        record->labelId = labelId;
        record->color = color;
        EXPECT_TRUE(CalendarDB::createCalendar(record, notify)) << name.toStdString();
        return record->nodeId;
    }

    // The fresh store's local container and its local calendar (the first
    // nodes it made).
    int container()
    {
        EXPECT_GE(calendar->groupChildNumber(0), 1);
        const int top = calendar->groupChildAt(0, 0);
        EXPECT_EQ(LocalCalendarContainer, calendar->groupType(top));
        return top;
    }
    int localCalendar()
    {
        const int top = container();
        EXPECT_GE(calendar->groupChildNumber(top), 1);
        const int local = calendar->groupChildAt(top, 0);
        EXPECT_EQ(LocalCalendar, calendar->groupType(local));
        return local;
    }


    QTemporaryDir m_dir;
    RecordingAccounts accounts;
    std::unique_ptr<CalendarMgr> manager;
    std::unique_ptr<TestCalendar> calendar;
    std::vector<Posted> posts;
};
