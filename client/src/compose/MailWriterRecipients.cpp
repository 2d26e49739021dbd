// The writer's recipients: addresses and address-book entries, the contact
// picker with group expansion, the Bcc row, the one-by-one mass sending and
// whether the fields allow sending.
#include "compose/MailWriter.h"

#include "compose/AddressBar.h"
#include "compose/CustomTextEdit.h"

#include "kelvane/IContactInfo.h"

#include "addressbook/WSelectContactDialog.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/TextUtil.h"

#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>

#include <memory>

namespace {

// These numbers index the bars array in applySelectedContacts, so their order and that array's
// order have to change together. To, Cc and Bcc also match the list numbers 0, 1 and 2 of the
// contact picker; the mass field is 3 here but uses the picker's list 0.
constexpr int kFieldTo = 0;
constexpr int kFieldCc = 1;
constexpr int kFieldBcc = 2;
constexpr int kFieldMass = 3;

// Drops every entry that names the recipient `key` (its bare address, letter
// case ignored). An entry that merely contains the address, such as
// joann@x.com for ann@x.com, is another recipient and stays.
void removeRecipient(QList<QString> &entries, const QString &key)
{
    // Runs from the end because removeAt moves the later entries down; a forward loop would step
    // over the entry behind each removed one.
    for (int i = entries.size() - 1; i >= 0; --i)
        if (AddressBar::recipientKey(entries.at(i)) == key)
            entries.removeAt(i);
}

} // namespace

// Reads the rows of a bar in order. Saving a draft passes withEmpty as true and so keeps rows
// without text; the picker and the mass list pass false.
QStringList MailWriter::chipTexts(const AddressBar *bar, bool withEmpty) const
{
    QStringList texts;
    for (int row = 0; row < bar->count(); ++row) {
        const QString text = bar->item(row)->text();
        if (withEmpty || !text.isEmpty())
            texts << text;
    }
    return texts;
}

// Fills only m_recipientsCache; the caller hands the finished cache to a bar. A recipient already
// held is removed and appended again, so the last name given wins and the entry moves to the end:
// Ann, Bob, then Ann's address under the name Annie leaves Bob, Annie.
void MailWriter::addNameAndAddress(const QString &name, const QString &address)
{
    const QString key = AddressBar::recipientKey(address);
    QString shownName = name;
    if (shownName.trimmed().isEmpty()) {
        // The name of "Name<address>"; a bare address has none (its user
        // part would show the address as its own name).
        const QString standard = ChangeEmailToStandardAddress(address, false);
        shownName = standard == MailAddress(address) ? QString() : MailAddressName(standard);
    }
    removeRecipient(m_recipientsCache, key);
    m_recipientsCache << NameAddressText(shownName, key);
}

void MailWriter::addRecipientAddress(const QString &address)
{
    m_addresseeEdit->addAddressList({ChangeEmailToStandardAddress(address, false)});
}

