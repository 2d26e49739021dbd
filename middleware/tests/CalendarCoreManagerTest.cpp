// The calendar manager and facade over a real store: the tree and its
// caches, check states, where each change goes, and the store's notices
// turned into the widgets' notifications.

#include "CalendarCoreFixture.h"

#include <QRegularExpression>

namespace {

// File-wide because a Qt message handler is a plain function with no context argument, so
// recordLog has nowhere else to put what it hears. A test that reads it clears it first.
QStringList g_log;
// Keeps the text only and passes nothing on, so while it is installed messages do not reach the
// usual log output. It has to be swapped back out as soon as the calls under test are done.
void recordLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_log.append(text);
}

// Builds the payload of a store notice from {node, parent} pairs, in the order given. The order
// matters to callers: the ids of a removal are expected in the widgets' notification in this same
// order. Callers keep the result in a named variable, since ExecNotify is given its address.
CalendarNodeChanges changes(std::initializer_list<std::pair<int, int>> nodes)
{
    CalendarNodeChanges list;
    for (const auto &[id, parent] : nodes) {
        auto c = QSharedPointer<CalendarNodeChange>::create();
        c->calendarId = id;
        c->parentId = parent;
        list.append(c);
    }
    return list;
}

using CalendarCoreTree = CalendarCoreFixture;

// Children are read from the store when their parent is counted, and kept from then on. The first
// question has to come before container(), which counts the children of 0 and so would make the
// first child known.
TEST_F(CalendarCoreTree, QueriesAnswerFromTheStoreAndKeepTheChildren)
{
    // Nothing counted yet: no child is known, and -1 and 0 are not asked.
    EXPECT_EQ(0, calendar->groupChildAt(0, 0));
    EXPECT_EQ(0, calendar->groupChildNumber(-1));
    EXPECT_EQ(-1, calendar->groupParent(0));

    const int top = container();
    const int local = localCalendar();
    EXPECT_EQ(LocalCalendarContainer, calendar->groupType(top));
    EXPECT_EQ(LocalCalendar, calendar->groupType(local));
    EXPECT_EQ(top, calendar->groupParent(local));
    EXPECT_EQ(0, calendar->groupIndex(local));
    // 0 stands for "no child" at a position past the end as well as at a negative one, so callers
    // can tell it from a node without an error code.
    EXPECT_EQ(0, calendar->groupChildAt(top, 1));
    EXPECT_EQ(0, calendar->groupChildAt(top, -1));
    EXPECT_FALSE(calendar->groupIsSync(local));

    // Stored behind the manager's back: the kept children stay until the
    // store's notice drops them.
    const int group = makeHiddenNode(top, LocalCalendarGroup, QStringLiteral("Work"));
    // The store now has two children under top, but the count comes from the kept list of one, and
    // the new group has no index in that list.
    EXPECT_EQ(1, calendar->groupChildNumber(top));
    EXPECT_EQ(-1, calendar->groupIndex(group));
    // The parent is half of the message: it names whose kept children are out of date. Here that
    // is top, so its list is dropped and read again.
    CalendarNodeChanges added = changes({{group, top}});
    ExecNotify(kNotifyCalendarData, kCalendarsAdded, &added);
    // Counting comes first again: the notice dropped the list, and this call reads it back with
    // two entries before the child at position 1 is asked for.
    EXPECT_EQ(2, calendar->groupChildNumber(top));
    EXPECT_EQ(group, calendar->groupChildAt(top, 1));
    EXPECT_EQ(1, calendar->groupIndex(group));
    EXPECT_EQ(QStringLiteral("Work"), calendar->groupName(group));
}

