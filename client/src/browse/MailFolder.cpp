// The left pane's folder tree: selection, the folder actions and their
// handlers, the context menu, the neighbour selection and the restore.
// Built once per edition (client/CMakeLists.txt): the USB-disk edition's
// menus offer only the account's receive and settings, and it has no
// "Mark all readed".
#include "browse/MailFolder.h"

#include "browse/FileDialog.h"
#include "browse/MailFolderDelegate.h"
#include "browse/MailFolderModel.h"
#include "services/ShellServices.h"

#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"
#include "kelvane/NotifyCodes.h"

#include "basewidgets/Action.h"
#include "basewidgets/FileChooser.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Drives the mail list and the shared folder actions from the tree's current row. Each selection
// change remembers a neighbouring folder, tells IMailList which folder to show and then sets which
// actions are enabled. The handlers those actions trigger read the current row again, ask the user
// where needed and hand the work to IMailFolder or MailFolderModel. After a deletion the
// remembered neighbour is selected. The starting folder is restored once per showing of the
// window, and a model reset retries only while that has not succeeded.
const char kCurrentFolderKey[] = "MailFolder_CURRENTINDEX";

void enable(ActionType_e action, bool on)
{
    Action(action)->setEnabled(on);
}

int folderIdOf(const QModelIndex &index)
{
    const QVariant id = index.data(MailFolderModel::FolderIdRole);
    // A row without an id must give -1, because toInt() on an invalid variant would give 0, which
    // could pass for a folder id.
    return id.isValid() ? id.toInt() : -1;
}

bool role(const QModelIndex &index, int r)
{
    return index.data(r).toBool();
}

} // namespace

MailFolder::MailFolder(QWidget *parent)
    : TreeView(kNotifyFolderTree, kFolderTreeChanged, false, parent), m_prefix(QStringLiteral("     "))
{
    setObjectName(QStringLiteral("mailFolder"));
    setItemDelegate(new MailFolderDelegate(this));
    setModel(MailFolderModel::instance());
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/mailfolder.qss")));

    connect(this, &TreeView::sigSelectionChanged, this, &MailFolder::slotSelectionChanged);
    connect(Action(ActionNewFolder, tr("New folder")), &QAction::triggered, this, &MailFolder::newFolder);
    connect(Action(ActionRenameFolder, tr("Rename")), &QAction::triggered, this, &MailFolder::renameFolder);
    connect(Action(ActionDeleteFolder, tr("Delete")), &QAction::triggered, this, &MailFolder::deleteFolder);
#ifndef ORVANA_UDISK_EDITION
    connect(Action(ActionMarkFolderRead, tr("Mark all readed")), &QAction::triggered, this, &MailFolder::markAllRead);
#endif
    connect(Action(ActionClearFolder, tr("Clear folder")), &QAction::triggered, this, &MailFolder::clearFolder);
    connect(Action(ActionImportMail, tr("Import mail")), &QAction::triggered, this, &MailFolder::importMails);
    connect(this, &QAbstractItemView::pressed, this, &MailFolder::slotPopupMenu);
    // The deleted row is gone by the time its successor is wanted, so the choice relies on the id
    // stored at the last selection change.
    connect(this, &TreeView::sigItemDeleted, this, [this] { selectNeighbour(); });
    expandAll();
    // Nothing is selected until the window is shown (and none may be, without
    // an account): the folder commands start off.
    updateActions(QModelIndex());
}

MailFolder::~MailFolder() = default;

// Clearing the flag makes the restore run again even if a model reset before the window was shown
// has already done it.
void MailFolder::initAfterShown()
{
    m_restored = false;
    restoreCurrentFolder();
}

// The flag stays set through both the rebuild and the restore, so that selection changes in
// between do not replace the remembered neighbour.
void MailFolder::resetModel()
{
    m_resetting = true;
    TreeView::resetModel();
    restoreCurrentFolder();
    m_resetting = false;
}

