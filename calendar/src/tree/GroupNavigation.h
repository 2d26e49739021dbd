#pragma once
// The calendar-group tree of the calendar page. It reloads on (14, 22),
// ticks a node when its box is clicked, makes the selected node the core's
// current group, switches the shared actions 21 (new activity) and 22 (new
// calendar) by the node's type, and offers creating, editing and deleting
// calendars, new activities and an account's synchronisation from its
// context menu.

#include "basewidgets/TreeView.h"

#include <memory>

class GroupModel;
class QMenu;

class GroupNavigation : public TreeView {
    Q_OBJECT
public:
    explicit GroupNavigation(QWidget *parent = nullptr);
    ~GroupNavigation() override;

    GroupModel *groupModel() const { return m_model.get(); }

    // The context menu's entries for the current row, by its type and flags.
    void fillContextMenu(QMenu &menu);

    // The indentation of one level, and where a node's box lies in its level:
    // from 0 to kLeafBox for a node without children, after the branch mark
    // between kBranchBoxFrom and kBranchBoxTo for one with children.
    static constexpr int kIndent = 15;
    static constexpr int kLeafBox = 13;
    static constexpr int kBranchBoxFrom = 20;
    static constexpr int kBranchBoxTo = 33;

public slots:
    void slotSelectionChanged();

protected slots:
    void contextMenuEvent(QContextMenuEvent *event) override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void onClicked(const QModelIndex &index);
    void newAction();
    void newCalendar();
    void deleteCalendar();
    int currentId() const;
    // The first calendar below `parent`, depth first; invalid when none.
    QModelIndex firstCalendar(const QModelIndex &parent) const;

    std::unique_ptr<GroupModel> m_model;
    // The x of the last click the view received, in the viewport.
    int m_clickX = -1;
};
