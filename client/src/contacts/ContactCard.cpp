// The contact card of the address-book page.
#include "contacts/ContactCard.h"

#include "contacts/ContactFields.h"

#include "kelvane/IContactInfo.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Builds the title, a scrolling form with one row per field, the error line and the Save button.
// m_edits is indexed by field number and starts out all null; the slot for Remark stays null
// because that field uses m_remark instead, so code that walks m_edits has to test each entry.
ContactCard::ContactCard(QWidget *parent) : QssWidget(parent), m_edits(ContactFields::Count, nullptr)
{
    setObjectName(QStringLiteral("contactCard"));
    setMinimumWidth(300);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("m_cardTitle"));
    m_title->setTextFormat(Qt::PlainText);
    // With the Ignored policy a long name cannot widen the card through the label's size hint;
    // elideTitle() cuts the text to fit instead.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // Each label beside its field, the rows from the top: a tall card keeps
    // its room below them, not between a label and its field.
    auto *fields = new QWidget;
    auto *column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 8, 0);
    auto *form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addLayout(form);
    column->addStretch(1);
    const QStringList labels = ContactFields::labels();
    for (int field = 0; field < ContactFields::Count; ++field) {
        auto *label = new QLabel(labels.value(field));
        label->setTextFormat(Qt::PlainText);
        if (field == ContactFields::Remark) {
            m_remark = new QPlainTextEdit;
            m_remark->setObjectName(QStringLiteral("m_remarkEdit"));
            m_remark->setFixedHeight(60);
            form->addRow(label, m_remark);
            continue;
        }
        auto *edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("m_fieldEdit%1").arg(field));
        m_edits[field] = edit;
        if (field == ContactFields::Birthday)
            edit->setPlaceholderText(tr("yyyy-MM-dd"));
        if (ContactFields::isAddress(field)) {
            auto *rowWidget = new QWidget;
            auto *row = new QHBoxLayout(rowWidget);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(4);
            row->addWidget(edit, 1);
            auto *write = new QPushButton(tr("Write"));
            write->setObjectName(QStringLiteral("m_writeBtn%1").arg(field));
            write->setEnabled(false);
            connect(edit, &QLineEdit::textChanged, write, [write](const QString &t) {
                // The Email1 rule serves every address row. The second test keeps the button off
                // for empty or blank text, whatever the rule says about it.
                write->setEnabled(ContactFields::refusal(ContactFields::Email1, t).isEmpty() && !t.trimmed().isEmpty());
            });
            // The address is read at the click, so edits that are not yet saved are used.
            connect(write, &QPushButton::clicked, this, [this, edit] { emit sigWriteTo(edit->text().trimmed()); });
            row->addWidget(write);
            form->addRow(label, rowWidget);
        } else {
            form->addRow(label, edit);
        }
    }
    auto *scroll = new QScrollArea;
    scroll->setWidget(fields);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("m_cardError"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: #d93025;"));
    m_error->hide();
    m_save = new QPushButton(tr("Save"));
    m_save->setObjectName(QStringLiteral("m_saveBtn"));
    connect(m_save, &QPushButton::clicked, this, &ContactCard::save);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(m_title);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_error);
    layout->addWidget(m_save, 0, Qt::AlignRight);
    // This comes last because it touches the editors, the error line and the Save button, which
    // must all exist by now.
    showContact(-1, true);
}

// Cuts from the full m_titleText, not from the label's text, so a widened card gets the lost
// letters back. The 24 is the layout's left and right margins of 12 each: a card 300 wide leaves
// 276 for the title, and the room never drops below 40.
void ContactCard::elideTitle()
{
    // A name of any length stays on one line within the card.
    const int room = qMax(40, width() - 24);
    m_title->setText(m_title->fontMetrics().elidedText(m_titleText, Qt::ElideRight, room));
}

void ContactCard::resizeEvent(QResizeEvent *event)
{
    QssWidget::resizeEvent(event);
    elideTitle();
}

// Returns null for a number out of range and also for Remark, which has no line edit.
QLineEdit *ContactCard::editor(int field) const
{
    return field >= 0 && field < m_edits.size() ? m_edits[field] : nullptr;
}

QString ContactCard::errorText() const
{
    // isHidden() tells whether the label itself was hidden, so a message still counts while the
    // card or its window is not on screen. Hiding the label leaves its old text in place, hence
    // the empty result here.
    return m_error->isVisible() || !m_error->isHidden() ? m_error->text() : QString();
}

