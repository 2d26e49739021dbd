// The calendar store on a temporary folder, with a recording bus listener.
#include "db/CalendarDB.h"

#include <base/Notify.h>
#include <base/NotifyCodes.h>

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <thread>

#include <type_traits>

namespace {

// One notice as the listener saw it. Ids are copied out of the payload, so a Post stays usable
// after the notice is over. In these tests 39 goes with added nodes, 40 with deleted ones, 41 with
// changed ones and 38 with events; nodes is filled for 39 to 41 only.
struct Post {
    int code;
    QVector<QPair<int, int>> nodes;  // {calendar id, parent id}
};

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder and its
// own store. CalendarDB is called through static functions, so the open in SetUp and the close in
// TearDown must stay paired, or one test's store would carry over into the next.
class CalendarStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("CalendarStore.db")).toStdString();
        ASSERT_TRUE(CalendarDB::open(m_path));
        // Registered after the open, so the first takePosts() of a test counts only what the test
        // itself caused.
        AddNotify(kNotifyCalendarData, &CalendarStore::record, this);
    }

    void TearDown() override
    {
        // Unregister before closing: the bus holds this fixture as its context, and the fixture is
        // destroyed soon after TearDown.
        DeleteNotify(&CalendarStore::record, this);
        CalendarDB::close();
    }

    // Static because the bus takes a plain function; the fixture comes back through context, the
    // pointer given to AddNotify.
    static void record(int code, void *data, void *context)
    {
        Post p{code, {}};
        // The payload is read as node changes for these three codes only. Any other code, or a
        // null payload, is still recorded, but with an empty node list.
        if (code >= 39 && code <= 41 && data)
            for (const auto &n : *static_cast<CalendarNodeChanges *>(data))
                p.nodes.append({n->calendarId, n->parentId});
        static_cast<CalendarStore *>(context)->m_posts.append(p);
    }

    // Hands over the notices so far and starts afresh, so the next call shows only what came in
    // between. Tests also call it and drop the result to get rid of notices from their
    // preparation.
    QVector<Post> takePosts()
    {
        QVector<Post> p = m_posts;
        m_posts.clear();
        return p;
    }

    // Id 0 lists the top nodes. The check is EXPECT and not ASSERT because GoogleTest's fatal
    // checks can only return from void functions; on failure the caller goes on with whatever the
    // list holds.
    std::vector<QSharedPointer<CalendarData>> children(int id)
    {
        std::vector<QSharedPointer<CalendarData>> c;
        EXPECT_TRUE(CalendarDB::getCalendarNode_subNode(id, c));
        return c;
    }

    // Relies on the local container being listed first, also after account nodes have joined the
    // top level. at() throws on an empty list, which fails the test instead of reading past the
    // end.
    int container() { return children(0).at(0)->nodeId; }
    int localCalendar() { return children(container()).at(0)->nodeId; }

    // createCalendar writes the new id into the record it is given, so callers can use nodeId of
    // the returned record at once. Notices are on, so each call leaves a post.
    QSharedPointer<CalendarData> newNode(int parent, int type, const QString &name, int account = 0)
    {
        auto c = QSharedPointer<CalendarData>::create();
        c->parentId = parent;
        c->type = type;
        c->name = name;
        c->color = QStringLiteral("#00ff00");
        c->accountId = account;
        EXPECT_TRUE(CalendarDB::createCalendar(c, true));
        return c;
    }

    // Works like newNode: the id arrives in actionId and a notice with code 38 is posted. No
    // reminder field is set here; tests that need one set it themselves and store the event again.
    QSharedPointer<CalendarActionData> newEvent(int calendar, const QDateTime &start, const QDateTime &end,
                                                const QString &subject = QStringLiteral("event"))
    {
        auto a = QSharedPointer<CalendarActionData>::create();
        a->calendarId = calendar;
        a->subject = subject;
        a->startTime = start;
        a->endTime = end;
        EXPECT_TRUE(CalendarDB::createAction(a, true));
        return a;
    }

    // Builds a calendar as the account's service would report it: matched by labelId, with no node
    // id, parent or type. syncCalendar works those out, and the account text becomes the name of
    // the account's top node.
    QSharedPointer<CalendarData> syncRecord(const QString &gid, const QString &name)
    {
        auto c = QSharedPointer<CalendarData>::create();
        c->labelId = gid;
        c->name = name;
        c->account = QStringLiteral("user@example.com");
        return c;
    }

    // Removes the folder when the fixture is destroyed, which is after TearDown has closed the
    // store inside it.
    QTemporaryDir m_dir;
    // Kept so that tests can close the store and open the same file again.
    std::string m_path;
    QVector<Post> m_posts;
};

// A local time in March 2026, so at(10, 8) is 10 March, 08:00. The month view tests choose their
// ranges around this month.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

} // namespace

TEST_F(CalendarStore, FreshStoreHoldsALocalContainerWithOneCalendar)
{
    const auto roots = children(0);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0]->type, LocalCalendarContainer);
    const auto calendars = children(roots[0]->nodeId);
    ASSERT_EQ(calendars.size(), 1u);
    EXPECT_EQ(calendars[0]->type, LocalCalendar);
    EXPECT_EQ(calendars[0]->checkState, 2);
    EXPECT_FALSE(calendars[0]->name.isEmpty());

    int parent = 0;
    EXPECT_TRUE(CalendarDB::getCalendarParentid(calendars[0]->nodeId, parent));
    EXPECT_EQ(parent, roots[0]->nodeId);
    EXPECT_EQ(CalendarDB::getCalendarType(calendars[0]->nodeId), LocalCalendar);
    CalendarData root;
    ASSERT_TRUE(CalendarDB::getCalendarRootDataByNodeID(calendars[0]->nodeId, root));
    EXPECT_EQ(root.nodeId, roots[0]->nodeId);

    // parent still holds the container's id from above, so the -1 shows that a failed lookup
    // overwrites its output. An unknown node's type, by contrast, reads as 0.
    EXPECT_FALSE(CalendarDB::getCalendarParentid(9999, parent));
    EXPECT_EQ(parent, -1);
    EXPECT_EQ(CalendarDB::getCalendarType(9999), 0);
    CalendarData none;
    EXPECT_FALSE(CalendarDB::getCalendarByGroupID(9999, none));

    // The same store opened again is not seeded twice.
    CalendarDB::close();
    ASSERT_TRUE(CalendarDB::open(m_path));
    EXPECT_EQ(children(0).size(), 1u);
}

