#pragma once
// The calendar manager: the one object behind ICalendar. It answers the
// calendar widgets' questions about the calendar tree from caches filled
// through CalendarDB, sends every change either to the local store or to the
// account's CalendarSession by the node's type, keeps the reminder timer that
// posts (14,24), and turns the store's type-13 notices into the widgets'
// type-14 notifications.
//
// Thread rule: the manager, its caches and its timer belong to the GUI thread
// (the application's thread; a manager made elsewhere moves there at once),
// so the caches take no lock. A type-13 notice posted on another thread is
// copied and handed to that thread (queued) before it touches them.
//
// Reminder timer: a single-shot QTimer armed for the next pending reminder,
// at most one day ahead; when it expires short of the reminder it looks
// again. It is never armed without a known reminder, and one already due
// fires on the next pass of the event loop. "Now" for the timer and the
// due list comes from one clock, the system's unless a test replaced it.

#include "message/CalendarData.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class CalendarSession;

class CalendarMgr : public QObject {
    Q_OBJECT
public:
    // What groupNumber / groupText answer.
    enum Kind { KindType = 1, KindFlags = 2, KindName = 3, KindColor = 4, KindCheckState = 5 };
    // The longest the reminder timer waits before it looks again.
    static constexpr int kMaxTimerMs = 24 * 60 * 60 * 1000;

    // The process's manager, made on the first call (on the GUI thread).
    static CalendarMgr *instance();

    // Replaces the reminders' clock of every manager, e.g. with one that
    // runs ahead of the system clock; an empty function restores the system
    // clock. Set it before the reminders it should time are saved.
    using Clock = std::function<QDateTime()>;
    static void setClockForTesting(Clock replacement);

    // Registers for bus type 13 and arms the reminder timer, on the calling
    // thread. Tests make managers of their own; the process keeps one.
    CalendarMgr();
    ~CalendarMgr() override;
    CalendarMgr(const CalendarMgr &) = delete;
    CalendarMgr &operator=(const CalendarMgr &) = delete;

    // ---- The tree. A node the manager does not find among its parent's
    // children answers 0 and empty texts.
    int childCount(int id);
    // 0 until the node's children were counted, and for an index out of range.
    int childAt(int id, int index) const;
    // -1 when the store does not know the node.
    int parentOf(int id);
    int indexOf(int id);
    int groupNumber(int id, int kind);
    QString groupText(int id, int kind);
    // -1 when the store does not know the node.
    int accountOfCalendar(int id);
    void toggleCheckState(int id);

    // ---- Changes. Local nodes and events are stored at once and the store's
    // answer is the result; synchronised ones are queued in the account's
    // session and answer false (the session stores the service's answer).
    bool addCalendar(const QSharedPointer<CalendarData> &calendar);
    bool modifyCalendar(const QSharedPointer<CalendarData> &calendar);
    bool renameGroup(int id, const QString &name);
    bool deleteNode(int id);
    bool addAction(const QSharedPointer<CalendarActionData> &action);
    void modifyAction(const QSharedPointer<CalendarActionData> &action);
    void deleteAction(const QSharedPointer<CalendarActionData> &action);

    // ---- Reminders.
    // The first pending reminder after `from`; false when none follows.
    bool nextReminder(const QDateTime &from, QDateTime &next);
    // The events whose reminder is due now and not yet cleared.
    QList<QSharedPointer<CalendarActionData>> remindActions();
    // The reminder the timer waits for (invalid when none), and the timer's
    // interval in ms, -1 while it is stopped.
    QDateTime nextReminderTime() const { return m_next; }
    int reminderTimerInterval() const;

    // ---- Forwarded to the store as they are.
    QList<QSharedPointer<CalendarActionData>> actionsByDate(const QDate &day);
    bool hasAction(const QDate &day);
    void setMonthViewRange(const QDate &from, const QDate &to);
    bool leaderCalendarMembers(int id, QVector<QSharedPointer<CalendarLeaderMember>> &members);
    QSharedPointer<CalendarData> actionCalendar(const QSharedPointer<CalendarActionData> &action);
    QString accountName(int id);
    int accountIdOf(int id);
    QSharedPointer<CalendarData> calendarData(int id);
    int fixedCalendar(int accountId);
    bool calendarIdOfAccount(int accountId, int &id);
    bool hasSameNameCalendar(int id, const QString &name);
    bool clearActionRemind(const QVector<unsigned int> &actionIds);
    bool deleteAccountCalendars(int accountId);

private:
    using Nodes = std::vector<std::pair<int, int>>; // {calendar id, parent id}

    static void notify(int code, void *data, void *context);
    static Clock &currentClock();
    static QDateTime now();
    void onCalendarData(int code, const Nodes &nodes);
    void onRemindersChanged();
    void startReminders();
    void onTimer();
    void arm();

    // The cached children of `id`, read from the store when absent.
    const std::vector<QSharedPointer<CalendarData>> &children(int id);
    QSharedPointer<CalendarData> cachedRecord(int id);
    // The session of the account that owns node `id`; null when none.
    CalendarSession *sessionOf(int id, const char *where);

    std::map<int, std::vector<QSharedPointer<CalendarData>>> m_children;
    std::map<int, int> m_parents;  // -1: not known
    std::map<int, int> m_accounts;
    QTimer m_timer;
    QDateTime m_now;   // when the timer was last armed
    QDateTime m_next;  // the reminder it waits for; invalid when none
};
