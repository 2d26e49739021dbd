// The activity editor's form: filling it from the record, checking the
// input, writing it back and saving.
#include "editor/NewActivitiesSubject.h"

#include "editor/ActivityContentEdit.h"
#include "editor/DefaultTimes.h"
#include "util/CalendarStyle.h"
#include "util/TightLayout.h"
#include "util/DateLineEdit.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/WidgetUtil.h"
#include "kelvane/ICalendar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Turns a CalendarActionData record into an editable form and back. The constructor runs build(),
// layOut() and fill() in that order: the widgets must exist before they are placed or filled. The
// form works on the shared record m_action, and slotSaveAndColse() copies the fields into it only
// after inputComplete(), calendarReady(), the order of the times and the content have passed. The
// record then goes to ICalendar, and sigClose tells the owner that the form is done. m_leads runs
// parallel to the reminder combo box, so an index in one is valid in the other.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("hh:mm");
// Limits the subject and the address, each through the line edit's own maximum length.
constexpr int kTextLimit = 100;

// A date "yyyy-MM-dd" of the years 0001 to 9999 with the days of its month;
// 29 February only in leap years.
const char kDatePattern[] =
    "(([0-9]{3}[1-9]|[0-9]{2}[1-9][0-9]{1}|[0-9]{1}[1-9][0-9]{2}|[1-9][0-9]{3})-"
    "(((0[13578]|1[02])-(0[1-9]|[12][0-9]|3[01]))|((0[469]|11)-(0[1-9]|[12][0-9]|30))|"
    "(02-(0[1-9]|[1][0-9]|2[0-8]))))|"
    "((([0-9]{2})(0[48]|[2468][048]|[13579][26])|((0[48]|[2468][048]|[3579][26])00))-02-29)";
// The hour needs two digits: "09:30" matches, while "9:30" and "24:00" do not.
const char kTimePattern[] = "([01][0-9]|2[0-3]):[0-5][0-9]";

// The reminder choices in combo order: unit (0 minutes, 1 hours, 2 days)
// and count.
constexpr struct {
    int unit;
    int count;
} kLeadChoices[] = {
    {0, 0}, {0, 5}, {0, 10}, {0, 15}, {0, 20}, {0, 25}, {0, 30},
    {1, 1}, {1, 2}, {1, 3}, {1, 6}, {1, 12},
    {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7},
};
// What a record without a reminder shows: 15 minutes.
constexpr int kDefaultLeadIndex = 3;

QLabel *editorLabel(const QString &text, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// True when the validator takes `text` whole (a partial "2025-0" or "9:"
// is not enough).
bool acceptable(const QValidator *validator, const QString &text)
{
    // validate() takes its text and position by reference and may alter them, hence the local
    // copies. A field without a validator is never acceptable.
    QString copy = text;
    int position = 0;
    return validator && validator->validate(copy, position) == QValidator::Acceptable;
}

// An invalid QDate stands for every unusable input, whether empty, partial or impossible such as
// "2025-02-30". Callers test isValid() and need no separate error value.
QDate readDate(const QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    return acceptable(edit->validator(), text) ? QDate::fromString(text, kDateFormat) : QDate();
}

QTime readTime(const QComboBox *combo)
{
    // The combo box is editable, so this is the text in its edit field: a typed "14:10" is read
    // although the list holds only half hours.
    const QString text = combo->currentText().trimmed();
    return acceptable(combo->validator(), text) ? QTime::fromString(text, kTimeFormat) : QTime();
}

} // namespace

// Starts a new activity on an empty record; with no valid start time in it, fill() supplies the
// default times.
NewActivitiesSubject::NewActivitiesSubject(QWidget *parent)
    : NewActivitiesSubject(QSharedPointer<CalendarActionData>::create(), false, parent)
{
}

// A null record is replaced by an empty one, so the other methods use m_action without checking
// it. Otherwise the pointer is shared with the caller, who sees what is written into the record,
// including default times set while the form opens.
NewActivitiesSubject::NewActivitiesSubject(QSharedPointer<CalendarActionData> action, bool editing, QWidget *parent)
    : QssWidget(parent)
    , m_editing(editing)
    , m_action(action ? std::move(action) : QSharedPointer<CalendarActionData>::create())
{
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setStyleSheet(calendarStyleSheet("NewActivitiesSubject"));
    build();
    layOut();
    fill();
}