// Each step empties the recorder before the next, so the post counts belong to one operation. A
// call that adds or forgets a notice breaks the counts further down.
TEST_F(CalendarStore, CreateModifyRenameAndDeleteCalendarsPostTheirChanges)
{
    const int top = container();
    auto group = newNode(top, LocalCalendarGroup, QStringLiteral("工作"));
    auto cal = newNode(group->nodeId, LocalCalendar, QStringLiteral("项目"));
    // Later nodes get higher ids. The id order also tells the two nodes apart in the posts checked
    // below.
    ASSERT_GT(cal->nodeId, group->nodeId);
    auto posts = takePosts();
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].code, 39);
    // Each pair is the node and its parent: the group hangs under the container, and the calendar
    // under the group. Every creation makes a post of its own.
    EXPECT_EQ(posts[0].nodes, (QVector<QPair<int, int>>{{group->nodeId, top}}));
    EXPECT_EQ(posts[1].nodes, (QVector<QPair<int, int>>{{cal->nodeId, group->nodeId}}));

    EXPECT_FALSE(CalendarDB::createCalendar(QSharedPointer<CalendarData>(), true));
    auto orphan = QSharedPointer<CalendarData>::create();
    orphan->parentId = 9999;
    EXPECT_FALSE(CalendarDB::createCalendar(orphan, true)) << "a parent must exist";

    // A full modify changes the fields but never the node's place or type.
    auto changed = QSharedPointer<CalendarData>::create(*cal);
    changed->name = QStringLiteral("项目二");
    changed->color = QStringLiteral("#123456");
    // Both values differ from the stored ones on purpose. If the store took them, the calendar
    // would leave its group and turn into a synced one, and the checks on parentId and type below
    // would fail.
    changed->parentId = 0;
    changed->type = SyncCalendar;
    ASSERT_TRUE(CalendarDB::modifyCalendar(changed, true));
    CalendarData stored;
    ASSERT_TRUE(CalendarDB::getCalendarByGroupID(cal->nodeId, stored));
    EXPECT_EQ(stored.name, QStringLiteral("项目二"));
    EXPECT_EQ(stored.color, QStringLiteral("#123456"));
    EXPECT_EQ(stored.parentId, group->nodeId);
    EXPECT_EQ(stored.type, LocalCalendar);
    posts = takePosts();
    // A single post also proves that the two refused creations above were silent, since the
    // recorder was last emptied before them.
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].code, 41);
    EXPECT_EQ(posts[0].nodes, (QVector<QPair<int, int>>{{cal->nodeId, group->nodeId}}));

    // Renaming through a bare record changes the name only.
    CalendarData rename;
    rename.nodeId = top;
    rename.name = QStringLiteral("本机");
    // A wrong type, to show that the container stays a container. The colour is not set here
    // either, and the stored one must survive.
    rename.type = LocalCalendarGroup;
    ASSERT_TRUE(CalendarDB::modifyCalendar(rename));
    CalendarData renamed;
    ASSERT_TRUE(CalendarDB::getCalendarByGroupID(top, renamed));
    EXPECT_EQ(renamed.name, QStringLiteral("本机"));
    EXPECT_EQ(renamed.type, LocalCalendarContainer);
    EXPECT_FALSE(renamed.color.isEmpty());
    takePosts();

    // Deleting the group takes its calendar and the calendar's events.
    newEvent(cal->nodeId, at(2, 9), at(2, 10));
    takePosts();
    ASSERT_TRUE(CalendarDB::delCalendar(group->nodeId));
    posts = takePosts();
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].code, 40);
    // One post covers the whole subtree, parent before child. The lost event follows in a second
    // post with code 38, so listeners hear of the nodes first.
    EXPECT_EQ(posts[0].nodes, (QVector<QPair<int, int>>{{group->nodeId, top}, {cal->nodeId, group->nodeId}}));
    EXPECT_EQ(posts[1].code, 38);
    EXPECT_EQ(CalendarDB::getCalendarType(cal->nodeId), 0);
    EXPECT_FALSE(CalendarDB::hasAction(QDate(2026, 3, 2)));

    EXPECT_FALSE(CalendarDB::delCalendar(top)) << "the local container stays";
    EXPECT_FALSE(CalendarDB::delCalendar(9999));
    // Refused deletions post nothing, neither for the container nor for an unknown id.
    EXPECT_TRUE(takePosts().isEmpty());
}

