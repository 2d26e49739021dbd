<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>ActivitiesTooltips</name>
    <message>
        <source>%1mins ago</source>
        <translation>%1 min before</translation>
    </message>
    <message>
        <source>%1hours ago</source>
        <translation>%1 hours before</translation>
    </message>
    <message>
        <source>%1days ago</source>
        <translation>%1 days before</translation>
    </message>
    <message>
        <source>edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>CalendarDetail</name>
    <message>
        <source>CalendarDetail</source>
        <translation>Calendar Details</translation>
    </message>
    <message>
        <source>CanlendarName:</source>
        <translation>Calendar name:</translation>
    </message>
    <message>
        <source>Explain:</source>
        <translation>Description:</translation>
    </message>
</context>
<context>
    <name>CalendarShareTableDelegate</name>
    <message>
        <source>editAble</source>
        <translation>Can edit</translation>
    </message>
    <message>
        <source>readAble</source>
        <translation>Read only</translation>
    </message>
</context>
<context>
    <name>CalendarShareTableModel</name>
    <message>
        <source>limit</source>
        <translation>Permission</translation>
    </message>
    <message>
        <source>member list</source>
        <translation>Members</translation>
    </message>
</context>
<context>
    <name>CalendarWidget</name>
    <message>
        <source>7</source>
        <translation>S</translation>
    </message>
    <message>
        <source>1</source>
        <translation>M</translation>
    </message>
    <message>
        <source>2</source>
        <translation>T</translation>
    </message>
    <message>
        <source>3</source>
        <translation>W</translation>
    </message>
    <message>
        <source>4</source>
        <translation>T</translation>
    </message>
    <message>
        <source>5</source>
        <translation>F</translation>
    </message>
    <message>
        <source>6</source>
        <translation>S</translation>
    </message>
</context>
<context>
    <name>GroupNavigation</name>
    <message>
        <source>Synchronous</source>
        <translation>Synchronize</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the selected calendar? Delete, the actions of the calendar will be deleted after the event.</source>
        <translation>Delete the selected calendar? Its activities are deleted with it.</translation>
    </message>
</context>
<context>
    <name>Month</name>
    <message>
        <source>today</source>
        <translation>Today</translation>
    </message>
</context>
<context>
    <name>NewActivitiesSubject</name>
    <message>
        <source>remind:</source>
        <translation>Remind:</translation>
    </message>
    <message>
        <source>remind in devices</source>
        <translation>Remind on devices</translation>
    </message>
    <message>
        <source>remind in mail</source>
        <translation>Remind by mail</translation>
    </message>
    <message>
        <source>mis ago</source>
        <translation> min before</translation>
    </message>
    <message>
        <source>hours ago</source>
        <translation> hours before</translation>
    </message>
    <message>
        <source>days ago</source>
        <translation> days before</translation>
    </message>
    <message>
        <source>The endDateTime must greater than the startDateTime!</source>
        <translation>The end must be later than the start!</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>NewActivitiesToolBar</name>
    <message>
        <source>SaveAndClose</source>
        <translation>Save and Close</translation>
    </message>
    <message>
        <source>repetition period</source>
        <translation>Repeat</translation>
    </message>
</context>
<context>
    <name>NewActivitiesWindow</name>
    <message>
        <source>new sync activities(%1)</source>
        <translation>New synchronized activity (%1)</translation>
    </message>
    <message>
        <source>new local activities</source>
        <translation>New local activity</translation>
    </message>
</context>
<context>
    <name>NewCalendarDialog</name>
    <message>
        <source>The calendar and actions will sync to the parters.</source>
        <translation>The calendar and its activities are shared with these members.</translation>
    </message>
    <message>
        <source>calendarShare:</source>
        <translation>Share with:</translation>
    </message>
    <message>
        <source>calendarName:</source>
        <translation>Calendar name:</translation>
    </message>
    <message>
        <source>describe:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>calendarColor:</source>
        <translation>Colour:</translation>
    </message>
    <message>
        <source>edit sync calendar(%1)</source>
        <translation>Edit synchronized calendar (%1)</translation>
    </message>
    <message>
        <source>new sync calendar(%1)</source>
        <translation>New synchronized calendar (%1)</translation>
    </message>
    <message>
        <source>edit local calendar</source>
        <translation>Edit local calendar</translation>
    </message>
    <message>
        <source>new local calendar</source>
        <translation>New local calendar</translation>
    </message>
    <message>
        <source>limit</source>
        <translation>Permission</translation>
    </message>
    <message>
        <source>the calendar has existed</source>
        <translation>The calendar exists already</translation>
    </message>
    <message>
        <source>The content had changed,if save?</source>
        <translation>The content has changed. Save it?</translation>
    </message>
    <message>
        <source>the calendar name must not empty</source>
        <translation>The calendar name must not be empty</translation>
    </message>
    <message>
        <source>member list</source>
        <translation>Members</translation>
    </message>
    <message>
        <source>editable</source>
        <translation>Can edit</translation>
    </message>
    <message>
        <source>readable</source>
        <translation>Can read</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tip</translation>
    </message>
</context>
<context>
    <name>RemindManageDialog</name>
    <message>
        <source>all delete</source>
        <translation>Delete All</translation>
    </message>
    <message>
        <source>del</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>This will remind again at the setting time,if you click the remindNextBtn:</source>
        <translation>Click &quot;Remind again&quot; to be reminded again after:</translation>
    </message>
    <message>
        <source>start time:%1 to %2</source>
        <translation>Start: %1 to %2</translation>
    </message>
    <message>
        <source>place:%1</source>
        <translation>Place: %1</translation>
    </message>
    <message>
        <source>%1  reminds</source>
        <translation>Reminders: %1</translation>
    </message>
    <message>
        <source>open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>remind again</source>
        <translation>Remind Again</translation>
    </message>
</context>
<context>
    <name>YearMonthNavigation</name>
    <message>
        <source>yyyy&apos;Year&apos;</source>
        <comment>date format of the year button</comment>
        <translation>yyyy</translation>
    </message>
    <message>
        <source>M&apos;Month&apos;</source>
        <comment>date format of the month button</comment>
        <translation>MMMM</translation>
    </message>
</context>
</TS>