NewActivitiesSubject::~NewActivitiesSubject() = default;

// Gives 48 entries from "00:00" to "23:30"; 870 minutes, for instance, become 14 and 30, so
// "14:30".
QStringList NewActivitiesSubject::halfHours()
{
    QStringList times;
    for (int minutes = 0; minutes < 24 * 60; minutes += 30)
        times << QTime(minutes / 60, minutes % 60).toString(kTimeFormat);
    return times;
}

void NewActivitiesSubject::build()
{
    m_subjectLabel = editorLabel(tr("Subject:"), "subjectLabel");
    m_subjectLineEdit = new QLineEdit;
    m_subjectLineEdit->setObjectName(QStringLiteral("m_subjectLineEdit"));
    m_subjectLineEdit->setMaxLength(kTextLimit);
    m_addressLabel = editorLabel(tr("Address:"), "addressLabel");
    m_addressLineEdit = new QLineEdit;
    m_addressLineEdit->setObjectName(QStringLiteral("m_addressLineEdit"));
    m_addressLineEdit->setMaxLength(kTextLimit);
    m_timeLabel = editorLabel(tr("Time:"), "timeLabel");
    m_toLabel = editorLabel(tr("To"), "toLabel");

    const QRegularExpression date(QString::fromLatin1(kDatePattern));
    const QRegularExpression time(QString::fromLatin1(kTimePattern));
    const QStringList times = halfHours();
    auto makeDate = [&](const char *name) {
        auto *edit = new DateLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        // The validator has the field as its parent and is deleted with it. While typing it still
        // lets partial dates through, which is why readDate() checks again for a complete one.
        edit->setValidator(new QRegularExpressionValidator(date, edit));
        return edit;
    };
    auto makeTime = [&](const char *name) {
        auto *combo = new QComboBox;
        combo->setObjectName(QString::fromLatin1(name));
        combo->setEditable(true);
        // Without this policy, pressing Enter on a typed time such as "14:10" would add it to the
        // list of half hours.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(times);
        combo->setValidator(new QRegularExpressionValidator(time, combo));
        return combo;
    };
    m_startDateLineEdit = makeDate("m_startDateLineEdit");
    m_startTimeComboBox = makeTime("m_startTimeComboBox");
    m_endDateLineEdit = makeDate("m_endDateLineEdit");
    m_endTimeComboBox = makeTime("m_endTimeComboBox");

    m_allDayEventCheckBox = new QCheckBox(tr("All Day Event"));
    m_allDayEventCheckBox->setObjectName(QStringLiteral("m_allDayEventCheckBox"));
    m_remindLabel = new QLabel(tr("remind:"));
    m_remindTimeComboBox = new QComboBox;
    m_remindTimeComboBox->setObjectName(QStringLiteral("m_remindTimeComboBox"));
    // Fills the combo box and m_leads together, which makes the order of kLeadChoices the item
    // order that kDefaultLeadIndex counts on.
    for (const auto &choice : kLeadChoices)
        addLead(choice.unit, choice.count);
    m_remindDevicesCheckBox = new QCheckBox(tr("remind in devices"));
    m_remindDevicesCheckBox->setObjectName(QStringLiteral("m_remindDevicesCheckBox"));
    m_remindMailCheckBox = new QCheckBox(tr("remind in mail"));
    m_remindMailCheckBox->setObjectName(QStringLiteral("m_remindMailCheckBox"));

    m_vlineLabel = new QLabel;
    m_vlineLabel->setObjectName(QStringLiteral("m_vlineLabel"));
    m_vlineLabel->setProperty("type", QStringLiteral("vSplit"));
    m_vlineLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_calendarRichEdit = new ActivityContentEdit;
    m_calendarRichEdit->setObjectName(QStringLiteral("m_calendarRichEdit"));

    // Connected before fill() runs, so ticking the box for an all-day record also sets and locks
    // the two time fields.
    connect(m_allDayEventCheckBox, &QCheckBox::toggled, this, &NewActivitiesSubject::slotAllDayToggled);
}

