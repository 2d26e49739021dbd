// The address chips: painting, sizes, the chip editor and the close mark.
#include "compose/AddressBarDelegate.h"

#include "compose/AddressLineEdit.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include <QAbstractItemModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRegularExpression>

namespace {

constexpr int kChipHeight = 22;
// The strip at a chip's right edge: a 17-pixel box for the close mark and a 6-pixel gap, 17 + 6 =
// 23.
constexpr int kCloseWidth = 23;
constexpr int kTextMargin = 28;

const QColor kValidOutline(223, 223, 223);
const QColor kValidFill(255, 255, 255);
const QColor kCloseOutline(221, 221, 221);
const QColor kCloseFill(237, 237, 237);
const QColor kInvalidOutline(255, 60, 0);
const QColor kInvalidFill(255, 236, 231);
const QColor kSelectedOutline(221, 221, 221);
const QColor kSelectedFill(221, 221, 221);
const QColor kSelectedCloseFill(204, 204, 204);
const QColor kTextColour(51, 51, 51);

void box(QPainter *painter, const QRect &rect, const QColor &outline, const QColor &fill)
{
    painter->setPen(outline);
    painter->setBrush(fill);
    painter->drawRect(rect);
}

// Follows the box that paint draws for the mark. A chip 100 wide and 22 high at 0,0 takes x from
// 78 to 93 and y from 1 to 18.
bool insideCloseMark(const QRect &chip, const QPoint &point)
{
    return point.x() > chip.x() + chip.width() - kCloseWidth && point.x() < chip.x() + chip.width() - 6
        && point.y() > chip.y() && point.y() < chip.y() + chip.height() - 3;
}

} // namespace

AddressBarDelegate::AddressBarDelegate(QObject *parent) : QItemDelegate(parent) {}

bool AddressBarDelegate::isValidAddress(const QString &text)
{
    // The user part is letters and digits with runs of . _ , - between them;
    // written without nested repeats so that a long bad address fails fast.
    static const QRegularExpression valid(QStringLiteral(
        "^[a-zA-Z0-9]+([\\._,\\-]+[a-zA-Z0-9]+)*@([-_a-zA-Z0-9]+\\.){1,63}[a-zA-Z0-9]+$"));
    // The address as the chip's text is read everywhere else (a '<' inside
    // the quoted name "Boss <b@x>" is the name's).
    return valid.match(MailAddress(text)).hasMatch();
}

void AddressBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect r = option.rect;
    const int x = r.x();
    const int y = r.y();
    const int w = r.width();
    const int h = r.height();
    const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, w - kTextMargin);

    painter->save();
    if (isValidAddress(text)) {
        box(painter, QRect(x, y + 1, w - kCloseWidth, h - 3), kValidOutline, kValidFill);
        box(painter, QRect(x + w - kCloseWidth, y + 1, 17, h - 3), kCloseOutline, kCloseFill);
    } else {
        box(painter, QRect(x, y + 1, w - 6, h - 3), kInvalidOutline, kInvalidFill);
    }
    // Drawn over the boxes above. Both shapes end at w - 6, so the selected colours cover an
    // invalid chip as well.
    if (option.state & QStyle::State_Selected) {
        box(painter, QRect(x, y + 1, w - kCloseWidth, h - 3), kSelectedOutline, kSelectedFill);
        box(painter, QRect(x + w - kCloseWidth, y + 1, 17, h - 3), kSelectedOutline, kSelectedCloseFill);
    }
    painter->setFont(option.font);
    painter->setPen(kTextColour);
    painter->drawText(QRect(x + 5, y + 2, w - kCloseWidth, h - 3), 0, shown);
    // Loaded at the first paint, since a QPixmap needs the application object to exist, and then
    // kept.
    static const QPixmap close(QStringLiteral(":/rs/mailWriter/icon_close.png"));
    painter->drawPixmap(QRect(x + w - kCloseWidth, y + 2, 16, 16), close);
    painter->restore();
}

// A chip with text is as wide as the text plus 30, but at most the bar's width less 13; paint then
// elides the address. An empty chip is an input field and gets the room that is left.
QSize AddressBarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *bar = qobject_cast<const QWidget *>(parent());
    const int barWidth = bar ? bar->width() : 0;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty())
        return QSize(std::min(option.fontMetrics.horizontalAdvance(text) + 30, barWidth - 13), kChipHeight);
    if (index.row() == 0)
        return QSize(barWidth - 10, kChipHeight);

    // The rectangle AddressBar stored for the chip's predecessor. In a bar 400 wide, a last chip
    // from 100 to 250 leaves 400 - 250 - 15 = 135 and the field gets 125. One ending at 390 leaves
    // -5, so the previous text decides: 120 wide, it gives 400 - 55 - 120 = 225.
    const QRect last = index.data(Qt::UserRole).toRect();
    const int room = barWidth - (last.left() + last.width()) - 15;
    if (room >= 15)
        return QSize(room - 10, kChipHeight);
    const int previous = GetStringWidth(index.sibling(index.row() - 1, 0).data(Qt::DisplayRole).toString());
    if (previous > barWidth - 10)
        return QSize(barWidth - 10, kChipHeight);
    return QSize(barWidth - 55 - previous, kChipHeight);
}

