// The recipient bar: chips, their clipboard text, their drag format and the
// fitting of the bar's height to its chips.
#include "compose/AddressBar.h"

#include "compose/AddressBarDelegate.h"
#include "compose/AddressLineEdit.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"
#include "services/ShellServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>

namespace {

constexpr int kLineHeight = 26;
// Added to each text's width, the same 30 that AddressBarDelegate::sizeHint adds to a chip. Change
// both together, or the bar's height no longer fits its chips.
constexpr int kChipPadding = 30;
constexpr int kMaxAddresses = 1000;
constexpr int kMaxAddressLength = 2000;
const Qt::ItemFlags kChipFlags =
    Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;

} // namespace

QString AddressBar::recipientKey(const QString &text)
{
    return ChangeEmailToStandardAddress(text, true);
}

const char *const AddressBar::kMimeType = "application/x-emailList";

AddressBar::AddressBar(QWidget *parent)
    : QListWidget(parent),
      m_delegate(new AddressBarDelegate(this)),
      m_cutAction(new QAction(tr("Cut"), this)),
      m_copyAction(new QAction(tr("Copy"), this)),
      m_pasteAction(new QAction(tr("Paste"), this)),
      m_deleteAction(new QAction(tr("Delete"), this)),
      m_selectAllAction(new QAction(tr("SelectAll"), this))
{
    InitShellResources();
    setItemDelegate(m_delegate);
    setFont(GetCommonFont());
    setViewMode(QListView::IconMode);
    // Qt switches item dragging off for static movement, so this has to come before the drag and
    // drop settings below.
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With no triggers an edit starts through editItem, which passes over this setting but still
    // needs ItemIsEditable from kChipFlags.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(0, 0));
    setMouseTracking(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Static movement turned the viewport's drops off; the drops land there.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragEnabled(true);
    setAutoScrollMargin(0);
    setSpacing(0);
    setContentsMargins(0, 0, 0, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(kLineHeight);

    m_cutAction->setObjectName(QStringLiteral("m_cutAction"));
    m_copyAction->setObjectName(QStringLiteral("m_copyAction"));
    m_pasteAction->setObjectName(QStringLiteral("m_pasteAction"));
    m_deleteAction->setObjectName(QStringLiteral("m_deleteAction"));
    m_selectAllAction->setObjectName(QStringLiteral("m_selectAllAction"));
    connect(m_cutAction, &QAction::triggered, this, &AddressBar::slotCut);
    connect(m_copyAction, &QAction::triggered, this, &AddressBar::slotCopy);
    connect(m_pasteAction, &QAction::triggered, this, &AddressBar::slotPaste);
    connect(m_deleteAction, &QAction::triggered, this, &AddressBar::slotDelete);
    connect(m_selectAllAction, &QAction::triggered, this, &AddressBar::slotSelectAll);

    setStyleSheet(ReadAllText(QStringLiteral(":/rs/addressbar.qss")));

    // Several of these signals carry plain references, which a queued connection cannot pass, so
    // the bar and its delegate have to stay in one thread.
    connect(m_delegate, &AddressBarDelegate::sigTextChanged, this, &AddressBar::slotTextChanged);
    connect(m_delegate, &AddressBarDelegate::sigAddItem, this, &AddressBar::slotAddItem);
    connect(m_delegate, &AddressBarDelegate::sigSelectAll, this, &AddressBar::slotSelectAll);
    connect(m_delegate, &AddressBarDelegate::sigDeleteSelected, this, &AddressBar::slotDelete);
    connect(m_delegate, &AddressBarDelegate::sigPaste, this, &AddressBar::slotPaste);
    connect(m_delegate, &AddressBarDelegate::sigCut, this, &AddressBar::slotCut);
    connect(m_delegate, &AddressBarDelegate::sigCopy, this, &AddressBar::slotCopy);
    connect(m_delegate, &AddressBarDelegate::sigLeft, this, &AddressBar::slotLeft);
    connect(m_delegate, &AddressBarDelegate::sigBackspace, this, &AddressBar::slotBackspace);
    connect(m_delegate, &AddressBarDelegate::sigAddAttachmentList, this, &AddressBar::sigAddAttachmentList);
    connect(m_delegate, &AddressBarDelegate::sigSetItemText, this, &AddressBar::finishedEdit);
    connect(m_delegate, &QAbstractItemDelegate::closeEditor, this, &AddressBar::setAdjustSize);
    connect(m_delegate, &AddressBarDelegate::sigSetAdjustSize, this, &AddressBar::setAdjustSize);
}

// QDataStream writes a QString as a 32-bit byte count and then two bytes per UTF-16 unit, high
// byte first: "ab" becomes 00 00 00 04 00 61 00 62. unpackAddresses decodes the units by hand, so
// the byte order here must stay the default.
QByteArray AddressBar::packAddresses(const QStringList &addresses)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    for (const QString &address : addresses)
        out << address;
    return data;
}

QStringList AddressBar::unpackAddresses(const QByteArray &data)
{
    // Any program may offer this format: every length is checked against
    // what is left before a byte of text is read.
    QStringList addresses;
    QDataStream in(data);
    while (!in.atEnd() && addresses.size() < kMaxAddresses) {
        quint32 bytes = 0;
        in >> bytes;
        if (in.status() != QDataStream::Ok)
            break;
        // All ones is how QDataStream marks a null QString: no text follows, so the next entry
        // starts right here.
        if (bytes == 0xFFFFFFFFu)
            continue;
        const qint64 left = data.size() - in.device()->pos();
        // UTF-16 text has an even byte count. With an odd or too large one the start of the next
        // entry is unknown, so reading ends and the addresses found so far are kept.
        if ((bytes & 1u) || bytes > left)
            break;
        // An overlong entry is skipped whole and the next one is read: 4,000 bytes still pass,
        // 4,002 do not. The cast holds because bytes is no larger than data.
        if (bytes / 2 > kMaxAddressLength) {
            in.skipRawData(static_cast<int>(bytes));
            continue;
        }
        QByteArray raw(static_cast<int>(bytes), Qt::Uninitialized);
        if (in.readRawData(raw.data(), raw.size()) != raw.size())
            break;
        QString text(raw.size() / 2, Qt::Uninitialized);
        // The bytes are made unsigned first, as a signed char would spread its top bit: 00 E9 has
        // to give U+00E9, not U+FFE9.
        for (int i = 0; i < text.size(); ++i)
            text[i] = QChar(static_cast<ushort>((uchar(raw[2 * i]) << 8) | uchar(raw[2 * i + 1])));
        addresses << text;
    }
    return addresses;
}

// The chip belongs to no list yet: the caller must add it or delete it, as dropEvent does for an
// empty address.
QListWidgetItem *AddressBar::newChip(const QString &text) const
{
    auto *chip = new QListWidgetItem(ChangeEmailToStandardAddress(text, false));
    chip->setFlags(kChipFlags);
    return chip;
}

// In viewport coordinates; an empty bar gives an empty rectangle. Stored under Qt::UserRole of a
// new chip, it tells the delegate's sizeHint how much room is left beside the previous chip.
QRect AddressBar::lastRowRect() const
{
    return count() == 0 ? QRect(0, 0, 0, 0) : visualItemRect(item(count() - 1));
}

int AddressBar::removeMatching(const QString &key, bool empties, int before)
{
    int removedBefore = 0;
    // From the end, so that a removal does not move the rows still to be visited and row < before
    // compares the numbers the caller knew. An empty key matches nothing; empty chips go only with
    // empties.
    for (int row = count() - 1; row >= 0; --row) {
        const QString text = item(row)->text();
        if ((empties && text.isEmpty()) || (!key.isEmpty() && recipientKey(text) == key)) {
            delete takeItem(row);
            if (row < before)
                ++removedBefore;
        }
    }
    return removedBefore;
}

void AddressBar::addAddressList(const QStringList &addresses)
{
    for (const QString &address : addresses)
        if (!address.trimmed().isEmpty())
            addItem(newChip(address));
    setAdjustSize();
    scrollToBottom();
}

void AddressBar::setDomainSuffix(const QString &suffix)
{
    m_domainSuffix = suffix;
}

// Estimates the lines from the text widths, not from the layout: at width 300 three texts of 100
// make 390, so lines is 1 and the bar gets 52 pixels. A result of 0 gives 26 and 2 gives 78; above
// 2 the height stays 78 and a scroll bar appears.
void AddressBar::setAdjustSize()
{
    int total = 0;
    for (int row = 0; row < count(); ++row)
        total += GetStringWidth(item(row)->text()) + kChipPadding;
    // Before its first layout the bar has no width: one line then.
    const int lines = width() < 1 ? 0 : total / width();
    if (lines <= 1) {
        setFixedHeight(kLineHeight * (lines + 1));
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setFixedHeight(kLineHeight * 3);
        setVerticalScrollBarPolicy(lines > 2 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    // A single empty row is the input chip waiting for text and counts as no text; two rows count
    // as text without a look at them.
    emit sigHasText(count() >= 2 || (count() == 1 && !item(0)->text().isEmpty()));
    // Set last: setFixedHeight can run resizeEvent at once, and that clears the mark.
    m_isModify = true;
}

void AddressBar::setModify(bool modified)
{
    m_isModify = modified;
}

bool AddressBar::getIsModify() const
{
    return m_isModify;
}

void AddressBar::appendAndEdit(QListWidgetItem *chip)
{
    // Measured before addItem, while the last row is still the chip's predecessor.
    chip->setData(Qt::UserRole, lastRowRect());
    addItem(chip);
    setAdjustSize();
    scrollToBottom();
    clearSelection();
    // Makes the chip current without selecting it: slotBackspace and slotLeft work from the
    // current row, while cut, copy and drag work from the selection.
    setCurrentItem(chip, QItemSelectionModel::NoUpdate);
    editItem(chip);
}

void AddressBar::slotAddItem(QString &text)
{
    QListWidgetItem *chip = newChip(text);
    // The new chip is not in the list yet, so it cannot match itself. Taking out the empty chips
    // as well leaves no old input chip behind.
    removeMatching(recipientKey(text), true);
    appendAndEdit(chip);
}

void AddressBar::finishTyping()
{
    for (int row = 0; row < count(); ++row) {
        // indexWidget gives the open editor of a row and null for a row without one. The loop
        // stops at the first edit it ends, since that changes the rows.
        auto *editor = qobject_cast<QLineEdit *>(indexWidget(model()->index(row, 0)));
        if (editor && !editor->text().trimmed().isEmpty()) {
            // The delegate's end of an edit: the chip takes the text and a
            // fresh input chip follows.
            emit editor->editingFinished();
            return;
        }
    }
}

// Second half of the end of an edit: the delegate's setModelData has already written the text and
// removed equal chips, and row is the chip's place after that. Empty text means its row was
// removed, so the number may now belong to another chip.
void AddressBar::finishedEdit(int row, const QString &text, bool isEnter)
{
    if (text.isEmpty())
        return;
    QString address = text;
    if (!address.contains(QLatin1Char('@')) && isEnter)
        address += m_domainSuffix;
    if (QListWidgetItem *chip = item(row))
        chip->setText(ChangeEmailToStandardAddress(address, false));
    const QString key = recipientKey(address);
    for (int other = count() - 1; other >= 0; --other) {
        if (other != row && recipientKey(item(other)->text()) == key) {
            delete takeItem(other);
            if (other < row)
                --row;
        }
    }
}

void AddressBar::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    setAdjustSize();
    m_isModify = false;
}

void AddressBar::slotTextChanged(QString &text)
{
    // With more rows setAdjustSize has already reported text, so typing matters just while there
    // is a single chip.
    if (count() > 1)
        return;
    m_hasText = !text.isEmpty();
    emit sigHasText(m_hasText);
}

QString AddressBar::selectedChipsText() const
{
    QString text;
    for (const QListWidgetItem *chip : selectedItems())
        if (!chip->text().isEmpty())
            text += chip->text() + QLatin1Char(';');
    return text;
}

void AddressBar::deleteSelected()
{
    // A QListWidgetItem takes itself out of its list when it is deleted, so no takeItem is needed.
    qDeleteAll(selectedItems());
}

void AddressBar::slotCopy()
{
    QApplication::clipboard()->setText(selectedChipsText());
}

void AddressBar::slotCut()
{
    const QString text = selectedChipsText();
    deleteSelected();
    setAdjustSize();
    QApplication::clipboard()->setText(text);
}

void AddressBar::slotPaste()
{
    QStringList texts;
    QStringList keys;
    QSet<QString> held;
    for (int row = 0; row < count(); ++row) {
        texts << item(row)->text().trimmed();
        keys << recipientKey(texts.last());
        held.insert(keys.last());
    }
    const QStringList parts = SplitAddressText(QApplication::clipboard()->text(), kMaxAddresses + 1);
    int taken = 0;
    for (const QString &part : parts) {
        const QString address = part.trimmed();
        if (address.isEmpty())
            continue;
        if (++taken > kMaxAddresses)
            break;
        // The same recipient moves to the end; another address that merely
        // contains this one stays.
        const QString key = recipientKey(address);
        if (held.contains(key)) {
            for (int i = keys.size() - 1; i >= 0; --i) {
                if (keys.at(i) == key) {
                    texts.removeAt(i);
                    keys.removeAt(i);
                }
            }
        }
        texts << address;
        keys << key;
    }
    clear();
    addAddressList(texts);
}

void AddressBar::slotDelete()
{
    deleteSelected();
    setAdjustSize();
}

void AddressBar::slotSelectAll()
{
    selectAll();
}

void AddressBar::slotBackspace()
{
    // Row 0 has no chip before it. Otherwise that chip goes, and slotAddItem replaces the input
    // chip, so that its width is worked out against the new last chip.
    const int row = currentRow();
    if (row < 1)
        return;
    delete takeItem(row - 1);
    QString empty;
    slotAddItem(empty);
}

void AddressBar::slotLeft()
{
    const int row = currentRow();
    if (row < 1)
        return;
    setCurrentRow(row - 1);
    // Takes the focus from the chip's editor, so that the next keys reach keyPressEvent.
    setFocus();
}

void AddressBar::slotDoubleClidked(QListWidgetItem *chip)
{
    if (chip && row(chip) >= 0)
        editItem(chip);
}

void AddressBar::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    if (ctrl && key == Qt::Key_A)
        slotSelectAll();
    else if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        slotDelete();
    else if (ctrl && key == Qt::Key_C)
        slotCopy();
    else if (ctrl && key == Qt::Key_V)
        slotPaste();
    else if (ctrl && key == Qt::Key_X)
        slotCut();
    else
        QListWidget::keyPressEvent(event);
}

void AddressBar::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_dragStartPosition = event->pos();
    if (itemAt(event->pos()))
        return;
    for (QListWidgetItem *chip : selectedItems())
        chip->setSelected(false);
    appendAndEdit(newChip(QString()));
}

