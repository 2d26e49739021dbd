#pragma once
// The calendar records shared by the calendar core, the calendar store (db)
// and the web-API messages: a calendar node, an event ("activity"), a member
// of a leader calendar, and the node types. Records travel in QSharedPointer.
//
// Each record's fields are listed once, in declaration order, by
// visitCalendarFields / visitActionFields with the name under which the store
// keeps them (one column each) and the XML carries them (one element each).
// The unnamed fields of the event record are carried unchanged: stored and
// given back, sent and read back, never interpreted.

#include <QDateTime>
#include <QSharedPointer>
#include <QString>

// Node types. Types 2, 5 and 6 are synchronised with the service, 1, 3 and 4
// live only in the local store. Node id 0 is the invisible root of the tree,
// -1 means no node.
enum ICalendarGroupType_e {
    LocalCalendarContainer = 1,  // the local container; never deleted
    AccountCalendarNode = 2,     // a mail account's node, parent of its synchronised calendars
    LocalCalendarGroup = 3,
    LocalCalendar = 4,
    SyncCalendarGroup = 5,
    SyncCalendar = 6,
};

// A calendar node: the account's node, a group or a calendar alike.
struct CalendarData {
    QString labelId;        // the service's gid of a synchronised calendar, decimal text; empty locally
    int type = 0;           // ICalendarGroupType_e
    QString name;
    QString color;          // "#" and six hexadecimal digits
    QString description;
    int nodeId = 0;         // the store's id; the calendarId of the calendar's events
    int parentId = 0;
    bool isShare = false;
    QDateTime modifyTime = QDateTime::currentDateTime();  // sent as the time of a sync request
    bool isPublic = false;
    int synStatus = 0;
    QString account;        // account text; names an account's node when the store makes it
    int accountId = 0;      // the mail account that owns the node, 0 for local nodes
    int flags = 0;          // 0: the tree offers editing and deleting; any other value hides both
    int checkState = 2;     // 0 off, 2 on (a group answers 1 when partly on)
    QString syncToken;      // null until the service gave one
};

// An event. Named fields as the widgets use them; the roles the store and the
// messages give to unnamed positions are noted at each.
struct CalendarActionData {
    QString calendarGid;       // (1) gid (labelId) of the owning calendar, for the service
    QString subject;           // (2)
    QString place;             // (3)
    QDateTime startTime;       // (4) local time
    QDateTime endTime;         // (5) local time; a multi-day event ends on a later day
    QString content;           // (6) HTML
    int spareInt7 = 0;         // (7)
    int remindOnDevice = 0;    // (8)
    int remindByMail = 0;      // (9)
    bool allDay = false;       // (10)
    QString actionGid;         // (11) the service's gid of the event (null for local events)
    int actionId = 0;          // (12) the store's id
    int calendarId = 0;        // (13) node id of the owning calendar
    int serverNumber = 0;      // (14) the service's sequence number of the event
    int spareInt15 = 0;        // (15)
    int spareInt16 = 0;        // (16)
    int spareInt17 = 0;        // (17)
    QString address;           // (18) address of the account that sent the event to the service
    int spareInt19 = 0;        // (19)
    int spareInt20 = 0;        // (20)
    int spareInt21 = 0;        // (21)
    QString spareText22;       // (22)
    QString spareText23;       // (23)
    int remindUnit = -1;       // (24) -1 no reminder, 0 minutes, 1 hours, 2 days
    int remindCount = 0;       // (25) lead before startTime, in remindUnit
    QDateTime serverCreateTime;  // (26) when the service stored the event
    QDateTime serverModifyTime;  // (27) when the service last changed it
    int spareInt28 = 0;        // (28)
    QDateTime spareTime29;     // (29)
    QDateTime spareTime30;     // (30)
    QString spareText31;       // (31)
    QString spareText32;       // (32)
    int spareInt33 = 10;       // (33)
    int dayPosition = 0;       // (34) in a day's list: 0 within the day, 1 last day, 2 first day, 3 between
    int spareInt35 = -1;       // (35)
    int remindAgain = 0;       // (36) 1: remind again one again-lead after it was stored
    int remindAgainUnit = -1;  // (37) coded as remindUnit
    int remindAgainCount = 0;  // (38)
};

// A member of a leader calendar.
struct CalendarLeaderMember {
    QString uin;          // the member's id on the service
    QString name;
    int memberType = 0;
};

// Calls visit(name, field) for every field of the record in declaration
// order. R is CalendarData or const CalendarData.
template <class R, class V>
void visitCalendarFields(R &r, V &&visit)
{
    visit("labelId", r.labelId);
    visit("type", r.type);
    visit("name", r.name);
    visit("color", r.color);
    visit("description", r.description);
    visit("nodeId", r.nodeId);
    visit("parentId", r.parentId);
    visit("isShare", r.isShare);
    visit("modifyTime", r.modifyTime);
    visit("isPublic", r.isPublic);
    visit("synStatus", r.synStatus);
    visit("account", r.account);
    visit("accountId", r.accountId);
    visit("flags", r.flags);
    visit("checkState", r.checkState);
    visit("syncToken", r.syncToken);
}

// The same for the 38 fields of an event.
template <class R, class V>
void visitActionFields(R &r, V &&visit)
{
    visit("calendarGid", r.calendarGid);
    visit("subject", r.subject);
    visit("place", r.place);
    visit("startTime", r.startTime);
    visit("endTime", r.endTime);
    visit("content", r.content);
    visit("spareInt7", r.spareInt7);
    visit("remindOnDevice", r.remindOnDevice);
    visit("remindByMail", r.remindByMail);
    visit("allDay", r.allDay);
    visit("actionGid", r.actionGid);
    visit("actionId", r.actionId);
    visit("calendarId", r.calendarId);
    visit("serverNumber", r.serverNumber);
    visit("spareInt15", r.spareInt15);
    visit("spareInt16", r.spareInt16);
    visit("spareInt17", r.spareInt17);
    visit("address", r.address);
    visit("spareInt19", r.spareInt19);
    visit("spareInt20", r.spareInt20);
    visit("spareInt21", r.spareInt21);
    visit("spareText22", r.spareText22);
    visit("spareText23", r.spareText23);
    visit("remindUnit", r.remindUnit);
    visit("remindCount", r.remindCount);
    visit("serverCreateTime", r.serverCreateTime);
    visit("serverModifyTime", r.serverModifyTime);
    visit("spareInt28", r.spareInt28);
    visit("spareTime29", r.spareTime29);
    visit("spareTime30", r.spareTime30);
    visit("spareText31", r.spareText31);
    visit("spareText32", r.spareText32);
    visit("spareInt33", r.spareInt33);
    visit("dayPosition", r.dayPosition);
    visit("spareInt35", r.spareInt35);
    visit("remindAgain", r.remindAgain);
    visit("remindAgainUnit", r.remindAgainUnit);
    visit("remindAgainCount", r.remindAgainCount);
}

// A gid of the service: decimal digits only, 1 to 19 of them, within a
// signed 64-bit number.
inline bool isCalendarGid(const QString &text)
{
    if (text.isEmpty() || text.size() > 19)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return text.size() < 19 || text <= QLatin1String("9223372036854775807");
}

template <class R, class V>
void visitLeaderMemberFields(R &r, V &&visit)
{
    visit("uin", r.uin);
    visit("name", r.name);
    visit("memberType", r.memberType);
}
