#pragma once
// The tree view of the mail list pane over MailListModel. Bound to the bus's
// (3,1), it rebuilds its rows whenever the shown list changes and keeps one
// state per visited folder (selection, expanded groups, column widths),
// restored on every rebuild. The selection is not Qt's: each folder's state
// owns an IdSelectionModel of mail ids. The view carries the list's shared
// actions (delete, delete for good, spam, read, star, move, copy, export,
// new rule, open), its context menu, the read and star toggles at a row's
// left edge, the Delete key and the double click. GUI thread only.

#include "basewidgets/TreeView.h"

#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class FilterRuleData;
class IdSelectionModel;
class QMenu;

// One folder's state: the base record of the tree view and the selection.
// A copy gets a new, empty selection for the same view and folder: a
// selection is never copied.
class MailListViewState : public TreeViewState {
public:
    MailListViewState() = default;
    MailListViewState(QAbstractItemView *view, int folderId);
    MailListViewState(const MailListViewState &other);
    MailListViewState &operator=(const MailListViewState &other);
    ~MailListViewState() override;

    IdSelectionModel *selection() const { return m_selection.get(); }
    // The selected ids (empty without a selection model).
    const QSet<int> &selectedIds() const;
    // The same ids in the set's order, as the bulk commands take them.
    QVector<int> selectedIdVector() const;

    // Names of the groups the user closed; every other group opens.
    QSet<QString> collapsedGroups;
    // Whether the folder's rows were ever restored.
    bool restored = false;

private:
    void attachCopy(const MailListViewState &other);

    std::unique_ptr<IdSelectionModel> m_selection;
    QSet<int> m_none;
};

class MailListView : public TreeView {
    Q_OBJECT
public:
    explicit MailListView(QWidget *parent = nullptr);
    ~MailListView() override;

    void resetModel() override;
    TreeViewState &currentState() override;
    MailListViewState &listViewState();
    const QSet<int> &selectedIds();
    // Selects exactly these mails of the shown folder (IdSelectionModel::setIds).
    void setSelectedIds(const QSet<int> &ids);
    // Once the main window has been shown: from now on a folder gets its
    // first mail selected on its first showing with mails.
    void initAfterShown();
    bool isRowSelected(const QModelIndex &index) const;
    void setCurrentRow(const QModelIndex &index);
    // The mail ids from the top row to the bottom row of the viewport.
    void visibleIds(QList<int> &ids) const;

    // The context menu of a right press on `index`, with its entries and
    // their state, not yet shown (tests read it).
    std::unique_ptr<QMenu> contextMenu(const QModelIndex &index);
    int currentFolder() const { return m_currentFolder; }

    // The new-rule dialog lives in settings/, above the list: the shell
    // registers one that runs it for a mail and gives true with the rule
    // when the user saved it.
    using RuleEditor = std::function<bool(int mailId, FilterRuleData &rule)>;
    static void setRuleEditor(RuleEditor edit);

    // Tells the person that `stayed` mails of a delete (or of a spam, with
    // `spam`) stayed where they were; nothing when none did.
    static void reportMailsLeft(int stayed, bool spam);

public slots:
    void slotOnClicked(const QModelIndex &index);
    void slotPopupMenu(const QModelIndex &index);
    void doubleClick(const QModelIndex &index);
    void slotSelectionChanged();
    void newWindowOpen();

signals:
    void sigMailSelectionChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void connectActions();
    void selectFirstMail();
    void limitFirstColumn();
    void restoreGroups(MailListViewState &state);
    void onAboutToSort();
    // The mail a command of one mail acts on: the only selected one, else
    // the row last pressed.
    int commandMailId() const;

    void deleteMails();
    void completelyDeleteMails();
    void spamMails();
    void markRead();
    void markStar();
    void moveMails();
    void copyMails();
    void moveOrCopy(bool copy);
    void createRule();
    void exportMails();

    const QString m_menuIndent;
    std::map<int, MailListViewState> m_states;
    int m_currentFolder = -1;
    bool m_shown = false;
    int m_sortAnchorId = -1;
    // Where the button press or release Qt is reporting happened.
    QPoint m_mousePos;
    Qt::MouseButtons m_pressButtons;
};