QWidget *AddressBarDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *editor = new AddressLineEdit(parent);
    auto *self = const_cast<AddressBarDelegate *>(this);
    connect(editor, &QLineEdit::editingFinished, self, &AddressBarDelegate::slotEditFinished);
    connect(editor, &QLineEdit::textChanged, self, [self](const QString &text) {
        // The signal takes a reference that is not const, so it gets a copy; what a slot changes
        // in it does not reach the field.
        QString changed = text;
        emit self->sigTextChanged(changed);
    });
    connect(editor, &AddressLineEdit::sigSelectAll, self, &AddressBarDelegate::sigSelectAll);
    connect(editor, &AddressLineEdit::sigDeleteSelected, self, &AddressBarDelegate::sigDeleteSelected);
    connect(editor, &AddressLineEdit::sigPaste, self, &AddressBarDelegate::sigPaste);
    connect(editor, &AddressLineEdit::sigAddAttachmentList, self, &AddressBarDelegate::sigAddAttachmentList);
    connect(editor, &AddressLineEdit::sigCut, self, &AddressBarDelegate::sigCut);
    connect(editor, &AddressLineEdit::sigCopy, self, &AddressBarDelegate::sigCopy);
    connect(editor, &AddressLineEdit::sigLeft, self, &AddressBarDelegate::sigLeft);
    connect(editor, &AddressLineEdit::sigBackspace, self, &AddressBarDelegate::sigBackspace);
    return editor;
}

void AddressBarDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    QItemDelegate::setEditorData(editor, index);
}

// The view runs this for the commitData of slotEditFinished. The chip's final row goes back
// through the editor's "row" property and the standardised text through the field;
// slotEditFinished reads both.
void AddressBarDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !model || !index.isValid())
        return;
    int row = index.row();
    editor->setProperty("row", row);
    const QString text = ChangeEmailToStandardAddress(line->text(), false);
    line->setText(text);
    // An edit that ends empty takes its chip away; the empty field then makes
    // AddressBar::finishedEdit leave the rows alone.
    if (text.isEmpty()) {
        model->removeRow(row);
        return;
    }
    QItemDelegate::setModelData(editor, model, index);
    const QString key = ChangeEmailToStandardAddress(text, true);
    // Removes the other chips of the same recipient. There is no step forward after a removal, as
    // the next row has moved to the same number. Editing row 2 with its double in row 0 leaves row
    // and the property at 1.
    for (int other = 0; other < model->rowCount();) {
        if (other != row
            && ChangeEmailToStandardAddress(model->index(other, 0).data(Qt::DisplayRole).toString(), true) == key) {
            model->removeRow(other);
            if (other < row) {
                --row;
                editor->setProperty("row", row);
            }
            continue;
        }
        ++other;
    }
}

void AddressBarDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    const QRect r = option.rect;
    editor->setGeometry(r.x(), r.y() - 1, r.width(), r.height() - 2);
}

void AddressBarDelegate::slotEditFinished()
{
    auto *editor = qobject_cast<QLineEdit *>(sender());
    // The field may report the end of its edit twice (a key and then its
    // release); the chip is written back once.
    if (!editor || editor->property("finished").toBool())
        return;
    // Set before the signals, since closing the editor takes its focus and can make it report the
    // end again.
    editor->setProperty("finished", true);
    const bool isEnter = editor->property("isEnter").toBool();
    // commitData comes first: setModelData sets the row and the text read below. After closeEditor
    // the view deletes the editor later, not at once, so it can still be read here.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QString text = editor->text();
    const int row = editor->property("row").toInt();
    emit sigSetItemText(row, text, isEnter);
    QString empty;
    // Last, so that the new input chip is added after finishedEdit has settled the finished one.
    emit sigAddItem(empty);
}

bool AddressBarDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Leaves Tab, Enter, Escape and loss of focus to the editor. QItemDelegate would commit or
    // close on these by itself, past slotEditFinished.
    if (qobject_cast<AddressLineEdit *>(object))
        return false;
    return QItemDelegate::eventFilter(object, event);
}

bool AddressBarDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (!event || !model)
        return false;
    const bool hasText = !index.data(Qt::DisplayRole).toString().isEmpty();
    if (hasText && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && insideCloseMark(option.rect, mouse->pos())) {
            if (event->type() == QEvent::MouseButtonPress) {
                m_pressPosition = mouse->pos();
            } else {
                const Qt::KeyboardModifiers mods = mouse->modifiers();
                // A click counts when the release is at the very point of the press; the position
                // is then reset, so that one press serves one release. With Ctrl or Shift held the
                // chip stays, as these change the selection.
                const bool pressedHere = mouse->pos() == m_pressPosition;
                m_pressPosition = QPoint(-1, -1);
                if (pressedHere && mods != Qt::ControlModifier && mods != Qt::ShiftModifier) {
                    // Removed once the view has finished with this event: it
                    // still holds the index.
                    QPersistentModelIndex chip(index);
                    QPointer<QAbstractItemModel> owner(model);
                    QMetaObject::invokeMethod(this, [this, chip, owner] {
                        // Model or chip may be gone when the queued call runs. The persistent
                        // index also follows the chip: clicked in row 3, it is removed from row 2
                        // if a row before it went meanwhile.
                        if (owner && chip.isValid()) {
                            owner->removeRow(chip.row());
                            emit sigSetAdjustSize();
                        }
                    }, Qt::QueuedConnection);
                }
            }
        }
    }
    return QItemDelegate::editorEvent(event, model, option, index);
}
