#pragma once
// The attachment field of the mail writer: one item per attached file, laid
// out like words in a line, each with the file's icon, its name and its size.
// The user opens an attachment with the desktop's program, renames it in
// place, removes it or selects all. The writer adds the items (roles below),
// reads them when it saves or sends, and hides the row while the list is
// empty (sigHide, sigShow).
//
// Item roles: display the shown name (renamable), decoration the icon,
// 256 the full path, 257 the size as text, 258 the file name when added,
// 259 the size in bytes (qint64), 260 words to mark in the name.

#include <QItemDelegate>
#include <QListWidget>

#include "basewidgets/ItemDelegate.h"

class QAction;

namespace AttachmentRole {
enum : int {
    Path = Qt::UserRole,
    SizeText = Qt::UserRole + 1,
    FileName = Qt::UserRole + 2,
    Size = Qt::UserRole + 3,
    Marked = Qt::UserRole + 4,
};
}

class AttachmentEditDelegate : public ItemDelegate {
    Q_OBJECT
public:
    explicit AttachmentEditDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class AttachmentEdit : public QListWidget {
    Q_OBJECT
public:
    explicit AttachmentEdit(QWidget *parent = nullptr);

    void setModify(bool modified);
    bool isModify() const;
    // Re-fits the height to the items (26, 52 or 78 pixels), reports
    // sigHide or sigShow and marks the list modified.
    void adjustHeight();

signals:
    void sigHide();
    void sigShow();

public slots:
    void slotOpen();
    void slotRename();
    void slotDelete();
    void slotSelectAll();
    void slotDoubleClidked(QListWidgetItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void open(const QListWidgetItem *item) const;

    QAction *m_openAction;
    QAction *m_renameAction;
    QAction *m_deleteAction;
    QAction *m_selectAllAction;
    bool m_modify = false;
};