TEST_F(CalendarCoreTree, TheStartingCalendarsReadInTheWindowsLanguageUntilRenamed)
{
    // No translation is installed here: the shown names are the source texts.
    const int top = container();
    const int mine = localCalendar();
    EXPECT_EQ(QStringLiteral("Local calendars"), calendar->groupName(top));
    EXPECT_EQ(QStringLiteral("My calendar"), calendar->groupName(mine));
    // A separate variable because mine is const; the look-up is handed a changeable int here and
    // in the other tests.
    int id = mine;
    QSharedPointer<CalendarData> record = calendar->getCalendarDataByGroupId(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(QString::fromUtf8(CalendarDB::kSeededCalendarName), record->name) << "stored as made";

    // Another kind of node under a starting name, and a renamed calendar,
    // read as stored.
    const int group = makeNode(top, LocalCalendarGroup, QString::fromUtf8(CalendarDB::kSeededCalendarName));
    // The kind of node counts as well as the name: a group with the very text of the starting
    // calendar is shown as stored, while the calendar itself reads "My calendar".
    EXPECT_EQ(QString::fromUtf8(CalendarDB::kSeededCalendarName), calendar->groupName(group));
    record->name = QStringLiteral("Home");
    // The answer 1 means stored here. With the stored name no longer the starting one, the shown
    // name is the stored text.
    EXPECT_EQ(1, calendar->modifyCalendar(record));
    EXPECT_EQ(QStringLiteral("Home"), calendar->groupName(mine));
}

// Callers get harmless defaults instead of a failure. The defaults differ: type, flags and check
// state answer 0, while index and parent answer -1, because 0 is a valid index and also the parent
// of the top nodes.
TEST_F(CalendarCoreTree, UnknownNodeAnswersZeroAndEmptyTexts)
{
    for (int id : {999, -1}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(0, calendar->groupType(id));
        EXPECT_EQ(0, calendar->groupFlags(id));
        EXPECT_EQ(0, calendar->groupCheckState(id));
        EXPECT_EQ(QString(), calendar->groupName(id));
        EXPECT_EQ(QStringLiteral("#"), calendar->groupColor(id));
        EXPECT_EQ(-1, calendar->groupIndex(id));
        EXPECT_FALSE(calendar->groupIsSync(id));
    }
    EXPECT_EQ(-1, calendar->groupParent(999));
}

// A hash is put in front only where there is none: "ff0000" becomes "#ff0000", "#abc" stays as it
// is, and an empty colour becomes a bare "#", the same answer an unknown node gets.
TEST_F(CalendarCoreTree, ColourGetsOneLeadingHash)
{
    const int top = container();
    const struct {
        const char *stored;
        const char *answered;
    } cases[] = {{"ff0000", "#ff0000"}, {"#abc", "#abc"}, {"", "#"}};
    std::vector<int> ids;
    for (const auto &c : cases)
        ids.push_back(makeNode(top, LocalCalendar, QStringLiteral("c"), 0, QString(), QString::fromLatin1(c.stored)));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(QString::fromLatin1(cases[i].answered), calendar->groupColor(ids[i])) << cases[i].stored;
}

// The states are 0 for off, 1 for partly on and 2 for on. A new calendar starts at 2. Toggling
// takes 2 to 0, and both 0 and 1 to 2, so a partly checked group needs one toggle to be fully on
// and a second to be off.
TEST_F(CalendarCoreTree, ToggleCheckState)
{
    const int top = container();
    const int first = localCalendar();
    const int group = makeNode(top, LocalCalendarGroup, QStringLiteral("g"));
    const int a = makeNode(group, LocalCalendar, QStringLiteral("a"));
    const int b = makeNode(group, LocalCalendar, QStringLiteral("b"));

    // A checked calendar goes off, and its group reads partly checked.
    EXPECT_EQ(2, calendar->groupCheckState(a));
    calendar->toggleGroupCheckState(a);
    EXPECT_EQ(0, calendar->groupCheckState(a));
    // The group's state follows from its calendars: a is now 0 and b still 2, which together read
    // as 1.
    EXPECT_EQ(1, calendar->groupCheckState(group));
    // A partly checked group goes on, every calendar with it.
    calendar->toggleGroupCheckState(group);
    EXPECT_EQ(2, calendar->groupCheckState(group));
    EXPECT_EQ(2, calendar->groupCheckState(a));
    // A checked group goes off; an unchecked one on again.
    calendar->toggleGroupCheckState(group);
    EXPECT_EQ(0, calendar->groupCheckState(group));
    EXPECT_EQ(0, calendar->groupCheckState(b));
    calendar->toggleGroupCheckState(group);
    EXPECT_EQ(2, calendar->groupCheckState(group));
    // An unchecked calendar goes on.
    calendar->toggleGroupCheckState(first);
    // This calendar lies outside the group, so the toggles above left it at its starting 2. The
    // call before this one takes it to 0, and this one back to 2.
    calendar->toggleGroupCheckState(first);
    EXPECT_EQ(2, calendar->groupCheckState(first));
}

using CalendarCoreChanges = CalendarCoreFixture;

// The parent decides what a new calendar is, not the record. The record asks for a synchronised
// type and flags 3 on purpose; under the local container both are replaced, by LocalCalendar and
// 0.
TEST_F(CalendarCoreChanges, CalendarUnderALocalGroupIsStoredAsLocalAndShownAtOnce)
{
    const int top = container();
    // Counting here makes the manager keep a list of one child. Without it the later count of two
    // could come from a first read and would not show that adding refreshes the list.
    ASSERT_EQ(1, calendar->groupChildNumber(top));
    posts.clear();

    auto record = QSharedPointer<CalendarData>::create();
    record->parentId = top;
    record->type = SyncCalendar;
    record->flags = 3;
    record->name = QStringLiteral("Home");
    EXPECT_EQ(1, calendar->addCalendar(record));

    ASSERT_EQ(2, calendar->groupChildNumber(top));
    const int id = calendar->groupChildAt(top, 1);
    // The new id is written back into the caller's record, so the caller can go on using the same
    // object.
    EXPECT_EQ(record->nodeId, id);
    EXPECT_EQ(LocalCalendar, calendar->groupType(id));
    EXPECT_EQ(0, calendar->groupFlags(id));
    EXPECT_EQ(QStringLiteral("Home"), calendar->groupName(id));
    // Exactly one notification, with operation 0 and no ids: the widgets learn that the tree has
    // changed, not which calendar is new.
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ(kCalendarGroupsChanged, posts[0].code);
    EXPECT_EQ(0, posts[0].operation);
    EXPECT_TRUE(posts[0].ids.empty());
    EXPECT_TRUE(takeQueued(kAccount).empty());
}

// For an account's group the server has the say: the calendar goes out as a request and the local
// store stays as it was.
TEST_F(CalendarCoreChanges, CalendarUnderASynchronisedGroupIsOnlyQueued)
{
    const int node = makeNode(0, AccountCalendarNode, QStringLiteral("ann"), kAccount);
    const int group = makeNode(node, SyncCalendarGroup, QStringLiteral("shared"), kAccount);
    ASSERT_EQ(0, calendar->groupChildNumber(group));

    auto record = QSharedPointer<CalendarData>::create();
    record->parentId = group;
    record->flags = 5;
    record->name = QStringLiteral("Team");
    // 0 means "not stored here", so it is the answer both for a request that was queued and for a
    // call that did nothing. Only the queue tells the two apart, which is why it is read after
    // each.
    EXPECT_EQ(0, calendar->addCalendar(record));

    const auto queued = takeQueued(kAccount);
    ASSERT_EQ(1u, queued.size());
    const auto create = queued[0].dynamicCast<CalendarCreateRequest>();
    ASSERT_TRUE(create);
    EXPECT_EQ(QStringLiteral("Team"), create->calendar.name);
    EXPECT_EQ(0, create->calendar.flags);
    EXPECT_EQ(group, create->calendar.parentId);
    // Asks the store itself, past the manager's kept children, so a calendar stored without a
    // notice would show up too.
    std::vector<QSharedPointer<CalendarData>> stored;
    ASSERT_TRUE(CalendarDB::getCalendarNode_subNode(group, stored));
    EXPECT_TRUE(stored.empty());

    // Under a calendar, or a null record: nothing.
    const int local = localCalendar();
    record->parentId = local;
    EXPECT_EQ(0, calendar->addCalendar(record));
    EXPECT_EQ(0, calendar->addCalendar({}));
    EXPECT_TRUE(takeQueued(kAccount).empty());
    EXPECT_EQ(0, calendar->groupChildNumber(local));
}

// The node's type picks the path: local nodes are changed in the store and answer 1, synchronised
// ones are queued for the account and answer 0, and the local container is refused.
TEST_F(CalendarCoreChanges, DeleteRenameAndModifyGoByType)
{
    const int top = container();
    const int group = makeNode(top, LocalCalendarGroup, QStringLiteral("g"));
    const int inGroup = makeNode(group, LocalCalendar, QStringLiteral("c"));
    const int node = makeNode(0, AccountCalendarNode, QStringLiteral("ann"), kAccount);
    // The label "12" is the calendar's gid, the number by which requests name it; the node id is
    // used on this side only.
    const int synced = makeNode(node, SyncCalendar, QStringLiteral("s"), kAccount, QStringLiteral("12"));

    // The local container is neither deleted nor sent.
    EXPECT_EQ(0, calendar->deleteGroup(top));
    EXPECT_EQ(LocalCalendarContainer, CalendarDB::getCalendarType(top));

    // Renaming: local groups only.
    EXPECT_EQ(1, calendar->renameCalendarGroup(group, QStringLiteral("Renamed")));
    EXPECT_EQ(QStringLiteral("Renamed"), calendar->groupName(group));
    EXPECT_EQ(0, calendar->renameCalendarGroup(inGroup, QStringLiteral("x")));
    EXPECT_EQ(0, calendar->renameCalendarGroup(synced, QStringLiteral("x")));

    // Modifying: stored for local nodes, sent for synchronised ones.
    int id = inGroup;
    QSharedPointer<CalendarData> local = calendar->getCalendarDataByGroupId(id);
    ASSERT_TRUE(local);
    local->color = QStringLiteral("#010203");
    EXPECT_EQ(1, calendar->modifyCalendar(local));
    EXPECT_EQ(QStringLiteral("#010203"), calendar->groupColor(inGroup));
    id = synced;
    QSharedPointer<CalendarData> remote = calendar->getCalendarDataByGroupId(id);
    ASSERT_TRUE(remote);
    remote->name = QStringLiteral("renamed remotely");
    EXPECT_EQ(0, calendar->modifyCalendar(remote));
    auto queued = takeQueued(kAccount);
    ASSERT_EQ(1u, queued.size());
    ASSERT_TRUE(queued[0].dynamicCast<CalendarModifyRequest>());
    EXPECT_EQ(QStringLiteral("renamed remotely"), queued[0].dynamicCast<CalendarModifyRequest>()->calendar.name);
    // The record handed out was edited, yet the name answered here is still the old one. Editing a
    // record therefore changes nothing until a change is stored.
    EXPECT_EQ(QStringLiteral("s"), calendar->groupName(synced));

    // Deleting a synchronised calendar sends its gid and keeps it here.
    EXPECT_EQ(0, calendar->deleteGroup(synced));
    // takeQueued empties the queue as it reads, so the modify request is gone and the count of one
    // is the delete alone.
    queued = takeQueued(kAccount);
    ASSERT_EQ(1u, queued.size());
    ASSERT_TRUE(queued[0].dynamicCast<CalendarDeleteRequest>());
    EXPECT_EQ(12, queued[0].dynamicCast<CalendarDeleteRequest>()->gid);
    EXPECT_EQ(SyncCalendar, CalendarDB::getCalendarType(synced));

    // A local group goes with its calendars; the widgets hear the ids.
    posts.clear();
    // The calls above posted notifications of their own, hence the clearing just before. The
    // group's calendar goes with it, leaving only the local calendar under top.
    EXPECT_EQ(1, calendar->deleteGroup(group));
    EXPECT_EQ(0, CalendarDB::getCalendarType(inGroup));
    EXPECT_EQ(1, calendar->groupChildNumber(top));
    ASSERT_EQ(2u, posts.size());
    EXPECT_EQ(kCalendarGroupsChanged, posts[0].code);
    EXPECT_EQ(0, posts[0].operation);
    // The group comes before the calendar it held. The reload that follows is a second
    // notification, without ids.
    EXPECT_EQ((std::vector<int>{group, inGroup}), posts[0].ids);
    EXPECT_EQ(kCalendarReload, posts[1].code);
}

// The gid has to be a number as a whole. Reading only the leading digits of "12a" would give 12
// and ask the server to delete some other calendar.
TEST_F(CalendarCoreChanges, GidThatIsNotANumberSendsNoDelete)
{
    const int node = makeNode(0, AccountCalendarNode, QStringLiteral("ann"), kAccount);
    const int bad = makeNode(node, SyncCalendar, QStringLiteral("s"), kAccount, QStringLiteral("12a"));
    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordLog);
    const int answer = calendar->deleteGroup(bad);
    // The account's own node has no gid either.
    const int answerNode = calendar->deleteGroup(node);
    // The previous handler goes back before anything is checked, and the answers wait in variables
    // until then. A failed check inside the recorded stretch would otherwise have its Qt messages
    // swallowed, and an early return would leave the recorder installed for later tests.
    qInstallMessageHandler(previous);

    EXPECT_EQ(0, answer);
    EXPECT_EQ(0, answerNode);
    EXPECT_TRUE(takeQueued(kAccount).empty());
    EXPECT_EQ(SyncCalendar, CalendarDB::getCalendarType(bad));
    EXPECT_TRUE(g_log.join(QLatin1Char('\n')).contains(QStringLiteral("12a"))) << g_log.join(QLatin1Char('\n')).toStdString();
}