// A group's state is worked out from its calendars: 2 when all are on, 0 when all are off, 1 when
// mixed. Here a off and b on gives 1, and both off gives 0.
TEST_F(CalendarStore, GroupCheckStatesFollowTheirCalendars)
{
    auto group = newNode(container(), LocalCalendarGroup, QStringLiteral("g"));
    auto a = newNode(group->nodeId, LocalCalendar, QStringLiteral("a"));
    auto b = newNode(group->nodeId, LocalCalendar, QStringLiteral("b"));
    auto empty = newNode(container(), LocalCalendarGroup, QStringLiteral("empty"));

    EXPECT_EQ(CalendarDB::groupCheckState(group), 2);
    ASSERT_TRUE(CalendarDB::updateCalendarCheckState(a->nodeId, 0));
    // The record was made before the change and is not reloaded by the test, yet the answer is the
    // new state.
    EXPECT_EQ(CalendarDB::groupCheckState(a), 0);
    EXPECT_EQ(CalendarDB::groupCheckState(group), 1);
    ASSERT_TRUE(CalendarDB::updateCalendarCheckState(b->nodeId, 0));
    EXPECT_EQ(CalendarDB::groupCheckState(group), 0);

    // Setting a group passes the state down to its calendars, so both are on again although each
    // was switched off on its own.
    ASSERT_TRUE(CalendarDB::updateCalendarCheckState(group->nodeId, 2));
    EXPECT_EQ(CalendarDB::groupCheckState(a), 2);
    EXPECT_EQ(CalendarDB::groupCheckState(b), 2);
    EXPECT_EQ(CalendarDB::groupCheckState(group), 2);

    ASSERT_TRUE(CalendarDB::updateCalendarCheckState(empty->nodeId, 0));
    EXPECT_EQ(CalendarDB::groupCheckState(empty), 0) << "a group without calendars answers its stored state";
    // A null record is answered with 0, the same value as "off".
    EXPECT_EQ(CalendarDB::groupCheckState(QSharedPointer<CalendarData>()), 0);
    // The value 1 exists only as the mixed state of a group, so it is refused for a calendar just
    // as an unknown value is.
    EXPECT_FALSE(CalendarDB::updateCalendarCheckState(a->nodeId, 1)) << "a calendar is on or off";
    EXPECT_FALSE(CalendarDB::updateCalendarCheckState(a->nodeId, 7));

    // An unchecked calendar's events are not shown.
    newEvent(a->nodeId, at(5, 9), at(5, 10));
    // The calendar is on at this point because the group's change above switched it back, so the
    // event shows until the next line hides it.
    EXPECT_TRUE(CalendarDB::hasAction(QDate(2026, 3, 5)));
    ASSERT_TRUE(CalendarDB::updateCalendarCheckState(a->nodeId, 0));
    EXPECT_FALSE(CalendarDB::hasAction(QDate(2026, 3, 5)));
}

TEST_F(CalendarStore, SameNameIsFoundUnderTheSameTopNodeOnly)
{
    const QString mine = children(container()).at(0)->name;
    auto group = newNode(container(), LocalCalendarGroup, QStringLiteral("g"));
    auto cal = newNode(group->nodeId, LocalCalendar, QStringLiteral("家庭"));
    // The seeded calendar sits directly under the container, not in this group. It is found all
    // the same, because the search covers the whole tree of the top node that the given id belongs
    // to.
    EXPECT_TRUE(CalendarDB::hasSameNameCalendar(group->nodeId, mine));
    // Spaces around the asked name do not count.
    EXPECT_TRUE(CalendarDB::hasSameNameCalendar(container(), QStringLiteral(" 家庭 ")));
    EXPECT_FALSE(CalendarDB::hasSameNameCalendar(cal->nodeId, QStringLiteral("家庭"))) << "a calendar keeps its own name";
    EXPECT_FALSE(CalendarDB::hasSameNameCalendar(group->nodeId, QStringLiteral("旅行")));

    QList<QSharedPointer<CalendarData>> stored;
    ASSERT_TRUE(CalendarDB::syncCalendar(7, {syncRecord(QStringLiteral("100"), QStringLiteral("旅行"))}, stored));
    // The name now exists, but under the account's top node. Asked from the local tree it is still
    // free; asked from the account node it is taken.
    EXPECT_FALSE(CalendarDB::hasSameNameCalendar(group->nodeId, QStringLiteral("旅行")));
    EXPECT_TRUE(CalendarDB::hasSameNameCalendar(CalendarDB::getFixedCalendarByAccountId(7), QStringLiteral("旅行")));
}

