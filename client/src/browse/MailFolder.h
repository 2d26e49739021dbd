#pragma once
// The folder tree of the left column (a labelled pane until the tree is built).

#include <QTreeView>

class MailFolder : public QTreeView {
    Q_OBJECT
public:
    explicit MailFolder(QWidget *parent = nullptr);
    // Restores the remembered current folder once the window has been shown.
    void initAfterShown();

signals:
    void sigSelectionChanged();
};
