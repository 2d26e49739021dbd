#pragma once
// A tree view bound to one notification (type, code) of the bus. Whenever the
// pair is posted, from any thread, and whenever its model resets itself (a
// sort), the view re-reads its model on the GUI thread through the virtual
// resetModel(); several of these that arrive before the GUI thread gets to
// them give one reset. The data of the bound pair is a
// NotifyIdList (or null): for operation 3 (removed) sigItemDeleted carries the
// removed ids after the reset (none when the post named none).
//
// The models behind these views emit no change signals, so the view keeps its
// state (expanded rows, current row) as keys of the rows, not as model
// indexes: a row's key is its Qt::UserRole data, or its text when that is
// empty, with the keys of its parents before it.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include <mutex>
#include <vector>

// What saveState records and recoveryState applies. Subclasses of the view
// keep one per folder and may derive their own record from it.
struct TreeViewState {
    virtual ~TreeViewState() = default;

    QList<int> sectionWidths;          // header sections, from 0; empty: leave them
    bool firstMailSelected = false;    // kept for the view's owner
    QList<QStringList> expandedRows;   // key paths of the expanded rows
    QStringList currentRow;            // key path of the current row, empty: none
    int currentColumn = 0;
    int verticalScroll = 0;
    int horizontalScroll = 0;
};

class TreeView : public QTreeView {
    Q_OBJECT
public:
    // `showHeader` shows the header (the mail list has one, the folder tree not).
    TreeView(int notifyType, int notifyCode, bool showHeader, QWidget *parent = nullptr);
    ~TreeView() override;

    void setModel(QAbstractItemModel *model) override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;

    // The state the view saves into and restores from by default; a subclass
    // that keeps one state per folder returns the current folder's.
    virtual TreeViewState &currentState();
    void saveState(TreeViewState &state) const;
    void recoveryState(const TreeViewState &state);

    // The key path of a row, and the row of a key path (invalid when gone).
    QStringList rowKey(const QModelIndex &index) const;
    QModelIndex rowOfKey(const QStringList &key, int column = 0) const;

    // Runs now the re-read a post of the bound pair queued, if one is still
    // waiting (and reports its removals); GUI thread. A command of the view
    // that changed the list calls it, so that nothing paints or hit-tests
    // the old rows over the changed list. The queued call then does nothing.
    void applyPendingReset();

public slots:
    // Re-reads the model and keeps the view's state: saves it into
    // currentState(), resets the view, restores it.
    virtual void resetModel();

signals:
    // The current row changed (by the user or by a restore).
    void sigSelectionChanged();
    // Rows of these ids have gone (operation 3 of the bound notification).
    void sigItemDeleted(std::vector<int> ids);

protected:
    // The delegates draw the branch marks themselves (TreeViewDelegate); a
    // press on that mark opens or closes the row.
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void onCurrentRowChanged(const QModelIndex &current);
    void onModelReset();

private:
    static void onNotify(int code, void *data, void *context);
    // Queues one resetModel() on the GUI thread unless one is queued; any thread.
    void scheduleReset(const std::vector<int> *deletedIds);
    void runPendingReset();
    void connectSelection();

    const int m_notifyType;
    const int m_notifyCode;
    TreeViewState m_ownState;
    QList<QStringList> m_expanded;
    QStringList m_currentKey;
    int m_currentColumn = 0;
    QPointer<QAbstractItemModel> m_watchedModel;
    bool m_inReset = false;

    // Filled by the bus callback on the posting thread, drained on the GUI thread.
    std::mutex m_pendingMutex;
    bool m_resetPending = false;
    bool m_removalPending = false;
    std::vector<int> m_deletedIds;
};

// The level of a row: 1 for a top-level row, 2 for its children, ...; 0 for
// an invalid index.
int CountIndexLevel(const QModelIndex &index);
