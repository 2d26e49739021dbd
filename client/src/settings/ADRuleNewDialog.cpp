// The filter-rule editor: its form, the defaults, the contact and folder
// choices and the checks of Ok.

#include "settings/ADRuleNewDialog.h"

#include "browse/FileDialog.h"
#include "browse/MailFolderModel.h"
#include "services/ShellServices.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/IContactInfo.h"
#include "kelvane/IMail.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"
#include "kelvane/StoreTypes.h"

#include "addressbook/WSelectContactDialog.h"
#include "addressbook/WTipsWidget.h"
#include "basewidgets/ComboBox.h"
#include "basewidgets/QssWidget.h"
#include "basewidgets/TextUtil.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QVBoxLayout>

#include <limits>

namespace {

// Edits one filter rule in a form and hands it back as a FilterRuleData. The constructor builds
// the widgets, lays them out, connects them and then fills in defaults; setAccountId(),
// setMailId() or setRuleData() may fill the form afterwards, and ruleData() writes the form over
// the rule last loaded. The target folder's id is kept as a property of the folder field under
// this key, beside the name shown there. Ok goes through onOk(), which closes the dialog only when
// no check fails and otherwise puts a fading tip under the field concerned.
const char kFolderProperty[] = "mfdID";

// Lays the widgets side by side without gaps or margins, skipping an item that is no widget. The
// layout has no parent until the caller adds it to another one, which also gives the widgets
// theirs.
QHBoxLayout *row(std::initializer_list<QObject *> items)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QObject *item : items) {
        if (auto *widget = qobject_cast<QWidget *>(item))
            layout->addWidget(widget);
    }
    return layout;
}

} // namespace

