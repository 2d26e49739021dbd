#pragma once
// A date picker: a small frameless dialog around a CalendarWidget that is
// accepted as soon as a day of the shown month is clicked (date() is then
// that day). Clicks on greyed days turn the month and keep it open.

#include "fennwick/FennwickGlobal.h"

#include <QDate>
#include <QDialog>

class CalendarWidget;

class FENNWICK_EXPORT CalendarDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalendarDialog(QWidget *parent = nullptr);
    ~CalendarDialog() override;

    void setDate(const QDate &date);
    QDate date() const;

protected:
    void init();
    void setupUI();
    void setupConnection();

private:
    CalendarWidget *m_calendar = nullptr;
};
