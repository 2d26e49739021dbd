#pragma once
// The contact card of an address: its name and address. Type 1 is the card
// the mail header shows while the mouse rests on an address, type 0 the
// modal detail dialog. What the card knows of an address comes from the
// provider the program installs (over its contacts); without one, or for an
// address it does not know, initContactInfo answers false.
//
//   SetContactCardProvider([](const QString &account, const QString &address, ContactCard &card) {...});
//   WContactInfoDialog card(account, address, 1);
//   if (card.initContactInfo(account, address)) card.setVisible(true);

#include "basewidgets/Dialog.h"

#include <QString>

#include <functional>

class QLabel;

struct ContactCard {
    QString name;
    QString address;
};

// True when the address is known; fills the card. GUI thread.
using ContactCardProvider =
    std::function<bool(const QString &account, const QString &address, ContactCard &card)>;
// An empty function removes the provider.
void SetContactCardProvider(ContactCardProvider provider);

class WContactInfoDialog : public Dialog {
    Q_OBJECT
public:
    WContactInfoDialog(const QString &account, const QString &address, int type, QWidget *parent = nullptr);

    // Fills the card for `address`; false (the card unchanged) when no
    // provider knows it.
    bool initContactInfo(const QString &account, const QString &address);
    int type() const { return m_type; }
    // What the card shows now.
    ContactCard card() const { return m_card; }

private:
    int m_type;
    ContactCard m_card;
    QLabel *m_name;
    QLabel *m_address;
};