// Unlike editor(), this does no range check: field must be from 0 to Count - 1.
QString ContactCard::text(int field) const
{
    if (field == ContactFields::Remark)
        return m_remark->toPlainText();
    return m_edits[field]->text();
}

void ContactCard::setText(int field, const QString &value)
{
    if (field == ContactFields::Remark)
        m_remark->setPlainText(value);
    else
        m_edits[field]->setText(value);
}

void ContactCard::setEditable(bool editable)
{
    for (QLineEdit *edit : m_edits)
        if (edit)
            edit->setReadOnly(!editable);
    m_remark->setReadOnly(!editable);
    m_save->setVisible(editable);
}

// Fills the editors from the stored contact and drops whatever was typed before. A negative id
// empties the card and disables it.
void ContactCard::showContact(int contactId, bool readOnly)
{
    m_contactId = contactId;
    m_new = false;
    m_readOnly = readOnly || contactId < 0;
    m_shown.clear();
    m_error->hide();
    for (int field = 0; field < ContactFields::Count; ++field) {
        const QString value = contactId < 0 ? QString() : ContactFields::read(contactId, field);
        setText(field, value);
        // Appended in field order, so m_shown is indexed by field number. It is the baseline
        // save() compares with to find changed fields.
        m_shown << value;
    }
    m_titleText = contactId < 0 ? QString() : ContactFields::oneLine(m_shown.value(ContactFields::Name));
    elideTitle();
    setEditable(!m_readOnly);
    setEnabled(contactId >= 0);
}

// showContact(-1, ...) empties the editors but also leaves the card read-only, disabled and not
// new, so the lines after it must set all of that again.
void ContactCard::startNew(int folder)
{
    showContact(-1, false);
    m_new = true;
    m_readOnly = false;
    m_newFolder = folder;
    m_titleText = tr("New contact");
    elideTitle();
    setEditable(true);
    setEnabled(true);
    // Focus comes after setEnabled(true), as a disabled widget does not take it.
    m_edits[ContactFields::Name]->setFocus();
}

// Checks all fields before anything is stored, then creates the contact if it is new, writes its
// fields, adds it to its group and shows it again. Returns false when nothing was saved.
bool ContactCard::save()
{
    if (m_readOnly || (!m_new && m_contactId < 0))
        return false;
    QStringList reasons;
    for (int field = 0; field < ContactFields::Count; ++field) {
        const QString reason = ContactFields::refusal(field, text(field));
        // Two address fields refused for the same reason give one line, not two.
        if (!reason.isEmpty() && !reasons.contains(reason))
            reasons << reason;
    }
    if (text(ContactFields::Name).trimmed().isEmpty() && text(ContactFields::Email1).trimmed().isEmpty())
        reasons << tr("A contact needs a name or an e-mail address.");
    if (!reasons.isEmpty()) {
        m_error->setText(reasons.join(QLatin1Char('\n')));
        m_error->show();
        return false;
    }
    m_error->hide();

    IContactInfo *contacts = IContactInfo::instance();
    // Kept in a local because showContact() below clears m_new before the signal needs it.
    const bool created = m_new;
    if (created) {
        const unsigned id = contacts->newContact();
        // An id of 0 means no contact was created. m_new and the typed text stay as they are, so
        // Save can be pressed again.
        if (id == 0) {
            m_error->setText(tr("The contact could not be saved."));
            m_error->show();
            return false;
        }
        m_contactId = static_cast<int>(id);
    }
    for (int field = 0; field < ContactFields::Count; ++field) {
        const QString value = field == ContactFields::Remark ? text(field) : text(field).trimmed();
        // A new contact gets only its filled fields. An existing one gets each field that differs
        // from m_shown, including one that was emptied: "Ann" changed to " Ann " trims back to
        // "Ann" and is not written, while "Ann" changed to "" is.
        if (created ? !value.isEmpty() : value != m_shown.value(field))
            ContactFields::write(m_contactId, field, value);
    }
    // Folder 0 is the local book itself, not a group, so a contact started there is added to none.
    if (created && m_newFolder > 0) {
        unsigned folder = static_cast<unsigned>(m_newFolder);
        unsigned contact = static_cast<unsigned>(m_contactId);
        contacts->addContactToGroupFolder(folder, contact);
    }
    contacts->needRefresh();
    // Reads the stored values back as the new baseline and ends the new state, so a second Save
    // updates this contact instead of creating another. It runs before the signal, so receivers
    // find the card already up to date.
    showContact(m_contactId, false);
    emit sigSaved(m_contactId, created);
    return true;
}