void NewActivitiesSubject::layOut()
{
    // The labels before the rows' first fields are as wide as the widest of
    // them (in the interface font, which the window's style sheet gives), so
    // that the subject, the address, the date and the reminder start on one line.
    const std::initializer_list<QLabel *> firstColumn = {m_subjectLabel, m_addressLabel, m_timeLabel, m_remindLabel};
    int columnWidth = 0;
    // Measures all four texts first; the widths can be set only once the widest is known.
    for (QLabel *label : firstColumn)
        columnWidth = std::max(columnWidth, GetStringWidth(label->text()));
    for (QLabel *label : firstColumn)
        label->setMinimumWidth(columnWidth);

    QHBoxLayout *subject = tightRow();
    subject->addSpacing(20);
    subject->addWidget(m_subjectLabel);
    subject->addSpacing(9);
    subject->addWidget(m_subjectLineEdit, 1);
    subject->addSpacing(20);

    QHBoxLayout *line = tightRow();
    line->setContentsMargins(20, 0, 20, 0);
    line->addWidget(m_vlineLabel, 1);

    QHBoxLayout *place = tightRow();
    place->addSpacing(20);
    place->addWidget(m_addressLabel);
    place->addSpacing(9);
    place->addWidget(m_addressLineEdit, 1);
    place->addSpacing(20);

    QHBoxLayout *time = tightRow();
    time->addSpacing(20);
    time->addWidget(m_timeLabel);
    time->addSpacing(9);
    time->addWidget(m_startDateLineEdit);
    time->addSpacing(10);
    time->addWidget(m_startTimeComboBox);
    time->addSpacing(9);
    time->addWidget(m_toLabel);
    time->addSpacing(9);
    time->addWidget(m_endDateLineEdit);
    time->addSpacing(10);
    time->addWidget(m_endTimeComboBox);
    time->addSpacing(18);
    time->addWidget(m_allDayEventCheckBox);
    time->addSpacing(20);
    // Takes the spare width, so the date and time fields stay together at the left.
    time->addStretch();

    QHBoxLayout *remind = tightRow();
    remind->addSpacing(20);
    remind->addWidget(m_remindLabel);
    remind->addSpacing(9);
    remind->addWidget(m_remindTimeComboBox);
    remind->addSpacing(10);
    remind->addWidget(m_remindDevicesCheckBox);
    remind->addSpacing(30);
    remind->addWidget(m_remindMailCheckBox);
    remind->addStretch();

    QVBoxLayout *layout = tightColumn(this);
    layout->addSpacing(10);
    layout->addLayout(subject);
    layout->addSpacing(10);
    layout->addLayout(line);
    layout->addSpacing(10);
    layout->addLayout(place);
    layout->addSpacing(6);
    layout->addLayout(time);
    layout->addSpacing(6);
    layout->addLayout(remind);
    layout->addSpacing(12);
    // The content field alone has a stretch factor and takes the extra height when the form grows.
    layout->addWidget(m_calendarRichEdit, 1);
}

