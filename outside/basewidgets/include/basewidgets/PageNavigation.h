#pragma once
// The bar at the foot of the left column that switches between the mail page
// and the address book ("mailBtn", "addressBookBtn"; one of them is checked).

#include "basewidgets/QssWidget.h"

class QPushButton;

class PageNavigation : public QssWidget {
    Q_OBJECT
public:
    explicit PageNavigation(QWidget *parent = nullptr);

    // Checks the button of the page that is shown, without a signal: each
    // page holds a bar of its own, and every bar shows the current page.
    void showCurrentPage(bool mailPage);

public slots:
    // Checks the mail button and emits sigMailClicked, as a click would.
    void gotoMailPage();

signals:
    void sigMailClicked();
    void sigAddressBookClicked();

private:
    QPushButton *m_mail;
    QPushButton *m_addressBook;
};
