#pragma once
// The address-book page of the main window (a labelled page until the
// address-book window is built) with its own page switch.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "basewidgets/PageNavigation.h"

class AddressBook : public QObject {
    Q_OBJECT
public:
    static AddressBook *instance();
    QWidget *getMainWindow();
    PageNavigation *pageNavigation();

signals:
    void sigClickedSendMail(QList<int> contactIds);
    void sigClickedSendOneMail(QString address);

private:
    AddressBook() = default;
    // The page belongs to the window that shows it; a new window gets a new page.
    QPointer<QWidget> m_page;
    QPointer<PageNavigation> m_navigation;
};
