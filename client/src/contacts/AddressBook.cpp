// The address-book page as the main window reaches it.
#include "contacts/AddressBook.h"

#include "contacts/AddressBookPage.h"

#include "kelvane/IContactInfo.h"

#include "addressbook/WSelectContactDialog.h"

// Keeps one program-long object that makes the address-book page on demand, passes the page's two
// requests to write mail on as its own signals, and gives the contact pickers a function that
// reads their rows from the contacts facade.
AddressBook *AddressBook::instance()
{
    static AddressBook *book = new AddressBook;
    return book;
}

AddressBookPage *AddressBook::page()
{
    // The QPointer turns null when the window deletes the page, so the next call builds a new page
    // and connects it again.
    if (!m_page) {
        m_page = new AddressBookPage;
        connect(m_page, &AddressBookPage::sigClickedSendMail, this, &AddressBook::sigClickedSendMail);
        connect(m_page, &AddressBookPage::sigClickedSendOneMail, this, &AddressBook::sigClickedSendOneMail);
    }
    return m_page;
}

QWidget *AddressBook::getMainWindow()
{
    return page();
}

PageNavigation *AddressBook::pageNavigation()
{
    return page()->pageNavigation();
}

void AddressBook::installContactPicker()
{
    SetSelectContactProvider([](const QString &filter) {
        QList<SelectContactRow> rows;
        IContactInfo *contacts = IContactInfo::instance();
        if (!contacts)
            return rows;
        for (const ContactPickEntry &entry : contacts->pickerEntries(filter)) {
            SelectContactRow row;
            row.id = entry.id;
            row.name = entry.name;
            row.address = entry.address;
            row.isGroup = entry.kind == ContactPickEntry::Group;
            rows << row;
        }
        return rows;
    });
}
