// The mail list's header: painting and sort clicks.

#include "browse/MailListHeaderView.h"

#include "browse/MailListModel.h"

#include <QAbstractItemDelegate>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Draws the header's sections through the item delegate and turns a click into a sort of the
// model. Qt's sectionClicked carries no position, so mouseReleaseEvent keeps the x in m_releaseX
// while the base class handles the release and emits the signal within that call.
// slotOnSectionClicked reads it there, and sortColumnAt makes a sort column of it.
constexpr int kViewSlot = 20;
}

MailListHeaderView::MailListHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    connect(this, &QHeaderView::sectionClicked, this, &MailListHeaderView::slotOnSectionClicked);
}

void MailListHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QAbstractItemDelegate *delegate = itemDelegate();
    MailListModel *model = MailListModel::instance();
    if (!delegate || !model) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    QStyleOptionHeader header;
    initStyleOption(&header);
    QStyleOptionViewItem item;
    // Copies only the common base part of the option; rectangle, font and alignment have to be set
    // by hand below.
    static_cast<QStyleOption &>(item) = header;
    item.rect = rect;
    item.font = font();
    item.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    delegate->paint(painter, item, model->headerIndex(logicalIndex));
}

void MailListHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    m_releaseX = event->pos().x();
    QHeaderView::mouseReleaseEvent(event);
    m_releaseX = -1;
}

int MailListHeaderView::sortColumnAt(int x, int logicalIndex)
{
    // The slots win over the section: x 45 gives 2 on whichever section it falls, while x 200 on
    // section 3 gives 3 + 3 = 6.
    if (x <= kViewSlot)
        return 0;
    if (x <= 2 * kViewSlot)
        return 1;
    if (x <= 3 * kViewSlot)
        return 2;
    if (logicalIndex >= 0 && logicalIndex < MailListModel::SectionCount)
        return logicalIndex + 3;
    return -1;
}

void MailListHeaderView::slotOnSectionClicked(int logicalIndex)
{
    auto *model = qobject_cast<MailListModel *>(this->model());
    if (!model)
        return;
    const int x = m_releaseX >= 0 ? m_releaseX : mapFromGlobal(QCursor::pos()).x();
    const int column = sortColumnAt(x, logicalIndex);
    if (column >= 0)
        model->sortByCode(column);
}