// Tries the remembered folder first. If the setting is empty, is not a number or names no folder
// in the model, it takes the first top-level row that is not a usual folder and selects that row's
// first child, or the row itself when it has no children.
void MailFolder::restoreCurrentFolder()
{
    if (m_restored)
        return;
    const QString remembered = ShellServices::instance()->setting(QString::fromLatin1(kCurrentFolderKey));
    QModelIndex current;
    if (!remembered.isEmpty()) {
        // Without this flag a text that is no number would convert to 0 and be looked up as folder
        // 0.
        bool number = false;
        const int id = remembered.toInt(&number);
        if (number)
            current = MailFolderModel::folderIndex(id);
    }
    if (!current.isValid()) {
        QAbstractItemModel *m = model();
        QModelIndex account;
        for (int row = 0; row < m->rowCount() && !account.isValid(); ++row) {
            const QModelIndex candidate = m->index(row, 0);
            if (candidate.isValid() && !role(candidate, MailFolderModel::IsUsualFolderRole))
                account = candidate;
        }
        // No account yet: a later reset (an account added) tries again.
        if (!account.isValid())
            return;
        current = m->index(0, 0, account);
        if (!current.isValid())
            current = account;
    }
    setCurrentIndex(current);
    // Set only once a row was selected, so the early return above leaves the restore pending for
    // the next reset.
    m_restored = true;
}

void MailFolder::slotSelectionChanged()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        updateActions(current);
        // -1 tells the list that no folder is current, so it does not stay on the one selected
        // before.
        IMailList::instance()->setCurrentMailFolder(-1);
        return;
    }
    // The neighbour must be worked out while the current folder still exists, since after its
    // deletion its row and siblings can no longer be asked.
    if (!m_resetting)
        updateNeighbour(current);
    IMailList::instance()->setCurrentMailFolder(folderIdOf(current));
    updateActions(current);
}

// Sets the general rule for each action first, then switches off what the kind of row forbids. The
// order matters: a usual folder or an account returns before the system folder test. An account,
// for example, loses rename, delete, mark read and import, but keeps rules, and keeps clearing if
// its mail count is not 0.
void MailFolder::updateActions(const QModelIndex &current)
{
    if (!current.isValid()) {
        for (ActionType_e action : {ActionNewFolder, ActionRenameFolder, ActionDeleteFolder, ActionMarkFolderRead,
                                    ActionClearFolder, ActionImportMail, ActionRules})
            enable(action, false);
        return;
    }
    const int id = folderIdOf(current);
    enable(ActionNewFolder, IMailFolder::Instance()->canNewChildFolder(id));
    enable(ActionRenameFolder, true);
    enable(ActionDeleteFolder, true);
    enable(ActionRules, true);
    enable(ActionMarkFolderRead, current.data(MailFolderModel::UnreadCountRole).toInt() != 0);
    enable(ActionClearFolder, current.data(MailFolderModel::MailCountRole).toInt() != 0);
    enable(ActionImportMail, true);
    // Reset on each valid selection, so the label changed below for a spam folder does not stay
    // when another folder is chosen.
    Action(ActionSpam, m_prefix + tr("Spam"));

    if (role(current, MailFolderModel::IsUsualFolderRole)) {
        for (ActionType_e action : {ActionRenameFolder, ActionDeleteFolder, ActionClearFolder, ActionImportMail, ActionRules})
            enable(action, false);
        return;
    }
    if (role(current, MailFolderModel::IsAccountFolderRole)) {
        for (ActionType_e action : {ActionRenameFolder, ActionDeleteFolder, ActionMarkFolderRead, ActionImportMail})
            enable(action, false);
        return;
    }
    if (role(current, MailFolderModel::IsSystemFolderRole)) {
        enable(ActionRenameFolder, false);
        enable(ActionDeleteFolder, false);
        if (!role(current, MailFolderModel::IsTrashRole) && role(current, MailFolderModel::IsSpamRole))
            Action(ActionSpam, m_prefix + tr("Non Spam"));
    }
}

