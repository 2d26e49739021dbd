/*
 * Shows a row of checkable buttons for mail, contacts and calendar and reports a click on one as a
 * signal. A button group keeps one of them checked, mail at the start. showCurrentPage() only
 * moves the mark, while gotoMailPage() also emits the signal a click would.
 */
#include "basewidgets/PageNavigation.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

PageNavigation::PageNavigation(QWidget *parent)
    : QssWidget(parent)
{
    setObjectName("PageNavigation");
    m_mail = new QPushButton(tr("Mail"), this);
    m_mail->setObjectName("mailBtn");
    m_addressBook = new QPushButton(tr("Contacts"), this);
    m_addressBook->setObjectName("addressBookBtn");
    m_calendar = new QPushButton(tr("Calendar"), this);
    m_calendar->setObjectName("calendarBtn");
    // A QButtonGroup is exclusive by default: checking one button unchecks the one before, so no
    // code here unchecks a button.
    auto *group = new QButtonGroup(this);
    for (QPushButton *b : {m_mail, m_addressBook, m_calendar}) {
        b->setCheckable(true);
        // A click leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(36);
        group->addButton(b);
    }
    m_mail->setChecked(true);
    // clicked comes from a click, not from setChecked(), so an owner can answer these signals with
    // showCurrentPage() without starting a loop.
    connect(m_mail, &QPushButton::clicked, this, &PageNavigation::sigMailClicked);
    connect(m_addressBook, &QPushButton::clicked, this, &PageNavigation::sigAddressBookClicked);
    connect(m_calendar, &QPushButton::clicked, this, &PageNavigation::sigCalendarClicked);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_mail);
    layout->addWidget(m_addressBook);
    layout->addWidget(m_calendar);
    setStyleSheet(QStringLiteral(
        "PageNavigation { background: #f2f3f7; border-top: 1px solid #e5e5e5; }"
        // The padding keeps the words apart where the column is at its narrowest.
        "QPushButton { border: none; background: transparent; color: #666666; padding: 0 6px; }"
        "QPushButton:checked { color: #2e94d1; font-weight: bold; }"));
}

void PageNavigation::gotoMailPage()
{
    m_mail->setChecked(true);
    // Emitted by hand because setChecked() emits no clicked, and emitted even if mail was checked
    // already.
    emit sigMailClicked();
}

void PageNavigation::showCurrentPage(Page page)
{
    switch (page) {
    case Page::Mail:
        m_mail->setChecked(true);
        break;
    case Page::Contacts:
        m_addressBook->setChecked(true);
        break;
    case Page::Calendar:
        m_calendar->setChecked(true);
        break;
    }
}
