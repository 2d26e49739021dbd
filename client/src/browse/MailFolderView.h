#pragma once
// The folder picker tree of FileDialog: the shared folder model drawn by the
// folder delegate, showing one account (or all), whose account rows or
// system-folder subtrees may be refused as a choice (shown without
// highlight, and answered with -1).

#include "basewidgets/TreeView.h"

class MailFolderDelegate;

class MailFolderView : public TreeView {
    Q_OBJECT
public:
    explicit MailFolderView(const QModelIndex &root, bool showHeader = false, QWidget *parent = nullptr);

    // Hides every account row but the one of `index`; an invalid index (or
    // no model) leaves every account shown. The account row stays visible
    // above its folders.
    void setRootIndex(const QModelIndex &index) override;

    // The folder of the first selected row; -1 with none selected or when
    // that row is refused.
    int selectedFolderId() const;
    void setAccountSelectable(bool selectable);
    void setSystemFolderSelectable(bool selectable);

    // The width that shows the name of every expanded row whole, frame and
    // scroll bar included.
    int namesWidth();

private:
    MailFolderDelegate *m_delegate;
    bool m_accountSelectable = true;
    bool m_systemSubtreeSelectable = true;
};
