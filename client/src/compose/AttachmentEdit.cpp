// The writer's attachment list and the painting of its items.
#include "compose/AttachmentEdit.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"
#include "services/OrvanaLog.h"
#include "services/ShellServices.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QUrl>

#include <log4cpp/Category.hh>

#include <algorithm>

namespace {

constexpr int kAttachmentLineHeight = 26;
constexpr int kItemHeight = 21;
// Room in an item besides its two texts: 26 before the name, 20 between name and size, and 20 left
// over. sizeHint() and adjustHeight() both use it, so the height estimate follows the item widths.
constexpr int kItemPadding = 66;

} // namespace

AttachmentEditDelegate::AttachmentEditDelegate(QObject *parent) : ItemDelegate(parent) {}

// Draws icon, name and size from left to right. The size is measured first and is not shortened;
// the name gets what is left and is elided. With a size of 40 pixels, an item 206 wide leaves 206
// - 46 - 40 - 10 = 110 for the name, one 150 wide leaves 54.
void AttachmentEditDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const QRect r = option.rect;
    painter->save();
    QColor ground(Qt::white);
    // Selection is tested first, so a selected item keeps its colour under the mouse.
    if (option.state & QStyle::State_Selected)
        ground = QColor(QStringLiteral("#2e94d1"));
    else if (option.state & QStyle::State_MouseOver)
        ground = QColor(QStringLiteral("#e1eef5"));
    painter->fillRect(r, ground);

    const QColor text(51, 51, 51);
    painter->setPen(text);
    painter->setBrush(text);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull())
        painter->drawPixmap(r.x(), r.y() + 2, icon.pixmap(16, 16));

    const QFontMetrics &metrics = option.fontMetrics;
    const QString size = index.data(AttachmentRole::SizeText).toString();
    const int sizeWidth = metrics.horizontalAdvance(size);
    // In a very narrow item the remainder would be negative; the lower bound of 0 keeps the width
    // valid.
    const QString name = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                            std::max(0, r.width() - 46 - sizeWidth - 10));
    const int nameWidth = metrics.horizontalAdvance(name);
    painter->setFont(option.font);
    const QStringList marked = index.data(AttachmentRole::Marked).toStringList();
    if (marked.isEmpty())
        painter->drawText(QRect(r.x() + 26, r.y() + 2, nameWidth, r.height()), 0, name);
    else
        drawALineTextWithKeys(painter, QRect(r.x() + 26, r.y(), nameWidth + 3, r.height()), name, marked);

    const QColor grey(153, 153, 153);
    painter->setPen(grey);
    painter->setBrush(grey);
    // Placed by the width of the elided name, so the size follows the visible text with a gap of
    // 20 pixels.
    painter->drawText(QRect(r.x() + nameWidth + 46, r.y() + 2, sizeWidth, r.height()), 0, size);
    painter->restore();
}

// An item is as wide as its texts plus the padding: a name of 100 and a size of 40 give 206. It is
// never wider than the list, and paint() then shortens the name. The limit comes from the
// delegate's parent; without a widget as parent there is none.
QSize AttachmentEditDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *list = qobject_cast<const QWidget *>(parent());
    const int width = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString())
        + option.fontMetrics.horizontalAdvance(index.data(AttachmentRole::SizeText).toString()) + kItemPadding;
    return QSize(list ? std::min(width, list->width()) : width, kItemHeight);
}

QWidget *AttachmentEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                              const QModelIndex &) const
{
    return new QLineEdit(parent);
}

