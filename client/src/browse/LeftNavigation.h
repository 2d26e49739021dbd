#pragma once
// The left column of the mail page: the folder tree above the page switch
// (mail page, address book).

#include "basewidgets/QssWidget.h"

class MailFolder;
class PageNavigation;

class LeftNavigation : public QssWidget {
    Q_OBJECT
public:
    explicit LeftNavigation(QWidget *parent = nullptr);
    MailFolder *mailFolder() const { return m_mailFolder; }
    PageNavigation *pageNavigation() const { return m_pageNavigation; }

private:
    MailFolder *m_mailFolder;
    PageNavigation *m_pageNavigation;
};
