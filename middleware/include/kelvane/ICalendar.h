#pragma once
// The calendar facade: the one door through which the calendar widgets and
// the main program reach calendars: the calendar-group tree, calendars and
// their events, reminders, the holiday and lunar texts of a day, and each
// account's calendar web session. It keeps no calendar data; everything goes
// to the calendar manager, the store or the account's session.
//
// Calendar nodes are ids: 0 is the invisible root, -1 no node. A node the
// core does not know answers type, flags and check state 0, name "" and
// colour "#". Changes of synchronised calendars (types 2, 5, 6) are sent to
// the service and answer false/0 at once; the session stores the service's
// answer later. Calendar changes reach the widgets on the bus: (14,22)
// groups changed (NotifyIdList), (14,23) reload the events, (14,24) a
// reminder is due (then ask allRemindActions).
//
// Thread rule: GUI thread only; the first instance() call makes the manager
// and its reminder timer on the calling thread. Every operation is virtual so
// that tests of the widgets can install a facade of their own.

#include "kelvane/KelvaneGlobal.h"

#include "message/CalendarData.h"

#include <QDate>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class CalendarMgr;

class KELVANE_EXPORT ICalendar {
public:
    static ICalendar *instance();

    // ---- The calendar-group tree.
    // Number of children; 0 for -1.
    virtual int groupChildNumber(int id);
    // Id of that child; 0 until the children were counted or out of range.
    virtual int groupChildAt(int id, int index);
    // -1 for 0 (the root) and for a node the store does not know.
    virtual int groupParent(int id);
    // Position under its parent, -1 when not found.
    virtual int groupIndex(int id);
    virtual int groupType(int id);
    virtual int groupFlags(int id);
    // The name as a person reads it: the calendars a new store starts with
    // in the window's language until renamed, any other as stored.
    virtual QString groupName(int id);
    // The colour with "#" in front when it lacks one ("" gives "#").
    virtual QString groupColor(int id);
    // 0 off, 1 partly on (groups), 2 on.
    virtual int groupCheckState(int id);
    // A calendar goes 2 -> 0, else -> 2; a group 2 -> 0, 0 or 1 -> 2.
    virtual void toggleGroupCheckState(int id);
    // True for a node of type 2, 5 or 6.
    virtual bool groupIsSync(int id);
    virtual bool calendarIsSync(int id);
    virtual bool calendarActionIsSync(int id);
    // Always -1.
    virtual int groupAccount(int id);
    // The node's account id, 0 when not found.
    virtual int getAccountIdByGroupid(int id);
    // Name of the top node above it (the account's node), "" when not found.
    virtual QString getAccountNameBygroupid(int id);
    // A copy of the stored record, null when not found.
    virtual QSharedPointer<CalendarData> getCalendarDataByGroupId(int &id);
    // The group the user selected; -1 until set.
    virtual void setCurrentGroup(int id);
    virtual int currentGroup();

    // ---- Calendars and groups. Results 1 stored, 0 not (or sent).
    // Called when a new account passed its login check; answers -1 and makes
    // no group.
    virtual int newCalendarGroup(int kind, const QString &name, int accountId);
    // Local groups (types 1, 3) only.
    virtual int renameCalendarGroup(int id, const QString &name);
    // Under a local group: stored as a local calendar (type 4, flags 0).
    // Under a synchronised group: sent to the service, answers 0.
    virtual int addCalendar(QSharedPointer<CalendarData> calendar);
    virtual int modifyCalendar(QSharedPointer<CalendarData> calendar);
    // Types 3 and 4 are deleted here; 2, 5 and 6 are sent (answer 0); the
    // local container (1) stays.
    virtual int deleteGroup(int id);
    // Always 0; nothing is synchronised.
    virtual int syncGroup(int id);
    virtual bool hasSameNameCalendar(const int &id, const QString &name);
    virtual bool leaderCalendarMembers(int id, QVector<QSharedPointer<CalendarLeaderMember>> &members);
    // Leaves the list as it is.
    virtual void leaderCalendarMembers(QVector<QString> &members);

    // ---- Events, by the type of their calendar (calendarId): 4 stored
    // here, 6 sent to the service, others nothing.
    virtual int addAction(QSharedPointer<CalendarActionData> action);
    virtual void modifyAction(QSharedPointer<CalendarActionData> action);
    virtual void deleteAction(QSharedPointer<CalendarActionData> action);
    virtual QList<QSharedPointer<CalendarActionData>> allActionsByDate(const QDate &day);
    virtual bool hasAction(const QDate &day);
    virtual void setMonthViewRange(const QDate &from, const QDate &to);
    // The event's calendar, null when none.
    virtual QSharedPointer<CalendarData> actionCalendar(QSharedPointer<CalendarActionData> action);

    // ---- Reminders.
    // The events whose reminder is due and not yet cleared.
    virtual QList<QSharedPointer<CalendarActionData>> allRemindActions();
    // Marks those events' reminders handled (their actionId).
    virtual bool clearActionRemind(QVector<unsigned int> &actionIds);

    // ---- Day texts.
    // The Chinese lunar day name of a date (初一 .. 三十); empty before
    // 1901-01-01 or after 2051-02-10.
    virtual QString lunarCalendar(const QDate &date);
    // The lunar month (1..12) and day (1..30) of a date, and whether that
    // month is the year's leap month; false, with nothing set, where
    // lunarCalendar gives "".
    virtual bool lunarMonthDay(const QDate &date, int &month, int &day, bool &leapMonth);
    // The first holiday of the day, or empty text.
    virtual QString holiday(const QDate &date);

    // ---- Accounts.
    // The account's node (parent of its synchronised calendars), 0 when none.
    virtual int getFixedCalendarByAccountId(const int &accountId);
    // `id` receives the account's node, -1 when none (false).
    virtual bool getCalendarIDByAccountID(const int &accountId, int &id);
    // Logs the account's calendar session in, creating it on first use;
    // answers the session's login result (4: no login is started).
    virtual int login(int accountId);
    // Deletes the account's synchronised calendars from the store; its
    // session stays.
    virtual bool logout(int accountId);
    // Does nothing.
    virtual void initExistingAccount();

    // Tests put their own facade in place (nullptr brings back the process's
    // own); the caller keeps ownership of an installed facade.
    static void setInstanceForTesting(ICalendar *calendar);

protected:
    // Forwards to the process's calendar manager (made now when needed).
    ICalendar();
    // Forwards to `manager`, which the caller keeps (tests).
    explicit ICalendar(CalendarMgr *manager);
    virtual ~ICalendar();
    ICalendar(const ICalendar &) = delete;
    ICalendar &operator=(const ICalendar &) = delete;

    static ICalendar *m_pInstance;

private:
    CalendarMgr *m_mgr;
    int m_currentGroup = -1;
};