// Order matters: the times are shown before the all-day box is ticked, because the tick replaces
// them.
void NewActivitiesSubject::fill()
{
    m_subjectLineEdit->setText(m_action->subject);
    m_addressLineEdit->setText(m_action->place);
    // An invalid start replaces both times, even if the record had an end. Opened at 14:10, the
    // form shows 14:30 to 15:00 today.
    if (!m_action->startTime.isValid())
        giveDefaultTimes(*m_action, editorNow().date());

    auto show = [](DateLineEdit *date, QComboBox *time, const QDateTime &when) {
        date->setText(when.date().toString(kDateFormat));
        const QString text = when.time().toString(kTimeFormat);
        // A time off the half hour, such as "14:10", is not found and gives index -1, which clears
        // the edit field. The text is therefore set after the index; the other way round it would
        // be lost.
        time->setCurrentIndex(time->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        time->setEditText(text);
    };
    show(m_startDateLineEdit, m_startTimeComboBox, m_action->startTime);
    show(m_endDateLineEdit, m_endTimeComboBox, m_action->endTime);

    // toggled fires only on a change, so a record that is not all-day leaves the times just shown
    // untouched and the fields enabled.
    m_allDayEventCheckBox->setChecked(m_action->allDay);
    selectLead(m_action->remindUnit, m_action->remindCount);
    m_remindDevicesCheckBox->setChecked(m_action->remindOnDevice != 0);
    m_remindMailCheckBox->setChecked(m_action->remindByMail != 0);
    // Hiding does not clear the tick. Saving still reads the box, so a mail flag already in the
    // record is kept for a calendar that is not synchronised.
    m_remindMailCheckBox->setHidden(!ICalendar::instance()->calendarActionIsSync(m_action->calendarId));
    m_calendarRichEdit->setHtml(m_action->content);
}

// Appends to the combo box and to m_leads in step; adding to just one would shift every later
// lookup. `unit` indexes the array below unchecked and must be 0 to 2, which the table and the
// test in selectLead() ensure.
void NewActivitiesSubject::addLead(int unit, int count)
{
    // The macro only marks the texts for translation; tr() looks them up when the item is added.
    static const char *const units[] = {QT_TR_NOOP("mis ago"), QT_TR_NOOP("hours ago"), QT_TR_NOOP("days ago")};
    m_remindTimeComboBox->addItem(QString::number(count) + tr(units[unit]));
    m_leads.append({unit, count});
}

// By (unit, count), not by the item's text, so a lead survives a save also
// without the translation; a lead that is not among the choices gets an item
// of its own. A record without reminder shows 15 minutes.
void NewActivitiesSubject::selectLead(int unit, int count)
{
    if (unit < 0 || unit > 2 || count < 0) {
        m_remindTimeComboBox->setCurrentIndex(kDefaultLeadIndex);
        return;
    }
    // Example: (1, 2) is found at index 8. (0, 45) is not among the 19 choices, so it is appended
    // as index 19 and selected.
    for (int i = 0; i < m_leads.size(); ++i) {
        if (m_leads[i].unit == unit && m_leads[i].count == count) {
            m_remindTimeComboBox->setCurrentIndex(i);
            return;
        }
    }
    addLead(unit, count);
    m_remindTimeComboBox->setCurrentIndex(m_leads.size() - 1);
}

// Unticking only unlocks the fields: 08:00 and 23:59 stay until the user changes them. Both match
// the time pattern, and disabled fields are still read on saving, so an all-day activity passes
// the same checks as any other.
void NewActivitiesSubject::slotAllDayToggled(bool checked)
{
    if (checked) {
        m_startTimeComboBox->setEditText(QStringLiteral("08:00"));
        m_endTimeComboBox->setEditText(QStringLiteral("23:59"));
    }
    m_startTimeComboBox->setEnabled(!checked);
    m_endTimeComboBox->setEnabled(!checked);
}

// Const so that inputComplete(), itself const, can report through it.
void NewActivitiesSubject::tell(const QString &text) const
{
    Messagebox::information(tr("tips"), text, QMessageBox::Ok, QMessageBox::Ok);
}

// A start or end that is empty or does not read as a date or time gets the
// same message: nothing unreadable is ever stored.
bool NewActivitiesSubject::inputComplete() const
{
    // All five results are worked out when the array is built. The loop then reports the first
    // failure in the order of the form, so the user sees one message at a time.
    const struct {
        bool ok;
        const char *message;
    } checks[] = {
        {!m_subjectLineEdit->text().trimmed().isEmpty(), QT_TR_NOOP("Please input the subject!")},
        {readDate(m_startDateLineEdit).isValid(), QT_TR_NOOP("Please input the start date!")},
        {readTime(m_startTimeComboBox).isValid(), QT_TR_NOOP("Please input the start time!")},
        {readDate(m_endDateLineEdit).isValid(), QT_TR_NOOP("Please input the end date!")},
        {readTime(m_endTimeComboBox).isValid(), QT_TR_NOOP("Please input the end time!")},
    };
    for (const auto &check : checks) {
        if (!check.ok) {
            tell(tr(check.message));
            return false;
        }
    }
    return true;
}

// A new activity needs a calendar that stores activities (local or
// synchronised); the core would silently store nothing for a group or for
// no calendar at all. A form opened while no calendar was selected takes the
// one the user selects afterwards, as the message asks: otherwise it could
// never be saved and what was typed would be lost with it.
bool NewActivitiesSubject::calendarReady()
{
    // An existing activity keeps the calendar it has, without a check of its type.
    if (m_editing)
        return true;
    ICalendar *calendar = ICalendar::instance();
    const auto storesActivities = [calendar](int id) {
        const int type = calendar->groupType(id);
        return type == LocalCalendar || type == SyncCalendar;
    };
    // The calendar already in the record wins; the current selection counts only when that one
    // cannot store activities.
    if (storesActivities(m_action->calendarId))
        return true;
    const int selected = calendar->currentGroup();
    if (storesActivities(selected)) {
        // Written into the record at once, so a save that fails later still keeps this calendar
        // for the next attempt.
        m_action->calendarId = selected;
        return true;
    }
    tell(tr("Please select a calendar first!"));
    return false;
}

void NewActivitiesSubject::slotSaveAndColse()
{
    // The input is checked first, so calendarReady() does not assign a calendar for an incomplete
    // form, and at most one of the two shows a message.
    if (!inputComplete() || !calendarReady())
        return;
    // Both halves are known to be valid here, since inputComplete() has read the same fields.
    const QDateTime start(readDate(m_startDateLineEdit), readTime(m_startTimeComboBox));
    const QDateTime end(readDate(m_endDateLineEdit), readTime(m_endTimeComboBox));
    // Equal times pass, so an activity from 14:30 to 14:30 can be saved. The dates count too:
    // 23:30 to 00:00 of the next day is in order.
    if (start > end) {
        tell(tr("The endDateTime must greater than the startDateTime!"));
        return;
    }
    // Starts as false, so the content counts as missing unless the editor confirms it. The check
    // comes before any field is copied, which leaves the record's texts and times as they were.
    bool answered = false;
    const QString content = m_calendarRichEdit->getContent(&answered);
    if (!answered) {
        tell(tr("Save failed!"));
        return;
    }

    const int leadIndex = m_remindTimeComboBox->currentIndex();
    // With no item selected the index is -1, and the lead falls back to 0 minutes instead of
    // reading outside the list.
    const Lead lead = leadIndex >= 0 && leadIndex < m_leads.size() ? m_leads[leadIndex] : Lead{0, 0};
    m_action->subject = m_subjectLineEdit->text();
    m_action->place = m_addressLineEdit->text();
    m_action->startTime = start;
    m_action->endTime = end;
    m_action->allDay = m_allDayEventCheckBox->isChecked();
    m_action->remindUnit = lead.unit;
    m_action->remindCount = lead.count;
    m_action->remindOnDevice = m_remindDevicesCheckBox->isChecked() ? 1 : 0;
    m_action->remindByMail = m_remindMailCheckBox->isChecked() ? 1 : 0;
    m_action->content = content;

    ICalendar *calendar = ICalendar::instance();
    // A zero from addAction() is a failure only for a local calendar. The form then stays open
    // with its input, and saving can be tried again.
    if (m_editing) {
        calendar->modifyAction(m_action);
    } else if (calendar->addAction(m_action) == 0 && calendar->groupType(m_action->calendarId) == LocalCalendar) {
        // A local calendar answers at once; a synchronised one answers later
        // through the service.
        tell(tr("Save failed!"));
        return;
    }
    // Not reached by any of the early returns above, so a failed check never closes the form.
    emit sigClose();
}

// Passes on the record without reading the fields, so unsaved input plays no part. No question is
// asked here, and the form closes without looking at a result.
void NewActivitiesSubject::slotDelete()
{
    ICalendar::instance()->deleteAction(m_action);
    emit sigClose();
}
