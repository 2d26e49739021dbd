// The activity editor: default times by the clock, the form's validators,
// reminder choices, refusals and saving, and the window's registry and
// titles; the editor's picture.
#include "BoxAnswers.h"
#include "FakeCalendar.h"

#include "editor/ActivityContentEdit.h"
#include "editor/DefaultTimes.h"
#include "editor/NewActivitiesSubject.h"
#include "editor/NewActivitiesToolBar.h"
#include "editor/NewActivitiesWindow.h"
#include "util/DateLineEdit.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/TitleBar.h"

#include "testsupport/EventLoop.h"
#include "testsupport/Screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QValidator>

#include <gtest/gtest.h>

#include <memory>

using testsupport::spin;
using testsupport::waitUntil;

namespace {

// These tests drive the activity editor through its real widgets against a `FakeCalendar` that
// logs each store call as text. The fixture builds a small calendar tree. A test then makes a
// record, hands it to a form or to the window class, edits widgets found by object name, and saves
// or deletes. Results are read from three places: the record, which the form shares and writes
// into, the call log, and the close signal. The editor clock and the window list outlive a single
// object, so the helper class and `TearDown` put them back.
const QDate kDay(2025, 6, 10);

// The editor's clock stands at `now` while this lives.
class ClockAt {
public:
    explicit ClockAt(const QDateTime &now) { setEditorClock([now] { return now; }); }
    // An empty function takes the place of the fixed one, so the frozen time does not reach later
    // code. Clocks must not be nested: the inner one's end would clear the outer one's time too.
    ~ClockAt() { setEditorClock({}); }
};

class FennwickEditor : public ::testing::Test {
protected:
    // Builds two branches: a local calendar with a separate local group, and a synchronised
    // calendar that sits in a group under an account. Having one of each kind lets tests compare
    // nodes that take activities with nodes that only group others.
    void SetUp() override
    {
        calendar.addCalendar(kLocal, QStringLiteral("#12ab34"), LocalCalendar, QStringLiteral("Mine"));
        calendar.addCalendar(kAccount, QString(), AccountCalendarNode, QStringLiteral("alice@nimbo.cn"));
        calendar.addCalendar(kSyncGroup, QString(), SyncCalendarGroup, QStringLiteral("Team"));
        calendar.addCalendar(kSync, QStringLiteral("#2e94d1"), SyncCalendar, QStringLiteral("Shared"));
        calendar.addCalendar(kLocalGroup, QString(), LocalCalendarGroup, QStringLiteral("Home"));
        // The two links form the chain account, group, calendar. The window title test needs it,
        // because the title of a synchronised calendar shows the name found at the account end of
        // the chain.
        calendar.children[kAccount] = {kSyncGroup};
        calendar.children[kSyncGroup] = {kSync};
    }
    void TearDown() override
    {
        // The window list is shared by the whole class, so a window left open here would still be
        // listed in the next test. Many tests leave theirs open and rely on this call.
        NewActivitiesWindow::closeAll();
        // Closed windows are destroyed later, from the event loop. Running it here gives them that
        // chance while `calendar`, a fixture member, still exists.
        spin(10);
    }

    // A record in `calendarId` from 09:00 to 10:00 of kDay.
    static QSharedPointer<CalendarActionData> record(int calendarId = kLocal)
    {
        // A new object on each call matters, because forms write into the record and windows are
        // told apart by record object. The content is valid for saving as it stands, so a test has
        // to change only what it is about.
        auto action = QSharedPointer<CalendarActionData>::create();
        action->subject = QStringLiteral("Review");
        action->calendarId = calendarId;
        action->startTime = QDateTime(kDay, QTime(9, 0));
        action->endTime = QDateTime(kDay, QTime(10, 0));
        return action;
    }

    template <typename T>
    static T *child(QWidget *form, const char *name)
    {
        T *widget = form->findChild<T *>(QString::fromLatin1(name));
        // gtest's `ASSERT_` macros work only in functions returning void, so a missing widget is
        // recorded here with its name and null is returned. A caller that uses the result directly
        // then crashes, with the name already in the output.
        EXPECT_NE(nullptr, widget) << name;
        return widget;
    }
    static QComboBox *combo(QWidget *form, const char *name) { return child<QComboBox>(form, name); }
    static QLineEdit *line(QWidget *form, const char *name) { return child<QLineEdit>(form, name); }

