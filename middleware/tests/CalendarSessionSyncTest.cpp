// The calendar session end to end against a scripted service: the list, the
// incremental sync of events, and calendar and event changes that reach the
// store only with the service's answer.
#include "CalendarSessionFixture.h"

#include <QMap>

namespace {

// Scripted events and the one made by hand all fall on this day, so a single query by date finds
// them.
const QDate kDay(2026, 3, 9);

QByteArray calendarXml(const QByteArray &gid, const QByteArray &name)
{
    return "<calendar><labelId>" + gid + "</labelId><type>6</type><name>" + name + "</name></calendar>";
}

// The times are 09:00 and 10:00 of kDay in the machine's local time, sent as seconds since the
// epoch. The numbers change with the time zone, but the local day that eventGids() asks for stays
// the same.
QByteArray eventXml(const QByteArray &gid, const QByteArray &calendarGid, const QByteArray &subject)
{
    const QByteArray start = QByteArray::number(QDateTime(kDay, QTime(9, 0)).toSecsSinceEpoch());
    const QByteArray end = QByteArray::number(QDateTime(kDay, QTime(10, 0)).toSecsSinceEpoch());
    return "<action><calendarGid>" + calendarGid + "</calendarGid><subject>" + subject + "</subject><startTime>" +
           start + "</startTime><endTime>" + end + "</endTime><actionGid>" + gid + "</actionGid></action>";
}

// A service with two calendars whose sync answers come from `sync`
// (calendar gid, token asked -> answer fields) and whose events answer
// every asked gid with an event of that gid.
class CalendarSessionSync : public CalendarSessionFixture {
protected:
    // Looked up at the moment a sync request arrives, so a test may set it after SetUp(). It must
    // be set before the first sync, since calling an empty std::function throws.
    std::function<QByteArray(const QString &, const QString &)> sync;

    void SetUp() override
    {
        CalendarSessionFixture::SetUp();
        // One answer for each path. Tests that need other answers replace the whole script, or
        // keep a copy of it and fall back on that.
        server.script = [this](const Hit &hit) {
            if (hit.path == "/api/login")
                return Answer{Answer::Reply, loginAnswer("SID=s"), 0};
            // One calendar stands in the account's own section and one in the shared section. The
            // tests expect both to be stored and synced alike.
            if (hit.path == "/api/calendar/list")
                return Answer{Answer::Reply,
                              serviceAnswer("<calendars>" + calendarXml("101", "Work") + "</calendars><shared>" +
                                            calendarXml("102", "Team") + "</shared>"),
                              0};
            if (hit.path == "/api/calendar/sync")
                return Answer{Answer::Reply, serviceAnswer(sync(hit.field("calendarGid"), hit.field("syncToken"))), 0};
            if (hit.path == "/api/calendar/actions") {
                QByteArray events;
                // Cut at "<gids>" so that only the list of asked events is searched, not what
                // stands before it in the body.
                const QByteArray gids = hit.body.mid(hit.body.indexOf("<gids>"));
                for (int at = gids.indexOf("<gid>"); at >= 0 && at < gids.indexOf("</gids>");
                     at = gids.indexOf("<gid>", at + 1)) {
                    // "<gid>" is five characters long, hence the two fives. In
                    // "<gids><gid>5001</gid>" the tag is found at 6 and its end tag at 15, so 15 -
                    // 6 - 5 = 4 characters are taken from 11: "5001".
                    const QByteArray gid = gids.mid(at + 5, gids.indexOf("</gid>", at) - at - 5);
                    events += eventXml(gid, hit.field("calendarGid").toUtf8(), "event " + gid);
                }
                return Answer{Answer::Reply, serviceAnswer("<actions>" + events + "</actions>"), 0};
            }
            // Any other path, the deletes among them, gets an answer without content that counts
            // as success.
            return Answer{Answer::Reply, serviceAnswer(""), 0};
        };
    }

    // Only the list is queued here. The sync and event requests grow out of the answers, so
    // drained() waits for the whole chain. A failed ASSERT leaves just this helper, and the
    // calling test runs on.
    void listAndSync()
    {
        logIn();
        ASSERT_EQ(session->addRequest(QSharedPointer<CalendarListRequest>::create()), 0);
        ASSERT_TRUE(drained());
    }

