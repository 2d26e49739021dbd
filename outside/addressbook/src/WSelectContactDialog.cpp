// The contact picker: entries from the installed provider, three fields.
#include "addressbook/WSelectContactDialog.h"

#include "basewidgets/TextUtil.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One provider serves all pickers. They call it at each lookup, so a newly installed one counts
// from the next refill or selectContact.
SelectContactProvider &provider()
{
    static SelectContactProvider installed;
    return installed;
}

QString shownText(const QString &name, const QString &address)
{
    return name.trimmed().isEmpty() ? address : NameAddressText(name.trimmed(), address);
}

// A field's list: Delete removes its selected items.
class FieldList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // selectedItems() returns its own list of pointers, so deleting while walking it is sound.
        // A deleted item takes itself out of the widget, and pointers handed out earlier by
        // getSelectContactItems are then dangling.
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
            qDeleteAll(selectedItems());
        else
            QListWidget::keyPressEvent(event);
    }
};

} // namespace

void SetSelectContactProvider(SelectContactProvider rows)
{
    provider() = std::move(rows);
}

WSelectContactDialog::WSelectContactDialog(QWidget *parent)
    : Dialog(tr("Select Contacts"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent),
      m_search(new QLineEdit),
      m_entries(new QListWidget)
{
    setObjectName(QStringLiteral("WSelectContactDialog"));
    m_search->setObjectName(QStringLiteral("m_searchEdit"));
    m_search->setPlaceholderText(tr("Search contacts"));
    m_entries->setObjectName(QStringLiteral("m_contactList"));
    m_entries->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto *left = new QVBoxLayout;
    left->addWidget(m_search);
    left->addWidget(m_entries);

    auto *right = new QVBoxLayout;
    const QString titles[kFields] = {tr("Addressee"), tr("CC"), tr("BCC")};
    for (int field = 0; field < kFields; ++field) {
        auto *box = new QWidget;
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        auto *add = new QPushButton(titles[field] + QStringLiteral(" >>"));
        add->setObjectName(QStringLiteral("m_addBtn%1").arg(field));
        m_fields[field] = new FieldList;
        m_fields[field]->setObjectName(QStringLiteral("m_field%1").arg(field));
        m_fields[field]->setSelectionMode(QAbstractItemView::ExtendedSelection);
        boxLayout->addWidget(add, 0, Qt::AlignLeft);
        boxLayout->addWidget(m_fields[field]);
        right->addWidget(box);
        m_fieldBoxes[field] = box;
        // The field number is captured by value, because the loop variable is gone when the button
        // is clicked.
        connect(add, &QPushButton::clicked, this, [this, field] { addSelected(field); });
    }

    auto *columns = new QHBoxLayout(contentWidget());
    columns->setContentsMargins(16, 10, 16, 10);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    resize(560, 420);

    connect(m_search, &QLineEdit::textChanged, this, &WSelectContactDialog::refill);
    // Adds the selection to field 0, the one field that stays visible in mass-single mode.
    connect(m_entries, &QListWidget::itemDoubleClicked, this, [this] { addSelected(0); });
    if (QPushButton *ok = button(QMessageBox::Ok)) {
        // Cuts every connection from Ok to this dialog, so that a click does one thing only:
        // accept(), which ends exec() with QDialog::Accepted, that is 1.
        disconnect(ok, nullptr, this, nullptr);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
    // The search field starts empty and has sent no textChanged, so the first fill is done by
    // hand.
    refill();
}

WSelectContactDialog::~WSelectContactDialog() = default;

// Hides the whole box, button and list together. Items already in Cc and Bcc stay there, and
// getSelectContactItems still returns them.
void WSelectContactDialog::setMassToSingle(bool on)
{
    for (int field = 1; field < kFields; ++field)
        m_fieldBoxes[field]->setVisible(!on);
}

void WSelectContactDialog::setquickContacts(bool) {}

void WSelectContactDialog::setAddressList(const QStringList &addresses, int field)
{
    if (field < 0 || field >= kFields)
        return;
    for (const QString &text : addresses) {
        if (text.trimmed().isEmpty())
            continue;
        // Passing the list to the constructor appends the item and makes the list its owner.
        auto *item = new QListWidgetItem(text.trimmed(), m_fields[field]);
        item->setData(IdRole, 0);
        item->setData(NameRole, QString());
        item->setData(AddressRole, MailAddress(text));
        item->setData(ContactRole, false);
        item->setData(TextRole, text.trimmed());
    }
}

QList<QListWidgetItem *> WSelectContactDialog::getSelectContactItems(int field) const
{
    QList<QListWidgetItem *> items;
    if (field < 0 || field >= kFields)
        return items;
    for (int row = 0; row < m_fields[field]->count(); ++row)
        items << m_fields[field]->item(row);
    return items;
}

// An id of 0 fails the condition and drops out; a field out of range gives an empty list, as
// getSelectContactItems does.
QList<int> WSelectContactDialog::getSelectContactId(int field) const
{
    QList<int> ids;
    for (const QListWidgetItem *item : getSelectContactItems(field))
        if (const int id = item->data(IdRole).toInt())
            ids << id;
    return ids;
}

// Asks with an empty filter, so an entry is found even when the current search hides it. The first
// row with the id wins. True means that the entry exists, also when addRow adds nothing because
// the field already holds it.
bool WSelectContactDialog::selectContact(int id, int field)
{
    for (const SelectContactRow &row : provider() ? provider()(QString()) : QList<SelectContactRow>()) {
        if (row.id == id) {
            addRow(row, field);
            return true;
        }
    }
    return false;
}

// Keeps m_rows and m_entries in step: list row n shows m_rows[n], and addSelected relies on it.
// Sorting or inserting in the widget alone would make it add the wrong contacts.
void WSelectContactDialog::refill()
{
    m_entries->clear();
    m_rows = provider() ? provider()(m_search->text().trimmed()) : QList<SelectContactRow>();
    for (const SelectContactRow &row : m_rows) {
        auto *item = new QListWidgetItem(row.isGroup ? row.name : shownText(row.name, row.address), m_entries);
        item->setData(IdRole, row.id);
    }
}

// An id enters a field once, but may stand in several fields. Rows with id 0 are not compared, so
// address texts from setAddressList never block a contact.
void WSelectContactDialog::addRow(const SelectContactRow &row, int field)
{
    if (field < 0 || field >= kFields)
        return;
    QListWidget *list = m_fields[field];
    for (int i = 0; i < list->count(); ++i)
        if (row.id && list->item(i)->data(IdRole).toInt() == row.id)
            return;
    const QString text = row.isGroup ? row.name : shownText(row.name, row.address);
    auto *item = new QListWidgetItem(text, list);
    item->setData(IdRole, row.id);
    item->setData(NameRole, row.name);
    item->setData(AddressRole, row.address);
    item->setData(ContactRole, true);
    item->setData(TextRole, text);
}

// Goes from the selected item to its row number and from there to the full record, since an
// entry's item carries only the id and the text. addRow changes just the field's list, so the row
// numbers hold during the loop.
void WSelectContactDialog::addSelected(int field)
{
    for (const QListWidgetItem *item : m_entries->selectedItems()) {
        const int row = m_entries->row(item);
        if (row >= 0 && row < m_rows.size())
            addRow(m_rows.at(row), field);
    }
}
