#pragma once
// The month page's grid of activity cells. Before each layout it hands the
// shown range to the calendar core (the day lists rely on it), and it lays
// the month out again whenever the core posts (14,23).
//
// Thread rule: the bus callback runs on the sender's thread and only queues
// reload() to the grid; the destructor leaves the bus before the widget
// goes, so no callback runs on a dying grid.

#include "month/MonthView.h"

class ActionMonthView : public MonthView {
    Q_OBJECT
public:
    explicit ActionMonthView(QWidget *parent = nullptr);
    ~ActionMonthView() override;

    void setDate(const QDate &date) override;

public slots:
    // Lays the shown month out again (invoked by name from the bus).
    void reload();

protected:
    DayItem *createItem() override;

private:
    static void onNotify(int code, void *data, void *context);
};
