#include "contacts/AddressBook.h"

#include "basewidgets/PageNavigation.h"
#include "basewidgets/QssWidget.h"

#include <QVariant>
#include <QLabel>
#include <QVBoxLayout>

AddressBook *AddressBook::instance()
{
    static AddressBook *book = new AddressBook;
    return book;
}

QWidget *AddressBook::getMainWindow()
{
    if (!m_page) {
        m_page = new QssWidget;
        m_page->setObjectName(QStringLiteral("addressBookPage"));
        auto *layout = new QVBoxLayout(m_page);
        auto *label = new QLabel(tr("Address Book"));
        label->setProperty("placeholder", QVariant(true));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, 1);
        m_navigation = new PageNavigation;
        layout->addWidget(m_navigation);
    }
    return m_page;
}

PageNavigation *AddressBook::pageNavigation()
{
    getMainWindow();
    return m_navigation;
}