void AddressBar::mouseMoveEvent(QMouseEvent *event)
{
    // No rubber band and no built-in item drag: a move only starts a chip drag.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if ((event->pos() - m_dragStartPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    startChipDrag();
}

void AddressBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (QListWidgetItem *chip = itemAt(event->pos()))
        slotDoubleClidked(chip);
    else
        QListWidget::mouseDoubleClickEvent(event);
}

void AddressBar::contextMenuEvent(QContextMenuEvent *event)
{
    const int selected = selectedItems().size();
    m_cutAction->setEnabled(selected > 0);
    m_copyAction->setEnabled(selected > 0);
    m_deleteAction->setEnabled(selected > 0);
    m_selectAllAction->setEnabled(count() > 0 && selected < count());
    const QMimeData *data = QApplication::clipboard()->mimeData();
    m_pasteAction->setEnabled(data && data->hasText());

    QMenu menu(this);
    menu.addActions({m_cutAction, m_copyAction, m_pasteAction, m_deleteAction, m_selectAllAction});
    menu.exec(event->globalPos());
}

Qt::DropAction AddressBar::runDrag(QMimeData *data)
{
    // The drag takes over data, and Qt disposes of the drag after exec, so neither is deleted
    // here.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    return drag->exec(Qt::MoveAction);
}