// Runs two syncs for one account. The second list is taken as complete: a known labelId updates
// its node, a new one adds a node, and a node whose labelId is absent is deleted.
TEST_F(CalendarStore, SyncReplacesAnAccountsCalendars)
{
    QList<QSharedPointer<CalendarData>> stored;
    ASSERT_TRUE(CalendarDB::syncCalendar(
        7, {syncRecord(QStringLiteral("100"), QStringLiteral("A")), syncRecord(QStringLiteral("200"), QStringLiteral("B"))},
        stored));
    const int node = CalendarDB::getFixedCalendarByAccountId(7);
    ASSERT_GT(node, 0);
    EXPECT_EQ(CalendarDB::getCalendarType(node), AccountCalendarNode);
    int id = 0;
    EXPECT_TRUE(CalendarDB::getCalendarIDByAccountID(7, id));
    EXPECT_EQ(id, node);
    // The two lookups report a missing account differently: this one returns false and sets the id
    // to -1, the other returns 0.
    EXPECT_FALSE(CalendarDB::getCalendarIDByAccountID(8, id));
    EXPECT_EQ(id, -1);
    EXPECT_EQ(CalendarDB::getFixedCalendarByAccountId(8), 0);
    CalendarData root;
    // Climbs from a synced calendar to its top node, the account node, which carries the account
    // text as its name.
    ASSERT_TRUE(CalendarDB::getCalendarRootDataByNodeID(stored.at(0)->nodeId, root));
    EXPECT_EQ(root.name, QStringLiteral("user@example.com"));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0]->type, SyncCalendar);
    EXPECT_EQ(stored[0]->parentId, node);
    int account = 0;
    EXPECT_TRUE(CalendarDB::getAccountIDByCalendarID(stored[1]->nodeId, account));
    EXPECT_EQ(account, 7);
    auto posts = takePosts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].code, 39);
    // Three nodes in one post: the account node created on the way and its two calendars.
    EXPECT_EQ(posts[0].nodes.size(), 3);

    // Ids are saved now because the next sync fills the same list again.
    const int a = stored[0]->nodeId;
    const int b = stored[1]->nodeId;
    // Gives B a state and a token that the service's records do not carry, so their survival in
    // the next sync can be seen.
    ASSERT_TRUE(CalendarDB::updateCalendarCheckState(b, 0));
    ASSERT_TRUE(CalendarDB::modifySyncTokenByLabelGid(QStringLiteral("200"), QStringLiteral("tok-1")));
    EXPECT_FALSE(CalendarDB::modifySyncTokenByLabelGid(QStringLiteral("999"), QStringLiteral("x")));
    auto event = QSharedPointer<CalendarActionData>::create();
    // The event names its calendar by gid, not by node id; the store finds the node. It lands in
    // A, which the next sync removes.
    event->calendarGid = QStringLiteral("100");
    event->actionGid = QStringLiteral("5");
    event->startTime = at(3, 9);
    ASSERT_TRUE(CalendarDB::updateOrInsertAction({event}));
    takePosts();

    // B renamed, A gone (with its event), C new; B keeps its state and token.
    ASSERT_TRUE(CalendarDB::syncCalendar(
        7, {syncRecord(QStringLiteral("200"), QStringLiteral("B2")), syncRecord(QStringLiteral("300"), QStringLiteral("C"))},
        stored));
    ASSERT_EQ(stored.size(), 2);
    // The results follow the order of the records passed in, and B keeps its node id, so anything
    // that refers to the node stays valid after a rename.
    EXPECT_EQ(stored[0]->nodeId, b);
    EXPECT_EQ(stored[0]->name, QStringLiteral("B2"));
    EXPECT_EQ(stored[0]->checkState, 0);
    EXPECT_EQ(stored[0]->syncToken, QStringLiteral("tok-1"));
    EXPECT_EQ(stored[1]->labelId, QStringLiteral("300"));
    EXPECT_EQ(CalendarDB::getCalendarType(a), 0);
    posts = takePosts();
    QVector<int> codes;
    for (const auto &p : posts)
        codes.append(p.code);
    // Order of one sync: C added, B changed, A deleted, then A's event gone. An empty step would
    // leave out its code, as the first sync shows with its single post.
    EXPECT_EQ(codes, (QVector<int>{39, 41, 40, 38}));

    QVector<QSharedPointer<CalendarData>> sync;
    ASSERT_TRUE(CalendarDB::getSyncCalendar(7, sync));
    // Only the calendars are listed; the account node above them is not counted.
    EXPECT_EQ(sync.size(), 2);

    EXPECT_FALSE(CalendarDB::syncCalendar(-1, {}, stored));
}

TEST_F(CalendarStore, DeleteByGidTextAndByAccount)
{
    QList<QSharedPointer<CalendarData>> stored;
    ASSERT_TRUE(CalendarDB::syncCalendar(
        7, {syncRecord(QStringLiteral("100"), QStringLiteral("A")), syncRecord(QStringLiteral("200"), QStringLiteral("B"))},
        stored));
    ASSERT_TRUE(CalendarDB::syncCalendar(8, {syncRecord(QStringLiteral("900"), QStringLiteral("X"))}, stored));
    takePosts();

    // The text overload looks calendars up by labelId. A held no events, so just the node notice
    // follows, without code 38.
    ASSERT_TRUE(CalendarDB::delCalendar(QStringLiteral("100"), true));
    auto posts = takePosts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].code, 40);
    EXPECT_FALSE(CalendarDB::delCalendar(QStringLiteral("100"), true));
    EXPECT_FALSE(CalendarDB::delCalendar(QString(), true));

    ASSERT_TRUE(CalendarDB::delCalendarByAccountID(7));
    EXPECT_EQ(CalendarDB::getFixedCalendarByAccountId(7), 0);
    EXPECT_GT(CalendarDB::getFixedCalendarByAccountId(8), 0) << "other accounts stay";
    EXPECT_EQ(children(container()).size(), 1u) << "local calendars stay";
    EXPECT_TRUE(CalendarDB::delCalendarByAccountID(7)) << "nothing left to delete is no failure";
    // Account 0 is what newNode gives local calendars by default. The call succeeds but must not
    // sweep them away, which the count on the next line checks.
    EXPECT_TRUE(CalendarDB::delCalendarByAccountID(0));
    EXPECT_EQ(children(container()).size(), 1u);
}

