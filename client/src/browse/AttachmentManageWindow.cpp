/*
 * Fills a folder tree, a table and command buttons from one table model that holds the attachments
 * of a single folder. A folder change or a search text resets the model, after which the title and
 * the button states are worked out anew from its rows. The commands go the other way: selected
 * rows are sorted, turned into attachment records by the model, and written out as files through
 * the mail facade, whose paths go on to the opener, the save functions or a new mail. Widgets must
 * exist before they are laid out or connected, and the model must be on the view before its header
 * sections and selection model are used.
 */
#include "browse/AttachmentManageWindow.h"

#include "browse/AttachmentList.h"
#include "browse/MailFolderModel.h"
#include "browse/MailFolderView.h"
#include "browse/MailReaderWindow.h"
#include "compose/MailWriterWindow.h"

#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/QssWidget.h"
#include "basewidgets/SearchEdit.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"
#include "basewidgets/WidgetUtil.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Serves both as the first size of the window and as the base of the splitter's shares, so a
// change here moves the upper bound of the tree's width too.
const QSize kWindowSize(1000, 640);
constexpr int kLeastTreeWidth = 220;

// A composed mail's rows hold the attached file's whole path.
QString shownName(const QString &name)
{
    // Only a leading slash marks a path: "/home/u/a.pdf" is shown as "a.pdf", while a name such as
    // "a/b.pdf" stays as it is.
    return name.startsWith(QLatin1Char('/')) ? QFileInfo(name).fileName() : name;
}

} // namespace

AttachmentTableModel::AttachmentTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// Reads the list afresh on each call, so callers compare with folder() first. The filter text
// survives the change and is applied to the new folder at once. An id of zero or less leaves the
// table empty.
void AttachmentTableModel::setFolder(int folderId)
{
    beginResetModel();
    m_folder = folderId;
    m_all = folderId > 0 ? IMail::instance()->folderAttachments(folderId) : std::vector<FolderAttachment>();
    applyFilter();
    endResetModel();
}

void AttachmentTableModel::setFilter(const QString &text)
{
    // A reset, not row removals: the views drop their selection and indexes, which would point at
    // other attachments once m_shown is rebuilt.
    beginResetModel();
    m_filter = text.trimmed();
    applyFilter();
    endResetModel();
}

// Rebuilds m_shown from m_all in the same order. With the names "a.pdf", "b.txt" and "c.PDF" and
// the filter "pdf", m_shown becomes 0, 2, so table row 1 stands for m_all[2]. It changes the row
// count without telling the views, so it must run between beginResetModel and endResetModel.
void AttachmentTableModel::applyFilter()
{
    m_shown.clear();
    for (int i = 0; i < int(m_all.size()); ++i)
        if (m_filter.isEmpty() || shownName(m_all[size_t(i)].name).contains(m_filter, Qt::CaseInsensitive))
            m_shown.push_back(i);
}

// The row is not checked: it must lie between 0 and rowCount() - 1. The reference points into
// m_all and holds until the next setFolder, while a new filter leaves it valid.
const FolderAttachment &AttachmentTableModel::attachment(int row) const
{
    return m_all[size_t(m_shown[size_t(row)])];
}

int AttachmentTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent has to answer zero, as Qt asks of flat models.
    return parent.isValid() ? 0 : int(m_shown.size());
}

int AttachmentTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AttachmentTableModel::data(const QModelIndex &index, int role) const
{
    // An index kept from before a reset can lie past the rows of a shorter list; attachment()
    // would then read outside m_shown.
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const FolderAttachment &a = attachment(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn: return shownName(a.name);
        case SubjectColumn: return a.subject;
        case SenderColumn: return a.sender;
        case TimeColumn: return a.time.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        case SizeColumn: return GetHumanSize(a.size);
        default: return QVariant();
        }
    case Qt::ToolTipRole:
        // The column may cut a long name, so the tooltip gives it in full.
        return index.column() == NameColumn ? shownName(a.name) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == SizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    // The mail id and the index together name one attachment; filesOf passes the same pair to
    // GetAttachment. SizeRole gives the bare number, where the size column gives readable text.
    case MailIdRole: return a.mailId;
    case IndexRole: return a.index;
    case SizeRole: return a.size;
    default: return QVariant();
    }
}