void AddressBar::startChipDrag()
{
    QStringList texts;
    for (const QListWidgetItem *chip : selectedItems())
        if (!chip->text().isEmpty())
            texts << chip->text();
    if (texts.isEmpty())
        return;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeType), packAddresses(texts));
    // The target took the chips. If that was this bar, dropEvent has already put in new,
    // unselected chips before exec returned, so they survive and only what is still selected goes.
    if (runDrag(data) == Qt::MoveAction) {
        deleteSelected();
        setAdjustSize();
    }
}

void AddressBar::acceptAddressDrag(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasFormat(QString::fromLatin1(kMimeType))) {
        // The source is null for a drag from another program. A drag begun in this bar is fixed as
        // a move; one from elsewhere keeps the action it proposes.
        QObject *source = event->source();
        if (source && (source == this || source->parent() == this)) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            event->acceptProposedAction();
        }
    } else if (data->hasText() || data->hasFormat(QStringLiteral("text/uri-list"))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void AddressBar::dragEnterEvent(QDragEnterEvent *event)
{
    acceptAddressDrag(event);
}

void AddressBar::dragMoveEvent(QDragMoveEvent *event)
{
    acceptAddressDrag(event);
}

void AddressBar::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasFormat(QString::fromLatin1(kMimeType))) {
        QListWidgetItem *target = itemAt(event->pos());
        int insertRow = target ? row(target) : -1;
        // Measured once: laying the bar out again for every dropped chip
        // would cost the square of their number.
        const QRect lastRow = lastRowRect();
        for (const QString &address : unpackAddresses(data->data(QString::fromLatin1(kMimeType)))) {
            QListWidgetItem *chip = newChip(address);
            if (chip->text().isEmpty()) {
                delete chip;
                continue;
            }
            const QString key = recipientKey(address);
            chip->setData(Qt::UserRole, lastRow);
            if (insertRow < 0) {
                // When appending, the empty input chip goes too, or the new chips would come after
                // it.
                removeMatching(key, true);
                addItem(chip);
            } else {
                // Equal chips removed in front of the target move it up. Dropping on row 3 with
                // the same recipient in row 1 gives 3 - 1 = 2; the chip goes in at 2 and the next
                // one at 3, which keeps the dropped order.
                insertRow -= removeMatching(key, false, insertRow);
                insertItem(insertRow++, chip);
            }
        }
        setAdjustSize();
        scrollToBottom();
        // Reported as a move, so that the bar the drag came from deletes its own chips in
        // startChipDrag.
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    QStringList files;
    if (AddressLineEdit::localFiles(data, files)) {
        emit sigAddAttachmentList(files);
        return;
    }
    // A list of URLs that localFiles turned down ends here, so that its text is not made into
    // chips.
    if (data->hasFormat(QStringLiteral("text/uri-list")))
        return;
    if (data->hasText()) {
        // A list as mail writes it; a piece of bare addresses (no quotes,
        // brackets or comments) may hold several, apart by blanks.
        static const QRegularExpression space(QStringLiteral("\\s+"));
        static const QRegularExpression written(QStringLiteral("[\"<(]"));
        QStringList parts;
        for (const QString &piece : SplitAddressText(data->text(), kMaxAddresses + 1)) {
            if (piece.contains(written))
                parts << piece;
            else
                parts << piece.split(space, Qt::SkipEmptyParts);
        }
        // Splitting at blanks can make more parts than SplitAddressText was asked for, so the
        // limit is applied again.
        if (parts.size() > kMaxAddresses)
            parts.erase(parts.begin() + kMaxAddresses, parts.end());
        const QRect lastRow = lastRowRect();
        for (const QString &part : parts) {
            QListWidgetItem *chip = newChip(part);
            removeMatching(recipientKey(part), true);
            chip->setData(Qt::UserRole, lastRow);
            addItem(chip);
        }
        setAdjustSize();
        scrollToBottom();
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}
