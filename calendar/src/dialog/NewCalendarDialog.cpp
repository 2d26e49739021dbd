// The calendar editor dialog: its form, loading, saving and closing.
#include "dialog/NewCalendarDialog.h"

#include "util/CalendarStyle.h"
#include "util/TightLayout.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/TitleBar.h"
#include "kelvane/ICalendar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

namespace {

// Builds the calendar form in code, fills it from a CalendarData record and writes it back through
// ICalendar. open() finds or creates a dialog and lists it in the registry; the constructor runs
// build(), wire() and, for an edit, load(), and each step relies on the widgets or connections of
// the one before. Cancel, Escape and a successful save all end in close(), so closeEvent() is the
// single place that decides whether the dialog may go. It asks changed(), which compares the form
// with the baseline left by build() or rememberState(), and may call save() itself.
constexpr int kNameLimit = 10;
// Counted in QChar units of the plain text and enforced by limitDescription(), not by the text
// widget.
constexpr int kDescriptionLimit = 200;
const char kDefaultColor[] = "royalblue";

// Holds plain pointers and owns none of them. open() appends; an accepted close and the destructor
// both remove, so an entry does not outlive its dialog.
QList<NewCalendarDialog *> &registry()
{
    static QList<NewCalendarDialog *> open;
    return open;
}

QLabel *caption(const QString &text, Qt::Alignment alignment)
{
    auto *label = new QLabel(text);
    label->setAlignment(alignment);
    return label;
}

} // namespace

// Entry i belongs to entry i of colorValues(), and i is also the button id in m_colorGroup. The
// names double as object names of the boxes, which load() uses to find a box and save() to look up
// its value, so both lists must change together.
const QStringList &NewCalendarDialog::colorNames()
{
    static const QStringList names = {
        QStringLiteral("royalblue"), QStringLiteral("blue"),   QStringLiteral("ultramarine"), QStringLiteral("verdigris"),
        QStringLiteral("green"),     QStringLiteral("orange"), QStringLiteral("pinkish"),     QStringLiteral("red"),
        QStringLiteral("lilac"),     QStringLiteral("gray"),
    };
    return names;
}

const QStringList &NewCalendarDialog::colorValues()
{
    // Compared as exact text: "red" is the one written in lower case.
    static const QStringList values = {
        QStringLiteral("#679CFF"), QStringLiteral("#329EFF"), QStringLiteral("#59A8B5"), QStringLiteral("#009899"),
        QStringLiteral("#50B74C"), QStringLiteral("#FF9966"), QStringLiteral("#CC9998"), QStringLiteral("#ff6666"),
        QStringLiteral("#CA9BC9"), QStringLiteral("#B6BECB"),
    };
    return values;
}

// Only edit requests look for an existing dialog. Here is also the only place that lists a dialog:
// one constructed directly would not be found by a later open() or by closeFor().
NewCalendarDialog *NewCalendarDialog::open(int id, int mode)
{
    if (mode == EditMode) {
        for (NewCalendarDialog *dialog : registry()) {
            if (dialog->m_id == id) {
                dialog->show();
                return dialog;
            }
        }
    }
    auto *dialog = new NewCalendarDialog(id, mode);
    registry().append(dialog);
    dialog->show();
    return dialog;
}

void NewCalendarDialog::closeFor(int id)
{
    // Iterates over a copy, because close() can run closeEvent(), which removes the dialog from
    // the registry during the loop. A dialog with changes still asks its question here and may
    // stay open.
    const QList<NewCalendarDialog *> open = registry();
    for (NewCalendarDialog *dialog : open)
        if (dialog->m_id == id)
            dialog->close();
}

QList<NewCalendarDialog *> NewCalendarDialog::dialogs()
{
    return registry();
}

// The colour map must be filled before load(), which searches it for the stored value. wire()
// comes before load() so that setting the stored name fires textChanged and enables the save
// button. A new calendar keeps the empty record created here until save() fills it.
NewCalendarDialog::NewCalendarDialog(int id, int mode, QWidget *parent)
    : Dialog(tr(""), QMessageBox::Ok | QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Ok, parent)
    , m_id(id)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("NewCalendarDialog"));
    for (int i = 0; i < colorNames().size(); ++i)
        m_colorMap.insert(colorNames().at(i), colorValues().at(i));
    m_record = QSharedPointer<CalendarData>::create();
    build();
    wire();
    if (m_mode == EditMode)
        load();
}

