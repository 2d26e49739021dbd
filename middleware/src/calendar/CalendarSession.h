#pragma once
// The web session of one account's synchronised calendars. The calendar
// manager hands it every change of a synchronised calendar or event; it
// queues the matching request and stores the outcome through CalendarDB only
// when the service answered it. It also drives the incremental event sync:
// a calendar list leads to one sync request per calendar, a sync answer to a
// request for the changed events, their answer to storing them and, while
// the token keeps moving, another sync (at most kMaxSyncRounds per calendar).
//
// One session per account, made on first use and kept for the life of the
// process; all of it runs on the GUI thread.

#include "calendar/Session.h"

#include "message/CalendarData.h"

#include <QHash>
#include <QStringList>

class CalendarActionRespond;
class CalendarCreateRespond;
class CalendarListRespond;
class CalendarSyncRespond;

class CalendarSession : public Session {
    Q_OBJECT
public:
    static constexpr int kMaxSyncRounds = 20;

    explicit CalendarSession(int accountId);

    // The account's session, made on first use; null for -1.
    static CalendarSession *forAccount(int accountId);
    // Answers 0; ICalendar calls forAccount for every account.
    static int start();

    // Each queues one request: 0 queued, -1 not.
    int createCalendar(const QSharedPointer<CalendarData> &calendar);
    int modifyCalendar(const QSharedPointer<CalendarData> &calendar);
    int deleteCalendar(qint64 gid);
    int createAction(const QSharedPointer<CalendarActionData> &action);
    int updateAction(const QSharedPointer<CalendarActionData> &action);
    int deleteActions(const QStringList &seqNos);

protected:
    void onRespond(const QSharedPointer<Respond> &response) override;

private:
    void onList(const QSharedPointer<CalendarListRespond> &response);
    void onSync(const QSharedPointer<CalendarSyncRespond> &response);
    void onAction(const QSharedPointer<CalendarActionRespond> &response);
    void onCreate(const QSharedPointer<CalendarCreateRespond> &response);
    void onDelete(const QSharedPointer<Respond> &response);
    void onModify(const QSharedPointer<Respond> &response);
    void onActionCreate(const QSharedPointer<Respond> &response);
    void onActionDelete(const QSharedPointer<Respond> &response);
    void onActionUpdate(const QSharedPointer<Respond> &response);
    void queueSync(const QDateTime &time, const QString &calendarGid, const QString &token);
    QString calendarGidOf(int calendarId) const;

    QHash<QString, int> m_syncRounds; // calendar gid -> syncs sent since its list
};