// The widgets must exist before the connections, and both before applyDefaults(), which checks the
// move button and so runs onOperationChosen() on the folder and history boxes.
ADRuleNewDialog::ADRuleNewDialog(QWidget *parent)
    : Dialog(tr("New Rule"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
{
    InitShellResources();
    // Appended to the sheet the base dialog already has, because setStyleSheet() replaces the old
    // one.
    setStyleSheet(styleSheet() + ReadAllText(QStringLiteral(":/rs/ADRuleNewDialog.qss")));
    buildWidgets();
    buildLayout();

    connect(m_senderPick, &QPushButton::clicked, this, [this] { pickContacts(m_senderEdit); });
    connect(m_recipientPick, &QPushButton::clicked, this, [this] { pickContacts(m_recipientEdit); });
    connect(m_toFolderButton, &QPushButton::clicked, this, &ADRuleNewDialog::chooseFolder);
    connect(m_moveButton, &QRadioButton::toggled, this, &ADRuleNewDialog::onOperationChosen);
    if (QPushButton *ok = button(QMessageBox::Ok)) {
        // Drops every connection of Ok's click, so that onOk() alone decides whether the dialog
        // closes.
        disconnect(ok, &QPushButton::clicked, nullptr, nullptr);
        connect(ok, &QPushButton::clicked, this, &ADRuleNewDialog::onOk);
    }
    applyDefaults();
}

ADRuleNewDialog::~ADRuleNewDialog() = default;

// Creates the widgets without placing them. Those made without a parent get one when buildLayout()
// puts them into the content widget's layouts, so the two run in this order.
void ADRuleNewDialog::buildWidgets()
{
    m_nameEdit = new QLineEdit;
    m_nameEdit->setMaxLength(100);
    m_allButton = new QRadioButton(tr("meetAllConditions"));
    m_anyButton = new QRadioButton(tr("meetAnyConditions"));
    // The form's four radio buttons end up under one parent, where Qt would make them all exclude
    // each other; a group for each question keeps all/any apart from move/delete.
    auto *type = new QButtonGroup(this);
    type->addButton(m_allButton, 0);
    type->addButton(m_anyButton, 1);

    const QString keywords = tr("Support input multiple keywords,separate with semicolon");
    auto edit = [&keywords](const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        e->setPlaceholderText(keywords);
        return e;
    };
    auto box = [](const QString &text, const char *name) {
        auto *b = new QCheckBox(text);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_senderBox = box(tr("if sender contain"), "m_senderConditionCheckbox");
    m_senderEdit = edit("m_senderEdit");
    m_senderPick = new QPushButton;
    m_senderPick->setObjectName(QStringLiteral("m_selectSenderBtn"));
    m_recipientBox = box(tr("if recipient contain"), "m_recipientsConditionCheckbox");
    m_recipientEdit = edit("m_recipientsEdit");
    m_recipientPick = new QPushButton;
    m_recipientPick->setObjectName(QStringLiteral("m_selectRecipinetsBtn"));
    m_subjectBox = box(tr("if subject contain"), "m_subjectConditionCheckbox");
    m_subjectEdit = edit("m_subjectEdit");
    m_subjectEdit->setMaxLength(100);
    m_sizeBox = box(tr("if email sizes"), "m_sizeConditionCheckbox");
    m_compareCombo = new ComboBox;
    m_compareCombo->setObjectName(QStringLiteral("m_compareCombo"));
    // The order matters: setRuleData() and ruleData() take index 1 as "less than".
    m_compareCombo->addItems({tr("greate or equal"), tr("less than")});
    m_sizeEdit = new QLineEdit;
    m_sizeEdit->setObjectName(QStringLiteral("m_sizeEdit"));
    m_sizeEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[1-9]{1}[0-9]+")), m_sizeEdit));
    // Ten digits can still exceed 32 bits, 9999999999 for example, so onOk() checks the value as
    // well.
    m_sizeEdit->setMaxLength(10);
    // Several conditions may be ticked at once, so the group excludes nothing: it lets onOk() ask
    // through checkedButton() whether at least one is ticked.
    m_conditions = new QButtonGroup(this);
    m_conditions->setExclusive(false);
    for (QCheckBox *b : {m_senderBox, m_recipientBox, m_subjectBox, m_sizeBox})
        m_conditions->addButton(b);

    m_moveButton = new QRadioButton(tr("execOperation"));
    m_deleteButton = new QRadioButton(tr("delOperation"));
    auto *operation = new QButtonGroup(this);
    operation->addButton(m_moveButton, 0);
    operation->addButton(m_deleteButton, 1);
    m_toFolderBox = box(tr("drop folder"), "m_toFolderCheckbox");
    m_toFolderBox->setEnabled(false);
    m_toFolderEdit = new QLineEdit;
    m_toFolderEdit->setObjectName(QStringLiteral("m_toFolderEdit"));
    m_toFolderEdit->setEnabled(false);
    m_toFolderButton = new QPushButton;
    m_toFolderButton->setObjectName(QStringLiteral("m_toFolderButton"));
    m_historyBox = box(tr("apply rule to history"), "m_execForOldCheckbox");
    for (QPushButton *b : {m_senderPick, m_recipientPick, m_toFolderButton}) {
        // A push button in a dialog is auto-default, so Enter in a field could otherwise press one
        // of these instead of Ok.
        b->setAutoDefault(false);
        b->setText(QStringLiteral("..."));
        b->setFixedWidth(28);
    }
    m_nameEdit->setMinimumWidth(300);
    m_senderEdit->setMinimumWidth(220);

    m_tips = new WTipsWidget(this);
    m_tips->setObjectName(QStringLiteral("tipsWidget"));
    m_tips->hide();
}

void ADRuleNewDialog::buildLayout()
{
    auto *content = new QVBoxLayout(contentWidget());
    content->setSpacing(0);
    content->setContentsMargins(20, 20, 20, 11);

    QHBoxLayout *name = row({new QLabel(tr("ruleName:"))});
    name->addSpacing(10);
    name->addWidget(m_nameEdit, 1);
    content->addLayout(name);
    content->addSpacing(11);

    QHBoxLayout *type = row({new QLabel(tr("emailArrived:"))});
    type->addSpacing(10);
    type->addWidget(m_allButton);
    type->addSpacing(10);
    type->addWidget(m_anyButton);
    type->addStretch(1);
    content->addLayout(type);
    content->addSpacing(11);

    auto *conditions = new QssWidget;
    conditions->setObjectName(QStringLiteral("conditionsWidget"));
    auto *lines = new QVBoxLayout(conditions);
    lines->setContentsMargins(13, 10, 10, 10);
    lines->setSpacing(6);
    // Puts a condition's box, a gap and its other widgets on one line. Only line edits get a
    // stretch, so they take the spare width while the buttons and the combo box keep theirs.
    auto line = [](QWidget *box, int gap, std::initializer_list<QWidget *> rest) {
        auto *l = new QHBoxLayout;
        l->setSpacing(0);
        l->addWidget(box);
        l->addSpacing(gap);
        for (QWidget *w : rest)
            l->addWidget(w, qobject_cast<QLineEdit *>(w) ? 1 : 0);
        return l;
    };
    lines->addLayout(line(m_senderBox, 10, {m_senderEdit, m_senderPick}));
    lines->addLayout(line(m_recipientBox, 10, {m_recipientEdit, m_recipientPick}));
    lines->addLayout(line(m_subjectBox, 22, {m_subjectEdit}));
    QHBoxLayout *size = line(m_sizeBox, 22, {m_compareCombo});
    size->addSpacing(10);
    size->addWidget(m_sizeEdit, 1);
    size->addSpacing(8);
    size->addWidget(new QLabel(QStringLiteral("KB")));
    lines->addLayout(size);
    content->addWidget(conditions);
    content->addSpacing(11);

    QHBoxLayout *then = row({new QLabel(tr("be"))});
    then->addSpacing(10);
    then->addWidget(m_moveButton);
    then->addSpacing(20);
    then->addWidget(m_deleteButton);
    then->addStretch(1);
    content->addLayout(then);
    content->addSpacing(11);

    auto *operation = new QssWidget;
    operation->setObjectName(QStringLiteral("operationWidget"));
    auto *operationLines = new QVBoxLayout(operation);
    operationLines->setContentsMargins(13, 10, 10, 0);
    operationLines->setSpacing(0);
    QHBoxLayout *folder = row({m_toFolderBox});
    folder->addSpacing(33);
    folder->addWidget(m_toFolderEdit, 1);
    folder->addWidget(m_toFolderButton);
    operationLines->addLayout(folder);
    operationLines->addStretch(1);
    content->addWidget(operation);

    content->addLayout(row({m_historyBox}));
}

// Runs in the constructor and again from setAccountId(). It resets the all/any choice, the
// operation and the target folder, but leaves the name, the conditions and their texts alone.
void ADRuleNewDialog::applyDefaults()
{
    m_anyButton->setChecked(true);
    m_moveButton->setChecked(true);
    // Called directly as well, because toggled() is not sent when the move button was already
    // checked.
    onOperationChosen(true);
    m_toFolderBox->setChecked(true);
    // Without an account the first of the list is taken, unless the one the mail list shows is
    // also in it. With accounts 3, 5 and 8 and 5 shown, the rule gets 5; with 0 or an unlisted id
    // shown it gets 3. Without any accounts the id stays 0.
    if (m_accountId == 0) {
        std::vector<MailAccount> accounts;
        AccountMgr::Instance()->GetAllBySeq(accounts);
        if (!accounts.empty()) {
            m_accountId = accounts.front().iID;
            const int shown = IMailList::instance() ? IMailList::instance()->currentMailAccountID() : 0;
            for (const MailAccount &a : accounts)
                if (shown > 0 && a.iID == shown)
                    m_accountId = shown;
        }
    }
    setTargetFolder(IMailFolder::Instance()->GetAccountSystemFolderID(unsigned(m_accountId), FOLDER_TYPE_INBOX));
    // Repeated calls do not double the filter: Qt keeps one entry for the same filter object and
    // moves it to the front.
    for (QLineEdit *e : {m_senderEdit, m_recipientEdit, m_subjectEdit, m_sizeEdit})
        e->installEventFilter(this);
}

// Belongs before setRuleData(), not after it: the defaults would put "any", move and the inbox
// over a loaded rule. An id of 0 makes the defaults look for an account again.
void ADRuleNewDialog::setAccountId(int accountId)
{
    m_accountId = accountId;
    applyDefaults();
}

// The id comes from the property; the field's text is only for display and is never turned back
// into a folder.
int ADRuleNewDialog::targetFolder() const
{
    return m_toFolderEdit->property(kFolderProperty).toInt();
}

void ADRuleNewDialog::setTargetFolder(int folderId)
{
    m_toFolderEdit->setText(IMailFolder::Instance()->shownName(folderId));
    m_toFolderEdit->setProperty(kFolderProperty, folderId);
}

// Fills the form from a mail and leaves the account and target folder as they are; 0 changes no
// field. The name and subject fields hold at most 100 characters, so a subject of 140 becomes a
// keyword of its first 100.
void ADRuleNewDialog::setMailId(int mailId)
{
    m_mailId = mailId;
    if (mailId == 0)
        return;
    IMail *mail = IMail::instance();
    const QString sender = mail->Sender(mailId);
    m_nameEdit->setText(tr("sender contain") + sender);
    // A sender whose text names no single address (a forged pair kept whole)
    // gives no keyword: none is made of a text that holds a '<'.
    if (IsSingleMailAddress(MailAddress(sender))) {
        m_senderBox->setChecked(true);
        m_senderEdit->setText(sender);
    }
    m_subjectBox->setChecked(true);
    m_subjectEdit->setText(mail->Subject(mailId));
}

// Keeps a copy of the whole rule first, so that anything the form does not edit is still there
// when ruleData() returns it. A blank name leaves the name field as it was.
void ADRuleNewDialog::setRuleData(const FilterRuleData &rule)
{
    m_rule = rule;
    if (!rule.name.trimmed().isEmpty())
        m_nameEdit->setText(rule.name);
    (rule.ruleType != 0 ? m_anyButton : m_allButton)->setChecked(true);
    m_senderBox->setChecked(rule.enableSender);
    m_senderEdit->setText(rule.senderRule);
    m_recipientBox->setChecked(rule.enableRecipient);
    m_recipientEdit->setText(rule.recipientRule);
    m_subjectBox->setChecked(rule.enableSubject);
    m_subjectEdit->setText(rule.subjectRule);
    m_sizeBox->setChecked(rule.enableSize);
    m_compareCombo->setCurrentIndex(rule.sizeLess ? 1 : 0);
    m_sizeEdit->setText(QString::number(rule.size));
    (rule.resultType != 0 ? m_deleteButton : m_moveButton)->setChecked(true);
    // Must follow the choice of the operation above, whose toggle resets this box and the history
    // box. With delete chosen both are uncheckable, so ticking them here has no effect.
    m_toFolderBox->setChecked(rule.hasMove);
    setTargetFolder(rule.moveFolderId);
    m_historyBox->setChecked(rule.execHistory);
    // Set directly, as setAccountId() would apply the defaults over the values just loaded.
    m_accountId = rule.accountId;
}

// Writes the form over the stored rule and returns a copy. The text of an unticked condition is
// passed on too, with only its enable flag off. Nothing is checked here: that is onOk()'s work, so
// the result is meant to be read after exec() gave QMessageBox::Ok.
FilterRuleData ADRuleNewDialog::ruleData()
{
    m_rule.name = m_nameEdit->text().trimmed();
    m_rule.ruleType = m_allButton->isChecked() ? 0 : 1;
    m_rule.enableSender = m_senderBox->isChecked();
    m_rule.senderRule = m_senderEdit->text().trimmed();
    m_rule.enableRecipient = m_recipientBox->isChecked();
    m_rule.recipientRule = m_recipientEdit->text().trimmed();
    m_rule.enableSubject = m_subjectBox->isChecked();
    m_rule.subjectRule = m_subjectEdit->text().trimmed();
    m_rule.enableSize = m_sizeBox->isChecked();
    m_rule.sizeLess = m_compareCombo->currentIndex() == 1;
    // Ok refuses a size past 32 bits, so the stored number is the typed one.
    m_rule.size = static_cast<unsigned int>(m_sizeEdit->text().toULongLong());
    m_rule.resultType = m_moveButton->isChecked() ? 0 : 1;
    m_rule.hasMove = m_toFolderBox->isChecked();
    m_rule.moveFolderId = targetFolder();
    m_rule.execHistory = m_historyBox->isChecked();
    m_rule.accountId = m_accountId;
    return m_rule;
}

// Move keeps the folder box ticked but locked and opens the folder button and the history box;
// delete clears and locks them all. The folder's name and id stay in the field, so going back to
// move finds the same target, while the history box comes back unticked.
void ADRuleNewDialog::onOperationChosen(bool move)
{
    if (move) {
        m_toFolderBox->setEnabled(true);
        m_toFolderBox->setCheckable(true);
        m_toFolderBox->setChecked(true);
        m_toFolderBox->setEnabled(false);
        m_toFolderButton->setEnabled(true);
        m_historyBox->setEnabled(true);
        m_historyBox->setCheckable(true);
    } else {
        // A button that is not checkable ignores setChecked(), so the box is made checkable,
        // cleared and only then closed.
        m_toFolderBox->setCheckable(true);
        m_toFolderBox->setChecked(false);
        m_toFolderBox->setCheckable(false);
        m_toFolderBox->setEnabled(false);
        m_toFolderButton->setEnabled(false);
        m_historyBox->setEnabled(false);
        m_historyBox->setChecked(false);
        m_historyBox->setCheckable(false);
    }
}

// Ticks a condition when its field gets the focus and unticks it when the focus leaves the field
// empty. The result is the base class's, so this filter itself holds no event back from the field.
bool ADRuleNewDialog::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::FocusOut)
        return Dialog::eventFilter(watched, event);
    const std::pair<QLineEdit *, QCheckBox *> pairs[] = {
        {m_senderEdit, m_senderBox}, {m_recipientEdit, m_recipientBox},
        {m_subjectEdit, m_subjectBox}, {m_sizeEdit, m_sizeBox}};
    for (const auto &pair : pairs) {
        if (watched != pair.first)
            continue;
        // Entering the subject field ticks its box, and leaving it with two spaces unticks it. Two
        // spaces in the sender field leave its box ticked, and onOk() then refuses them.
        if (type == QEvent::FocusIn) {
            pair.second->setChecked(true);
        } else {
            // The sender counts as empty only without any character.
            const bool empty = pair.first == m_senderEdit ? pair.first->text().isEmpty()
                                                          : pair.first->text().trimmed().isEmpty();
            if (empty)
                pair.second->setChecked(false);
        }
    }
    return Dialog::eventFilter(watched, event);
}

// Opens on the current target and replaces it only after Ok.
void ADRuleNewDialog::chooseFolder()
{
    FileDialog dialog(FileDialog::SelectFolder, QModelIndex(), MailFolderModel::accountIndex(m_accountId));
    dialog.setCurrentFolder(targetFolder());
    if (dialog.exec() != QMessageBox::Ok)
        return;
    const int chosen = dialog.selectedFolderId();
    // A refused choice keeps the target: a rule moving mail into no folder
    // would make matching mail vanish from every view.
    if (chosen <= 0)
        return;
    setTargetFolder(chosen);
}

// Appends the picked contacts to the field's text, each followed by a semicolon: "x" with the
// entries A and B becomes "x;A;B;".
void ADRuleNewDialog::pickContacts(QLineEdit *edit)
{
    // Closes the last keyword, so that it does not run into the first picked entry.
    if (!edit->text().isEmpty() && !edit->text().endsWith(QLatin1Char(';')))
        edit->setText(edit->text() + tr(";"));
    QList<int> ids;
    // A corporate user comes without a local id, as its name and address.
    QStringList unlisted;
    {
        WSelectContactDialog picker;
        if (picker.exec() != QDialog::Accepted)
            return;
        // Ids and texts are copied out while the picker exists; nothing of it is used after this
        // block.
        ids = picker.getSelectContactId(0);
        for (const QListWidgetItem *item : picker.getSelectContactItems(0))
            if (item->data(WSelectContactDialog::IdRole).toInt() == 0)
                unlisted << item->data(WSelectContactDialog::TextRole).toString();
    }
    // Cleared once for each pick, not for each contact, so that a group reached through two picked
    // groups is expanded only once.
    m_contactEntries.clear();
    m_visitedContactIds.clear();
    for (int id : ids)
        addPicked(id);
    m_contactEntries << unlisted;
    QString text = edit->text();
    for (const QString &entry : m_contactEntries)
        text += entry + QLatin1Char(';');
    edit->setText(text);
}

// Turns an id into text entries: a contact or corporate user gives one, a group gives those of its
// members through expandGroup(), which calls back here for them. Any other type adds nothing.
void ADRuleNewDialog::addPicked(int id)
{
    IContactInfo *contacts = IContactInfo::instance();
    unsigned int contactId = unsigned(id);
    const e_Contact_Type type = contacts->getContactType(contactId);
    if (type == eContact || type == eCorporateUser) {
        m_contactEntries << NameAddressText(contacts->getContactName(id, 0), contacts->getEmail1(id, 0));
        m_visitedContactIds << id;
    } else if (type == eContactGroup) {
        expandGroup(id);
    }
}

void ADRuleNewDialog::expandGroup(int groupId)
{
    if (m_visitedContactIds.contains(groupId))
        return;
    // Marked before its members are visited, which ends the recursion when groups contain each
    // other: with 5 holding 7 and 7 holding 5, the walk through 7 finds 5 in the list and skips
    // it.
    m_visitedContactIds << groupId;
    IContactInfo *contacts = IContactInfo::instance();
    const int count = contacts->getContactCountByGroupID(unsigned(groupId), true);
    for (int row = 0; row < count; ++row) {
        const int member = int(contacts->getContactIdByGroupID(unsigned(groupId), unsigned(row)));
        unsigned int memberId = unsigned(member);
        if (contacts->getContactType(memberId) == eContactGroup && m_visitedContactIds.contains(member))
            continue;
        addPicked(member);
    }
}

// Shows a tip for the first failing check and leaves the dialog open; a condition's text is
// checked only while its box is ticked.
void ADRuleNewDialog::onOk()
{
    struct Check {
        bool fails;
        QWidget *under;
        QString text;
    };
    const QString size = m_sizeEdit->text().trimmed();
    // Every test is computed while the table is built, so the order decides only which tip
    // appears. An empty size meets its own entry before the range test, which lets 4294967295 pass
    // and refuses 4294967296.
    const Check checks[] = {
        {m_nameEdit->text().trimmed().isEmpty(), m_nameEdit, tr("it must be no empty")},
        {m_conditions->checkedButton() == nullptr, m_allButton, tr("select one condition at least")},
        {m_senderBox->isChecked() && m_senderEdit->text().trimmed().isEmpty(), m_senderEdit,
         tr("please input sender")},
        {m_recipientBox->isChecked() && m_recipientEdit->text().trimmed().isEmpty(), m_recipientEdit,
         tr("please input recipients")},
        {m_subjectBox->isChecked() && m_subjectEdit->text().trimmed().isEmpty(), m_subjectEdit,
         tr("please input subject")},
        {m_sizeBox->isChecked() && size.isEmpty(), m_sizeEdit, tr("please input size")},
        // The size is kept in 32 bits: a larger number would be cut short.
        {m_sizeBox->isChecked() && size.toULongLong() > std::numeric_limits<unsigned int>::max(), m_sizeEdit,
         tr("the size is too large")},
    };
    for (const Check &check : checks)
        if (check.fails) {
            showTip(check.under, check.text);
            return;
        }
    done(QMessageBox::Ok);
}

// Shows the text right below the given widget and fades it out over three seconds. The size is
// adjusted after the text is set, and the position is in screen coordinates.
void ADRuleNewDialog::showTip(QWidget *under, const QString &text)
{
    m_tips->setContentText(text);
    m_tips->adjustSize();
    m_tips->move(under->mapToGlobal(QPoint(0, under->height())));
    m_tips->show();
    // Qt stops a running animation of the same property when a new one starts, and one stopped
    // midway sends no finished(), so an earlier tip's fade cannot hide a later tip. Such a fade is
    // freed with m_tips, its parent.
    auto *fade = new QPropertyAnimation(m_tips, "windowOpacity", m_tips);
    fade->setDuration(3000);
    fade->setStartValue(1);
    fade->setEndValue(0);
    connect(fade, &QPropertyAnimation::finished, this, &ADRuleNewDialog::slotHideTipsWidget);
    connect(fade, &QPropertyAnimation::finished, fade, &QObject::deleteLater);
    fade->start();
}

void ADRuleNewDialog::slotHideTipsWidget()
{
    m_tips->hide();
}
