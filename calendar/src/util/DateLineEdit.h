#pragma once
// A date field with a calendar button inside its right end; the button runs
// a date picker and the picked day is written as "yyyy-MM-dd". Closing the
// picker without a day (Escape, a click elsewhere) keeps the text.

#include <QLineEdit>

class QPushButton;

class DateLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateLineEdit(QWidget *parent = nullptr);
    ~DateLineEdit() override;

public slots:
    void slotSelDate();

private:
    QPushButton *m_dateBtn = nullptr;
};