// An event follows the type of the calendar it belongs to: a local calendar's events live in the
// store, a synchronised one's become requests, and anything that is not a calendar is ignored.
TEST_F(CalendarCoreChanges, EventsGoByTheirCalendarsType)
{
    const int local = localCalendar();
    const int node = makeNode(0, AccountCalendarNode, QStringLiteral("ann"), kAccount);
    const int synced = makeNode(node, SyncCalendar, QStringLiteral("s"), kAccount, QStringLiteral("12"));
    const QDate day(2026, 3, 4);

    auto make = [&](int calendarId, const char *subject) {
        auto a = QSharedPointer<CalendarActionData>::create();
        a->calendarId = calendarId;
        a->subject = QString::fromLatin1(subject);
        a->startTime = QDateTime(day, QTime(9, 0));
        a->endTime = QDateTime(day, QTime(10, 0));
        a->serverNumber = 77;
        return a;
    };

    // Type 4: stored, changed and deleted here.
    auto mine = make(local, "local");
    EXPECT_EQ(1, calendar->addAction(mine));
    // Storing fills in the event's id. The same object is then passed to modifyAction and
    // deleteAction, so they are given an event with the id it was stored under.
    EXPECT_GT(mine->actionId, 0);
    EXPECT_TRUE(calendar->hasAction(day));
    mine->subject = QStringLiteral("changed");
    calendar->modifyAction(mine);
    auto list = calendar->allActionsByDate(day);
    ASSERT_EQ(1, list.size());
    ASSERT_TRUE(list[0]);
    EXPECT_EQ(QStringLiteral("changed"), list[0]->subject);
    const QSharedPointer<CalendarData> owner = calendar->actionCalendar(list[0]);
    ASSERT_TRUE(owner);
    EXPECT_EQ(local, owner->nodeId);
    calendar->deleteAction(mine);
    EXPECT_FALSE(calendar->hasAction(day));
    EXPECT_TRUE(takeQueued(kAccount).empty());

    // Type 6: sent, nothing stored.
    auto theirs = make(synced, "remote");
    EXPECT_EQ(0, calendar->addAction(theirs));
    calendar->modifyAction(theirs);
    calendar->deleteAction(theirs);
    EXPECT_FALSE(calendar->hasAction(day));
    const auto queued = takeQueued(kAccount);
    ASSERT_EQ(3u, queued.size());
    const auto create = queued[0].dynamicCast<CalendarActionCreateRequest>();
    const auto update = queued[1].dynamicCast<CalendarActionUpdateRequest>();
    const auto remove = queued[2].dynamicCast<CalendarActionDeleteRequest>();
    ASSERT_TRUE(create && update && remove);
    EXPECT_EQ(QStringLiteral("remote"), create->action.subject);
    // The event itself carries only the local calendar id; the gid in the request was looked up
    // from the calendar's label "12".
    EXPECT_EQ(QStringLiteral("12"), create->action.calendarGid);
    EXPECT_EQ(QStringLiteral("12"), update->action.calendarGid);
    // A delete names the event by its server number, 77, as text in a list, not by its local id.
    EXPECT_EQ(QStringList{QStringLiteral("77")}, remove->seqNos);

    // No calendar (-1), a group, or a null event: nothing anywhere.
    for (int calendarId : {-1, node, 999}) {
        // modifyAction and deleteAction have no answer to look at, so the empty queue and the
        // empty day checked after the loop are what show that nothing was done.
        auto stray = make(calendarId, "stray");
        EXPECT_EQ(0, calendar->addAction(stray));
        calendar->modifyAction(stray);
        calendar->deleteAction(stray);
    }
    EXPECT_EQ(0, calendar->addAction({}));
    calendar->modifyAction({});
    calendar->deleteAction({});
    EXPECT_TRUE(takeQueued(kAccount).empty());
    EXPECT_FALSE(calendar->hasAction(day));
}