    // Calendar gid to stored sync token, read anew from the store on each call. An empty value
    // means that no token has been stored for that calendar.
    QMap<QString, QString> tokens()
    {
        QVector<QSharedPointer<CalendarData>> synced;
        CalendarDB::getSyncCalendar(FakeAccounts::kAccount, synced);
        QMap<QString, QString> t;
        for (const auto &c : synced)
            t.insert(c->labelId, c->syncToken);
        return t;
    }

    // Sorted, so that the tests do not depend on the order in which the store returns events. An
    // event stored twice would be listed twice.
    QStringList eventGids()
    {
        QList<QSharedPointer<CalendarActionData>> events;
        CalendarDB::getAllCalendarActionByDate(kDay, events);
        QStringList gids;
        for (const auto &e : events)
            if (e)
                gids.append(e->actionGid);
        gids.sort();
        return gids;
    }

    // Returns copies in the order of arrival, so the result stays valid when server.hits grows or
    // is cleared.
    std::vector<Hit> hitsOf(const QByteArray &path)
    {
        std::vector<Hit> found;
        for (const Hit &h : server.hits)
            if (h.path == path)
                found.push_back(h);
        return found;
    }
};

TEST_F(CalendarSessionSync, ListLeadsToSyncEventsAndTokens)
{
    // Calendar 101 first reports two changes and the token t1. Asked again with t1, it repeats t1
    // without changes, which ends its sync. Calendar 102 echoes the empty token. The gids come as
    // 5002, 5001 so that the sorting shows.
    sync = [](const QString &calendar, const QString &token) -> QByteArray {
        if (calendar == QLatin1String("101") && token.isEmpty())
            return "<deleted></deleted><changed><gid>5002</gid><gid>5001</gid></changed><token>t1</token>";
        return "<deleted></deleted><changed></changed><token>" + token.toUtf8() + "</token>";
    };
    listAndSync();

    // The calendars hang under the account's node, named by its address.
    const int node = CalendarDB::getFixedCalendarByAccountId(FakeAccounts::kAccount);
    ASSERT_GT(node, 0);
    CalendarData accountNode;
    ASSERT_TRUE(CalendarDB::getCalendarDataByNodeID(node, accountNode));
    EXPECT_EQ(accountNode.name, QStringLiteral("Ann"));  // the login's name is the session's address
    EXPECT_EQ(tokens().keys(), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));

    const auto syncs = hitsOf("/api/calendar/sync");
    ASSERT_EQ(syncs.size(), 3u) << "one per calendar, then one after the token moved";
    // The order shows how the queue works: the second round of 101 is queued behind the first sync
    // of 102.
    EXPECT_EQ(syncs[0].field("calendarGid"), QStringLiteral("101"));
    EXPECT_EQ(syncs[1].field("calendarGid"), QStringLiteral("102"));
    EXPECT_EQ(syncs[2].field("syncToken"), QStringLiteral("t1"));
    const auto asked = hitsOf("/api/calendar/actions");
    // Three syncs but one request for events: a sync without changes asks for none.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].body.indexOf("5001") < asked[0].body.indexOf("5002")) << "gids in key order";
    // The token travels with the request for the events it belongs to.
    EXPECT_EQ(asked[0].field("newToken"), QStringLiteral("t1"));

    EXPECT_EQ(eventGids(), (QStringList{QStringLiteral("5001"), QStringLiteral("5002")}));
    EXPECT_EQ(tokens().value(QStringLiteral("101")), QStringLiteral("t1"));
    EXPECT_TRUE(tokens().value(QStringLiteral("102")).isEmpty());
}