TEST_F(CalendarStore, EventsKeepEveryFieldAndPostTheirChanges)
{
    auto e = QSharedPointer<CalendarActionData>::create();
    int n = 0;
    // Walks all the visited fields and gives each text, number and time a value of its own, so two
    // columns swapped in the store would show up. The times stay on one morning: field 38 would
    // get 08:38 on 10 March.
    visitActionFields(*e, [&n](const char *, auto &v) {
        using T = std::decay_t<decltype(v)>;
        ++n;
        if constexpr (std::is_same_v<T, QString>)
            v = QStringLiteral("文本 %1").arg(n);
        else if constexpr (std::is_same_v<T, bool>)
            v = true;
        else if constexpr (std::is_same_v<T, int>)
            v = 1000 + n;
        else
            v = at(10, 8).addSecs(60 * n);
    });
    e->calendarId = localCalendar();
    // Unit -1 means no reminder. The counter value put in by the loop would not be one of the
    // units used here.
    e->remindUnit = -1;
    // The day query works this field out anew, and an event within one day gets 0. Any other value
    // would fail the comparison below.
    e->dayPosition = 0;
    ASSERT_TRUE(CalendarDB::createAction(e, true));
    ASSERT_GT(e->actionId, 0);
    auto posts = takePosts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].code, 38);

    QList<QSharedPointer<CalendarActionData>> day;
    ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(at(10, 8).date(), day));
    ASSERT_EQ(day.size(), 1);
    int compared = 0;
    // Pairs every field read back with every field written. The type test is made at compile time
    // because EXPECT_EQ would not build for, say, a text and a time; the name then picks the
    // matching pair at run time.
    visitActionFields(*day[0], [&](const char *name, const auto &got) {
        visitActionFields(*e, [&](const char *n2, const auto &want) {
            if constexpr (std::is_same_v<std::decay_t<decltype(got)>, std::decay_t<decltype(want)>>)
                if (qstrcmp(name, n2) == 0) {
                    EXPECT_EQ(got, want) << name;
                    ++compared;
                }
        });
    });
    // Guards against a comparison that silently matched nothing. A field added to
    // visitActionFields changes this number.
    EXPECT_EQ(compared, 38);

    QSharedPointer<CalendarData> cal;
    ASSERT_TRUE(CalendarDB::getCalendarByAction(day[0], cal));
    EXPECT_EQ(cal->nodeId, localCalendar());

    e->subject = QStringLiteral("changed");
    ASSERT_TRUE(CalendarDB::modifyAction(e, true));
    ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(at(10, 8).date(), day));
    EXPECT_EQ(day.at(0)->subject, QStringLiteral("changed"));
    ASSERT_TRUE(CalendarDB::delAction(e));
    EXPECT_FALSE(CalendarDB::hasAction(at(10, 8).date()));
    posts = takePosts();
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[1].code, 38);

    // Ids are never reused, events need a calendar, a gone event stays gone.
    auto next = newEvent(localCalendar(), at(11, 9), at(11, 10));
    // The deleted event had the highest id so far, yet the next one gets a higher id still, so the
    // id cannot come from the events that remain.
    EXPECT_GT(next->actionId, e->actionId);
    EXPECT_FALSE(CalendarDB::modifyAction(e, true));
    EXPECT_FALSE(CalendarDB::delAction(e));
    auto homeless = QSharedPointer<CalendarActionData>::create();
    homeless->calendarId = container();
    EXPECT_FALSE(CalendarDB::createAction(homeless, true)) << "a container holds no events";
    homeless->calendarId = 9999;
    EXPECT_FALSE(CalendarDB::createAction(homeless, true));
    EXPECT_FALSE(CalendarDB::getCalendarByAction(homeless, cal));
    // cal held the local calendar from the earlier lookup, so a failed lookup must clear it.
    EXPECT_TRUE(cal.isNull());
}

TEST_F(CalendarStore, ServiceEventsByGidAndBySequenceNumber)
{
    QList<QSharedPointer<CalendarData>> stored;
    ASSERT_TRUE(CalendarDB::syncCalendar(7, {syncRecord(QStringLiteral("100"), QStringLiteral("A"))}, stored));
    const int cal = stored.at(0)->nodeId;
    // Starts at 09:00 while the service events start at 11:00, so it stays first in the day's list
    // and the indexes below hold.
    auto local = newEvent(localCalendar(), at(4, 9), at(4, 10), QStringLiteral("local"));
    takePosts();

    // Service events carry the calendar's gid only; calendarId is left for the store to fill in,
    // which is checked against cal further down.
    auto make = [](const QString &gid, int seq, const QString &subject) {
        auto a = QSharedPointer<CalendarActionData>::create();
        a->calendarGid = QStringLiteral("100");
        a->actionGid = gid;
        a->serverNumber = seq;
        a->subject = subject;
        a->startTime = at(4, 11);
        a->endTime = at(4, 12);
        return a;
    };
    ASSERT_TRUE(CalendarDB::updateOrInsertAction({make(QStringLiteral("1"), 11, QStringLiteral("one")),
                                                  make(QStringLiteral("2"), 12, QStringLiteral("two"))}));
    QList<QSharedPointer<CalendarActionData>> day;
    ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(QDate(2026, 3, 4), day));
    ASSERT_EQ(day.size(), 3);
    EXPECT_EQ(day[1]->calendarId, cal);
    const int firstId = day[1]->actionId;

    // The same gid again replaces the event in place.
    ASSERT_TRUE(CalendarDB::updateOrInsertAction({make(QStringLiteral("1"), 11, QStringLiteral("one again"))}));
    ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(QDate(2026, 3, 4), day));
    ASSERT_EQ(day.size(), 3);
    EXPECT_EQ(day[1]->actionId, firstId);
    EXPECT_EQ(day[1]->subject, QStringLiteral("one again"));

    // An event of an unknown calendar or without a gid is not stored.
    auto stray = make(QStringLiteral("3"), 13, QStringLiteral("stray"));
    stray->calendarGid = QStringLiteral("555");
    auto noGid = make(QString(), 14, QStringLiteral("no gid"));
    // The batch answers false because two events were turned away, but the valid one is stored all
    // the same: three events become four. Callers cannot read false as "nothing written".
    EXPECT_FALSE(CalendarDB::updateOrInsertAction({stray, noGid, make(QStringLiteral("4"), 15, QStringLiteral("four"))}));
    ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(QDate(2026, 3, 4), day));
    EXPECT_EQ(day.size(), 4);
    takePosts();

    ASSERT_TRUE(CalendarDB::delActionByGid({QStringLiteral("1")}));
    // Only 12 names an event. The 0 and the text that is no number are passed over without making
    // the call fail; four events less gid 1 and number 12 leaves two.
    ASSERT_TRUE(CalendarDB::delActionBySeqNo({QStringLiteral("12"), QStringLiteral("0"), QStringLiteral("x")}));
    ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(QDate(2026, 3, 4), day));
    ASSERT_EQ(day.size(), 2);
    EXPECT_EQ(day[0]->actionId, local->actionId) << "sequence number 0 names no local event";
    EXPECT_EQ(day[1]->subject, QStringLiteral("four"));
    auto posts = takePosts();
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].code, 38);
}

