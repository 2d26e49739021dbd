#pragma once
// The calendar facade of the core, declared with what the account code asks
// of it. Virtual so that tests can stand in a facade of their own.

#include "kelvane/KelvaneGlobal.h"

#include <QString>

class KELVANE_EXPORT ICalendar {
public:
    static ICalendar *instance();

    // Called when a new account passed its login check; does nothing yet and
    // answers -1.
    virtual int newCalendarGroup(int kind, const QString &name, int accountId);

protected:
    ICalendar() = default;
    virtual ~ICalendar() = default;
    ICalendar(const ICalendar &) = delete;
    ICalendar &operator=(const ICalendar &) = delete;

    static ICalendar *m_pInstance;
};
