// The folder dialogs: naming and picking folders, and the delete question.
#include "browse/FileDialog.h"

#include "browse/MailFolderModel.h"
#include "browse/MailFolderView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds one dialog in five variants from a table row picked by mode; the row decides whether a
// name field, a folder tree or both appear. Edits in the field and changes in the tree lead to one
// check that sets Ok. That check asks the same method callers use for the chosen folder, so a
// refused row both disables Ok and reads as -1. Callers run the dialog, then read name and folder
// while it still exists. The delete question at the end is a separate dialog with fixed positions.
struct ModeText {
    const char *title;
    const char *treeLabel; // null: no tree
    bool hasName;
};

// Indexed directly by FileDialog::Mode, so the rows must keep the order of the enum: mode 3 reads
// the Move Mail row. QT_TRANSLATE_NOOP only marks the texts; translated() looks them up when a
// dialog is built.
const ModeText kModes[] = {
    {QT_TRANSLATE_NOOP("FileDialog", "New Folder"), QT_TRANSLATE_NOOP("FileDialog", "Select Parent Mail Folder:"), true},
    {QT_TRANSLATE_NOOP("FileDialog", "Select Folder"), QT_TRANSLATE_NOOP("FileDialog", "Select Mail Folder:"), false},
    {QT_TRANSLATE_NOOP("FileDialog", "Copy Mail"), QT_TRANSLATE_NOOP("FileDialog", "Select Copy Mail Folder:"), false},
    {QT_TRANSLATE_NOOP("FileDialog", "Move Mail"), QT_TRANSLATE_NOOP("FileDialog", "Select Move Dest Mail Folder:"),
     false},
    {QT_TRANSLATE_NOOP("FileDialog", "Rename Folder"), nullptr, true},
};

// A mode outside 0 to 4 gets the SelectFolder row, so 7 or -1 reads row 1 and not beyond the
// table.
const ModeText &textOf(int mode)
{
    return kModes[mode >= FileDialog::NewFolder && mode <= FileDialog::RenameFolder ? mode : FileDialog::SelectFolder];
}

QString translated(const char *text)
{
    return QCoreApplication::translate("FileDialog", text);
}

} // namespace

// The title is chosen from the raw mode because m_mode is not set yet when the base is built; both
// apply the same range check, so they agree.
FileDialog::FileDialog(int mode, const QModelIndex &current, const QModelIndex &root, QWidget *parent)
    : Dialog(translated(textOf(mode).title), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, parent)
    , m_mode(mode >= NewFolder && mode <= RenameFolder ? mode : SelectFolder)
{
    const ModeText &text = textOf(m_mode);
    if (m_mode == RenameFolder)
        setObjectName(QStringLiteral("RenameMailFolder"));

    auto *layout = new QVBoxLayout(contentWidget());
    layout->setSpacing(0);
    layout->setContentsMargins(20, 10, 10, 20);
    if (text.hasName) {
        m_nameEdit = new QLineEdit;
        m_nameEdit->setObjectName(QStringLiteral("m_nameEdit"));
        // Word characters of any script: without the Unicode option \w would
        // take ASCII only and Chinese names could not be typed.
        m_nameEdit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\w{1,14}"), QRegularExpression::UseUnicodePropertiesOption), this));
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->setContentsMargins(0, 0, 0, 30);
        row->addWidget(new QLabel(tr("New Mail Folder Name:")));
        row->addWidget(m_nameEdit, 1);
        layout->addLayout(row);
        // The validator stops a fifteenth character but lets the field be emptied again, so Ok has
        // to be checked after each edit.
        connect(m_nameEdit, &QLineEdit::textChanged, this, &FileDialog::updateOkButton);
    }
    if (text.treeLabel) {
        m_tree = new MailFolderView(root);
        m_tree->setObjectName(QStringLiteral("m_mailFolder"));
        if (m_mode == NewFolder)
            m_tree->setSystemFolderSelectable(false);
        else
            m_tree->setAccountSelectable(false);
        m_tree->expandAll();
        layout->addWidget(new QLabel(translated(text.treeLabel)));
        layout->addWidget(m_tree, 1);
        connect(m_tree, &TreeView::sigSelectionChanged, this, &FileDialog::updateOkButton);
        if (current.isValid())
            m_tree->setCurrentIndex(current);
        // Wide enough for the longest name of the tree (a long account name).
        resize(std::max(420, layout->contentsMargins().left() + m_tree->namesWidth() +
                                 layout->contentsMargins().right() + 2),
               460);
    } else {
        resize(420, 200);
    }
    // Ok starts as the rule says in every mode: a picker accepted before a
    // usable folder was chosen would hand -1 to its caller.
    updateOkButton();
}

// Filters the tree's own answer by mode: a new folder's parent must not lie in a system folder's
// subtree, while the other tree modes refuse account rows. Without a current row neither test
// applies and the tree's id is passed on.
int FileDialog::selectedFolderId() const
{
    if (!m_tree)
        return -1;
    const int id = m_tree->selectedFolderId();
    const QModelIndex current = m_tree->currentIndex();
    if (m_mode == NewFolder) {
        if (current.isValid() && current.data(MailFolderModel::InSystemSubtreeRole).toBool())
            return -1;
    } else if (current.isValid() && current.data(MailFolderModel::IsAccountFolderRole).toBool()) {
        return -1;
    }
    return id;
}

void FileDialog::setCurrentFolder(int id)
{
    if (!m_tree)
        return;
    m_tree->setCurrentIndex(MailFolderModel::instance()->findFolder(id, QModelIndex()));
    updateOkButton();
}

QString FileDialog::folderName() const
{
    return m_nameEdit ? m_nameEdit->text().trimmed() : QString();
}

void FileDialog::updateOkButton()
{
    // A part the mode does not show counts as satisfied, so RenameFolder depends on the name alone
    // and MoveMail on the folder alone.
    const bool nameOk = !m_nameEdit || !m_nameEdit->text().isEmpty();
    const bool folderOk = !m_tree || selectedFolderId() != -1;
    if (QPushButton *ok = button(QMessageBox::Ok))
        ok->setEnabled(nameOk && folderOk);
}

DeleteDialog::DeleteDialog(QWidget *parent, const QString &folderName)
    : Dialog(tr("tip"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, parent)
{
    QWidget *area = contentWidget();
    area->setFixedSize(550, 250);
    auto *picture = new QLabel(area);
    picture->setPixmap(QPixmap(QStringLiteral(":/rs/mainframe/icon_warning.png")));
    picture->move(30, 47);
    auto *question = new QLabel(tr("Do you want to Delete ") + folderName + tr("and its child folder)?"), area);
    // Plain text keeps a folder name that contains markup characters from being rendered as rich
    // text.
    question->setTextFormat(Qt::PlainText);
    question->move(100, 45);
    (new QLabel(tr("Its mail will:"), area))->move(96, 79);
    // Both radio buttons share one parent, which makes them exclude each other; moving the mail is
    // the initial choice.
    auto *move = new QRadioButton(tr("Move to Inbox"), area);
    move->setObjectName(QStringLiteral("m_moveButton"));
    move->setChecked(true);
    move->move(216, 77);
    auto *remove = new QRadioButton(tr("Delete together"), area);
    remove->setObjectName(QStringLiteral("m_deleteButton"));
    remove->move(216, 110);
}
