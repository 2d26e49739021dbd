#pragma once
// The real calendar core for end-to-end tests and the benchmark: a calendar
// store in a temporary folder, a calendar manager of its own and the facade
// over it, installed as ICalendar::instance() for its lifetime.

#include "calendar/CalendarMgr.h"
#include "kelvane/ICalendar.h"

#include "db/CalendarDB.h"

#include <QTemporaryDir>

#include <memory>

class RealCalendar {
public:
    RealCalendar()
    {
        m_ok = m_dir.isValid() && CalendarDB::open(m_dir.filePath(QStringLiteral("CalendarStore.db")).toStdString());
        m_manager = std::make_unique<CalendarMgr>();
        m_facade = std::make_unique<Facade>(m_manager.get());
        ICalendar::setInstanceForTesting(m_facade.get());
    }
    ~RealCalendar()
    {
        ICalendar::setInstanceForTesting(nullptr);
        m_facade.reset();
        m_manager.reset();
        CalendarDB::close();
    }
    RealCalendar(const RealCalendar &) = delete;
    RealCalendar &operator=(const RealCalendar &) = delete;

    bool ok() const { return m_ok; }
    ICalendar *facade() const { return m_facade.get(); }

    // The fresh store's local calendar (the local container's first child).
    int localCalendar() const
    {
        if (m_facade->groupChildNumber(0) < 1)
            return -1;
        const int container = m_facade->groupChildAt(0, 0);
        if (m_facade->groupChildNumber(container) < 1)
            return -1;
        return m_facade->groupChildAt(container, 0);
    }

private:
    class Facade : public ICalendar {
    public:
        explicit Facade(CalendarMgr *manager) : ICalendar(manager) {}
        ~Facade() override = default;
    };

    QTemporaryDir m_dir;
    bool m_ok = false;
    std::unique_ptr<CalendarMgr> m_manager;
    std::unique_ptr<Facade> m_facade;
};
