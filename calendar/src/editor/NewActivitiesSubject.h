#pragma once
// The form of the activity editor window: subject, place, start and end,
// all day, reminder and content of one activity record. It edits the very
// record object its window was given and hands it to ICalendar to be added
// (new) or modified (editing); on success it emits sigClose.
//
// Nothing is written while the input is refused: an empty or unreadable
// start or end, an end before the start, no calendar to store a new
// activity in, or a content the editor did not give. Each refusal says why
// in an information box and leaves the window open.

#include "basewidgets/QssWidget.h"

#include "message/CalendarData.h"

#include <QSharedPointer>
#include <QStringList>
#include <QVector>

class ActivityContentEdit;
class DateLineEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class NewActivitiesSubject : public QssWidget {
    Q_OBJECT
public:
    explicit NewActivitiesSubject(QWidget *parent = nullptr);
    NewActivitiesSubject(QSharedPointer<CalendarActionData> action, bool editing, QWidget *parent = nullptr);
    ~NewActivitiesSubject() override;

    // "00:00", "00:30" … "23:30".
    static QStringList halfHours();

    QSharedPointer<CalendarActionData> action() const { return m_action; }
    bool isEditing() const { return m_editing; }

public slots:
    void slotSaveAndColse();
    void slotDelete();

signals:
    void sigClose();

private slots:
    void slotAllDayToggled(bool checked);

private:
    // A reminder lead: unit (0 minutes, 1 hours, 2 days) and count.
    struct Lead {
        int unit;
        int count;
    };

    void build();
    void layOut();
    void fill();
    void addLead(int unit, int count);
    void selectLead(int unit, int count);
    // Shows `text` in an information box titled "tips".
    void tell(const QString &text) const;
    bool inputComplete() const;
    bool calendarReady();

    bool m_editing;
    QSharedPointer<CalendarActionData> m_action;
    // Parallel to the remind combo's items.
    QVector<Lead> m_leads;

    QLabel *m_subjectLabel;
    QLineEdit *m_subjectLineEdit;
    QLabel *m_addressLabel;
    QLineEdit *m_addressLineEdit;
    QLabel *m_timeLabel;
    DateLineEdit *m_startDateLineEdit;
    QComboBox *m_startTimeComboBox;
    QLabel *m_toLabel;
    DateLineEdit *m_endDateLineEdit;
    QComboBox *m_endTimeComboBox;
    QCheckBox *m_allDayEventCheckBox;
    QLabel *m_remindLabel;
    QComboBox *m_remindTimeComboBox;
    QCheckBox *m_remindDevicesCheckBox;
    QCheckBox *m_remindMailCheckBox;
    QLabel *m_vlineLabel;
    ActivityContentEdit *m_calendarRichEdit;
};
