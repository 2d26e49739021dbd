// The contact card.
#include "addressbook/WContactInfoDialog.h"

#include <QFormLayout>
#include <QLabel>

namespace {

// The provider lives in a function-local static, built on the first call. A program that installs
// one while its own statics are still being set up therefore finds it constructed.
ContactCardProvider &provider()
{
    static ContactCardProvider s_provider;
    return s_provider;
}

} // namespace

void SetContactCardProvider(ContactCardProvider cardProvider)
{
    provider() = std::move(cardProvider);
}

// Type 0 gets an Ok button, other values none. Type 1 becomes a tool-tip window and starts empty;
// the others look the address up here.
WContactInfoDialog::WContactInfoDialog(const QString &account, const QString &address, int type, QWidget *parent)
    : Dialog(tr("Contact"), type == 0 ? QMessageBox::Ok : QMessageBox::NoButton, QMessageBox::Ok, parent)
    , m_type(type)
{
    setObjectName(QStringLiteral("WContactInfoDialog"));
    m_name = new QLabel(contentWidget());
    m_name->setObjectName(QStringLiteral("m_nameLabel"));
    m_address = new QLabel(contentWidget());
    m_address->setObjectName(QStringLiteral("m_addressLabel"));
    // Names and addresses come from mail: never rich text.
    m_name->setTextFormat(Qt::PlainText);
    m_address->setTextFormat(Qt::PlainText);
    auto *layout = new QFormLayout(contentWidget());
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addRow(tr("Name"), m_name);
    layout->addRow(tr("Address"), m_address);
    setMinimumWidth(280);
    // The detail dialog opens filled; the hover card is filled by its
    // owner, once per address.
    if (type == 1)
        setWindowFlags(windowFlags() | Qt::ToolTip);
    else
        initContactInfo(account, address);
}

bool WContactInfoDialog::initContactInfo(const QString &account, const QString &address)
{
    ContactCard card;
    // An empty std::function throws when called, so it is tested first. The lookup fills a local
    // card, and a refusal leaves m_card and the labels as they were.
    if (!provider() || address.isEmpty() || !provider()(account, address, card))
        return false;
    // A provider may know only the name; the card then shows the address asked for.
    if (card.address.isEmpty())
        card.address = address;
    m_card = card;
    m_name->setText(card.name);
    m_address->setText(card.address);
    return true;
}
