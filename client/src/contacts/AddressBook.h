#pragma once
// The address-book page of the main window (a labelled page until the
// address-book window is built) with its own page switch.

#include <QObject>
#include <QList>

class PageNavigation;
class QWidget;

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
    QWidget *m_page = nullptr;
    PageNavigation *m_navigation = nullptr;
};