// Follows one event through its reminder: due, missed, cleared, then set again. The other events
// must stay out of the way: one reminds far ahead, one never, and one lies in the past.
TEST_F(CalendarStore, RemindersAreDueAtTheirLeadAndUntilCleared)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Built from whole seconds, so the milliseconds of the current time cannot upset the exact
    // comparisons below.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() + 7200);
    auto a = QSharedPointer<CalendarActionData>::create();
    a->calendarId = localCalendar();
    a->startTime = start;
    a->endTime = start.addSecs(3600);
    // Unit 0 counts in minutes: a lead of 30 is 1800 seconds, so the reminder falls 90 minutes
    // from now.
    a->remindUnit = 0;
    a->remindCount = 30;
    ASSERT_TRUE(CalendarDB::createAction(a, true));
    const QDateTime due = start.addSecs(-1800);

    // The copy brings a's actionId along; createAction replaces it, so the two can be cleared
    // separately at the end.
    auto far = QSharedPointer<CalendarActionData>::create(*a);
    far->startTime = start.addDays(40);
    far->endTime = far->startTime.addSecs(60);
    // Unit 2 counts in days. One day before a start 40 days later gives the expected time, start
    // plus 39 days.
    far->remindUnit = 2;
    far->remindCount = 1;
    ASSERT_TRUE(CalendarDB::createAction(far, true));

    auto none = QSharedPointer<CalendarActionData>::create(*a);
    none->remindUnit = -1;
    ASSERT_TRUE(CalendarDB::createAction(none, true));

    QDateTime next;
    ASSERT_TRUE(CalendarDB::gatRecentActionRemind(now, next));
    EXPECT_EQ(next, due);
    ASSERT_TRUE(CalendarDB::gatRecentActionRemind(due, next)) << "strictly after";
    EXPECT_EQ(next, start.addDays(39));

    QList<QSharedPointer<CalendarActionData>> list;
    QList<QSharedPointer<CalendarActionData>> other;
    ASSERT_TRUE(CalendarDB::getAllActionRemindByTime(due.addSecs(-1), list, other));
    EXPECT_TRUE(list.isEmpty());
    // This moment is half an hour after the event has begun, and the reminder is still reported,
    // because only clearing it ends it.
    ASSERT_TRUE(CalendarDB::getAllActionRemindByTime(due.addSecs(3600), list, other));
    ASSERT_EQ(list.size(), 1) << "a missed reminder is still due later";
    EXPECT_EQ(list[0]->actionId, a->actionId);
    EXPECT_TRUE(other.isEmpty());

    takePosts();
    ASSERT_TRUE(CalendarDB::clearActionRemind({static_cast<unsigned>(a->actionId)}));
    EXPECT_EQ(takePosts().size(), 1);
    ASSERT_TRUE(CalendarDB::getAllActionRemindByTime(due.addSecs(3600), list, other));
    EXPECT_TRUE(list.isEmpty());
    ASSERT_TRUE(CalendarDB::gatRecentActionRemind(now, next));
    EXPECT_EQ(next, start.addDays(39));

    // "Remind again in 5 minutes" makes it due again, five minutes after it was stored.
    QList<QSharedPointer<CalendarActionData>> day;
    a->remindAgain = 1;
    // Unit 0 and count 5 give 300 seconds, counted from the moment of storing and not from the
    // start. That moment is known only to lie between before and the later clock reading, hence
    // the two bounds.
    a->remindAgainUnit = 0;
    a->remindAgainCount = 5;
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(CalendarDB::modifyAction(a, true));
    ASSERT_TRUE(CalendarDB::gatRecentActionRemind(now, next));
    EXPECT_GE(next.toSecsSinceEpoch(), before + 300);
    EXPECT_LE(next.toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch() + 300);

    // An event whose reminder and start are both past starts handled.
    auto past = QSharedPointer<CalendarActionData>::create(*none);
    // Due three days and ten minutes ago. Unlike the missed reminder above, this one was already
    // over when the event was stored, so it never becomes due.
    past->startTime = now.addDays(-3);
    past->endTime = now.addDays(-3).addSecs(60);
    past->remindUnit = 0;
    past->remindCount = 10;
    ASSERT_TRUE(CalendarDB::createAction(past, true));
    ASSERT_TRUE(CalendarDB::getAllActionRemindByTime(now, list, other));
    EXPECT_TRUE(list.isEmpty());

    ASSERT_TRUE(CalendarDB::clearActionRemind({static_cast<unsigned>(a->actionId), static_cast<unsigned>(far->actionId)}));
    // With both cleared nothing is left to wait for, and the call says so by returning false.
    EXPECT_FALSE(CalendarDB::gatRecentActionRemind(now, next));
}