// Some facade calls have a fixed answer whatever they are given, such as 4 from login even for
// account -1. The look-ups further down do depend on the store, and they report a miss in
// different ways.
TEST_F(CalendarCoreChanges, FixedAnswersAndAccountLookUps)
{
    EXPECT_EQ(-1, calendar->newCalendarGroup(0, QStringLiteral("x"), kAccount));
    EXPECT_EQ(0, calendar->syncGroup(1));
    EXPECT_EQ(4, calendar->login(kAccount));
    EXPECT_EQ(4, calendar->login(-1));
    EXPECT_EQ(-1, calendar->groupAccount(1));
    EXPECT_EQ(-1, calendar->currentGroup());
    calendar->setCurrentGroup(5);
    EXPECT_EQ(5, calendar->currentGroup());
    // Starts with an entry so that a call which cleared or replaced the list would be noticed; the
    // call must leave it alone.
    QVector<QString> members{QStringLiteral("kept")};
    calendar->leaderCalendarMembers(members);
    EXPECT_EQ(QVector<QString>{QStringLiteral("kept")}, members);

    const int local = localCalendar();
    const int node = makeNode(0, AccountCalendarNode, QStringLiteral("ann@example.com"), kAccount);
    const int synced = makeNode(node, SyncCalendar, QStringLiteral("Team"), kAccount, QStringLiteral("12"));
    EXPECT_TRUE(calendar->groupIsSync(node));
    EXPECT_TRUE(calendar->calendarIsSync(synced));
    EXPECT_TRUE(calendar->calendarActionIsSync(synced));
    EXPECT_EQ(kAccount, calendar->getAccountIdByGroupid(synced));
    EXPECT_EQ(0, calendar->getAccountIdByGroupid(999));
    // The name comes from the account's own node above the calendar, not from the calendar, whose
    // name is "Team".
    EXPECT_EQ(QStringLiteral("ann@example.com"), calendar->getAccountNameBygroupid(synced));
    EXPECT_EQ(QString(), calendar->getAccountNameBygroupid(999));
    int missing = 999;
    EXPECT_FALSE(calendar->getCalendarDataByGroupId(missing));
    EXPECT_EQ(node, calendar->getFixedCalendarByAccountId(kAccount));
    EXPECT_EQ(0, calendar->getFixedCalendarByAccountId(8));
    // On a miss this look-up answers false and also overwrites the variable with -1, so a caller
    // cannot go on with an earlier id. getFixedCalendarByAccountId answers 0 for the same miss.
    int id = 0;
    EXPECT_TRUE(calendar->getCalendarIDByAccountID(kAccount, id));
    EXPECT_EQ(node, id);
    EXPECT_FALSE(calendar->getCalendarIDByAccountID(8, id));
    EXPECT_EQ(-1, id);
    // Asked of the account's node, the name is taken by its child. Asked of that calendar itself,
    // which has nothing under it, the same name is free.
    EXPECT_TRUE(calendar->hasSameNameCalendar(node, QStringLiteral("Team")));
    EXPECT_FALSE(calendar->hasSameNameCalendar(synced, QStringLiteral("Team")));
    QVector<QSharedPointer<CalendarLeaderMember>> leaders;
    // True with an empty list: the answer says the question could be asked, not that there are
    // leaders.
    EXPECT_TRUE(calendar->leaderCalendarMembers(synced, leaders));
    EXPECT_TRUE(leaders.isEmpty());

    // Logging out removes the account's calendars, not the local ones.
    EXPECT_TRUE(calendar->logout(kAccount));
    EXPECT_EQ(0, CalendarDB::getCalendarType(synced));
    EXPECT_EQ(LocalCalendar, CalendarDB::getCalendarType(local));
}