// Prefers the row below and takes the one above only for the last row: of 4 siblings, row 1
// remembers row 2 and row 3 also remembers row 2. An only child remembers its parent, and a single
// top-level row remembers -1. The id is stored, not the index, because an index does not survive a
// rebuild of the model.
void MailFolder::updateNeighbour(const QModelIndex &current)
{
    const QModelIndex parent = current.parent();
    const int rows = model()->rowCount(parent);
    if (rows > 1) {
        const int row = current.row() == rows - 1 ? current.row() - 1 : current.row() + 1;
        m_neighbourId = folderIdOf(model()->index(row, 0, parent));
    } else if (rows == 1) {
        m_neighbourId = parent.isValid() ? folderIdOf(parent) : -1;
    }
}

void MailFolder::selectNeighbour()
{
    // If the remembered folder cannot be found, the selection stays as the tree left it.
    const QModelIndex neighbour = MailFolderModel::folderIndex(m_neighbourId);
    if (neighbour.isValid())
        setCurrentIndex(neighbour);
}

void MailFolder::mousePressEvent(QMouseEvent *event)
{
    // QGuiApplication::mouseButtons sees only presses that came through the
    // window system; the press itself says which button it was.
    m_pressedButton = event->button();
    TreeView::mousePressEvent(event);
    // The base handler emits pressed while it runs, so slotPopupMenu sees the button; clearing it
    // afterwards keeps a later pressed signal from being taken for a right click.
    m_pressedButton = Qt::NoButton;
}

void MailFolder::slotPopupMenu(const QModelIndex &index)
{
    if (m_pressedButton != Qt::RightButton && !(QGuiApplication::mouseButtons() & Qt::RightButton))
        return;
    std::unique_ptr<QMenu> menu = contextMenu(index);
    if (!menu->actions().isEmpty())
        menu->exec(QCursor::pos());
}

// Gives an empty menu, not null, when there is nothing to offer, and the caller then shows none.
// Entries made from text belong to the menu and go with it, while the shared actions are only
// listed in it and keep the enabled state set by updateActions.
std::unique_ptr<QMenu> MailFolder::contextMenu(const QModelIndex &index)
{
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("mailFolderMenu"));
    if (!index.isValid() || role(index, MailFolderModel::IsUsualFolderRole))
        return menu;
#ifdef ORVANA_UDISK_EDITION
    if (role(index, MailFolderModel::IsAccountFolderRole)) {
        menu->addAction(tr("receive mail"), this, &MailFolder::sigReceiveMail);
        menu->addAction(tr("account setting"), this, &MailFolder::sigAccountSetting);
    } else if (!role(index, MailFolderModel::IsSystemFolderRole) && !role(index, MailFolderModel::IsUserFolderRole)) {
        menu->addAction(Action(ActionNewFolder));
        menu->addAction(Action(ActionRenameFolder));
        menu->addAction(Action(ActionDeleteFolder));
        menu->addSeparator();
        menu->addAction(Action(ActionImportMail));
    }
#else
    if (role(index, MailFolderModel::IsAccountFolderRole)) {
        menu->addAction(tr("receive mail"), this, &MailFolder::sigReceiveMail);
        menu->addAction(Action(ActionNewFolder));
        menu->addAction(tr("account setting"), this, &MailFolder::sigAccountSetting);
    } else if (role(index, MailFolderModel::IsSystemFolderRole)) {
        menu->addAction(Action(ActionMarkFolderRead));
        menu->addAction(Action(ActionImportMail));
    } else {
        menu->addAction(Action(ActionNewFolder));
        menu->addAction(Action(ActionRenameFolder));
        menu->addAction(Action(ActionDeleteFolder));
        menu->addSeparator();
        menu->addAction(Action(ActionMarkFolderRead));
        menu->addAction(Action(ActionImportMail));
    }
