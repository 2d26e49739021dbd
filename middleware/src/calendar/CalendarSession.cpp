// The calendar session: calendar requests and the storing of their answers.
#include "calendar/CalendarSession.h"

#include "db/CalendarDB.h"
#include "message/Message.h"

#include <QDebug>

#include <map>

// Queues one web request for each calendar or event change and writes to CalendarDB once a
// successful answer comes back. The public methods copy the caller's record into a request;
// onRespond later picks a handler by the answer's type, and that handler reads the same request
// back to learn what was asked. A list answer starts a chain for each stored calendar: sync,
// changed events, then another sync while the token moves. m_syncRounds counts the syncs of that
// chain, so the handlers that start, continue and end it must keep it in step.
CalendarSession::CalendarSession(int accountId) : Session(accountId) {}

CalendarSession *CalendarSession::forAccount(int accountId)
{
    // Never freed, and held to the end: the map itself stays too, so what it
    // holds is not taken for lost when the program ends.
    static auto *const sessions = new std::map<int, CalendarSession *>;
    // Tested before the map is touched, because operator[] below would otherwise leave an entry
    // for -1.
    if (accountId == -1)
        return nullptr;
    // For an account not seen before, operator[] inserts a null pointer. The reference points into
    // the map, so the assignment below also registers the new session.
    CalendarSession *&session = (*sessions)[accountId];
    if (!session)
        session = new CalendarSession(accountId);
    return session;
}

int CalendarSession::start()
{
    return 0;
}

QString CalendarSession::calendarGidOf(int calendarId) const
{
    CalendarData calendar;
    CalendarDB::getCalendarDataByNodeID(calendarId, calendar);
    // labelId holds the service's gid of a calendar, as onCreate stores it there; events know
    // their calendar only by the local id.
    return calendar.labelId;
}

int CalendarSession::createCalendar(const QSharedPointer<CalendarData> &calendar)
{
    if (!calendar)
        return -1;
    auto request = QSharedPointer<CalendarCreateRequest>::create();
    // A copy, so the caller may go on editing its record while the request waits. onCreate stores
    // this copy, not the caller's object.
    request->calendar = *calendar;
    return addRequest(request);
}

int CalendarSession::modifyCalendar(const QSharedPointer<CalendarData> &calendar)
{
    if (!calendar)
        return -1;
    auto request = QSharedPointer<CalendarModifyRequest>::create();
    request->calendar = *calendar;
    return addRequest(request);
}

int CalendarSession::deleteCalendar(qint64 gid)
{
    auto request = QSharedPointer<CalendarDeleteRequest>::create();
    request->gid = gid;
    return addRequest(request);
}

int CalendarSession::createAction(const QSharedPointer<CalendarActionData> &action)
{
    if (!action)
        return -1;
    auto request = QSharedPointer<CalendarActionCreateRequest>::create();
    request->action = *action;
    // The request needs the service's gid, so it is looked up from the local calendar id now. It
    // is set on the request's copy; the caller's event stays unchanged.
    request->action.calendarGid = calendarGidOf(action->calendarId);
    request->action.address = address();
    return addRequest(request);
}

int CalendarSession::updateAction(const QSharedPointer<CalendarActionData> &action)
{
    if (!action)
        return -1;
    auto request = QSharedPointer<CalendarActionUpdateRequest>::create();
    request->action = *action;
    request->action.calendarGid = calendarGidOf(action->calendarId);
    return addRequest(request);
}

int CalendarSession::deleteActions(const QStringList &seqNos)
{
    auto request = QSharedPointer<CalendarActionDeleteRequest>::create();
    // The numbers stay with the request, because onActionDelete removes the local events by this
    // same list.
    request->seqNos = seqNos;
    return addRequest(request);
}

