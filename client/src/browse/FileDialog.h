#pragma once
// The small folder dialog of the program: names a new folder (and picks its
// parent), names a folder anew, or picks a folder (for a filter rule, or as
// the destination of copied or moved mail). Ok is enabled only while the
// input is usable: a name of 1 to 14 word characters where one is asked, and
// a folder the mode accepts where a tree is shown. exec() gives 1024 (Ok)
// when accepted.
//
//   FileDialog dialog(FileDialog::MoveMail, account, account, this);
//   if (dialog.exec() == QMessageBox::Ok) move(dialog.selectedFolderId());

#include "basewidgets/Dialog.h"

#include <QModelIndex>

class MailFolderView;
class QLineEdit;

class FileDialog : public Dialog {
    Q_OBJECT
public:
    enum Mode {
        NewFolder = 0,    // name + parent (not in a system folder's subtree)
        SelectFolder = 1, // a folder, not an account
        CopyMail = 2,     // as 1
        MoveMail = 3,     // as 1
        RenameFolder = 4, // name only
    };

    // `current` and `root` are rows of MailFolderModel: the tree shows the
    // account of `root` (every account when it is invalid) with `current`
    // as its current row.
    FileDialog(int mode, const QModelIndex &current, const QModelIndex &root, QWidget *parent = nullptr);

    int mode() const { return m_mode; }
    // The chosen folder; -1 without a tree or when the choice is refused.
    int selectedFolderId() const;
    // Makes folder `id` the tree's current row (modes with a tree).
    void setCurrentFolder(int id);
    // The typed name, trimmed; empty without a name field.
    QString folderName() const;

    QLineEdit *nameEdit() const { return m_nameEdit; }
    MailFolderView *folderView() const { return m_tree; }

private:
    void updateOkButton();

    const int m_mode;
    QLineEdit *m_nameEdit = nullptr;
    MailFolderView *m_tree = nullptr;
};

// A question whether to delete a folder with its subfolders, and what to do
// with its mail. Kept for the dialogs' set; the folder tree refuses to delete
// a folder that holds mail or subfolders instead of asking this.
class DeleteDialog : public Dialog {
    Q_OBJECT
public:
    DeleteDialog(QWidget *parent, const QString &folderName);
};
