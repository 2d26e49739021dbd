#pragma once
// The bar at the foot of the left column that switches between the mail page
// and the address book ("mailBtn", "addressBookBtn"; one of them is checked).

#include "basewidgets/QssWidget.h"

class QPushButton;

class PageNavigation : public QssWidget {
    Q_OBJECT
public:
    explicit PageNavigation(QWidget *parent = nullptr);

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
