// The unused sharing table's rights editor.
#include "dialog/CalendarShareTableDelegate.h"

#include <QComboBox>

CalendarShareTableDelegate::CalendarShareTableDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// The view calls this when an edit starts, then setEditorData to fill the box and setModelData to
// store the choice. The parent passed in owns the box.
QWidget *CalendarShareTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                  const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->addItems({tr("editAble"), tr("readAble")});
    return combo;
}

// Picks the entry whose text equals the cell's; when none matches, the first entry stays selected.
void CalendarShareTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentText(index.model()->data(index, Qt::EditRole).toString());
}

// Stores the translated text shown, not an index, so a value saved under another language won't
// match an entry later.
void CalendarShareTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                              const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
}

void CalendarShareTableDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                      const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
