#pragma once
// The card of one activity, shown beside the widget clicked for it (a row
// of the day list, an activity of a day cell): its calendar's colour,
// subject, place, time, content and reminder lead, with edit and delete.
// It is a pop-up: a click elsewhere closes it, and closing destroys it.

#include "basewidgets/QssWidget.h"

#include "message/CalendarData.h"

#include <QSharedPointer>

class QLabel;
class QPushButton;

class ActivitiesTooltips : public QssWidget {
    Q_OBJECT
public:
    static constexpr int kBodyWidth = 325;
    static constexpr int kHeight = 195;

    explicit ActivitiesTooltips(QSharedPointer<CalendarActionData> action, QWidget *parent = nullptr);

    QSharedPointer<CalendarActionData> action() const { return m_action; }

public slots:
    // Places the card right of `target` (left of it near the page's right
    // edge, lifted near its bottom) and shows it.
    void showAbout(QWidget *target);
    void slotEdit();
    void slotDel();

signals:
    // The card deleted its activity.
    void sigUpdate();

protected:
    bool event(QEvent *event) override;

private:
    void fill();

    QSharedPointer<CalendarActionData> m_action;
    QWidget *m_body;
    QLabel *m_arrowLabel;
    QPushButton *m_closeBtn;
    QPushButton *m_colorBtn;
    QLabel *m_subjectLabel;
    QLabel *m_placeLabel;
    QLabel *m_timeLabel;
    QLabel *m_contentLabel;
    QLabel *m_remindLabel;
    QPushButton *m_editBtn;
    QPushButton *m_cancelBtn;
};