QVariant AttachmentTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn: return tr("Attachment Name");
    case SubjectColumn: return tr("Subject of Mail");
    case SenderColumn: return tr("Sender");
    case TimeColumn: return tr("Time");
    case SizeColumn: return tr("Size");
    default: return QVariant();
    }
}

AttachmentTableView::AttachmentTableView(QWidget *parent) : QTableView(parent) {}

// The order of the steps counts: the builders and connectCommands use the pointers createWidgets
// sets, and showFolder comes last so that the tree's selection signal already reaches its handler.
// The two builders may run in either order, since they share no widget.
AttachmentManageWindow::AttachmentManageWindow(QWidget *parent) : StretchWidget(parent)
{
    setObjectName(QStringLiteral("AttachmentManageWindow"));
    m_titleBar = new TitleBar(this, TitleBar::WindowParts, 10);
    m_titleBar->setLeftTitle(tr("Attachment Manage"));
    setWindowTitle(tr("Attachment Manage"));
    createWidgets();
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/attachmentmanagewindow.qss")));
    layOut(buildToolBar(), buildTable());
    connectCommands();

    // It opens on the folder the main window shows.
    IMailList *list = IMailList::instance();
    // Without a mail list the id is -1, which matches the model's first state: nothing is read,
    // and the call only sets the buttons.
    showFolder(list ? list->currentMailFolder() : -1);
}

// The command buttons, the folder tree, the table and its title and search.
void AttachmentManageWindow::createWidgets()
{
    // Each row holds the address of a member pointer, so the loop below can fill the members
    // themselves. QT_TR_NOOP only marks the text for translation; tr() looks it up when the button
    // is made.
    const struct {
        QPushButton **button;
        const char *name;
        const char *text;
    } buttons[] = {
        {&m_openButton, "m_openButton", QT_TR_NOOP("Open")},
        {&m_saveButton, "m_saveButton", QT_TR_NOOP("Save")},
        {&m_forwardButton, "m_forwardButton", QT_TR_NOOP("Forward")},
        {&m_deleteAttachmentButton, "m_deleteAttachmentButton", QT_TR_NOOP("Delete Attachment")},
        {&m_openMailButton, "m_openMailButton", QT_TR_NOOP("Open Mail")},
    };
    // Without a focus policy, a click on a button leaves the keyboard focus where it was, such as
    // in the table or the search field.
    for (const auto &b : buttons) {
        *b.button = new QPushButton(tr(b.text));
        (*b.button)->setObjectName(QString::fromLatin1(b.name));
        (*b.button)->setFocusPolicy(Qt::NoFocus);
    }
    m_saveButton->setToolTip(tr("Saves the selected attachments, or all shown when none is selected"));
    // A stored mail is kept whole, as its server holds it: the core removes
    // no single attachment from it, so the command stays in its place, off.
    m_deleteAttachmentButton->setEnabled(false);
    m_deleteAttachmentButton->setToolTip(
        tr("An attachment cannot be deleted from a received mail: the mail is kept whole, as its server holds it."));
    m_folderView = new MailFolderView(QModelIndex(), false);
    m_tableTitleLabel = new QLabel;
    m_tableTitleLabel->setObjectName(QStringLiteral("m_tableTitleLabel"));
    m_searchEdit = new SearchEdit(tr("Find by name"));
    m_searchEdit->setObjectName(QStringLiteral("m_searchEdit"));
    m_tableView = new AttachmentTableView;
    m_model = new AttachmentTableModel(m_tableView);
    m_tableView->setModel(m_model);
    // selectedRows() of the selection model reports only rows selected across all columns, so
    // whole-row selection is what lets one click count as a chosen attachment.
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setShowGrid(false);
    m_tableView->setWordWrap(false);
    // Cutting in the middle keeps the end of a long file name, and so its suffix, in sight.
    m_tableView->setTextElideMode(Qt::ElideMiddle);
    QHeaderView *header = m_tableView->horizontalHeader();
    // This sets the mode of all sections, so it must come before the two exceptions below or it
    // would undo them. The sections exist only because the model was set earlier.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(AttachmentTableModel::NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(AttachmentTableModel::SubjectColumn, QHeaderView::Stretch);
    // The three fixed columns start at 180 + 130 + 80 = 390 pixels; the name and the subject share
    // what remains of the table's width.
    header->resizeSection(AttachmentTableModel::SenderColumn, 180);
    header->resizeSection(AttachmentTableModel::TimeColumn, 130);
    header->resizeSection(AttachmentTableModel::SizeColumn, 80);
    header->setHighlightSections(false);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(26);
}