// Covers a dialog destroyed without an accepted close; after a normal close the entry is already
// gone and removeAll() finds nothing.
NewCalendarDialog::~NewCalendarDialog()
{
    registry().removeAll(this);
}

void NewCalendarDialog::build()
{
    // Added to the base dialog's rules; polished first, or Qt would keep the
    // base rules for the children built below.
    ensurePolished();
    QFile sheet(QStringLiteral(":/qss/newcalendardialog.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        setStyleSheet(styleSheet() + QString::fromUtf8(sheet.readAll()));
    setAttribute(Qt::WA_DeleteOnClose);

    m_nameEdit = new QLineEdit;
    m_nameEdit->setObjectName(QStringLiteral("m_calendarNameLineEdit"));
    m_describeEdit = new QTextEdit;
    m_describeEdit->setObjectName(QStringLiteral("m_describeTextEdit"));
    m_describeEdit->setAcceptRichText(false);
    // The group is exclusive by default, so ticking one colour box unticks the one before.
    m_colorGroup = new QButtonGroup(this);
    m_tooltipLabel = new QLabel(tr("The calendar and actions will sync to the parters."), this);
    m_tooltipLabel->setObjectName(QStringLiteral("m_tooltipLabel"));
    m_tooltipLabel->hide();
    m_shareLabel = caption(tr("calendarShare:"), Qt::AlignRight | Qt::AlignVCenter);
    m_shareTable = new QTableWidget;
    m_shareTable->setObjectName(QStringLiteral("m_calendarShareTableWidget"));
    m_tableBottomLabel = new QLabel;
    m_tableBottomLabel->setObjectName(QStringLiteral("m_tableBottomLabel"));
    m_tableBottomLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    QHBoxLayout *nameRow = tightRow();
    nameRow->addWidget(caption(tr("calendarName:"), Qt::AlignRight | Qt::AlignVCenter));
    nameRow->addSpacing(10);
    nameRow->addWidget(m_nameEdit, 1);

    QHBoxLayout *describeRow = tightRow();
    describeRow->setSpacing(10);
    describeRow->addSpacing(25);
    describeRow->addWidget(caption(tr("describe:"), Qt::AlignRight | Qt::AlignTop));
    describeRow->addWidget(m_describeEdit, 1);

    QHBoxLayout *colorRow = tightRow();
    colorRow->addWidget(caption(tr("calendarColor:"), Qt::AlignRight | Qt::AlignVCenter));
    colorRow->addSpacing(7);
    // The loop index becomes the button id: box 4 is "green" with "#50B74C". The "color" property
    // carries the value on the widget, while saving goes through the object name.
    for (int i = 0; i < colorNames().size(); ++i) {
        auto *box = new QCheckBox;
        box->setObjectName(colorNames().at(i));
        box->setProperty("color", colorValues().at(i));
        m_colorGroup->addButton(box, i);
        colorRow->addSpacing(3);
        colorRow->addWidget(box);
    }
    colorRow->addStretch();

    QVBoxLayout *tableColumn = tightColumn();
    tableColumn->addWidget(m_shareTable);
    tableColumn->addWidget(m_tableBottomLabel);
    QHBoxLayout *shareRow = tightRow();
    shareRow->addWidget(m_shareLabel);
    shareRow->addSpacing(10);
    shareRow->addLayout(tableColumn, 1);

    QVBoxLayout *layout = tightColumn(contentWidget());
    layout->setContentsMargins(20, 0, 20, 0);
    layout->addSpacing(20);
    layout->addLayout(nameRow);
    layout->addSpacing(6);
    layout->addLayout(describeRow);
    layout->addSpacing(18);
    layout->addLayout(colorRow);
    layout->addSpacing(18);
    if (m_withShareRow)
        layout->addLayout(shareRow);
    layout->addStretch();

    // "royalblue" is entry 0, so box 0 is ticked and 0 is remembered as the unchanged colour.
    // Without the second step a fresh dialog would compare 0 with -1 and ask about changes when
    // closed untouched.
    m_colorGroup->button(colorNames().indexOf(QLatin1String(kDefaultColor)))->setChecked(true);
    m_rememberedColor = m_colorGroup->checkedId();

    ICalendar *calendar = ICalendar::instance();
    const bool edit = m_mode == EditMode;
    // For a new calendar m_id is the parent group, so the account named in the title is that of
    // the group which will receive it.
    if (calendar->calendarIsSync(m_id)) {
        const QString account = calendar->getAccountNameBygroupid(m_id);
        getTitleBar()->setLeftTitle(edit ? tr("edit sync calendar(%1)").arg(account)
                                         : tr("new sync calendar(%1)").arg(account));
    } else {
        getTitleBar()->setLeftTitle(edit ? tr("edit local calendar") : tr("new local calendar"));
    }
    // Both save buttons wait for a name.
    button(QMessageBox::Ok)->setEnabled(false);
    button(QMessageBox::Save)->setEnabled(false);
    m_nameEdit->setMaxLength(kNameLimit);
    // Hidden one by one because they sit in a layout, which has no widget of its own to hide.
    m_shareLabel->hide();
    m_shareTable->hide();
    m_tableBottomLabel->hide();
    buildShareTable();
}

// The members table of the sharing area, with placeholder rows; hidden.
void NewCalendarDialog::buildShareTable()
{
    QTableWidget *t = m_shareTable;
    t->setColumnCount(2);
    t->setColumnWidth(0, 422);
    t->setColumnWidth(1, 264);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setShowGrid(false);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    t->horizontalHeader()->setSectionsMovable(false);
    t->horizontalHeader()->setEnabled(false);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->setHorizontalHeaderLabels({tr("member list"), tr("limit")});
    const int rows = 6;
    t->setRowCount(rows);
    // With rows at 6 the second column ends up 252 wide, replacing the 264 set above.
    t->setColumnWidth(1, rows < 6 ? 264 : 252);
    // Fills rows 0 to 4 with "member1" to "member5" labels and a combo box each; the sixth row
    // gets no cell widgets.
    for (int row = 0; row < 5; ++row) {
        t->setRowHeight(row, 30);
        t->setCellWidget(row, 0, new QLabel(QStringLiteral("member%1@example.com").arg(row + 1)));
        auto *limit = new QComboBox;
        limit->addItems({tr("editable"), tr("readable")});
        t->setCellWidget(row, 1, limit);
    }
}

void NewCalendarDialog::wire()
{
    QPushButton *cancel = button(QMessageBox::Cancel);
    QPushButton *ok = button(QMessageBox::Ok);
    QPushButton *saveButton = button(QMessageBox::Save);
    // Drops whatever connections this button already has to the dialog, so that a click does
    // nothing but close() and the question about changes cannot be bypassed or asked twice.
    disconnect(cancel, nullptr, this, nullptr);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // One of the two buttons serves each mode: Save for an edit, Ok for a new calendar. Both lead
    // to the same slot, and the other one is hidden.
    QPushButton *used = m_mode == EditMode ? saveButton : ok;
    QPushButton *unused = m_mode == EditMode ? ok : saveButton;
    disconnect(used, nullptr, this, nullptr);
    connect(used, &QPushButton::clicked, this, &NewCalendarDialog::slotSaveSettings);
    used->show();
    unused->hide();
    // A name of spaces counts as empty. Both buttons are switched together, so the handler need
    // not know the mode.
    connect(m_nameEdit, &QLineEdit::textChanged, this, [ok, saveButton](const QString &text) {
        const bool named = !text.trimmed().isEmpty();
        ok->setEnabled(named);
        saveButton->setEnabled(named);
    });
    connect(m_describeEdit, &QTextEdit::textChanged, this, &NewCalendarDialog::limitDescription);
}

void NewCalendarDialog::load()
{
    int id = m_id;
    QSharedPointer<CalendarData> stored = ICalendar::instance()->getCalendarDataByGroupId(id);
    if (!stored)
        return; // the calendar is gone: the fresh record and "royalblue" stay
    m_record = stored;
    m_nameEdit->setText(ICalendar::instance()->groupName(id)); // as the tree shows it
    m_describeEdit->setPlainText(m_record->description);
    // Reverse lookup by value: "#50B74C" gives "green", and a colour outside the table gives an
    // empty string.
    const QString colorName = m_colorMap.key(m_record->color);
    qCDebug(fennwickLog) << "calendar colour" << m_record->color << "is" << colorName;
    // (An empty name would find any box.)
    if (QCheckBox *box = colorName.isEmpty() ? nullptr : findChild<QCheckBox *>(colorName)) {
        box->setChecked(true);
    } else {
        // None of the boxes holds the stored colour (one the service chose):
        // none is ticked, and a save keeps the colour unless one is ticked.
        m_colorGroup->setExclusive(false);
        m_colorGroup->checkedButton()->setChecked(false);
        m_colorGroup->setExclusive(true);
    }
    rememberState();
}

// Makes the present form the baseline for changed(). Needed after loading, since filling the
// fields is not an edit by the user, and after saving, so that the following close() passes
// without a question.
void NewCalendarDialog::rememberState()
{
    m_nameEdit->setModified(false);
    m_describeEdit->document()->setModified(false);
    m_rememberedColor = m_colorGroup->checkedId();
}

// Runs on each text change. Removing the surplus fires textChanged again, but the nested call
// finds the length within the limit and returns, so the recursion ends there.
void NewCalendarDialog::limitDescription()
{
    const int length = m_describeEdit->toPlainText().size();
    if (length <= kDescriptionLimit)
        return;
    // The surplus just before the cursor goes, so an overflowing paste keeps
    // the part that fits.
    const int surplus = length - kDescriptionLimit;
    QTextCursor cursor = m_describeEdit->textCursor();
    // Example: 195 characters and a paste of 20 at position 100 give length 215, cursor 120 and
    // surplus 15. Characters 105 to 119 go, and the first five pasted ones stay.
    const int end = cursor.position();
    const int start = qMax(0, end - surplus);
    cursor.setPosition(start);
    cursor.setPosition(start + surplus, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // textCursor() returned a copy, so the edited cursor has to be set back for the widget to use
    // its position.
    m_describeEdit->setTextCursor(cursor);
}

bool NewCalendarDialog::save()
{
    m_record->name = m_nameEdit->text();
    m_record->description = m_describeEdit->toPlainText();
    // No ticked box means load() met a colour outside the table; the record then keeps the colour
    // it came with.
    if (QAbstractButton *box = m_colorGroup->checkedButton())
        m_record->color = m_colorMap.value(box->objectName());
    ICalendar *calendar = ICalendar::instance();
    // Asked before anything is sent to the calendar core. A false result makes both callers, the
    // button slot and the closing question, leave the dialog open.
    if (calendar->hasSameNameCalendar(m_id, m_record->name)) {
        Messagebox::warning(tr("tips"), tr("the calendar has existed"), QMessageBox::Ok);
        return false;
    }
    // The same id plays two parts: in an edit it names the calendar itself, otherwise the group
    // under which the new calendar is added.
    if (m_mode == EditMode) {
        m_record->nodeId = m_id;
        calendar->modifyCalendar(m_record);
    } else {
        m_record->parentId = m_id;
        calendar->addCalendar(m_record);
    }
    rememberState();
    return true;
}

// A successful save() has reset the baseline, so close() goes through without asking.
void NewCalendarDialog::slotSaveSettings()
{
    if (save())
        close();
}

// Text counts by its modified flag, so typing a letter and deleting it by hand still counts as a
// change. The colour counts by id: going from box 0 to box 4 and back to 0 does not.
bool NewCalendarDialog::changed() const
{
    return m_nameEdit->isModified() || m_describeEdit->document()->isModified()
        || m_colorGroup->checkedId() != m_rememberedColor;
}

// closeEvent() never calls back into reject(), so the two cannot loop.
void NewCalendarDialog::reject()
{
    close();
}

void NewCalendarDialog::closeEvent(QCloseEvent *event)
{
    askBeforeClosing(event);
    // A closing dialog is deleted later; until then open() must not hand it out.
    if (event->isAccepted())
        registry().removeAll(this);
}

// Decides only through the event's accepted flag, which closeEvent() reads afterwards to take the
// dialog off the list.
void NewCalendarDialog::askBeforeClosing(QCloseEvent *event)
{
    if (!changed()) {
        event->accept();
        return;
    }
    const QMessageBox::StandardButton answer =
        Messagebox::question(tr("tips"), tr("The content had changed,if save?"),
                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Cancel) {
        event->ignore();
    } else if (answer == QMessageBox::Save) {
        // The disabled buttons do not cover this path: the user can clear the name, close the
        // window and answer Save. The same trimmed test is therefore repeated here.
        if (m_nameEdit->text().trimmed().isEmpty()) {
            Messagebox::warning(tr("tips"), tr("the calendar name must not empty"), QMessageBox::Ok);
            event->ignore();
            return;
        }
        // Closed only once saved: a name in use keeps the dialog and the edits.
        event->setAccepted(save());
    } else {
        event->accept();
    }
}