TEST_F(CalendarStore, MonthViewKeepsAMultiDayEventInOneRow)
{
    // The six weeks the month view of March 2026 shows.
    ASSERT_TRUE(CalendarDB::setMonthViewRange(QDate(2026, 2, 23), QDate(2026, 4, 5)));
    // A range that ends before it begins is refused, and the valid one set before stays in force
    // for the checks below.
    EXPECT_FALSE(CalendarDB::setMonthViewRange(QDate(2026, 4, 5), QDate(2026, 2, 23)));
    const int cal = localCalendar();
    auto twoDays = newEvent(cal, at(9, 9), at(10, 18), QStringLiteral("two days"));
    auto threeDays = newEvent(cal, at(10, 8), at(12, 17), QStringLiteral("three days"));
    auto late = newEvent(cal, at(11, 20), at(11, 21), QStringLiteral("late"));

    // Expected list of one day. The position of an entry is its row on the screen, so a free row
    // above a longer event needs a null entry.
    struct Row {
        int day;
        QVector<int> ids;        // 0 for a free row
        QVector<int> positions;  // of the non-null rows
    };
    // dayPosition is 2 on the first day, 3 in between, 1 on the last and 0 for a single day. On
    // the 10th row 0 is taken, so the three-day event gets row 1 and keeps it. On the 11th the
    // late event fills the free row 0; on the 12th that row stays null.
    const Row expected[] = {
        {9, {twoDays->actionId}, {2}},
        {10, {twoDays->actionId, threeDays->actionId}, {1, 2}},
        {11, {late->actionId, threeDays->actionId}, {0, 3}},
        {12, {0, threeDays->actionId}, {1}},
        {13, {}, {}},
    };
    for (const Row &r : expected) {
        QList<QSharedPointer<CalendarActionData>> list;
        ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(QDate(2026, 3, r.day), list));
        QVector<int> ids;
        QVector<int> positions;
        for (const auto &a : list) {
            // Spacers arrive as null pointers, so whoever reads a day's list must test each entry
            // first.
            ids.append(a ? a->actionId : 0);
            if (a)
                positions.append(a->dayPosition);
        }
        EXPECT_EQ(ids, r.ids) << "day " << r.day;
        EXPECT_EQ(positions, r.positions) << "day " << r.day;
        EXPECT_EQ(CalendarDB::hasAction(QDate(2026, 3, r.day)), !r.ids.isEmpty()) << "day " << r.day;
    }

    // An event that ends at midnight does not reach into the next day.
    auto evening = newEvent(cal, at(20, 22), at(21, 0), QStringLiteral("evening"));
    QList<QSharedPointer<CalendarActionData>> evenings;
    ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(QDate(2026, 3, 20), evenings));
    ASSERT_EQ(evenings.size(), 1);
    EXPECT_EQ(evenings[0]->dayPosition, 0);
    EXPECT_FALSE(CalendarDB::hasAction(QDate(2026, 3, 21)));

    // A day outside the range lists its events in start order, without spacers.
    ASSERT_TRUE(CalendarDB::setMonthViewRange(QDate(2026, 4, 27), QDate(2026, 6, 7)));
    QList<QSharedPointer<CalendarActionData>> list;
    ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(QDate(2026, 3, 12), list));
    // The same day gave two entries while it lay inside the range, the first being the spacer.
    // dayPosition is still worked out outside it.
    ASSERT_EQ(list.size(), 1);
    ASSERT_TRUE(list[0]);
    EXPECT_EQ(list[0]->actionId, threeDays->actionId);
    EXPECT_EQ(list[0]->dayPosition, 1);
    EXPECT_FALSE(CalendarDB::getAllCalendarActionByDate(QDate(), list));
}

// The laid-out range is kept between day queries: every change of the
// store, a change of the range and another store show at the next query.
TEST_F(CalendarStore, MonthViewDayListsFollowEveryChange)
{
    ASSERT_TRUE(CalendarDB::setMonthViewRange(QDate(2026, 2, 23), QDate(2026, 4, 5)));
    const int cal = localCalendar();
    auto first = newEvent(cal, at(10, 9), at(10, 10), QStringLiteral("first"));
    // Asks the store anew on each call and shows a spacer as "-", so a stale layout or an
    // unexpected free row would change the text list.
    auto subjects = [](const QDate &day) {
        QList<QSharedPointer<CalendarActionData>> list;
        EXPECT_TRUE(CalendarDB::getAllCalendarActionByDate(day, list));
        QStringList out;
        for (const auto &a : list)
            out << (a ? a->subject : QStringLiteral("-"));
        return out;
    };
    const QDate day(2026, 3, 10);
    EXPECT_EQ(subjects(day), QStringList{QStringLiteral("first")});

    QList<QSharedPointer<CalendarActionData>> copy;
    ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(day, copy));
    // Alters only the caller's record. If the query handed out the kept ones, this text would turn
    // up in the next answer.
    copy[0]->subject = QStringLiteral("changed by a caller");
    EXPECT_EQ(subjects(day), QStringList{QStringLiteral("first")}) << "each query gives records of its own";

    auto second = newEvent(cal, at(10, 11), at(10, 12), QStringLiteral("second"));
    EXPECT_EQ(subjects(day), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    first->subject = QStringLiteral("renamed");
    ASSERT_TRUE(CalendarDB::modifyAction(first));
    EXPECT_EQ(subjects(day), (QStringList{QStringLiteral("renamed"), QStringLiteral("second")}));
    ASSERT_TRUE(CalendarDB::delAction(second));
    EXPECT_EQ(subjects(day), QStringList{QStringLiteral("renamed")});
    ASSERT_TRUE(CalendarDB::updateCalendarCheckState(cal, 0));
    EXPECT_TRUE(subjects(day).isEmpty()) << "an unticked calendar's events leave the view";
    ASSERT_TRUE(CalendarDB::updateCalendarCheckState(cal, 2));
    EXPECT_EQ(subjects(day), QStringList{QStringLiteral("renamed")});

    // A shorter range whose last day is the day asked for, so the end date counts as inside. The
    // event is shown after the change of range as before.
    ASSERT_TRUE(CalendarDB::setMonthViewRange(QDate(2026, 3, 8), QDate(2026, 3, 10)));
    EXPECT_EQ(subjects(day), QStringList{QStringLiteral("renamed")});
    EXPECT_TRUE(subjects(QDate(2026, 3, 11)).isEmpty());
}