// The row of command buttons above the folder tree and the table.
QWidget *AttachmentManageWindow::buildToolBar()
{
    auto *toolbar = new QssWidget;
    toolbar->setObjectName(QStringLiteral("toolbarWidget"));
    auto *tools = new QHBoxLayout(toolbar);
    tools->setSpacing(0);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->addSpacing(20);
    tools->addWidget(m_openButton);
    tools->addSpacing(20);
    tools->addWidget(m_saveButton);
    tools->addSpacing(20);
    tools->addWidget(m_forwardButton);
    tools->addSpacing(20);
    tools->addWidget(MakeSeparator());
    tools->addSpacing(20);
    tools->addWidget(m_deleteAttachmentButton);
    tools->addSpacing(20);
    tools->addWidget(MakeSeparator());
    tools->addSpacing(20);
    tools->addWidget(m_openMailButton);
    tools->addStretch();
    return toolbar;
}

// The table with its title and search field, on its framed background.
QWidget *AttachmentManageWindow::buildTable()
{
    // The widgets are made without a parent here; the layouts and the splitter take them over once
    // they hang on the window, which then deletes them.
    auto *background = new QssWidget;
    background->setObjectName(QStringLiteral("attachmentBackgroundWidget"));
    auto *backgroundLayout = new QVBoxLayout(background);
    backgroundLayout->setSpacing(0);
    backgroundLayout->setContentsMargins(0, 8, 8, 8);
    auto *table = new QssWidget;
    table->setObjectName(QStringLiteral("attachmentTable"));
    backgroundLayout->addWidget(table);
    auto *tableLayout = new QVBoxLayout(table);
    tableLayout->setSpacing(0);
    tableLayout->setContentsMargins(1, 1, 1, 1);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    row->addWidget(m_tableTitleLabel);
    row->addStretch();
    row->addWidget(m_searchEdit);
    tableLayout->addLayout(row);
    tableLayout->addWidget(m_tableView);
    return background;
}

// The title bar, the tool bar, and the folder tree beside the table.
void AttachmentManageWindow::layOut(QWidget *toolbar, QWidget *background)
{
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(m_folderView);
    splitter->addWidget(background);
    // Index 1 is the table's side, added second: it gets the extra width when the window grows.
    splitter->setStretchFactor(1, 1);
    // The folder tree as wide as its longest name asks (a long account name
    // among them), within half the window; the table takes the rest.
    const int tree = std::clamp(m_folderView->namesWidth(), kLeastTreeWidth, kWindowSize.width() / 2);
    splitter->setSizes({tree, kWindowSize.width() - tree});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(toolbar);
    layout->addWidget(splitter);
    resize(kWindowSize);
}

// What the folder tree, the search, the table and the buttons do.
void AttachmentManageWindow::connectCommands()
{
    connect(m_folderView, &TreeView::sigSelectionChanged, this, [this] {
        const int folder = m_folderView->selectedFolderId();
        // A signal for the folder already shown must not reset the model, as that would read the
        // attachments again and drop the table's selection.
        if (folder != m_model->folder()) {
            m_model->setFolder(folder);
            updateTitle();
            updateCommands();
        }
    });
    connect(m_searchEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The title and the buttons follow the model because they count its rows. They are
        // refreshed by hand since a model reset clears the selection without sending
        // selectionChanged.
        m_model->setFilter(text);
        updateTitle();
        updateCommands();
    });
    // setModel gives the view a new selection model, so this connection has to be made after it; a
    // later setModel would leave it on the old one.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AttachmentManageWindow::updateCommands);
    connect(m_tableView, &QAbstractItemView::doubleClicked, this, &AttachmentManageWindow::open);
    connect(m_openButton, &QPushButton::clicked, this, &AttachmentManageWindow::open);
    connect(m_saveButton, &QPushButton::clicked, this, &AttachmentManageWindow::save);
    connect(m_forwardButton, &QPushButton::clicked, this, &AttachmentManageWindow::forward);
    connect(m_openMailButton, &QPushButton::clicked, this, &AttachmentManageWindow::openMail);
}

