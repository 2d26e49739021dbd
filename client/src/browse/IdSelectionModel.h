#pragma once
// The selection of the mail list, kept as a set of mail ids so that it
// survives every rebuild of the list: the list view runs without Qt's
// selection, and each folder's view state owns one of these. It takes the
// view's clicks (plain, Ctrl, Shift) and the keys Up, Down and Ctrl+A, acts
// only while its folder is the one IMailList shows, and makes the moves the
// list's commands need (to a neighbour before a delete, dropping deleted
// ids). It signals at once for mouse actions and Ctrl+A, and 500 ms after
// the last of a run of keyboard moves.
//
// A mail's place in the list is (position of its group, position in it);
// places come from IMailList, one look-up each.

#include <QObject>
#include <QPoint>
#include <QSet>
#include <QTimer>

#include <utility>
#include <vector>

class QAbstractItemView;
class QModelIndex;

class IdSelectionModel : public QObject {
    Q_OBJECT
public:
    IdSelectionModel(QAbstractItemView *view, int folderId);

    int selectionFolderId() const { return m_folderId; }
    const QSet<int> &ids() const { return m_ids; }
    int anchor() const { return m_anchor; }

    bool isSelected(const QModelIndex &index) const;
    // A mail row becomes the only selected mail and the anchor; group rows
    // and invalid rows change nothing.
    void setCurrent(const QModelIndex &index);
    void clear();
    // The selection becomes exactly these mails (groups and -1 left out),
    // one of them the anchor; signals at once.
    void setIds(const QSet<int> &ids);
    // Selects only this mail (not -1, not a group), scrolls it into view and
    // signals after the pause.
    void selectOnly(int id);
    // The mail after the last selected one (before the first) becomes the
    // only selection; the mail selected, or -1 when there is none.
    int selectNext();
    int selectPrevious();
    // selectNext, else selectPrevious, else clear: what a delete does first.
    void moveToNeighbour();
    // Drops the ids; signals once when any of them was selected.
    void removeIds(const std::vector<int> &ids);
    // Drops one id, moving to a neighbour when it was the only one selected.
    void removeId(int id);
    // Drops the mails the list no longer holds, without a signal: the list's
    // rebuild, which calls it, signals for the whole selection afterwards.
    void dropUnlisted();

    // The mail ids from a to b in list order, both ends included.
    void collectRange(int a, int b, QList<int> &list) const;
    // Every mail of the groups at positions first to end - 1.
    void addGroups(int first, int end, QSet<int> &set) const;
    void appendGroups(int first, int end, QList<int> &list) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sigSelectionChanged();

private slots:
    void onClicked(const QModelIndex &index);

private:
    using Place = std::pair<int, int>;
    Place placeOf(int id) const;
    bool isShown() const;
    // 1: the anchor becomes the last selected mail in list order; 0 the first.
    void moveAnchorToEdge(int direction);
    void repaint();

    QAbstractItemView *m_view;
    QSet<int> m_ids;
    int m_folderId;
    int m_anchor = -1;
    QTimer m_timer;
    // The last button release on the view: where and with which keys.
    bool m_haveRelease = false;
    QPoint m_releasePos;
    Qt::KeyboardModifiers m_releaseModifiers;
};
