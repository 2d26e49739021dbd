#pragma once
// The bar at the foot of a page's left column that switches between the main
// window's pages: mail, address book and calendar ("mailBtn",
// "addressBookBtn", "calendarBtn"; one of them is checked).

#include "basewidgets/QssWidget.h"

class QPushButton;

class PageNavigation : public QssWidget {
    Q_OBJECT
public:
    enum class Page { Mail, Contacts, Calendar };

    explicit PageNavigation(QWidget *parent = nullptr);

    // Checks the button of the page that is shown, without a signal: each
    // page holds a bar of its own, and every bar shows the current page.
    void showCurrentPage(Page page);

public slots:
    // Checks the mail button and emits sigMailClicked, as a click would.
    void gotoMailPage();

signals:
    void sigMailClicked();
    void sigAddressBookClicked();
    void sigCalendarClicked();

private:
    QPushButton *m_mail;
    QPushButton *m_addressBook;
    QPushButton *m_calendar;
};
