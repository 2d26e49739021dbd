// The due reminders' window: its table, details and the four actions.
#include "remind/RemindManageDialog.h"

#include "editor/NewActivitiesWindow.h"
#include "remind/RemindTableItemDelegate.h"
#include "util/TightLayout.h"

#include "basewidgets/TitleBar.h"
#include "kelvane/ICalendar.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Lists due reminders and lets the user open, clear or postpone them. The m_reminders list and the
// table run in parallel, so reload(), removeRow() and clearAll() change both. A click on a row
// fills the detail labels, while a change of selection only updates the buttons; code that changes
// the current row itself therefore calls slotSelectChanged() too. Clearing and postponing tell
// ICalendar first and then drop the row, and the dialog closes once no row is left.
const QString kRemindTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm");
constexpr int kSubjectWidth = 280;
constexpr int kTimeWidth = 180;
// From five rows on, the vertical scroll bar takes its room.
constexpr int kTimeWidthScrolled = 168;
constexpr int kScrollRows = 5;
constexpr int kRowHeight = 24;

// The remind-again choices in combo order: choices 0-6 count minutes, 7-11
// hours, 12-18 days.
const int kLeadNumbers[] = {0, 5, 10, 15, 20, 25, 30, 1, 2, 3, 6, 12, 1, 2, 3, 4, 5, 6, 7};
// Marked here for the translation tools and translated by tr() in build(). The order must match
// leadUnit(), whose result is the index into this table.
const char *const kLeadLabels[] = {
    QT_TRANSLATE_NOOP("RemindManageDialog", "%1 mins "),
    QT_TRANSLATE_NOOP("RemindManageDialog", "%1 hours "),
    QT_TRANSLATE_NOOP("RemindManageDialog", "%1 days "),
};

// The limits must follow the order of kLeadNumbers: choice 6 (30) is still minutes, 7 (1) to 11
// (12) are hours, and 12 (1) starts the days. The result also goes into the action as
// remindAgainUnit.
int leadUnit(int choice)
{
    return choice <= 6 ? 0 : choice <= 11 ? 1 : 2;
}

// Labels made without a parent get one when a layout or the table takes them in.
QLabel *remindLabel(const char *name, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QPushButton *commonButton(const QString &text, const char *name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("common", true);
    return button;
}

} // namespace

// The dialog is built on the first call only, but the reload runs on each one, so a call while the
// window is open also refreshes its list and selects the first row again.
RemindManageDialog *RemindManageDialog::instance()
{
    static RemindManageDialog *shared = new RemindManageDialog;
    shared->reload();
    return shared;
}

RemindManageDialog::RemindManageDialog()
    : Dialog(tr(""), QMessageBox::NoButton, QMessageBox::NoButton, nullptr)
{
    setObjectName(QStringLiteral("RemindManageDialog"));
    build();
}

RemindManageDialog::~RemindManageDialog() = default;

