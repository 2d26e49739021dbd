#pragma once
// The address-book page of the main window, as the window asks for it: the
// page itself (AddressBookPage) with its own page switch, and the requests
// to write mail that it passes on (to the selected contacts, or to one
// address of a contact's card); and the entries of the contact pickers.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "basewidgets/PageNavigation.h"

class AddressBookPage;

class AddressBook : public QObject {
    Q_OBJECT
public:
    static AddressBook *instance();
    // The page; made on the first call after the previous page was deleted.
    QWidget *getMainWindow();
    PageNavigation *pageNavigation();
    AddressBookPage *page();

    // Gives the contact pickers (the writer's To, Cc, Bcc and Contacts
    // buttons, the rule editor's contact pick) the core's contacts: the
    // often-used ones, the local book with its groups, and the corporate
    // directory where one is configured. Once the core has started.
    static void installContactPicker();

signals:
    void sigClickedSendMail(QList<int> contactIds);
    void sigClickedSendOneMail(QString address);

private:
    AddressBook() = default;
    // The page belongs to the window that shows it; a new window gets a new page.
    QPointer<AddressBookPage> m_page;
};
