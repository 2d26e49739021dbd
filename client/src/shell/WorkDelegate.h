#pragma once
// Paints the task list's cells: the account picture before the address, the
// status icon at the right end of the progress column.

#include "basewidgets/ItemDelegate.h"

class WorkDelegate : public ItemDelegate {
    Q_OBJECT
public:
    explicit WorkDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The icon of a status as the progress column shows it; "" for none.
    static QString statusIcon(int status, bool underMouse);
};