using CalendarCoreNotices = CalendarCoreFixture;

// The notices are sent by hand and the store is left as it is, so what is posted comes from the
// notice alone. A notice without data posts nothing, except for the reminders one, which needs no
// data.
TEST_F(CalendarCoreNotices, StoreNoticesBecomeTheWidgetsNotifications)
{
    const int top = container();
    const int local = localCalendar();
    const int group = makeNode(top, LocalCalendarGroup, QStringLiteral("g"));
    const int inGroup = makeNode(group, LocalCalendar, QStringLiteral("c"));
    ASSERT_EQ(2, calendar->groupChildNumber(top)); // reads the group
    ASSERT_EQ(1, calendar->groupChildNumber(group));

    struct Expected {
        int code;
        // -1 is the value Posted starts with. It stays for codes other than
        // kCalendarGroupsChanged, since the recorder reads an operation from that one only.
        int operation;
        std::vector<int> ids;
    };
    struct Case {
        const char *name;
        int code;
        CalendarNodeChanges nodes;
        // Kept apart from nodes because an empty list and a null pointer are different messages;
        // this flag asks for the null pointer.
        bool nullData;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"reminders", kCalendarRemindersChanged, {}, true, {{kCalendarReload, -1, {}}}},
        {"added", kCalendarsAdded, changes({{inGroup, group}}), false, {{kCalendarGroupsChanged, 0, {}}}},
        {"removed", kCalendarsRemoved, changes({{group, top}, {inGroup, group}}), false,
         {{kCalendarGroupsChanged, 0, {group, inGroup}}, {kCalendarReload, -1, {}}}},
        {"changed", kCalendarsChanged, changes({{local, top}}), false,
         {{kCalendarGroupsChanged, 4, {local}}, {kCalendarReload, -1, {}}}},
        {"added, no data", kCalendarsAdded, {}, true, {}},
        {"removed, no data", kCalendarsRemoved, {}, true, {}},
        {"changed, no data", kCalendarsChanged, {}, true, {}},
        {"other code", 42, changes({{local, top}}), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        posts.clear();
        // The cases are const and the notice carries a plain void pointer, so each round sends a
        // copy of its own.
        CalendarNodeChanges nodes = c.nodes;
        ExecNotify(kNotifyCalendarData, c.code, c.nullData ? nullptr : &nodes);
        // Stops on a wrong number before the loop uses the posts as an index into the expected
        // ones. For the cases that expect nothing, this is the whole check.
        ASSERT_EQ(c.expected.size(), posts.size());
        for (size_t i = 0; i < posts.size(); ++i) {
            EXPECT_EQ(c.expected[i].code, posts[i].code);
            EXPECT_EQ(c.expected[i].operation, posts[i].operation);
            EXPECT_EQ(c.expected[i].ids, posts[i].ids);
        }
    }
}

