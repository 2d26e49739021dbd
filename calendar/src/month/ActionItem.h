#pragma once
// One activity in a day cell: a button in its calendar's colour with the
// start time and subject, a clock picture when it has a reminder lead. An
// activity over several days is one button per day, named by the day's
// place in the span ("beginAction", "allDayAction", "endAction"; "action"
// for a one-day activity) so the style sheet draws them as one bar, and its
// text flows from the first day's button to the last.

#include "message/CalendarData.h"

#include <QDate>
#include <QMenu>
#include <QPushButton>
#include <QSharedPointer>

class ActionItem : public QPushButton {
    Q_OBJECT
public:
    explicit ActionItem(QWidget *parent = nullptr);

    void setAction(const QDate &date, QSharedPointer<CalendarActionData> action);
    QSharedPointer<CalendarActionData> action() const { return m_action; }
    QString fullText() const { return m_fullText; }

    // Shows the part of the full text that falls on the stored day.
    void updateText();
    // The part of the full text on `day` of an activity that starts on
    // `start`: the first day shows what fits the width less 10 px, each
    // later day what fits the whole width; with `last` the rest is kept
    // whole (the caller elides it).
    QString sliceText(const QDate &start, const QDate &day, bool last) const;

    void editAction();
    // Asks, then deletes through the core; the button goes when the core
    // posts its reload.
    void deleteAction();

protected:
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showCard();

    QSharedPointer<CalendarActionData> m_action;
    QDate m_date;
    QMenu m_menu;
    QString m_fullText;
    QAction *m_editEntry;
    QAction *m_deleteEntry;
};
