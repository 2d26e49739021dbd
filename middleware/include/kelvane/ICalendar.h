#pragma once
// The calendar facade of the core, declared with what the account code asks
// of it. Virtual so that tests can stand in a facade of their own.

#include "kelvane/KelvaneGlobal.h"

#include <QDate>
#include <QString>

class KELVANE_EXPORT ICalendar {
public:
    static ICalendar *instance();

    // Called when a new account passed its login check; does nothing yet and
    // answers -1.
    virtual int newCalendarGroup(int kind, const QString &name, int accountId);

    // The Chinese lunar day name of a date (初一 .. 三十); empty before
    // 1901-01-01 or after 2051-02-10.
    virtual QString lunarCalendar(const QDate &date);
    // The first holiday of the day, or empty text.
    virtual QString holiday(const QDate &date);
    // Logs the account's calendar session in, creating it on first use;
    // answers the session's login result (4: no login is started).
    virtual int login(int accountId);

    // Tests put their own facade in place (and nullptr back); the caller
    // keeps ownership of an installed facade.
    static void setInstanceForTesting(ICalendar *calendar);

protected:
    ICalendar() = default;
    virtual ~ICalendar() = default;
    ICalendar(const ICalendar &) = delete;
    ICalendar &operator=(const ICalendar &) = delete;

    static ICalendar *m_pInstance;
};