TEST_F(CalendarCoreNotices, ChangedAndRemovedNoticesRefreshTheKeptNodes)
{
    const int top = container();
    const int local = localCalendar();
    const int node = makeNode(0, AccountCalendarNode, QStringLiteral("ann"), kAccount);
    const int synced = makeNode(node, SyncCalendar, QStringLiteral("s"), kAccount, QStringLiteral("12"));
    // Asking for the name and parent makes the manager keep this node before it is removed.
    // Otherwise the answers at the end could come from a first look at the store and would say
    // nothing about forgetting.
    ASSERT_EQ(QStringLiteral("s"), calendar->groupName(synced));
    ASSERT_EQ(node, calendar->groupParent(synced));

    // Changed behind the manager: the kept record is read again in place.
    int id = local;
    QSharedPointer<CalendarData> record = calendar->getCalendarDataByGroupId(id);
    record->name = QStringLiteral("new name");
    // The false keeps the store from sending its own notice, so the manager goes on with the old
    // record until the test sends one.
    ASSERT_TRUE(CalendarDB::modifyCalendar(record, false));
    EXPECT_NE(QStringLiteral("new name"), calendar->groupName(local));
    CalendarNodeChanges changed = changes({{local, top}});
    ExecNotify(kNotifyCalendarData, kCalendarsChanged, &changed);
    EXPECT_EQ(QStringLiteral("new name"), calendar->groupName(local));

    // Removed behind the manager: its parent's children and its own parent
    // are forgotten, although the store no longer knows the node.
    ASSERT_TRUE(CalendarDB::delCalendar(QStringLiteral("12"), false));
    // The store has already lost the calendar, which was deleted by its gid, but the kept list
    // still counts it.
    EXPECT_EQ(1, calendar->groupChildNumber(node));
    // The notice has to bring the parent's id: the store can no longer tell where a removed node
    // hung, and it is the parent's list that must be dropped.
    CalendarNodeChanges removed = changes({{synced, node}});
    ExecNotify(kNotifyCalendarData, kCalendarsRemoved, &removed);
    EXPECT_EQ(0, calendar->groupChildNumber(node));
    EXPECT_EQ(-1, calendar->groupParent(synced));
    EXPECT_EQ(0, calendar->groupType(synced));
}