void RemindManageDialog::build()
{
    // Added to the base dialog's rules. Qt keeps the parsed sheet of a widget
    // that is not yet polished, so a sheet replaced before the first show
    // would not reach the children; polishing first makes it take effect.
    ensurePolished();
    QFile sheet(QStringLiteral(":/qss/remindmanagedialog.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        setStyleSheet(styleSheet() + QString::fromUtf8(sheet.readAll()));
    // The order matters: the layouts and the table setup use the widgets made by createParts(),
    // and so do the connections below.
    createParts();
    layOutParts();
    setUpTable();

    findChild<QWidget *>(QStringLiteral("bottomWidget"))->hide();
    getTitleBar()->setTitleBarFlag(TitleBar::MinimizableDialogParts);

    QTableWidget *t = m_remindTableWidget;
    connect(t, &QTableWidget::clicked, this, &RemindManageDialog::slotSelectChanged);
    connect(t, &QTableWidget::doubleClicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
    connect(t, &QTableWidget::itemSelectionChanged, this, &RemindManageDialog::updateButtons);
    connect(m_delBtn, &QPushButton::clicked, this, &RemindManageDialog::clearOne);
    // With no current row this passes -1, which openRow() ignores.
    connect(m_openBtn, &QPushButton::clicked, this, [this] { openRow(m_remindTableWidget->currentRow()); });
    connect(m_allDelBtn, &QPushButton::clicked, this, &RemindManageDialog::clearAll);
    connect(m_remindAgainBtn, &QPushButton::clicked, this, &RemindManageDialog::remindAgain);

    // Fills m_leadNumbers and the combo box together, so that a combo index also finds its number.
    // Choice 8 gives the number 2 and the label for 2 hours.
    for (int choice = 0; choice < int(std::size(kLeadNumbers)); ++choice) {
        m_leadNumbers << QString::number(kLeadNumbers[choice]);
        m_nextRemindTimeCombo->addItem(tr(kLeadLabels[leadUnit(choice)]).arg(kLeadNumbers[choice]));
    }
    // Preselects 5 minutes by its text, so this string must stay identical to the first entry of
    // kLeadLabels; otherwise findText() returns -1 and nothing is selected.
    m_nextRemindTimeCombo->setCurrentIndex(m_nextRemindTimeCombo->findText(tr("%1 mins ").arg(5)));
}

void RemindManageDialog::createParts()
{
    m_subjectLabel = remindLabel("m_subjectLabel");
    m_timeLabel = remindLabel("m_timeLabel");
    m_placeLabel = remindLabel("m_placeLabel");
    m_remindTableWidget = new QTableWidget;
    m_remindTableWidget->setObjectName(QStringLiteral("m_remindTableWidget"));
    m_tableBottomLabel = new QLabel;
    m_tableBottomLabel->setObjectName(QStringLiteral("m_tableBottomLabel"));
    m_tableBottomLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_allDelBtn = commonButton(tr("all delete"), "m_allDelBtn");
    m_openBtn = commonButton(tr("open"), "m_openBtn");
    m_delBtn = commonButton(tr("del"), "m_delBtn");
    m_tipLabel = remindLabel("m_tipLabel");
    m_tipLabel->setText(tr("This will remind again at the setting time,if you click the remindNextBtn:"));
    m_nextRemindTimeCombo = new QComboBox;
    m_nextRemindTimeCombo->setObjectName(QStringLiteral("m_nextRemindTimeCombo"));
    m_remindAgainBtn = commonButton(tr("remind again"), "m_remindAgainBtn");
}

void RemindManageDialog::layOutParts()
{
    QHBoxLayout *subject = tightRow();
    subject->addWidget(m_subjectLabel, 1);
    QHBoxLayout *time = tightRow();
    time->addWidget(m_timeLabel, 1);
    QHBoxLayout *place = tightRow();
    place->addWidget(m_placeLabel, 1);
    QVBoxLayout *tableColumn = tightColumn();
    tableColumn->addWidget(m_remindTableWidget);
    tableColumn->addWidget(m_tableBottomLabel);
    QHBoxLayout *table = tightRow();
    table->addLayout(tableColumn, 1);
    QHBoxLayout *buttons = tightRow();
    buttons->setSpacing(8);
    buttons->addWidget(m_allDelBtn);
    buttons->addStretch();
    buttons->addWidget(m_openBtn);
    buttons->addWidget(m_delBtn);
    QHBoxLayout *tip = tightRow();
    tip->addWidget(m_tipLabel, 1);
    QHBoxLayout *choice = tightRow();
    choice->addWidget(m_nextRemindTimeCombo);
    choice->addSpacing(10);
    choice->addWidget(m_remindAgainBtn);

    // Installed on the content widget, this layout gives the parts created without a parent their
    // parent and owner.
    auto *layout = new QVBoxLayout(contentWidget());
    layout->setContentsMargins(20, 17, 20, 20);
    layout->setSpacing(0);
    layout->addLayout(subject);
    layout->addSpacing(7);
    layout->addLayout(time);
    layout->addSpacing(7);
    layout->addLayout(place);
    layout->addSpacing(6);
    layout->addLayout(table);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->addSpacing(15);
    layout->addLayout(tip);
    layout->addSpacing(8);
    layout->addLayout(choice);
}

void RemindManageDialog::setUpTable()
{
    QTableWidget *t = m_remindTableWidget;
    t->horizontalHeader()->setFixedHeight(30);
    t->verticalHeader()->hide();
    // The columns must exist before their widths and header labels are set, since neither call
    // creates a column.
    t->setColumnCount(2);
    t->setColumnWidth(0, kSubjectWidth);
    t->setColumnWidth(1, kTimeWidth);
    // With single selection of whole rows, the selected row is normally the current one;
    // updateButtons() looks at the selection, the actions at currentRow().
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setShowGrid(false);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->horizontalHeader()->setSectionsMovable(false);
    t->horizontalHeader()->setEnabled(false);
    // The user cannot drag the column borders; widths change only through setColumnWidth(), as in
    // reload().
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->setHorizontalHeaderLabels({tr("Subject"), tr("Expiration date")});
    // The view does not own its delegate, so the table is made its parent to have it deleted too.
    t->setItemDelegate(new RemindTableItemDelegate(t));
}

void RemindManageDialog::reload()
{
    QTableWidget *t = m_remindTableWidget;
    m_reminders.clear();
    t->clearContents();
    m_reminders = ICalendar::instance()->allRemindActions();
    const int n = m_reminders.size();
    t->setRowCount(n);
    t->setColumnWidth(0, kSubjectWidth);
    // Four reminders leave the date column at 180 px; with a fifth it shrinks to 168 px, making 12
    // px of room for the scroll bar.
    t->setColumnWidth(1, n < kScrollRows ? kTimeWidth : kTimeWidthScrolled);
    for (int i = 0; i < n; ++i) {
        t->setRowHeight(i, kRowHeight);
        const auto &action = m_reminders[i];
        auto *subject = remindLabel("subjectCell");
        auto *end = remindLabel("timeCell");
        // A null entry still gets a row with empty labels, so that row i goes on matching entry i.
        if (action) {
            subject->setText(action->subject);
            end->setText(action->endTime.toString(kRemindTimeFormat));
        }
        // The table takes ownership of the label and deletes it when the cell's widget is replaced
        // or its row removed.
        t->setCellWidget(i, 0, subject);
        t->setCellWidget(i, 1, end);
    }
    // Called directly because selecting a row from code does not emit clicked. In an empty table
    // the index is invalid and its row is -1, which clears the details.
    slotSelectChanged(t->model()->index(0, 0));
    t->selectRow(0);
    // Needed even after selectRow(), which emits no selection signal if the selection stays as it
    // was, for example in an empty table.
    updateButtons();
    updateTitle();
}

void RemindManageDialog::setSubject(const QString &text)
{
    m_subjectLabel->setText(text);
}

void RemindManageDialog::setTime(const QString &text)
{
    m_timeLabel->setText(text);
}

void RemindManageDialog::setPlace(const QString &text)
{
    m_placeLabel->setText(text);
}

void RemindManageDialog::slotSelectChanged(QModelIndex index)
{
    const int row = index.row();
    // Covers an empty list, an invalid index (row -1) and a null entry; the old details are
    // cleared so that they do not outlive their reminder.
    if (m_reminders.isEmpty() || row < 0 || row >= m_reminders.size() || !m_reminders[row]) {
        m_subjectLabel->clear();
        m_timeLabel->clear();
        m_placeLabel->clear();
        return;
    }
    const CalendarActionData &action = *m_reminders[row];
    setSubject(action.subject);
    setTime(tr("start time:%1 to %2").arg(action.startTime.toString(kRemindTimeFormat), action.endTime.toString(kRemindTimeFormat)));
    setPlace(tr("place:%1").arg(action.place));
}

void RemindManageDialog::resizeEvent(QResizeEvent *event)
{
    Dialog::resizeEvent(event);
}

void RemindManageDialog::updateButtons()
{
    const bool selected = !m_remindTableWidget->selectedRanges().isEmpty();
    m_delBtn->setEnabled(selected);
    m_openBtn->setEnabled(selected);
}

void RemindManageDialog::updateTitle()
{
    getTitleBar()->setLeftTitle(tr("%1  reminds").arg(m_reminders.size()));
}

void RemindManageDialog::openRow(int row)
{
    // The row may come from currentRow(), which is -1 when there is none.
    if (row < 0 || row >= m_reminders.size() || !m_reminders[row])
        return;
    NewActivitiesWindow::open(m_reminders[row], true);
}

// The caller must have checked the range. Later entries move up in both places: after removing row
// 1 of three, the former entry 2 is entry 1 and is shown in row 1.
void RemindManageDialog::removeRow(int row)
{
    m_reminders.removeAt(row);
    m_remindTableWidget->removeRow(row);
}

void RemindManageDialog::clearOne()
{
    const int row = m_remindTableWidget->currentRow();
    if (row < 0 || row >= m_reminders.size())
        return;
    // The reference points into the list, so it may be used only before removeRow() takes the
    // entry out.
    if (const auto &action = m_reminders[row]) {
        QVector<unsigned int> ids{static_cast<unsigned int>(action->actionId)};
        ICalendar::instance()->clearActionRemind(ids);
    }
    removeRow(row);
    // The table has chosen a new current row by now, or none if it is empty; the details must
    // follow it, as no click is emitted.
    slotSelectChanged(m_remindTableWidget->currentIndex());
    updateTitle();
    if (m_reminders.isEmpty()) {
        m_remindTableWidget->clearContents();
        close();
    }
}

void RemindManageDialog::clearAll()
{
    // qAsConst keeps the loop from detaching, and so copying, the list if its data is shared with
    // a copy handed out by reminders().
    for (const auto &action : qAsConst(m_reminders)) {
        if (!action)
            continue;
        QVector<unsigned int> ids{static_cast<unsigned int>(action->actionId)};
        ICalendar::instance()->clearActionRemind(ids);
    }
    m_reminders.clear();
    m_remindTableWidget->clearContents();
    m_remindTableWidget->setRowCount(0);
    close();
}

void RemindManageDialog::remindAgain()
{
    const int row = m_remindTableWidget->currentRow();
    if (row >= 0 && row < m_reminders.size()) {
        const int choice = m_nextRemindTimeCombo->currentIndex();
        if (const auto &action = m_reminders[row]; action && choice >= 0) {
            // The shared action itself is changed, so other holders see it as well, and all three
            // fields must be set before modifyAction(). Choice 8 (2 hours) stores unit 1 and count
            // 2.
            action->remindAgainUnit = leadUnit(choice);
            action->remindAgainCount = m_leadNumbers.value(choice).toInt();
            action->remindAgain = 1;
            ICalendar::instance()->modifyAction(action);
        }
        removeRow(row);
        slotSelectChanged(m_remindTableWidget->currentIndex());
    }
    // Tested outside the block above, so the button also closes a dialog whose table was already
    // empty.
    if (m_remindTableWidget->rowCount() == 0)
        close();
    updateTitle();
}