#endif
    return menu;
}

// Asks until a name is given or the user cancels either the dialog or the question; an empty
// result means cancelled. Each round builds a new dialog, so it starts with an empty name field.
// parentId may be null and is written only together with a returned name.
QString MailFolder::askName(int mode, const QString &emptyText, int *parentId)
{
    const QModelIndex current = currentIndex();
    for (;;) {
        const bool withTree = mode == FileDialog::NewFolder;
        // Only the new folder mode has a tree, which is limited to the account of the current
        // folder; renaming passes invalid indexes.
        FileDialog dialog(mode, withTree ? current : QModelIndex(),
                          withTree ? MailFolderModel::accountIndex(folderIdOf(current)) : QModelIndex(), this);
        if (dialog.exec() != QMessageBox::Ok)
            return QString();
        const QString name = dialog.folderName();
        if (!name.isEmpty()) {
            if (parentId)
                *parentId = dialog.selectedFolderId();
            return name;
        }
        if (Messagebox::question(tr("tip"), emptyText, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return QString();
    }
}

void MailFolder::newFolder()
{
    // Stays -1 if the dialog is cancelled or gives no usable parent, and Add is then not called.
    int parentId = -1;
    const QString name = askName(FileDialog::NewFolder, tr("Please enter the name of the new folder."), &parentId);
    if (!name.isEmpty() && parentId != -1)
        IMailFolder::Instance()->Add(parentId, name);
}

void MailFolder::renameFolder()
{
    // Read before the dialog opens, so the new name goes to the folder that was current when the
    // command started.
    const int id = folderIdOf(currentIndex());
    const QString name = askName(FileDialog::RenameFolder, tr("Please enter the name of the folder."), nullptr);
    if (!name.isEmpty() && id != -1)
        IMailFolder::Instance()->Rename(id, name);
}

// Deletes only an empty folder, and does so without asking. Subfolders are tested first, so a
// folder holding both subfolders and mail gets the message about subfolders.
void MailFolder::deleteFolder()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    if (model()->rowCount(current) > 0) {
        Messagebox::critical(tr("Delete"), tr("Could not delete the folder that included sub folders."),
                             QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    if (current.data(MailFolderModel::MailCountRole).toInt() == 0) {
        MailFolderModel::deleteFolder(current);
        return;
    }
    Messagebox::critical(tr("Delete"), tr("Please delete the folder in the mail first, then delete this folder."),
                         QMessageBox::Ok, QMessageBox::Ok);
}

void MailFolder::markAllRead()
{
    MailFolderModel::markAllRead(currentIndex());
}

void MailFolder::clearFolder()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    // Mail in the trash and spam folders is removed for good, whereas other folders are emptied
    // into the deleted folder. That is why the two questions differ; both offer Cancel as the
    // default, so a stray Enter deletes nothing.
    if (role(current, MailFolderModel::IsTrashRole) || role(current, MailFolderModel::IsSpamRole)) {
        if (Messagebox::question(tr("tip"), tr("Are you sure you want to completely delete all the mails in this folder?"),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Ok)
            MailFolderModel::completelyClearFolder(current);
        return;
    }
    const QString text = tr("Are you sure you want to delete all the mails in this folder?") + QStringLiteral("\n")
        + tr("Mails will be moved to deleted folder.");
    if (Messagebox::question(tr("tip"), text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok)
        MailFolderModel::clearFolder(current);
}

void MailFolder::importMails()
{
    // Taken before the file chooser opens, so the import goes to the row that was current when the
    // command started.
    const QModelIndex current = currentIndex();
    const QStringList files =
        ChooseOpenFileNames(this, tr("Select one or more files to import"), QString(), QStringLiteral("mail (*.eml)"));
    MailFolderModel::importMails(files, current);
}
