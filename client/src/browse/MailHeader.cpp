// The reader's header block and its contact card. Built once per edition
// (client/CMakeLists.txt): the USB-disk edition shows no card.
#include "browse/MailHeader.h"

#include "kelvane/IContactInfo.h"

#include "addressbook/WContactInfoDialog.h"

#include <QMouseEvent>

namespace {

// One card for the whole program, made on first need and kept.
WContactInfoDialog *s_card = nullptr;

} // namespace

MailHeader::MailHeader(QWidget *parent) : QTextEdit(parent) {}

WContactInfoDialog *MailHeader::contactCard()
{
    return s_card;
}

void MailHeader::installContactCards()
{
    SetContactCardProvider([](const QString &account, const QString &address, ContactCard &card) {
        IContactInfo *contacts = IContactInfo::instance();
        const int id = contacts ? contacts->readMailPageShowCard(account, address) : -1;
        if (id < 0)
            return false;
        card.name = contacts->getContactName(id);
        card.address = address;
        return true;
    });
}

void MailHeader::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
#ifndef ORVANA_UDISK_EDITION
    // While a selection is dragged, no card.
    if (event->buttons() & Qt::LeftButton)
        return;
    const QString address = anchorAt(event->pos());
    if (address.isEmpty())
        return;
    if (!s_card)
        s_card = new WContactInfoDialog(m_accountAddress, address, 1);
    if (address == m_lastCardAddress && s_card->isVisible())
        return;
    if (s_card->initContactInfo(m_accountAddress, address)) {
        m_lastCardAddress = address;
        s_card->setVisible(true);
    }
#endif
}

void MailHeader::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}