TEST_F(CalendarStore, LeaderMembersAreKeptInOrder)
{
    auto cal = newNode(container(), LocalCalendar, QStringLiteral("leader"));
    QVector<QSharedPointer<CalendarLeaderMember>> members;
    for (int i = 0; i < 3; ++i) {
        auto m = QSharedPointer<CalendarLeaderMember>::create();
        // The numbers run downwards, 100, 99, 98, so a list sorted by uin would put 98 first.
        // Finding it last shows that the given order is kept.
        m->uin = QString::number(100 - i);
        m->name = QStringLiteral("成员%1").arg(i);
        m->memberType = i;
        members.append(m);
    }
    ASSERT_TRUE(CalendarDB::setLeaderCalendarMembers(cal->nodeId, members));
    QVector<QSharedPointer<CalendarLeaderMember>> got;
    ASSERT_TRUE(CalendarDB::leaderCalendarMembers(cal->nodeId, got));
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[2]->uin, QStringLiteral("98"));
    EXPECT_EQ(got[2]->name, QStringLiteral("成员2"));
    EXPECT_EQ(got[2]->memberType, 2);
    EXPECT_FALSE(CalendarDB::setLeaderCalendarMembers(9999, members));
}

TEST_F(CalendarStore, ReopenFindsEverything)
{
    auto group = newNode(container(), LocalCalendarGroup, QStringLiteral("g"));
    auto cal = newNode(group->nodeId, LocalCalendar, QStringLiteral("c"));
    // Two days ahead, so the reminder is still to come when it is looked up after reopening.
    const QDateTime start = QDateTime::currentDateTime().addDays(2);
    auto e = newEvent(cal->nodeId, start, start.addSecs(600), QStringLiteral("kept"));
    // Unit 1 counts in hours, so the reminder is expected 3600 seconds before the start.
    e->remindUnit = 1;
    e->remindCount = 1;
    ASSERT_TRUE(CalendarDB::modifyAction(e, true));
    QList<QSharedPointer<CalendarData>> stored;
    ASSERT_TRUE(CalendarDB::syncCalendar(7, {syncRecord(QStringLiteral("100"), QStringLiteral("A"))}, stored));
    ASSERT_TRUE(CalendarDB::modifySyncTokenByLabelGid(QStringLiteral("100"), QStringLiteral("tok")));

    CalendarDB::close();
    ASSERT_TRUE(CalendarDB::open(m_path));

    CalendarData g;
    ASSERT_TRUE(CalendarDB::getCalendarByGroupID(group->nodeId, g));
    EXPECT_EQ(g.name, QStringLiteral("g"));
    EXPECT_EQ(children(group->nodeId).size(), 1u);
    QList<QSharedPointer<CalendarActionData>> day;
    ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(start.date(), day));
    ASSERT_FALSE(day.isEmpty());
    EXPECT_EQ(day.last()->subject, QStringLiteral("kept"));
    QDateTime next;
    ASSERT_TRUE(CalendarDB::gatRecentActionRemind(QDateTime::currentDateTime(), next));
    // Compared in whole seconds because start was taken from the clock with its milliseconds.
    EXPECT_EQ(next.toSecsSinceEpoch(), start.toSecsSinceEpoch() - 3600);
    QVector<QSharedPointer<CalendarData>> sync;
    ASSERT_TRUE(CalendarDB::getSyncCalendar(7, sync));
    ASSERT_EQ(sync.size(), 1);
    EXPECT_EQ(sync[0]->syncToken, QStringLiteral("tok"));

    auto again = newNode(container(), LocalCalendarGroup, QStringLiteral("new"));
    // The synced calendar was the last node made before closing, so the numbering has to go on
    // across a reopen and not begin again.
    EXPECT_GT(again->nodeId, stored.at(0)->nodeId) << "ids are never reused";
}

TEST_F(CalendarStore, ThreadsAddEventsSideBySide)
{
    const int cal = localCalendar();
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only to its own entry, so the lists
    // need no lock.
    std::vector<std::vector<int>> ids(kThreads);
    // The thread takes its own copy of t, because the loop changes the variable while earlier
    // threads are still running.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto a = QSharedPointer<CalendarActionData>::create();
                a->calendarId = cal;
                // The factor t * 25 + i runs from 0 to 99, so each event has its own minute, the
                // last at 09:39, and all stay on 25 March. At 30 seconds each they do not overlap.
                a->startTime = at(25, 8).addSecs(60 * (t * kEach + i));
                a->endTime = a->startTime.addSecs(30);
                // Notices are off because the recorder's list has no lock. Failures are not
                // checked here; they show after the join as a list shorter than 25.
                if (CalendarDB::createAction(a, false))
                    ids[t].push_back(a->actionId);
            }
        });
    for (auto &th : threads)
        th.join();
    // A set drops repeats, so an id handed out twice would leave fewer than 100.
    QSet<int> all;
    for (const auto &v : ids) {
        EXPECT_EQ(v.size(), static_cast<size_t>(kEach));
        for (int id : v)
            all.insert(id);
    }
    EXPECT_EQ(all.size(), kThreads * kEach) << "every event got an id of its own";
    QList<QSharedPointer<CalendarActionData>> day;
    ASSERT_TRUE(CalendarDB::getAllCalendarActionByDate(QDate(2026, 3, 25), day));
    EXPECT_EQ(day.size(), kThreads * kEach);
    EXPECT_TRUE(takePosts().isEmpty()) << "notify off posts nothing";
}