    static constexpr int kLocal = 1;
    static constexpr int kAccount = 2;
    static constexpr int kSyncGroup = 3;
    static constexpr int kSync = 4;
    static constexpr int kLocalGroup = 5;
    FakeCalendar calendar;
};

using FennwickEditorDefaults = FennwickEditor;
using FennwickEditorForm = FennwickEditor;
using FennwickEditorWindow = FennwickEditor;

} // namespace

// ---- Default times.

TEST_F(FennwickEditorDefaults, NewFormStartsAtTheNextHalfHour)
{
    // Times round up to a full or half hour, and an exact half hour stays: 14:30 gives 14:30,
    // while 14:31 gives 15:00. At 23:45 the next step is midnight, so the date moves on to 11 June
    // as well.
    const struct {
        QTime now;
        QDateTime start;
    } cases[] = {
        {QTime(14, 10), QDateTime(kDay, QTime(14, 30))},
        {QTime(14, 30), QDateTime(kDay, QTime(14, 30))},
        {QTime(14, 31), QDateTime(kDay, QTime(15, 0))},
        {QTime(23, 45), QDateTime(kDay.addDays(1), QTime(0, 0))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        // The clock has to be set before the form is built, since the form already holds its
        // default times when the constructor returns.
        ClockAt clock(QDateTime(kDay, c.now));
        NewActivitiesSubject form;
        EXPECT_EQ(c.start, form.action()->startTime);
        EXPECT_EQ(c.start.addSecs(1800), form.action()->endTime);
        // The widgets are checked as well as the record, because saving reads what the widgets
        // show.
        EXPECT_EQ(c.start.time().toString(QStringLiteral("hh:mm")), combo(&form, "m_startTimeComboBox")->currentText());
        EXPECT_EQ(c.start.date().toString(Qt::ISODate), line(&form, "m_startDateLineEdit")->text());
    }
}

// Opening with a record keeps that record's day and takes only the time of day from the clock,
// whereas `openNew` takes both. Each record in the loop is a new object, so each pass opens its
// own window.
TEST_F(FennwickEditorDefaults, OpenKeepsTheClickedDayAndOpenNewTakesToday)
{
    const QDate clicked(2025, 7, 3);
    const struct {
        QTime now;
        // At 23:45 rounding up would leave the clicked day, so the start falls back to 23:30, the
        // last half hour of that day. The end is still 30 minutes later and may cross over: 3 July
        // 23:30 ends on 4 July at 00:00.
        QTime start;
    } cases[] = {{QTime(9, 40), QTime(10, 0)}, {QTime(9, 20), QTime(9, 30)}, {QTime(23, 45), QTime(23, 30)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        ClockAt clock(QDateTime(kDay, c.now));
        auto action = QSharedPointer<CalendarActionData>::create();
        action->calendarId = kLocal;
        // Only the day of this start matters: the midnight time is replaced when the window opens.
        // `open` writes the new times into the caller's own record, which is why they can be read
        // from `action` afterwards.
        action->startTime = QDateTime(clicked, QTime(0, 0));
        NewActivitiesWindow::open(action, false);
        EXPECT_EQ(QDateTime(clicked, c.start), action->startTime);
        EXPECT_EQ(QDateTime(clicked, c.start).addSecs(1800), action->endTime);
        EXPECT_EQ(1, action->remindOnDevice);
    }

    // Created after the loop on purpose, as each clock inside the loop clears the shared clock
    // when it ends.
    ClockAt clock(QDateTime(kDay, QTime(16, 5)));
    NewActivitiesWindow *window = NewActivitiesWindow::openNew(kLocal);
    EXPECT_EQ(QDateTime(kDay, QTime(16, 30)), window->action()->startTime);
    EXPECT_EQ(1, window->action()->remindOnDevice);
    EXPECT_EQ(kLocal, window->action()->calendarId);
}

// ---- The form.

TEST_F(FennwickEditorForm, ValidatorsTakeOnlyWholeDatesAndTimes)
{
    NewActivitiesSubject form(record(), true);
    const QValidator *date = line(&form, "m_startDateLineEdit")->validator();
    const QValidator *time = combo(&form, "m_endTimeComboBox")->validator();
    ASSERT_NE(nullptr, date);
    ASSERT_NE(nullptr, time);
    // `validate` takes its text by non-const reference, so the lambda works on a copy. Only
    // `Acceptable` counts: text that could still become valid with more typing, such as "9:", is
    // treated as not accepted.
    auto accepts = [](const QValidator *validator, QString text) {
        int position = 0;
        return validator->validate(text, position) == QValidator::Acceptable;
    };
    // The February rows follow the Gregorian leap rule: 2024 divides by 4 and 2000 by 400, so both
    // have a 29th, while 1900 divides by 100 but not by 400 and has none. Year 0000 is refused and
    // 0001 is the first one taken.
    const struct {
        const QValidator *validator;
        const char *text;
        bool accepted;
    } cases[] = {
        {date, "2024-02-29", true},  {date, "2000-02-29", true},  {date, "2025-04-30", true},
        {date, "0001-01-01", true},  {date, "2023-02-29", false}, {date, "1900-02-29", false},
        {date, "2025-04-31", false}, {date, "0000-01-01", false}, {date, "2025-13-01", false},
        {date, "2025-0", false},     {time, "00:00", true},       {time, "23:59", true},
        {time, "24:00", false},      {time, "12:60", false},      {time, "9:", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.accepted, accepts(c.validator, QString::fromLatin1(c.text))) << c.text;

    const QStringList halves = NewActivitiesSubject::halfHours();
    ASSERT_EQ(48, halves.size());
    EXPECT_EQ(QStringLiteral("00:00"), halves.first());
    // Position is twice the hour, plus one for the half: 12:30 is 12 * 2 + 1 = 25.
    EXPECT_EQ(QStringLiteral("12:30"), halves.at(25));
    EXPECT_EQ(QStringLiteral("23:30"), halves.last());
    QComboBox *start = combo(&form, "m_startTimeComboBox");
    ASSERT_EQ(48, start->count());
    EXPECT_EQ(QStringLiteral("09:00"), start->currentText());
    // By the same rule the record's 09:00 is item 18. The typed text and the selected item must
    // agree.
    EXPECT_EQ(18, start->currentIndex());
}

TEST_F(FennwickEditorForm, ReminderChoiceIsSavedAsUnitAndCount)
{
    // The list runs through three units in turn: items 0 to 6 have unit 0, items 7 to 11 unit 1,
    // and items 12 to 18 unit 2. The rows take both ends of each run, where an inserted or removed
    // choice would shift the mapping.
    const struct {
        int index;
        int unit;
        int count;
    } cases[] = {{0, 0, 0}, {6, 0, 30}, {7, 1, 1}, {8, 1, 2}, {11, 1, 12}, {12, 2, 1}, {18, 2, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        auto action = record();
        NewActivitiesSubject form(action, true);
        combo(&form, "m_remindTimeComboBox")->setCurrentIndex(c.index);
        // The slot is called directly, without a window; its effect shows in the shared record as
        // soon as it returns.
        form.slotSaveAndColse();
        EXPECT_EQ(c.unit, action->remindUnit);
        EXPECT_EQ(c.count, action->remindCount);
    }
}

// The lead is found by unit and count, so it survives a save without any
// translation, also for a lead that is not among the 19 choices.
TEST_F(FennwickEditorForm, StoredReminderSurvivesAnUnchangedSave)
{
    const struct {
        int unit;
        int count;
        int index;
        int savedUnit;
        int savedCount;
    } cases[] = {
        {0, 15, 3, 0, 15}, {1, 1, 7, 1, 1}, {2, 7, 18, 2, 7},
        {1, 4, 19, 1, 4},   // not a choice: an item of its own
        {-1, 0, 3, 0, 15},  // no reminder shows (and saves) 15 minutes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.unit << "," << c.count);
        auto action = record();
        action->remindUnit = c.unit;
        action->remindCount = c.count;
        NewActivitiesSubject form(action, true);
        QComboBox *remind = combo(&form, "m_remindTimeComboBox");
        // Read before saving, so a wrong item on loading is told apart from a wrong pair on
        // saving.
        EXPECT_EQ(c.index, remind->currentIndex());
        if (c.index == 19) {
            EXPECT_EQ(QStringLiteral("4hours ago"), remind->currentText());
        }
        form.slotSaveAndColse();
        EXPECT_EQ(c.savedUnit, action->remindUnit);
        EXPECT_EQ(c.savedCount, action->remindCount);
    }
}

// All-day keeps both dates and replaces both times. A record from 10 June 09:00 to 12 June 11:00
// is stored as 10 June 08:00 to 12 June 23:59, so an activity over several days keeps its length
// in days.
TEST_F(FennwickEditorForm, AllDayStoresEightToOneMinuteBeforeMidnight)
{
    auto action = record();
    action->endTime = QDateTime(kDay.addDays(2), QTime(11, 0));
    NewActivitiesSubject form(action, true);
    QCheckBox *allDay = child<QCheckBox>(&form, "m_allDayEventCheckBox");
    QComboBox *start = combo(&form, "m_startTimeComboBox");
    QComboBox *end = combo(&form, "m_endTimeComboBox");
    allDay->setChecked(true);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(end->isEnabled());
    form.slotSaveAndColse();
    EXPECT_TRUE(action->allDay);
    EXPECT_EQ(QDateTime(kDay, QTime(8, 0)), action->startTime);
    EXPECT_EQ(QDateTime(kDay.addDays(2), QTime(23, 59)), action->endTime);

    // The form outlives its save, so the same widgets can be looked at again. Unticking enables
    // the combos but does not bring back the 11:00 the record began with.
    allDay->setChecked(false);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(QStringLiteral("23:59"), end->currentText());

    // A stored all-day activity opens with the combos off.
    NewActivitiesSubject again(action, true);
    EXPECT_FALSE(combo(&again, "m_startTimeComboBox")->isEnabled());
    EXPECT_EQ(QStringLiteral("23:59"), combo(&again, "m_endTimeComboBox")->currentText());
}

// Every refusal says why, stores nothing, leaves the record as it was and
// keeps the form open.
TEST_F(FennwickEditorForm, RefusedInputStoresNothing)
{
    // Each row spoils one widget of an otherwise valid record, so the message can only come from
    // that widget. The last row ends one minute before the 09:00 start on the same day.
    const struct {
        const char *name;
        const char *widget;
        const char *text;
        const char *message;
    } cases[] = {
        {"blank subject", "m_subjectLineEdit", "   ", "Please input the subject!"},
        {"empty start date", "m_startDateLineEdit", "", "Please input the start date!"},
        {"partial start date", "m_startDateLineEdit", "2025-0", "Please input the start date!"},
        {"partial start time", "m_startTimeComboBox", "9:", "Please input the start time!"},
        {"empty end date", "m_endDateLineEdit", " ", "Please input the end date!"},
        {"impossible end date", "m_endDateLineEdit", "2025-02-30", "Please input the end date!"},
        {"empty end time", "m_endTimeComboBox", "", "Please input the end time!"},
        {"end before start", "m_endTimeComboBox", "08:59", "The endDateTime must greater than the startDateTime!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto action = record();
        // A copy of the data, not of the pointer: the form shares `action`, so comparing it with
        // itself would prove nothing.
        const CalendarActionData before = *action;
        NewActivitiesSubject form(action, true);
        // The rows name both line edits and combo boxes, so the lookup uses their common base and
        // the casts below choose the right setter. Text set from code is not held back by a
        // validator, which is how partial input gets as far as saving.
        QWidget *widget = form.findChild<QWidget *>(QString::fromLatin1(c.widget));
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->setText(QString::fromLatin1(c.text));
        else
            qobject_cast<QComboBox *>(widget)->setEditText(QString::fromLatin1(c.text));
        QSignalSpy closed(&form, &NewActivitiesSubject::sigClose);
        // The answer must be ready before the save, because the refusal opens a message box within
        // that call.
        BoxAnswers messages({QMessageBox::Ok});
        form.slotSaveAndColse();
        // Comparing the whole list also proves that a refused save shows one message and no second
        // one.
        EXPECT_EQ(QStringList{QString::fromLatin1(c.message)}, messages.texts);
        EXPECT_EQ(0, closed.count());
        // The log is not cleared between rows, so this stays at zero over the whole loop.
        EXPECT_EQ(0, calendar.count(QStringLiteral("modifyAction")));
        EXPECT_EQ(before.subject, action->subject);
        EXPECT_EQ(before.endTime, action->endTime);
    }
}

TEST_F(FennwickEditorForm, SavesWhatWasTypedAndClosesWhenStored)
{
    auto action = record();
    NewActivitiesSubject form(action, true);
    // Blank text is refused, but spaces around real text are kept. The logged call therefore has
    // two spaces before the x, one as separator and one from the subject.
    line(&form, "m_subjectLineEdit")->setText(QStringLiteral(" x "));
    line(&form, "m_addressLineEdit")->setText(QStringLiteral("Room <4>"));
    // Equal times are the limit case that is still accepted; one minute less is refused in
    // `RefusedInputStoresNothing`.
    combo(&form, "m_endTimeComboBox")->setEditText(QStringLiteral("09:00")); // equal start and end
    form.findChild<ActivityContentEdit *>(QStringLiteral("m_calendarRichEdit"))->setHtml(QStringLiteral("<p>Bring <b>slides</b></p>"));
    QSignalSpy closed(&form, &NewActivitiesSubject::sigClose);
    form.slotSaveAndColse();
    EXPECT_EQ(1, closed.count());
    EXPECT_EQ(QStringList{QStringLiteral("modifyAction  x ")}, calendar.calls());
    EXPECT_EQ(QStringLiteral(" x "), action->subject);
    EXPECT_EQ(QStringLiteral("Room <4>"), action->place);
    EXPECT_EQ(action->startTime, action->endTime);
    EXPECT_TRUE(action->content.contains(QStringLiteral("slides")));
    // The content is stored as rich text HTML, where Qt writes bold as a font-weight style instead
    // of the `b` tag that was set. The test looks for pieces because the full markup is Qt's own.
    EXPECT_TRUE(action->content.contains(QStringLiteral("font-weight")));

    calendar.clearCalls();
    auto fresh = record();
    // The second argument decides which store call a save makes: true changes an existing
    // activity, false adds a new one. The log was cleared so that only the add is compared.
    NewActivitiesSubject adding(fresh, false);
    QSignalSpy addClosed(&adding, &NewActivitiesSubject::sigClose);
    adding.slotSaveAndColse();
    EXPECT_EQ(QStringList{QStringLiteral("addAction Review")}, calendar.calls());
    EXPECT_EQ(1, addClosed.count());
}

// Offered only for synchronised calendars, but its state is stored either way.
TEST_F(FennwickEditorForm, RemindInMailHiddenForLocalCalendarsButStored)
{
    for (int id : {kLocal, kSync}) {
        SCOPED_TRACE(id);
        auto action = record(id);
        action->remindByMail = 1;
        NewActivitiesSubject form(action, true);
        QCheckBox *mail = child<QCheckBox>(&form, "m_remindMailCheckBox");
        // The form is never shown, so `isVisible` would be false for both calendars. `isHidden`
        // tells whether the box itself was hidden.
        EXPECT_EQ(id == kSync, !mail->isHidden());
        EXPECT_TRUE(mail->isChecked());
        mail->setChecked(false);
        form.slotSaveAndColse();
        // Clearing the box reaches the record for the local calendar too, so hiding it does not
        // cut it off from saving.
        EXPECT_EQ(0, action->remindByMail);
    }
}

TEST_F(FennwickEditorForm, DeleteAsksNothing)
{
    auto action = record();
    NewActivitiesSubject form(action, true);
    QSignalSpy closed(&form, &NewActivitiesSubject::sigClose);
    // No answers are supplied, and the empty list of texts below shows that no question was asked.
    BoxAnswers messages({});
    form.slotDelete();
    EXPECT_EQ(QStringList{QStringLiteral("deleteAction Review")}, calendar.calls());
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_EQ(1, closed.count());
}

// A new activity needs a calendar that stores activities; a local calendar
// that fails to store keeps the form open, a synchronised one answers later.
TEST_F(FennwickEditorForm, NewActivityNeedsACalendarThatStoresIt)
{
    // The store result of 0 appears twice on purpose: it is a failure for the local calendar, but
    // for the synchronised one the form closes without a message.
    const struct {
        const char *name;
        int calendarId;
        int addResult;
        const char *message; // null: saved and closed
    } cases[] = {
        {"no calendar", -1, 1, "Please select a calendar first!"},
        {"local group", kLocalGroup, 1, "Please select a calendar first!"},
        {"synchronised group", kSyncGroup, 1, "Please select a calendar first!"},
        {"local store fails", kLocal, 0, "Save failed!"},
        {"synchronised, answered later", kSync, 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fake calendar is shared by all rows, so without this the counts of earlier rows
        // would add up.
        calendar.clearCalls();
        calendar.addResult = c.addResult;
        NewActivitiesSubject form(record(c.calendarId), false);
        QSignalSpy closed(&form, &NewActivitiesSubject::sigClose);
        BoxAnswers messages({QMessageBox::Ok});
        form.slotSaveAndColse();
        if (c.message) {
            EXPECT_EQ(QStringList{QString::fromLatin1(c.message)}, messages.texts);
            EXPECT_EQ(0, closed.count());
        } else {
            EXPECT_TRUE(messages.texts.isEmpty());
            EXPECT_EQ(1, closed.count());
        }
        // A failed local store still counts as one attempt, while the rows refused for their
        // calendar must not reach the store at all.
        EXPECT_EQ(c.calendarId == kLocal || c.calendarId == kSync ? 1 : 0, calendar.count(QStringLiteral("addAction")));
    }
}

// A form opened while no calendar was selected (a new user's first
// activity) takes the calendar selected before the next save: what was typed
// is kept.
TEST_F(FennwickEditorForm, ACalendarSelectedAfterTheRefusalTakesTheActivity)
{
    // The record starts with no calendar, and the form looks at the current selection again on
    // each save. A selected group is refused like no selection; choosing the local calendar then
    // lets the same form save and writes its id into the record.
    calendar.addResult = 1;
    auto action = record(-1);
    NewActivitiesSubject form(action, false);
    QSignalSpy closed(&form, &NewActivitiesSubject::sigClose);
    BoxAnswers messages({QMessageBox::Ok, QMessageBox::Ok});
    calendar.current = kLocalGroup;
    form.slotSaveAndColse();
    EXPECT_EQ(QStringList{QStringLiteral("Please select a calendar first!")}, messages.texts);
    EXPECT_EQ(0, calendar.count(QStringLiteral("addAction")));

    calendar.current = kLocal;
    form.slotSaveAndColse();
    EXPECT_EQ(1, closed.count());
    EXPECT_EQ(kLocal, action->calendarId);
    EXPECT_EQ(1, calendar.count(QStringLiteral("addAction")));
}

// ---- The window.

TEST_F(FennwickEditorWindow, OneWindowPerRecordObject)
{
    auto action = record();
    NewActivitiesWindow *first = NewActivitiesWindow::open(action, true);
    EXPECT_EQ(first, NewActivitiesWindow::open(action, true));
    EXPECT_TRUE(first->isVisible());
    // A copy with equal contents but its own address. It gets a second window, so the registry
    // goes by object identity and not by what the record says.
    auto sameActivity = QSharedPointer<CalendarActionData>::create(*action);
    NewActivitiesWindow *second = NewActivitiesWindow::open(sameActivity, true);
    EXPECT_NE(first, second);
    EXPECT_EQ(2, NewActivitiesWindow::windows().size());

    // `QPointer` turns null when the window is destroyed, so it can be tested without touching
    // freed memory.
    QPointer<NewActivitiesWindow> closing(first);
    first->close();
    // Closing removes the window from the list at once, though the object itself is destroyed
    // later. A new `open` in between therefore cannot return the closing window.
    EXPECT_EQ(QList<NewActivitiesWindow *>{second}, NewActivitiesWindow::windows());
    second->close();
    EXPECT_TRUE(NewActivitiesWindow::windows().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return closing.isNull(); }));
    EXPECT_TRUE(calendar.calls().isEmpty()); // closing saves nothing
}

TEST_F(FennwickEditorWindow, SaveAndDeleteButtonsCloseTheWindow)
{
    auto action = record();
    // A plain pointer would dangle here, since each click closes the window and leads to its
    // destruction.
    QPointer<NewActivitiesWindow> window = NewActivitiesWindow::open(action, true);
    window->findChild<QPushButton *>(QStringLiteral("m_saveToolbarBtn"))->click();
    EXPECT_EQ(QStringList{QStringLiteral("modifyAction Review")}, calendar.calls());
    EXPECT_TRUE(NewActivitiesWindow::windows().isEmpty());

    calendar.clearCalls();
    // The same record opens again because its first window left the registry on closing.
    window = NewActivitiesWindow::open(action, true);
    QPushButton *del = window->findChild<QPushButton *>(QStringLiteral("m_delToolbarBtn"));
    ASSERT_NE(nullptr, del);
    // The button is hidden even though the window is shown. `click` still works on a hidden button
    // as long as it is enabled, so its connection can be tested.
    EXPECT_FALSE(del->isVisible()); // built but not offered
    del->click();
    EXPECT_EQ(QStringList{QStringLiteral("deleteAction Review")}, calendar.calls());
    EXPECT_TRUE(NewActivitiesWindow::windows().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return window.isNull(); }));
}

TEST_F(FennwickEditorWindow, TitleNamesTheAccountOfASynchronisedCalendar)
{
    // Reads the label inside the title bar, so the test sees the text shown there and not the
    // window's own title property.
    auto title = [](NewActivitiesWindow *window) {
        return window->titleBar()->findChild<QLabel *>(QStringLiteral("leftTitle"))->text();
    };
    EXPECT_EQ(QStringLiteral("new local activities"), title(NewActivitiesWindow::open(record(kLocal), true)));
    // The name comes from the account two levels up. Neither the calendar's own name nor that of
    // its group appears in the title.
    EXPECT_EQ(QStringLiteral("new sync activities(alice@nimbo.cn)"), title(NewActivitiesWindow::open(record(kSync), true)));
    EXPECT_EQ(QStringLiteral("new local activities"), title(NewActivitiesWindow::openNew(kLocal)));
}

// A window deleted without a close event must not stay listed, or the next
// open() would read freed memory.
TEST_F(FennwickEditorWindow, DestroyedWindowLeavesTheRegistry)
{
    auto action = record();
    // Deleting directly skips the close path, so the destructor has to take the entry out itself.
    // Opening the same record next is the case that would find a leftover entry.
    delete NewActivitiesWindow::open(action, true);
    EXPECT_TRUE(NewActivitiesWindow::windows().isEmpty());
    NewActivitiesWindow *again = NewActivitiesWindow::open(action, true);
    EXPECT_EQ(action, again->action());
}

// Makes a picture and checks no values. The synchronised calendar brings out the mail box and the
// account title, and the texts mix Chinese and Latin letters with bold content.
TEST_F(FennwickEditorWindow, Screenshot)
{
    auto action = record(kSync);
    action->place = QStringLiteral("会议室 4");
    action->subject = QStringLiteral("季度评审 Quarterly review");
    action->remindUnit = 1;
    action->remindCount = 2;
    action->remindOnDevice = 1;
    action->content = QStringLiteral("<p>Bring the <b>slides</b> and the 预算.</p>");
    NewActivitiesWindow *window = NewActivitiesWindow::open(action, true);
    testsupport::shoot(window, QStringLiteral("calendar-editor"));
}