AttachmentEdit::AttachmentEdit(QWidget *parent)
    : QListWidget(parent),
      m_openAction(new QAction(tr("Open"), this)),
      m_renameAction(new QAction(tr("Rename"), this)),
      m_deleteAction(new QAction(tr("Delete"), this)),
      m_selectAllAction(new QAction(tr("SelectAll"), this))
{
    InitShellResources();
    m_openAction->setObjectName(QStringLiteral("m_openAction"));
    m_renameAction->setObjectName(QStringLiteral("m_renameAction"));
    m_deleteAction->setObjectName(QStringLiteral("m_deleteAction"));
    m_selectAllAction->setObjectName(QStringLiteral("m_selectAllAction"));
    connect(m_openAction, &QAction::triggered, this, &AttachmentEdit::slotOpen);
    connect(m_renameAction, &QAction::triggered, this, &AttachmentEdit::slotRename);
    connect(m_deleteAction, &QAction::triggered, this, &AttachmentEdit::slotDelete);
    connect(m_selectAllAction, &QAction::triggered, this, &AttachmentEdit::slotSelectAll);
    connect(this, &QListWidget::itemDoubleClicked, this, &AttachmentEdit::slotDoubleClidked);

    setStyleSheet(ReadAllText(QStringLiteral(":/rs/attachmentedit.qss")));
    setFont(GetCommonFont());
    // The list passes itself as parent, which sizeHint() needs for its width limit.
    setItemDelegate(new AttachmentEditDelegate(this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    // Items keep their places in the flow; the user cannot drag them about.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::Batched);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No click or key opens an editor by itself; renaming starts from slotRename() through
    // editItem().
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The delegate draws the icon at its own fixed size and does not read this one.
    setIconSize(QSize(0, 0));
    setSpacing(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(kAttachmentLineHeight);
}

void AttachmentEdit::setModify(bool modified)
{
    m_modify = modified;
}

bool AttachmentEdit::isModify() const
{
    return m_modify;
}

// Has to run after items are added or removed: it reports whether the list should be seen, fits
// the height to one, two or three lines and marks the attachments as changed.
void AttachmentEdit::adjustHeight()
{
    if (count() == 0)
        emit sigHide();
    else
        emit sigShow();
    // The names given when the files were added count, so a rename does not
    // change the height.
    int total = 0;
    for (int row = 0; row < count(); ++row) {
        const QListWidgetItem *it = item(row);
        total += GetStringWidth(it->data(AttachmentRole::FileName).toString())
            + GetStringWidth(it->data(AttachmentRole::SizeText).toString()) + kItemPadding;
    }
    // Whole widths filled by the items, laid end to end; a list without width counts as 0 and
    // avoids a division by zero. At a width of 500, a total of 1200 gives 2 and a height of 26 * 3
    // = 78. A total of 1600 gives 3: the height stays 78 and the scroll bar appears.
    const int rows = width() < 1 ? 0 : total / width();
    setFixedHeight(kAttachmentLineHeight * (std::min(rows, 2) + 1));
    setVerticalScrollBarPolicy(rows >= 3 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_modify = true;
}

void AttachmentEdit::open(const QListWidgetItem *item) const
{
    if (!item)
        return;
    QString path = item->data(AttachmentRole::Path).toString();
    // Turns a path such as C:\docs\a.pdf into C:/docs/a.pdf, the form with forward slashes that Qt
    // uses for file URLs.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    OrvanaLog().debug("path: %s", path.toUtf8().constData());
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Opens just the first selected item, even when several are selected.
void AttachmentEdit::slotOpen()
{
    const QList<QListWidgetItem *> selected = selectedItems();
    if (!selected.isEmpty())
        open(selected.first());
}

void AttachmentEdit::slotDoubleClidked(QListWidgetItem *item)
{
    open(item);
}

void AttachmentEdit::slotRename()
{
    for (QListWidgetItem *item : selectedItems())
        editItem(item);
}

void AttachmentEdit::slotDelete()
{
    // Deleting an item also takes it out of the list widget. selectedItems() returns a separate
    // list, so the loop is not disturbed, and the height is computed afterwards from the items
    // that remain.
    qDeleteAll(selectedItems());
    adjustHeight();
}

void AttachmentEdit::slotSelectAll()
{
    selectAll();
}

void AttachmentEdit::keyPressEvent(QKeyEvent *event)
{
    // No keyboard navigation: only these two keys do anything.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier))
        slotSelectAll();
    else if (event->key() == Qt::Key_Delete)
        slotDelete();
}

void AttachmentEdit::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    // A new size is no change of the mail's attachments.
    const bool modified = m_modify;
    // The number of lines depends on the width, so each resize computes the height again. That
    // call sets the modified flag, hence the saved value is put back.
    adjustHeight();
    m_modify = modified;
}

// The menu opens only over an item and with a selection. Open and Rename need exactly one selected
// item, Delete takes any number, and SelectAll is offered while some item is still unselected.
void AttachmentEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const int selected = selectedItems().size();
    if (selected == 0 || !itemAt(event->pos()))
        return;
    m_selectAllAction->setEnabled(selected < count());
    m_openAction->setEnabled(selected == 1);
    m_renameAction->setEnabled(selected == 1);
    m_deleteAction->setEnabled(true);
    QMenu menu(this);
    menu.addActions({m_openAction, m_renameAction, m_deleteAction, m_selectAllAction});
    menu.exec(event->globalPos());
}