// Adds to what the bars already hold, while a subject replaces the present one. Empty parts leave
// their field as it is.
void MailWriter::fillFromLink(const QStringList &to, const QStringList &cc, const QStringList &bcc,
                              const QString &subject, const QString &body)
{
    const auto standard = [](const QStringList &addresses) {
        QList<QString> list;
        for (const QString &address : addresses)
            list << ChangeEmailToStandardAddress(address, false);
        return list;
    };
    m_addresseeEdit->addAddressList(standard(to));
    m_carbonCopyEdit->addAddressList(standard(cc));
    // The Bcc row is opened only when there is something in it, so that the user sees every
    // recipient the link brought.
    if (!bcc.isEmpty()) {
        m_blindCarbonCopyEdit->addAddressList(standard(bcc));
        slotBCCBtnClicked(true);
    }
    if (!subject.isEmpty())
        m_subjectEdit->setPlainText(subject);
    // Each line becomes a block of its own. "Hi\r\n\r\nBob" is first reduced to plain \n and then
    // gives three blocks, the middle one holding just a line break so that the empty line keeps
    // its height. Escaping makes the link's text show as text instead of being read as HTML.
    if (!body.isEmpty()) {
        QString html;
        for (const QString &line : QString(body).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n')))
            html += QStringLiteral("<div>%1</div>").arg(line.isEmpty() ? QStringLiteral("<br>") : HtmlEscaped(line));
        m_bodyEdit->insertHtml(html);
    }
}

// Collects all contacts in the cache first and fills the To bar once, so duplicates across several
// contacts and groups are already merged.
void MailWriter::addRecipientContacts(const QList<int> &ids)
{
    for (int id : ids)
        addContactRecipient(id);
    m_addresseeEdit->addAddressList(m_recipientsCache);
}

// A person is added directly and a group through its members. An id of another kind adds nothing.
void MailWriter::addContactRecipient(int id)
{
    IContactInfo *contacts = IContactInfo::instance();
    unsigned contact = static_cast<unsigned>(id);
    const e_Contact_Type kind = contacts->getContactType(contact);
    if (kind == eContact || kind == eCorporateUser)
        addNameAndAddress(contacts->getContactName(id, 0), contacts->getEmail1(id, 0));
    else if (kind == eContactGroup)
        addGroupRecipients(id, m_addresseeEdit);
}

// Walks the group depth first and puts each person into m_recipientsCache. The set of expanded
// groups is shared by all levels of the recursion, which is what ends it when A holds B and B
// holds A: from A, B is entered, and A is then found in the set. A person in several groups still
// appears once, because addNameAndAddress removes the earlier entry.
void MailWriter::addGroupRecipients(int groupId, AddressBar *bar)
{
    // A group that holds itself, directly or further down, is expanded once.
    m_expandedGroups << groupId;
    IContactInfo *contacts = IContactInfo::instance();
    const int count = contacts->getContactCountByGroupID(static_cast<unsigned>(groupId), true);
    for (int i = 0; i < count; ++i) {
        const auto member = static_cast<int>(
            contacts->getContactIdByGroupID(static_cast<unsigned>(groupId), static_cast<unsigned>(i)));
        unsigned id = static_cast<unsigned>(member);
        const e_Contact_Type kind = contacts->getContactType(id);
        if (kind == eContact || kind == eCorporateUser)
            addNameAndAddress(contacts->getContactName(member, 0), contacts->getEmail1(member, 0));
        else if (kind == eContactGroup && !m_expandedGroups.contains(member))
            addGroupRecipients(member, bar);
    }
}

// Opens the picker with the present recipients and, if it ends with 1, replaces the bars by the
// selection. Other results leave the bars untouched. In mass mode only the mass bar takes part.
void MailWriter::slotShowSelectContactDlg()
{
    const QStringList to = chipTexts(m_addresseeEdit, false);
    const QStringList cc = chipTexts(m_carbonCopyEdit, false);
    const QStringList bcc = chipTexts(m_blindCarbonCopyEdit, false);
    auto picker = std::make_unique<WSelectContactDialog>();
    m_contactPicker = picker.get();
    if (m_massSingle) {
        picker->setMassToSingle(true);
        picker->setAddressList(chipTexts(m_massSingleEdit, false), 0);
        if (picker->exec() == 1)
            applySelectedContacts(kFieldMass, picker->getSelectContactItems(0));
    } else {
        picker->setquickContacts(true);
        picker->setAddressList(to, 0);
        picker->setAddressList(cc, 1);
        picker->setAddressList(bcc, 2);
        // All three fields are applied even when a list is empty, since that is how removing the
        // last recipient in the picker empties the bar.
        if (picker->exec() == 1) {
            applySelectedContacts(kFieldTo, picker->getSelectContactItems(0));
            applySelectedContacts(kFieldCc, picker->getSelectContactItems(1));
            applySelectedContacts(kFieldBcc, picker->getSelectContactItems(2));
        }
    }
    m_addresseeEdit->setFocus();
}

// Replaces the bar's content by the chosen items. Both the cache and the set of expanded groups
// start empty for each field, so the same person or group can be chosen for To and again for Cc.
void MailWriter::applySelectedContacts(int field, const QList<QListWidgetItem *> &items)
{
    m_expandedGroups.clear();
    m_recipientsCache.clear();
    AddressBar *bars[] = {m_addresseeEdit, m_carbonCopyEdit, m_blindCarbonCopyEdit, m_massSingleEdit};
    if (field < kFieldTo || field > kFieldMass)
        return;
    AddressBar *bar = bars[field];
    bar->clear();
    if (items.isEmpty()) {
        bar->setAdjustSize();
        return;
    }
    IContactInfo *contacts = IContactInfo::instance();
    for (const QListWidgetItem *item : items) {
        const int id = item->data(WSelectContactDialog::IdRole).toInt();
        unsigned contact = static_cast<unsigned>(id);
        // An item without a stored id reads as 0, so the address book is asked only about positive
        // ids.
        if (id > 0 && contacts->getContactType(contact) == eContactGroup) {
            addGroupRecipients(id, bar);
            continue;
        }
        const QString name = item->data(WSelectContactDialog::NameRole).toString();
        const QString address = item->data(WSelectContactDialog::AddressRole).toString();
        const QString text = item->data(WSelectContactDialog::TextRole).toString();
        if (item->data(WSelectContactDialog::ContactRole).toBool()) {
            addNameAndAddress(name, address);
        } else {
            // An entry that is no contact keeps its text as it stands, but still replaces an
            // earlier entry for the same recipient.
            removeRecipient(m_recipientsCache, AddressBar::recipientKey(text));
            m_recipientsCache << text;
        }
    }
    bar->addAddressList(m_recipientsCache);
    // The row was opened without a click on its button, so the signal lets the button's state
    // follow.
    if (field == kFieldBcc) {
        slotBCCBtnClicked(true);
        emit sigSetBCCBtnState(true);
    }
}

void MailWriter::slotBCCBtnClicked(bool shown)
{
    m_blindCarbonCopyBtn->setVisible(shown);
    m_blindCarbonCopyEdit->setVisible(shown);
}

// Switches between the normal rows and the single mass row. m_massSingle must be set before
// syncMassRecipients, which chooses its direction by it.
void MailWriter::slotMassToolbarBtnClicked(bool on)
{
    if (on) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_addresseeBtn, m_addresseeEdit, m_carbonCopyBtn,
                                                           m_carbonCopyEdit, m_blindCarbonCopyBtn,
                                                           m_blindCarbonCopyEdit})
            w->hide();
        m_massSingleBtn->show();
        m_massSingleEdit->show();
        m_massSingleLabel->show();
    } else {
        for (QWidget *w : std::initializer_list<QWidget *>{m_addresseeBtn, m_addresseeEdit, m_carbonCopyBtn,
                                                           m_carbonCopyEdit})
            w->show();
        // The Bcc row comes back only if it holds recipients.
        const bool bcc = m_blindCarbonCopyEdit->count() > 0;
        m_blindCarbonCopyBtn->setVisible(bcc);
        m_blindCarbonCopyEdit->setVisible(bcc);
        m_massSingleBtn->hide();
        m_massSingleEdit->hide();
        m_massSingleLabel->hide();
    }
    m_massSingle = on;
    syncMassRecipients();
    // The mode decides which bars count for sending.
    m_canSend = m_massSingle ? !m_massEmpty : !(m_toEmpty && m_ccEmpty && m_bccEmpty);
}