// The manager's caches belong to its own thread. A notice from elsewhere is put off until that
// thread runs its events, and the order of the notices is kept.
TEST_F(CalendarCoreNotices, NoticeFromAWorkerIsHandledOnTheManagersThread)
{
    const int top = container();
    ASSERT_EQ(1, calendar->groupChildNumber(top));
    const int group = makeHiddenNode(top, LocalCalendarGroup, QStringLiteral("late"));
    posts.clear();

    // The list lives inside the worker and is gone when it ends, before the notice is handled. The
    // manager must therefore take what it needs before ExecNotify returns. The worker must not be
    // made to wait for this thread either, since this thread is blocked in join.
    std::thread worker([&] {
        CalendarNodeChanges added = changes({{group, top}});
        ExecNotify(kNotifyCalendarData, kCalendarsAdded, &added);
        ExecNotify(kNotifyCalendarData, kCalendarRemindersChanged, nullptr);
    });
    worker.join();
    // Nothing has been done on the worker: the caches still hold the old
    // children, and no notification went out.
    EXPECT_TRUE(posts.empty());
    // No events have run on this thread since the join, so the old count is still the right answer
    // here.
    EXPECT_EQ(1, calendar->groupChildNumber(top));

    // Waiting runs the events put off earlier. It waits for at least two posts, and the next check
    // makes sure there are no more than two.
    ASSERT_TRUE(waitUntil([this] { return posts.size() >= 2; }));
    EXPECT_EQ(2u, posts.size());
    for (const Posted &p : posts)
        EXPECT_EQ(std::this_thread::get_id(), p.thread);
    EXPECT_EQ(kCalendarGroupsChanged, posts[0].code);
    EXPECT_EQ(kCalendarReload, posts[1].code);
    EXPECT_EQ(2, calendar->groupChildNumber(top));
}

// A Qt object belongs to the thread that made it, and that worker has ended by the time of the
// check. Left there, the manager would have no event loop to handle its notices, so it has to move
// itself to the application's thread.
TEST_F(CalendarCoreNotices, ManagerMadeOnAWorkerLivesOnTheApplicationThread)
{
    std::unique_ptr<CalendarMgr> made;
    std::thread worker([&] { made = std::make_unique<CalendarMgr>(); });
    // The join also makes it safe to read the pointer, which the worker wrote.
    worker.join();
    ASSERT_TRUE(made);
    EXPECT_EQ(QCoreApplication::instance()->thread(), made->thread());
    made.reset(); // on its own thread
}

} // namespace