AttachmentManageWindow::~AttachmentManageWindow() = default;

// Moving the tree to the row can already load the folder through the selection handler; the
// comparison below then finds nothing left to do. It still loads a folder that has no row in the
// tree.
void AttachmentManageWindow::showFolder(int folderId)
{
    const QModelIndex row = MailFolderModel::instance()->findFolder(folderId);
    if (row.isValid())
        m_folderView->setCurrentIndex(row);
    if (m_model->folder() != folderId) {
        m_model->setFolder(folderId);
        updateTitle();
    }
    // Outside the condition, so that the buttons get their right state even when the folder is
    // unchanged, as at the first call with -1.
    updateCommands();
}

void AttachmentManageWindow::updateTitle()
{
    const int folder = m_model->folder();
    const QString name = folder > 0 ? IMailFolder::Instance()->shownName(folder) : QString();
    const int count = m_model->rowCount();
    // No folder or no name leaves the title blank, rather than a count without a subject.
    if (name.isEmpty())
        m_tableTitleLabel->clear();
    else
        m_tableTitleLabel->setText(count == 1 ? tr("%1: 1 attachment").arg(name)
                                              : tr("%1: %2 attachments").arg(name).arg(count));
}

void AttachmentManageWindow::updateCommands()
{
    const bool selected = !selectedRows().isEmpty();
    for (QPushButton *button : {m_openButton, m_forwardButton, m_openMailButton})
        button->setEnabled(selected);
    // Saving needs rows but no selection, since save() takes all shown rows when none is selected.
    m_saveButton->setEnabled(m_model->rowCount() > 0);
}

QList<int> AttachmentManageWindow::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model gives the rows in no promised order. Sorting makes files go out in table
    // order and makes the first row the topmost one: rows picked as 5, then 2 come back as 2, 5.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The result can be shorter than the rows, so a path's position does not tell its row. Callers
// compare the two sizes to learn that something failed.
QStringList AttachmentManageWindow::filesOf(const QList<int> &rows) const
{
    QStringList paths;
    IMail *mail = IMail::instance();
    for (int row : rows) {
        const FolderAttachment &a = m_model->attachment(row);
        const QString path = mail->GetAttachment(a.mailId, a.index);
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

void AttachmentManageWindow::open()
{
    const QList<int> rows = selectedRows();
    // Serves both the button and a double click; with no row or several rows selected nothing is
    // opened.
    if (rows.size() != 1)
        return;
    const QStringList paths = filesOf(rows);
    if (paths.isEmpty()) {
        Messagebox::warning(tr("Open"), tr("The attachment could not be read from its mail."), QMessageBox::Ok,
                            QMessageBox::Ok, this);
        return;
    }
    AttachmentList::openWithDesktop(paths.first(), this);
}

// The selected attachments; with none selected, every shown one.
void AttachmentManageWindow::save()
{
    QList<int> rows = selectedRows();
    // Must be taken before the loop fills the rows, as it also decides below how the files are
    // saved.
    const bool all = rows.isEmpty();
    for (int row = 0; all && row < m_model->rowCount(); ++row)
        rows << row;
    const QStringList paths = filesOf(rows);
    // The warning does not end the command: the files that could be read are still passed on.
    if (paths.size() < rows.size())
        Messagebox::warning(tr("Save"), tr("Some attachments could not be read from their mail."), QMessageBox::Ok,
                            QMessageBox::Ok, this);
    // All of them go into a folder even when there is one: no file was named.
    if (all)
        SaveInto(paths);
    else
        SaveAs(paths);
}

void AttachmentManageWindow::forward()
{
    // With nothing selected or nothing readable the list is empty, and no mail window is made.
    const QStringList paths = filesOf(selectedRows());
    if (paths.isEmpty())
        return;
    if (MailWriterWindow *writer = MailWriterWindow::createWindowWithAttachments(paths)) {
        writer->showMaximized();
        writer->activateWindow();
    }
}

void AttachmentManageWindow::openMail()
{
    const QList<int> rows = selectedRows();
    // Several rows may belong to different mails; the topmost selected one decides which mail is
    // shown.
    if (!rows.isEmpty())
        MailReaderWindow::showMail(m_model->attachment(rows.first()).mailId);
}
