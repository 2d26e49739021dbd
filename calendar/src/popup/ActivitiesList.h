#pragma once
// The floating list of one day's activities, ten rows to a page with
// previous and next buttons, opened from a day cell's overflow button. A
// row opens the activity's card; a double click on the panel opens the
// editor on a new activity of the day. It closes, and destroys itself, as
// soon as another window is activated.

#include "basewidgets/QssWidget.h"

#include "message/CalendarData.h"

#include <QDate>
#include <QList>
#include <QPoint>
#include <QSharedPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;

class ActivitiesList : public QssWidget {
    Q_OBJECT
public:
    static constexpr int kPageRows = 10;
    static constexpr int kRowHeight = 26;
    static constexpr int kFrameHeight = 41;
    static constexpr int kWidth = 218;

    explicit ActivitiesList(const QDate &day, QWidget *parent = nullptr);

    QDate day() const { return m_day; }
    // Places the panel at `anchor` (global coordinates), below or above and
    // right or left of it, whichever first stays inside the calendar page.
    void showAt(const QPoint &anchor);
    // The direction the last placement chose: 0 below right, 1 above right,
    // 2 above left, 3 below left.
    int direction() const { return m_direction; }
    // The row buttons shown, top to bottom.
    QList<QPushButton *> rows() const;

public slots:
    void slotBtnsClicked();
    // Loads the day again from the first page.
    void reload();

protected:
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void load();
    void buildRows(int start);
    void clearRows();
    void previousPage();
    void nextPage();
    void holdBottomEdge();

    QDate m_day;
    QList<QSharedPointer<CalendarActionData>> m_actions;
    int m_cursor = 0;
    int m_direction = 0;
    QPoint m_position;
    int m_placedHeight = 0;
    QLabel *m_dayLabel;
    QLabel *m_lunarLabel;
    QPushButton *m_lastBtn;
    QPushButton *m_nextBtn;
    QVBoxLayout *m_layout;
};