void CalendarSession::onRespond(const QSharedPointer<Respond> &response)
{
    Session::onRespond(response);
    // The base class sees every answer first, failed ones too. From here on a failed answer
    // changes nothing in the store, and the handlers may rely on request() not being null.
    if (!response || response->result() != Respond::Success || !response->request())
        return;
    // The first cast that fits decides. A new answer type derived from one tested here has to be
    // tested before its base, or the base's handler takes it.
    if (auto list = response.dynamicCast<CalendarListRespond>())
        onList(list);
    else if (auto sync = response.dynamicCast<CalendarSyncRespond>())
        onSync(sync);
    else if (auto actions = response.dynamicCast<CalendarActionRespond>())
        onAction(actions);
    else if (auto created = response.dynamicCast<CalendarCreateRespond>())
        onCreate(created);
    else if (response.dynamicCast<CalendarDeleteRespond>())
        onDelete(response);
    else if (response.dynamicCast<CalendarModifyRespond>())
        onModify(response);
    else if (response.dynamicCast<CalendarActionCreateRespond>())
        onActionCreate(response);
    else if (response.dynamicCast<CalendarActionDeleteRespond>())
        onActionDelete(response);
    else if (response.dynamicCast<CalendarActionUpdateRespond>())
        onActionUpdate(response);
}

void CalendarSession::queueSync(const QDateTime &time, const QString &calendarGid, const QString &token)
{
    auto request = QSharedPointer<CalendarSyncRequest>::create();
    request->time = time;
    request->calendarGid = calendarGid;
    request->flag = 0;
    request->syncToken = token;
    addRequest(request);
}

void CalendarSession::onList(const QSharedPointer<CalendarListRespond> &response)
{
    // The account's node; ICalendar answers this from the store.
    const int fixed = CalendarDB::getFixedCalendarByAccountId(accountId());
    // Own and shared calendars are stored in one pass. The joined list holds the same pointers, so
    // the loop below writes into the answer's own records.
    QList<QSharedPointer<CalendarData>> calendars = response->calendars + response->shared;
    for (const auto &calendar : calendars) {
        calendar->parentId = fixed;
        calendar->accountId = accountId();
        calendar->account = address(); // names the account's node when the store makes it
    }
    QList<QSharedPointer<CalendarData>> stored;
    if (!CalendarDB::syncCalendar(accountId(), calendars, stored)) {
        qCritical() << "CalendarSession::onList" << "CalendarDB::syncCalendar fail!";
        return;
    }
    QVector<QSharedPointer<CalendarData>> synced;
    CalendarDB::getSyncCalendar(accountId(), synced);
    // Each list starts the counting afresh: calendars that are gone lose their count, and each one
    // synced below starts at 1 for the request about to be queued.
    m_syncRounds.clear();
    for (const auto &calendar : synced) {
        m_syncRounds[calendar->labelId] = 1;
        queueSync(calendar->modifyTime, calendar->labelId, calendar->syncToken);
    }
}

void CalendarSession::onSync(const QSharedPointer<CalendarSyncRespond> &response)
{
    const auto sync = response->request().dynamicCast<CalendarSyncRequest>();
    if (!sync)
        return;
    // Done before the early return below, so that a sync which brings only deletions still removes
    // those events.
    if (!response->deletedGids.isEmpty())
        CalendarDB::delActionByGid(response->deletedGids);
    auto request = QSharedPointer<CalendarActionRequest>::create();
    request->gids = response->changedGids.keys(); // QMap: in key order
    if (request->gids.isEmpty())
        return;
    request->calendarGid = sync->calendarGid;
    // Both tokens travel with the request, since onAction compares them to see whether the
    // calendar is still changing.
    request->newToken = response->token;
    request->oldToken = sync->syncToken;
    addRequest(request);
}