// Carries recipients over on a mode switch. Switching on joins To, Cc and Bcc in the mass bar;
// switching off adds to To only what was entered in the mass bar meanwhile. With To ann and Cc
// bob, the mass bar gets ann and bob; if cid is added there, To ends as ann and cid, and bob stays
// in Cc.
void MailWriter::syncMassRecipients()
{
    // A text joins when no entry already held names the same recipient.
    auto isNew = [](const QStringList &held, const QString &text) {
        const QString key = AddressBar::recipientKey(text);
        for (const QString &entry : held)
            if (entry.contains(key, Qt::CaseInsensitive) && AddressBar::recipientKey(entry) == key)
                return false;
        return true;
    };
    if (m_massSingle) {
        QStringList list = chipTexts(m_addresseeEdit, false);
        for (const AddressBar *bar : {m_carbonCopyEdit, m_blindCarbonCopyEdit}) {
            QStringList accepted;
            for (const QString &text : chipTexts(bar, false))
                if (isNew(list, text))
                    accepted << text;
            list << accepted;
        }
        m_massSingleEdit->clear();
        m_massSingleEdit->addAddressList(list);
        // Remembers what the mass bar was filled with, so that switching back can tell the entries
        // added since from those that came from the other bars.
        m_massSingleEdit->setProperty("lastContantList", list);
        return;
    }
    QStringList list = chipTexts(m_addresseeEdit, false);
    const QStringList last = m_massSingleEdit->property("lastContantList").toStringList();
    for (const QString &text : chipTexts(m_massSingleEdit, false))
        if (isNew(last, text))
            list << text;
    // Refilling the bar is no edit by the user, so the modified state from before is put back.
    const bool modified = m_addresseeEdit->getIsModify();
    m_addresseeEdit->clear();
    m_addresseeEdit->addAddressList(list);
    m_addresseeEdit->setModify(modified);
}

// Finds the bar through sender(), so it has an effect only when called by a bar's signal. One flag
// is kept per bar because the two modes count different bars, and a mode switch recomputes
// m_canSend from the same flags.
void MailWriter::slotCanSendEmail(bool hasText)
{
    auto *bar = qobject_cast<AddressBar *>(sender());
    if (bar == m_addresseeEdit)
        m_toEmpty = !hasText;
    else if (bar == m_carbonCopyEdit)
        m_ccEmpty = !hasText;
    else if (bar == m_blindCarbonCopyEdit)
        m_bccEmpty = !hasText;
    else if (bar == m_massSingleEdit)
        m_massEmpty = !hasText;
    else
        return;
    m_canSend = m_massSingle ? !m_massEmpty : !(m_toEmpty && m_ccEmpty && m_bccEmpty);
}
