#pragma once
// The folder tree of the left pane: shows MailFolderModel, tells the mail
// list which folder to show, keeps the shared folder actions (12 to 17, and
// 10 and 5's text) following the selected folder and handles them, offers
// them in a context menu, moves the selection to a neighbour when the
// selected folder is deleted, and selects the folder remembered from the
// last run (or the first account's inbox) once the main window is shown.
// Bound to the folder tree notification (2,3). GUI thread only.

#include "basewidgets/TreeView.h"

#include <memory>

class QMenu;

class MailFolder : public TreeView {
    Q_OBJECT
public:
    explicit MailFolder(QWidget *parent = nullptr);
    ~MailFolder() override;

    // Called once the main window is shown: restores the current folder.
    void initAfterShown();
    // The menu a right press on `index` shows (for tests too: not run here).
    std::unique_ptr<QMenu> contextMenu(const QModelIndex &index);
    // The folder selected should the selected folder go away; -1 for none.
    int neighbourId() const { return m_neighbourId; }

signals:
    // The entries "receive mail" and "account setting" of an account's menu.
    void sigReceiveMail();
    void sigAccountSetting();

public slots:
    void slotPopupMenu(const QModelIndex &index);
    void slotSelectionChanged();
    void resetModel() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void restoreCurrentFolder();
    // Switches the shared folder actions for the selected row (none: all off).
    void updateActions(const QModelIndex &current);
    void updateNeighbour(const QModelIndex &current);
    void selectNeighbour();
    // Asks for a name with the dialog of `mode` until one is given; empty
    // when cancelled. A new folder's parent comes back in `parentId`.
    QString askName(int mode, const QString &emptyText, int *parentId);

    void newFolder();
    void renameFolder();
    void deleteFolder();
    void markAllRead();
    void clearFolder();
    void importMails();

    const QString m_prefix;
    bool m_restored = true;
    bool m_resetting = false;
    int m_neighbourId = -1;
    Qt::MouseButton m_pressedButton = Qt::NoButton;
};