TEST_F(CalendarSessionSync, DeletionsOnlyDeleteAndQueueNothing)
{
    int round = 0;
    // `round` counts the syncs of 101 only. The first brings two events and the token "0"; each
    // later one deletes 6001 and brings t9.
    sync = [&round](const QString &calendar, const QString &) -> QByteArray {
        if (calendar != QLatin1String("101"))
            return "<deleted></deleted><changed></changed><token>z</token>";
        ++round;
        if (round == 1)
            return "<deleted></deleted><changed><gid>6001</gid><gid>6002</gid></changed><token>0</token>";
        return "<deleted><gid>6001</gid></deleted><changed></changed><token>t9</token>";
    };
    listAndSync();
    ASSERT_EQ(eventGids(), (QStringList{QStringLiteral("6001"), QStringLiteral("6002")}));
    EXPECT_TRUE(tokens().value(QStringLiteral("101")).isEmpty()) << "token \"0\" is not stored";
    EXPECT_EQ(hitsOf("/api/calendar/sync").size(), 2u) << "\"0\" ends the calendar's sync";

    // Cleared so that the counts below cover the second list alone.
    server.hits.clear();
    ASSERT_EQ(session->addRequest(QSharedPointer<CalendarListRequest>::create()), 0);
    ASSERT_TRUE(drained());
    // 6001 goes by the sync's answer itself; the next check shows that no events were asked for.
    EXPECT_EQ(eventGids(), QStringList{QStringLiteral("6002")});
    EXPECT_EQ(hitsOf("/api/calendar/actions").size(), 0u);
    EXPECT_TRUE(tokens().value(QStringLiteral("101")).isEmpty()) << "the new token of a deletion is not stored";
}

TEST_F(CalendarSessionSync, SameTokenStoresAndStops)
{
    // 101 is asked with an empty token and answers "same", which differs, so a second round
    // follows. That one is asked with "same", gets "same" and ends. Each round reports 7001, hence
    // two requests for events. The token of 102 moves to "z" as well, but without changes there is
    // no second round.
    sync = [](const QString &calendar, const QString &) -> QByteArray {
        if (calendar != QLatin1String("101"))
            return "<deleted></deleted><changed></changed><token>z</token>";
        return "<deleted></deleted><changed><gid>7001</gid></changed><token>same</token>";
    };
    listAndSync();
    EXPECT_EQ(hitsOf("/api/calendar/sync").size(), 3u) << "101 twice (\"\" then \"same\"), 102 once";
    EXPECT_EQ(hitsOf("/api/calendar/actions").size(), 2u);
    EXPECT_EQ(tokens().value(QStringLiteral("101")), QStringLiteral("same"));
    EXPECT_EQ(eventGids(), QStringList{QStringLiteral("7001")}) << "the event is replaced, not doubled";
}

TEST_F(CalendarSessionSync, EndlessTokenStopsAtTheCap)
{
    // Each answer brings one change and a fresh token, t1, t2 and so on, so the service never
    // gives a reason to stop. Only the session's own limit can end this.
    int served = 0;
    sync = [&served](const QString &calendar, const QString &) -> QByteArray {
        if (calendar != QLatin1String("101"))
            return "<deleted></deleted><changed></changed><token>z</token>";
        return "<deleted></deleted><changed><gid>8001</gid></changed><token>t" + QByteArray::number(++served) +
               "</token>";
    };
    listAndSync();
    EXPECT_EQ(served, CalendarSession::kMaxSyncRounds);
    // Stopping at the limit does not lose the progress: the token of the last round served is
    // stored.
    EXPECT_EQ(tokens().value(QStringLiteral("101")), QStringLiteral("t%1").arg(served));
    EXPECT_TRUE(logged(QStringLiteral("still changing")));
}

TEST_F(CalendarSessionSync, ForAccount)
{
    // No session is made for an account id of -1.
    EXPECT_EQ(CalendarSession::forAccount(-1), nullptr);
    CalendarSession *one = CalendarSession::forAccount(FakeAccounts::kAccount);
    ASSERT_NE(one, nullptr);
    // A second call returns the same object, so callers share one session for each account.
    EXPECT_EQ(CalendarSession::forAccount(FakeAccounts::kAccount), one);
    EXPECT_EQ(one->accountId(), FakeAccounts::kAccount);
    EXPECT_EQ(CalendarSession::start(), 0);
}

using CalendarSessionChanges = CalendarSessionSync;

