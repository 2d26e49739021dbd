// The filter-rule manager: the accounts' rule lists, the table that shows one
// of them, its commands, and saving.

#include "settings/ADRuleManagerDialog.h"

#include "browse/FileDialog.h"
#include "browse/MailFolderModel.h"
#include "settings/ADRuleNewDialog.h"
#include "services/OrvanaLog.h"
#include "services/ShellServices.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/IFilterRule.h"
#include "kelvane/IMail.h"
#include "kelvane/IMailFolder.h"

#include "basewidgets/ComboBox.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"


#include <log4cpp/Category.hh>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The result of IFilterRule::all() that marks an account's rules as unreadable. A list with this
// mark is still shown, but neither the destructor nor onExecute saves it.
constexpr int kReadFailed = -3;

QPushButton *commonButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setProperty("common", true);
    // In a dialog, an auto-default button can be pressed by Enter; with this off, Enter does not
    // set off a rule command by accident.
    button->setAutoDefault(false);
    return button;
}

} // namespace

ADRuleManagerDialog::ADRuleManagerDialog(QWidget *parent)
    : Dialog(tr("Manage Rule"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
    , m_accountCombo(new ComboBox)
    , m_newButton(commonButton(tr("New Rule")))
    , m_editButton(commonButton(tr("Edit")))
    , m_deleteButton(commonButton(tr("Delete")))
    , m_upButton(commonButton(tr("Shift Up")))
    , m_downButton(commonButton(tr("Shift Down")))
    , m_ruleTable(new QTableWidget(0, 2))
    , m_descriptionEdit(new QTextEdit)
    , m_mailfolderEdit(new QLineEdit)
    , m_openMailfoderButton(new QPushButton)
    , m_execButton(commonButton(tr("Immediate Execution")))
{
    // Has to come before buildLayout(), which reads the dialog's style sheet from the compiled-in
    // resources.
    InitShellResources();
    m_newButton->setObjectName(QStringLiteral("newButton"));
    m_execButton->setObjectName(QStringLiteral("execButton"));
    m_accountCombo->setObjectName(QStringLiteral("m_accountCombo"));
    m_ruleTable->setObjectName(QStringLiteral("m_ruleTable"));
    m_descriptionEdit->setObjectName(QStringLiteral("m_descriptionEdit"));
    m_mailfolderEdit->setObjectName(QStringLiteral("m_mailfolderEdit"));
    m_openMailfoderButton->setObjectName(QStringLiteral("m_openMailfoderButton"));
    m_openMailfoderButton->setAutoDefault(false);

    std::vector<MailAccount> accounts;
    MailAccount current;
    AccountMgr *mgr = AccountMgr::Instance();
    mgr->GetAllBySeq(accounts);
    const bool hasCurrent = mgr->currentAccount(current);
    IFilterRule *engine = IFilterRule::getInstance();
    for (const MailAccount &account : accounts) {
        // The combo entry and the entry in m_ruleLists are added in the same pass, one each per
        // account. The combo's index therefore serves as index into m_ruleLists everywhere below;
        // adding, sorting or skipping in only one of them would show and save rules under the
        // wrong account.
        m_accountCombo->addItem(QString::fromUtf8(account.sAccount.c_str()));
        AccountRules list;
        list.accountId = account.iID;
        list.readResult = engine->all(account.iID, list.rules);
        if (list.readResult == kReadFailed)
            OrvanaLog().warn("ADRuleManagerDialog: the rules of account %d cannot be read", account.iID);
        m_ruleLists.push_back(list);
        // The entry just added is the last one, hence count() - 1. When no account is current, the
        // combo stays on its first entry.
        if (hasCurrent && account.iID == current.iID)
            m_accountCombo->setCurrentIndex(m_accountCombo->count() - 1);
    }

    m_ruleTable->verticalHeader()->hide();
    m_ruleTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ruleTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_ruleTable->setHorizontalHeaderLabels({tr("Enable"), tr("Rule(Perform in display order)")});
    QHeaderView *header = m_ruleTable->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    m_descriptionEdit->setReadOnly(true);
    m_descriptionEdit->setWordWrapMode(QTextOption::WordWrap);
    m_mailfolderEdit->setReadOnly(true);

    buildLayout();
    // Wide enough for the header's word in the window's language, measured
    // under the dialog's style sheet (its padding included).
    header->ensurePolished();
    // The width is the header's own wish, but at least 40: a hint of 62 gives 62, a hint of 25
    // gives 40.
    header->resizeSection(0, std::max(40, header->sectionSizeHint(0)));

    // Connected only after the combo is filled, so that choosing the current account above does
    // not run slotAccountChanged while the lists are still being gathered.
    connect(m_accountCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ADRuleManagerDialog::slotAccountChanged);
    connect(m_ruleTable, &QTableWidget::itemSelectionChanged, this, &ADRuleManagerDialog::onSelectionChanged);
    // A double click takes the same way as the Edit button. Emitting the signal directly does not
    // ask whether the button is enabled, so onEdit checks the row itself.
    connect(m_ruleTable, &QTableWidget::cellDoubleClicked, this, [this] { emit m_editButton->clicked(false); });
    connect(m_newButton, &QPushButton::clicked, this, &ADRuleManagerDialog::onNew);
    connect(m_editButton, &QPushButton::clicked, this, &ADRuleManagerDialog::onEdit);
    connect(m_deleteButton, &QPushButton::clicked, this, &ADRuleManagerDialog::onDelete);
    connect(m_upButton, &QPushButton::clicked, this, [this] { onShift(-1); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { onShift(1); });
    connect(m_openMailfoderButton, &QPushButton::clicked, this, &ADRuleManagerDialog::onChooseFolder);
    connect(m_execButton, &QPushButton::clicked, this, &ADRuleManagerDialog::onExecute);

    // Fills the table for the account chosen above and sets the folder for immediate execution to
    // its inbox.
    fillTable(-1, true);
    m_ruleTable->setCurrentCell(0, 0);
    // Emitted by hand so that the buttons get their first state even when the table has no rows
    // and no selection change occurs.
    emit m_ruleTable->itemSelectionChanged();
    if (m_ruleLists.empty()) {
        // Nothing to manage: only Ok and Cancel stay.
        for (QPushButton *b : {m_newButton, m_editButton, m_deleteButton, m_upButton, m_downButton,
                               m_openMailfoderButton, m_execButton})
            b->setEnabled(false);
    }
}

ADRuleManagerDialog::~ADRuleManagerDialog()
{
    // Saved by the ids read at the start: an account added or removed
    // meanwhile never gets another account's rules.
    std::vector<int> now;
    // The accounts as they are now, to be compared with those read when the dialog opened.
    AccountMgr::Instance()->GetAllAccountIDBySeq(now);
    IFilterRule *engine = IFilterRule::getInstance();
    for (AccountRules &list : m_ruleLists) {
        if (list.readResult == kReadFailed)
            continue; // a list that was never read would replace the stored rules by nothing
        if (std::find(now.begin(), now.end(), list.accountId) == now.end())
            continue;
        engine->save(list.accountId, list.rules);
    }
}

void ADRuleManagerDialog::buildLayout()
{
    // Appended to the sheet already set, so the base dialog's own rules stay in force.
    setStyleSheet(styleSheet() + ReadAllText(QStringLiteral(":/rs/adrulemanagerdialog.qss")));
    setFixedSize(610, 490);
    // The member widgets were made without a parent; placing them in this layout and its nested
    // rows makes them children of the content widget, which then owns them.
    auto *content = new QVBoxLayout(contentWidget());
    content->setSpacing(10);
    content->setContentsMargins(20, 20, 20, 20);

    auto *account = new QHBoxLayout;
    account->setSpacing(10);
    account->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(tr("This rule applies to") + QStringLiteral(":"));
    label->setObjectName(QStringLiteral("accountLabel"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    account->addWidget(label);
    account->addWidget(m_accountCombo, 1);
    content->addLayout(account);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_newButton);
    buttons->addWidget(m_editButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch(1);
    buttons->addWidget(m_upButton);
    buttons->addWidget(m_downButton);
    content->addLayout(buttons);

    content->addWidget(m_ruleTable, 1);
    m_descriptionEdit->setFixedHeight(60);
    content->addWidget(m_descriptionEdit);

    auto *folder = new QHBoxLayout;
    folder->setSpacing(0);
    folder->addWidget(m_mailfolderEdit, 1);
    m_openMailfoderButton->setText(QStringLiteral("..."));
    folder->addWidget(m_openMailfoderButton);
    folder->addSpacing(10);
    folder->addWidget(m_execButton);
    content->addLayout(folder);
}

int ADRuleManagerDialog::currentAccountId() const
{
    // Gives -1 when the combo is empty or its index has no list; the callers pass that on as the
    // account id.
    const int index = m_accountCombo->currentIndex();
    if (index < 0 || index >= int(m_ruleLists.size()))
        return -1;
    return m_ruleLists[size_t(index)].accountId;
}

ADRuleManagerDialog::AccountRules *ADRuleManagerDialog::shown()
{
    // The pointer goes into m_ruleLists itself, so changes through it are what gets saved later.
    // It stays good while a modal editor is open because the lists are added only in the
    // constructor.
    const int index = m_accountCombo->currentIndex();
    return index >= 0 && index < int(m_ruleLists.size()) ? &m_ruleLists[size_t(index)] : nullptr;
}

QList<FilterRuleData> ADRuleManagerDialog::shownRules() const
{
    // Gives a copy for reading; changes to the rules have to go through shown().
    const int index = m_accountCombo->currentIndex();
    return index >= 0 && index < int(m_ruleLists.size()) ? m_ruleLists[size_t(index)].rules
                                                          : QList<FilterRuleData>();
}

void ADRuleManagerDialog::fillTable(int reselect, bool resetFolder)
{
    // The table is built anew from the list after each change, so row numbers and rule positions
    // agree. Clearing it also drops the old check boxes, whose handlers remember their former row.
    m_ruleTable->setRowCount(0);
    AccountRules *list = shown();
    const int count = list ? list->rules.size() : 0;
    for (int row = 0; row < count; ++row) {
        m_ruleTable->insertRow(row);
        auto *enable = new QCheckBox;
        enable->setChecked(list->rules[row].enable);
        // Connected after setChecked, so filling the table does not run the handler. It looks up
        // the shown list at the time of the click instead of keeping a pointer, and tests the
        // remembered row against the list's present length.
        connect(enable, &QCheckBox::toggled, this, [this, row](bool on) {
            if (AccountRules *rules = shown())
                if (row < rules->rules.size())
                    rules->rules[row].enable = on;
        });
        m_ruleTable->setCellWidget(row, 0, enable);
        auto *name = new QTableWidgetItem(list->rules[row].name);
        m_ruleTable->setItem(row, 1, name);
        // Selecting the row here runs onSelectionChanged before the later rows are inserted, which
        // is why that method takes the rule count from the list and not from the table.
        if (row == reselect)
            m_ruleTable->setCurrentItem(name);
    }
    // Only opening the dialog and switching the account go back to the inbox. Adding, editing,
    // moving and deleting pass false and so keep the folder the user chose.
    if (resetFolder) {
        m_execFolderId = IMailFolder::Instance()->inboxID(currentAccountId());
        m_mailfolderEdit->setText(IMailFolder::Instance()->shownName(m_execFolderId));
    }
}

void ADRuleManagerDialog::onSelectionChanged()
{
    m_descriptionEdit->clear();
    // Counted in column 1, where the name items are; column 0 holds only the check box widgets.
    const int selected = m_ruleTable->selectionModel()->selectedRows(1).size();
    const int row = m_ruleTable->currentRow();
    const int size = shownRules().size();
    const bool one = selected == 1;
    m_editButton->setEnabled(one);
    m_deleteButton->setEnabled(selected >= 1);
    // Moving needs exactly one selected row with a neighbour on that side: of three rules, row 0
    // can only go down, row 2 only up, row 1 both ways.
    m_upButton->setEnabled(one && row > 0);
    m_downButton->setEnabled(one && row >= 0 && row < size - 1);
    if (one && row >= 0 && row < size)
        m_descriptionEdit->setPlainText(shownRules()[row].description());
}

void ADRuleManagerDialog::onNew()
{
    AccountRules *list = shown();
    if (!list)
        return;
    // Remembered before the editor opens, so that the same row is selected again after the refill.
    const int current = m_ruleTable->currentRow();
    FilterRuleData rule;
    {
        ADRuleNewDialog editor;
        editor.setAccountId(currentAccountId());
        if (editor.exec() != QMessageBox::Ok)
            return;
        rule = editor.ruleData();
    }
    // A new rule goes to the end and is therefore performed last, until it is shifted up.
    list->rules.append(rule);
    fillTable(current, false);
}

void ADRuleManagerDialog::onEdit()
{
    AccountRules *list = shown();
    const int row = m_ruleTable->currentRow();
    if (!list || row < 0 || row >= list->rules.size())
        return;
    FilterRuleData rule;
    {
        ADRuleNewDialog editor;
        // The editor gets the rule's data, and the list is changed only after Ok; leaving it any
        // other way keeps the old rule.
        editor.setRuleData(list->rules[row]);
        if (editor.exec() != QMessageBox::Ok)
            return;
        rule = editor.ruleData();
    }
    list->rules[row] = rule;
    fillTable(row, false);
}

void ADRuleManagerDialog::onDelete()
{
    AccountRules *list = shown();
    QList<int> rows;
    for (const QModelIndex &index : m_ruleTable->selectionModel()->selectedRows(1))
        rows << index.row();
    if (!list || rows.isEmpty())
        return;
    if (Messagebox::question(tr("tip"), tr("Are you sure you want to delete it?"),
                             QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Removed from the highest row down, so the remaining numbers stay right. With rows 1 and 3
    // selected, 3 goes first and 1 still names the same rule; the other way round, the old row 3
    // would already have become row 2.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        if (row < list->rules.size())
            list->rules.removeAt(row);
    fillTable(-1, false);
    // No row is selected again after a deletion, so the handler is run by hand to clear the
    // description and disable the commands that need a row.
    emit m_ruleTable->itemSelectionChanged();
}

void ADRuleManagerDialog::onShift(int step)
{
    AccountRules *list = shown();
    const int row = m_ruleTable->currentRow();
    // Shift Up on row 2 gives 1: rules 2 and 1 change places and row 1 is selected, so the moved
    // rule stays selected and further clicks carry it on. A target outside the list ends the
    // method without a change.
    const int other = row + step;
    if (!list || row < 0 || other < 0 || other >= list->rules.size())
        return;
    list->rules.swapItemsAt(row, other);
    fillTable(other, false);
}

void ADRuleManagerDialog::slotAccountChanged(int)
{
    fillTable(-1, true);
    emit m_ruleTable->itemSelectionChanged();
}

void ADRuleManagerDialog::onChooseFolder()
{
    // The dialog is given the shown account's index and starts at the folder chosen last.
    FileDialog dialog(FileDialog::SelectFolder, QModelIndex(), MailFolderModel::accountIndex(currentAccountId()));
    dialog.setCurrentFolder(m_execFolderId);
    if (dialog.exec() != QMessageBox::Ok)
        return;
    // A refused choice (-1) is taken as it is: the engine then finds no
    // account for it and runs nothing.
    m_execFolderId = dialog.selectedFolderId();
    m_mailfolderEdit->setText(IMailFolder::Instance()->shownName(m_execFolderId));
}

void ADRuleManagerDialog::onExecute()
{
    AccountRules *list = shown();
    if (!list)
        return;
    IFilterRule *engine = IFilterRule::getInstance();
    // The engine is given only a folder, not the rules on screen, so these are saved first to let
    // the run use them. A list that could not be read is not saved, to keep its stored rules from
    // being replaced.
    if (list->readResult != kReadFailed && engine->save(list->accountId, list->rules) == 0)
        list->readResult = 0;
    // The run ends on the core's thread, perhaps after this dialog has gone:
    // what it left behind is told from the application's event loop.
    engine->exec(m_execFolderId, [](const std::vector<int> &stayed) {
        QCoreApplication *application = QCoreApplication::instance();
        // Nothing is reported when every mail could be moved, or when the application object has
        // already gone.
        if (stayed.empty() || !application)
            return;
        // Messages may be shown only on the GUI thread, so the call is queued to the application
        // object, which lives there. The ids are captured by copy because the reference may end
        // with the callback, and the report is static, so it needs no dialog.
        QMetaObject::invokeMethod(application, [stayed] { reportMailsStayed(stayed); }, Qt::QueuedConnection);
    });
}

void ADRuleManagerDialog::reportMailsStayed(const std::vector<int> &mailIds)
{
    constexpr int kNamed = 10;
    QStringList lines;
    for (int id : mailIds) {
        // Tested before a line is added: exactly ten mails give ten subjects and no extra line,
        // twelve give ten subjects and "and 2 more". The subtraction is reached only with more
        // than ten ids, so it cannot wrap below zero.
        if (lines.size() == kNamed) {
            lines << tr("and %1 more").arg(mailIds.size() - kNamed);
            break;
        }
        // Line breaks and runs of spaces in a subject become single spaces, which keeps each mail
        // on one line of the message; a subject left empty gets a placeholder.
        const QString subject = IMail::instance()->Subject(id).simplified();
        lines << (subject.isEmpty() ? tr("(no subject)") : subject);
    }
    Messagebox::warning(tr("Immediate Execution"),
                        tr("The rules could not move these mails; they stayed where they were:") + QLatin1Char('\n')
                            + lines.join(QLatin1Char('\n')));
}