void CalendarSession::onAction(const QSharedPointer<CalendarActionRespond> &response)
{
    const auto asked = response->request().dynamicCast<CalendarActionRequest>();
    if (!asked)
        return;
    // Events go in before the token is saved. The other way round, a program ending between the
    // two would leave a token that is already past events never stored.
    CalendarDB::updateOrInsertAction(response->actions);
    const QString &gid = asked->calendarGid;
    const QString &token = asked->newToken;
    // This token ends the chain without being saved, so the calendar keeps the token it had in the
    // store.
    if (token == QLatin1String("0")) {
        m_syncRounds.remove(gid);
        return;
    }
    CalendarDB::modifySyncTokenByLabelGid(gid, token);
    // The service gave back the token it was sent, so nothing moved since and no further sync is
    // needed.
    if (token == asked->oldToken) {
        m_syncRounds.remove(gid);
        return;
    }
    // A server that hands out a new token every time would keep this going
    // for ever: a calendar gets at most kMaxSyncRounds syncs per list.
    int &rounds = m_syncRounds[gid];
    // A calendar without a count gets 0 from operator[]; it is raised to 1 because the sync just
    // answered has to be counted.
    rounds = qMax(rounds, 1);
    // With a limit of 20, the list's sync counts as 1 and each new token adds one. The 19th answer
    // raises the count to 20 and queues the 20th sync; the 20th answer finds 20 and stops.
    if (rounds >= kMaxSyncRounds) {
        qWarning() << "CalendarSession::onAction" << "calendar" << gid << "still changing after" << rounds
                   << "syncs, stopped until the next list";
        // Only after the warning: rounds refers into this hash and must not be read once its entry
        // is removed.
        m_syncRounds.remove(gid);
        return;
    }
    ++rounds;
    // Later rounds send the current time and the token just received, while the first one sends
    // the time and token the store had for the calendar.
    queueSync(QDateTime::currentDateTime(), gid, token);
}

void CalendarSession::onCreate(const QSharedPointer<CalendarCreateRespond> &response)
{
    const auto asked = response->request().dynamicCast<CalendarCreateRequest>();
    if (!asked)
        return;
    // Deleting a calendar passes its gid as a number (see deleteCalendar), so one that is not a
    // number is refused before it reaches the store.
    if (!isCalendarGid(response->gid)) {
        qCritical() << "CalendarSession::onCreate" << "gid not a number, calendar not stored";
        return;
    }
    auto calendar = QSharedPointer<CalendarData>::create(asked->calendar);
    // The type marks the calendar as synchronised, which is what ICalendar::groupIsSync looks at
    // later.
    calendar->type = SyncCalendar;
    calendar->labelId = response->gid;
    CalendarDB::createCalendar(calendar, true);
}

void CalendarSession::onDelete(const QSharedPointer<Respond> &response)
{
    if (const auto asked = response->request().dynamicCast<CalendarDeleteRequest>())
        CalendarDB::delCalendar(QString::number(asked->gid), true);
}

void CalendarSession::onModify(const QSharedPointer<Respond> &response)
{
    // Nothing is read from the answer itself; the record is stored as it was sent.
    if (const auto asked = response->request().dynamicCast<CalendarModifyRequest>())
        CalendarDB::modifyCalendar(QSharedPointer<CalendarData>::create(asked->calendar), true);
}

void CalendarSession::onActionCreate(const QSharedPointer<Respond> &response)
{
    const auto answer = response.dynamicCast<CalendarActionCreateRespond>();
    const auto asked = response->request().dynamicCast<CalendarActionCreateRequest>();
    if (!answer || !asked)
        return;
    auto action = QSharedPointer<CalendarActionData>::create(asked->action);
    // Times and number are the service's; everything else, the calendar gid included, comes from
    // the event as sent.
    action->serverCreateTime = answer->createTime;
    action->serverModifyTime = answer->modifyTime;
    action->serverNumber = answer->seqNo;
    CalendarDB::createAction(action, true);
}

void CalendarSession::onActionDelete(const QSharedPointer<Respond> &response)
{
    if (const auto asked = response->request().dynamicCast<CalendarActionDeleteRequest>())
        CalendarDB::delActionBySeqNo(asked->seqNos);
}

void CalendarSession::onActionUpdate(const QSharedPointer<Respond> &response)
{
    const auto answer = response.dynamicCast<CalendarActionUpdateRespond>();
    const auto asked = response->request().dynamicCast<CalendarActionUpdateRequest>();
    if (!answer || !asked)
        return;
    auto action = QSharedPointer<CalendarActionData>::create(asked->action);
    // Only the modification time is new. Creation time and number stay as the caller's event
    // carried them.
    action->serverModifyTime = answer->modifyTime;
    CalendarDB::modifyAction(action, true);
}