TEST_F(CalendarSessionChanges, ReachTheStoreOnlyWithTheServicesAnswer)
{
    // The list brings on a sync of both calendars. These answers carry no changes, so that the
    // events in the store are only those the test makes.
    sync = [](const QString &, const QString &) -> QByteArray {
        return "<deleted></deleted><changed></changed><token>z</token>";
    };
    // Given out in order: the create queued before the login takes 9001, the one under the
    // account's node 9002.
    int nextGid = 9001;
    // A copy, taken before the script is replaced. The new one answers the create and update paths
    // itself and leaves the login, list and sync to this one.
    auto base = server.script;
    server.script = [&](const Hit &hit) {
        if (hit.path == "/api/calendar/create")
            return Answer{Answer::Reply, serviceAnswer("<gid>" + QByteArray::number(nextGid++) + "</gid>"), 0};
        if (hit.path == "/api/calendar/action/create")
            return Answer{Answer::Reply,
                          serviceAnswer("<seqNo>77</seqNo><createTime>1767261600</createTime>"
                                        "<modifyTime>1767261660</modifyTime>"),
                          0};
        if (hit.path == "/api/calendar/action/update")
            return Answer{Answer::Reply, serviceAnswer("<modifyTime>1767261700</modifyTime>"), 0};
        return base(hit);
    };
    // Queued before any login: nothing is stored.
    auto calendar = QSharedPointer<CalendarData>::create();
    calendar->name = QStringLiteral("Trips");
    calendar->color = QStringLiteral("#123456");
    calendar->accountId = FakeAccounts::kAccount;
    // The 0 says only that the request was queued. The empty store after the wait shows that
    // nothing is written before an answer.
    ASSERT_EQ(session->createCalendar(calendar), 0);
    ASSERT_EQ(session->addRequest(QSharedPointer<CalendarListRequest>::create()), 0);
    spin(100);
    QVector<QSharedPointer<CalendarData>> before;
    CalendarDB::getSyncCalendar(FakeAccounts::kAccount, before);
    EXPECT_TRUE(before.isEmpty());

    logIn();
    ASSERT_TRUE(drained());
    const int fixed = CalendarDB::getFixedCalendarByAccountId(FakeAccounts::kAccount);
    ASSERT_GT(fixed, 0);

    // A calendar under the account's node: stored as type 6 with the gid.
    calendar->parentId = fixed;
    // The same object is sent a second time, now with a parent, so the service gives it the gid
    // 9002.
    ASSERT_EQ(session->createCalendar(calendar), 0);
    ASSERT_TRUE(drained());
    std::vector<QSharedPointer<CalendarData>> children;
    CalendarDB::getCalendarNode_subNode(fixed, children);
    QSharedPointer<CalendarData> trips;
    for (const auto &c : children)
        if (c->name == QLatin1String("Trips"))
            trips = c;
    ASSERT_TRUE(trips);
    EXPECT_EQ(trips->type, 6);
    EXPECT_EQ(trips->labelId, QStringLiteral("9002"));
    EXPECT_EQ(hitsOf("/api/calendar/create").back().field("name"), QStringLiteral("Trips"));

    trips->name = QStringLiteral("Travel");
    ASSERT_EQ(session->modifyCalendar(trips), 0);
    ASSERT_TRUE(drained());
    CalendarData renamed;
    // Read into a fresh object, so that the new name is known to come from the store and not from
    // the object changed above.
    ASSERT_TRUE(CalendarDB::getCalendarDataByNodeID(trips->nodeId, renamed));
    EXPECT_EQ(renamed.name, QStringLiteral("Travel"));

    // An event: sent with the calendar's gid and the account's address,
    // stored with the service's number and stamps.
    auto event = QSharedPointer<CalendarActionData>::create();
    event->subject = QStringLiteral("Flight");
    // The event names its calendar by the local node id. The session has to turn that into the
    // service's gid, which is checked on the posted request below.
    event->calendarId = trips->nodeId;
    event->startTime = QDateTime(kDay, QTime(8, 0));
    event->endTime = QDateTime(kDay, QTime(9, 0));
    ASSERT_EQ(session->createAction(event), 0);
    // Checked before waiting for the answer: an event stored as soon as it was queued would show
    // here.
    EXPECT_TRUE(eventGids().isEmpty());
    ASSERT_TRUE(drained());
    // Copied, because the vector it comes from is gone at the end of this statement and a
    // reference would dangle.
    const Hit sent = hitsOf("/api/calendar/action/create").back();
    EXPECT_EQ(sent.field("calendarGid"), QStringLiteral("9002"));
    EXPECT_EQ(sent.field("address"), QStringLiteral("Ann"));
    QList<QSharedPointer<CalendarActionData>> day;
    CalendarDB::getAllCalendarActionByDate(kDay, day);
    ASSERT_EQ(day.size(), 1);
    ASSERT_TRUE(day[0]);
    // The seqNo of the answer becomes the event's number, and the two stamps are taken over as
    // seconds since the epoch. They lie 60 apart, so mixing them up would fail.
    EXPECT_EQ(day[0]->serverNumber, 77);
    EXPECT_EQ(day[0]->serverCreateTime.toSecsSinceEpoch(), 1767261600);
    EXPECT_EQ(day[0]->serverModifyTime.toSecsSinceEpoch(), 1767261660);

    // A shared pointer of its own, so the event outlives the clearing of `day` below.
    auto changed = day[0];
    changed->subject = QStringLiteral("Flight home");
    ASSERT_EQ(session->updateAction(changed), 0);
    ASSERT_TRUE(drained());
    EXPECT_EQ(hitsOf("/api/calendar/action/update").back().field("calendarGid"), QStringLiteral("9002"));
    day.clear();
    CalendarDB::getAllCalendarActionByDate(kDay, day);
    ASSERT_EQ(day.size(), 1);
    EXPECT_EQ(day[0]->subject, QStringLiteral("Flight home"));
    // The stamp from the update's answer has replaced the one from the create, 1767261660.
    EXPECT_EQ(day[0]->serverModifyTime.toSecsSinceEpoch(), 1767261700);

    // Events are deleted by the service's number, given as text, not by a local id.
    ASSERT_EQ(session->deleteActions({QStringLiteral("77")}), 0);
    ASSERT_TRUE(drained());
    day.clear();
    CalendarDB::getAllCalendarActionByDate(kDay, day);
    EXPECT_TRUE(day.isEmpty());

    // Deleted by the service's gid, while the check after it looks for the local node that
    // belonged to it.
    ASSERT_EQ(session->deleteCalendar(9002), 0);
    ASSERT_TRUE(drained());
    CalendarData gone;
    EXPECT_FALSE(CalendarDB::getCalendarDataByNodeID(trips->nodeId, gone));
}

TEST_F(CalendarSessionChanges, RefusedOrUnreadableChangeIsNotStored)
{
    // A refusal, and a gid that is no number: neither reaches the store.
    afterLogin([](const Hit &hit) {
        if (hit.field("name") == QLatin1String("Nope"))
            return Answer{Answer::Reply, serviceAnswer("", 6, "no rights"), 0};
        // "12a" begins like a number but is none. Reading it as 12 would store a calendar under a
        // gid the service never gave.
        return Answer{Answer::Reply, serviceAnswer("<gid>12a</gid>"), 0};
    });
    logIn();
    for (const char *name : {"Nope", "Odd"}) {
        auto calendar = QSharedPointer<CalendarData>::create();
        calendar->name = QString::fromLatin1(name);
        ASSERT_EQ(session->createCalendar(calendar), 0);
    }
    ASSERT_TRUE(drained());
    // Both failures are reported. Only the first text is compared, because only that one comes
    // from the service.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], QStringLiteral("no rights"));
    std::vector<QSharedPointer<CalendarData>> top;
    // Neither calendar was given a parent, so the top level is where they would turn up.
    CalendarDB::getCalendarNode_subNode(0, top);
    for (const auto &node : top) {
        EXPECT_NE(node->name, QStringLiteral("Nope"));
        EXPECT_NE(node->name, QStringLiteral("Odd"));
    }
    EXPECT_EQ(session->createCalendar(QSharedPointer<CalendarData>()), -1);
}

} // namespace
