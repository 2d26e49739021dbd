// The subject field's and signature editor's text edit: limit, height,
// single-line mode, files as attachments, links and highlighting.
#include "compose/CustomTextEdit.h"

#include "basewidgets/WidgetUtil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

// Changes what QTextEdit does with input: the overrides look at keys, clicks and pasted or dropped
// data first, and either deal with them and return or pass them on to the base class. Once a
// character limit is set, each text change runs slotTextChanged(), which trims the excess and then
// re-fits the height. A resize re-fits it too while m_autoHeight is on. This constant is the
// height of one row, from which adjustHeight() computes the total.
constexpr int kEditLineHeight = 26;

bool hasUriList(const QMimeData *data)
{
    return data && data->hasFormat(QStringLiteral("text/uri-list"));
}

} // namespace

// The actions belong to the widget, so they outlive the menu, which is built anew each time it
// opens.
CustomTextEdit::CustomTextEdit(QWidget *parent)
    : QTextEdit(parent),
      m_cutAction(new QAction(tr("Cut"), this)),
      m_copyAction(new QAction(tr("Copy"), this)),
      m_pasteAction(new QAction(tr("Paste"), this)),
      m_deleteAction(new QAction(tr("Delete"), this)),
      m_selectAllAction(new QAction(tr("SelectAll"), this))
{
    m_cutAction->setObjectName(QStringLiteral("m_cutAction"));
    m_copyAction->setObjectName(QStringLiteral("m_copyAction"));
    m_pasteAction->setObjectName(QStringLiteral("m_pasteAction"));
    m_deleteAction->setObjectName(QStringLiteral("m_deleteAction"));
    m_selectAllAction->setObjectName(QStringLiteral("m_selectAllAction"));
    connect(m_cutAction, &QAction::triggered, this, &QTextEdit::cut);
    connect(m_copyAction, &QAction::triggered, this, &QTextEdit::copy);
    connect(m_pasteAction, &QAction::triggered, this, &QTextEdit::paste);
    connect(m_deleteAction, &QAction::triggered, this, &CustomTextEdit::deleteForward);
    connect(m_selectAllAction, &QAction::triggered, this, &QTextEdit::selectAll);
}

void CustomTextEdit::setAutoAdjustHeight(bool on)
{
    m_autoHeight = on;
}

// The flag keeps a second call from connecting the slot twice; it then only changes the number.
// Without any call, text changes neither trim the text nor re-fit the height.
void CustomTextEdit::setCharacterLimit(int length)
{
    m_maxLength = length;
    if (!m_limitConnected) {
        m_limitConnected = true;
        connect(this, &QTextEdit::textChanged, this, &CustomTextEdit::slotTextChanged);
    }
}

void CustomTextEdit::setIgnoreEnter(bool on)
{
    m_ignoreEnter = on;
}

void CustomTextEdit::slotTextChanged()
{
    const int count = toPlainText().size();
    if (count > m_maxLength) {
        // The characters just typed or pasted before the cursor go; when the
        // excess is larger than what lies before the cursor (a text set or
        // pasted beyond the limit near the start), the text is cut at its end.
        const int diff = count - m_maxLength;
        const int pos = textCursor().position();
        QTextCursor cut(document());
        // With a limit of 100, a text of 105 and the cursor at 60, diff is 5: characters 55 to 60
        // go and the cursor ends at 55. With the cursor at 3, the last five characters go instead
        // and it stays at 3.
        if (diff <= pos) {
            cut.setPosition(pos - diff);
            cut.setPosition(pos, QTextCursor::KeepAnchor);
        } else {
            cut.movePosition(QTextCursor::End);
            cut.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, diff);
        }
        // The removal signals textChanged again, so this slot runs nested; the text then fits the
        // limit and that run only adjusts the height.
        cut.removeSelectedText();
        QTextCursor cursor = textCursor();
        cursor.setPosition(diff <= pos ? pos - diff : std::min(pos, m_maxLength));
        setTextCursor(cursor);
    }
    adjustHeight();
}

void CustomTextEdit::adjustHeight()
{
    // In a field 400 wide, a text measuring 300 gives 310 / 400 = 0 and 26 pixels, 500 gives 1 and
    // 52, and 1300 gives 3, held to 2, so 78. The width test avoids a division by zero.
    const int rows = width() < 1 ? 0 : (GetStringWidth(toPlainText()) + 10) / width();
    setFixedHeight(kEditLineHeight * (std::min(rows, 2) + 1));
}

// The flag is the document's own, so an edit by the user sets it without any code here.
void CustomTextEdit::setModify(bool modified)
{
    document()->setModified(modified);
}

bool CustomTextEdit::isModify() const
{
    return document()->isModified();
}

void CustomTextEdit::highlightText(const QString &text)
{
    if (text.isEmpty())
        return;
    QTextCharFormat yellow;
    yellow.setBackground(Qt::yellow);
    QTextCursor block(document());
    // Groups the changes into a single undo step; the block counts for the whole document, not
    // just for this cursor.
    block.beginEditBlock();
    QTextCursor found(document());
    while (true) {
        // The search goes on behind the match that `found` has selected, which is what makes the
        // loop end.
        found = document()->find(text, found, QTextDocument::FindCaseSensitively);
        if (found.isNull())
            break;
        found.mergeCharFormat(yellow);
    }
    block.endEditBlock();
}

void CustomTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Covers the main key and the one on the keypad, with or without modifiers.
    if (m_ignoreEnter && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        return;
    QTextEdit::keyPressEvent(event);
}

void CustomTextEdit::mousePressEvent(QMouseEvent *event)
{
    // On a link the base class never sees the press, so the cursor does not move and no selection
    // starts.
    QString target = anchorAt(event->pos());
    if (!target.isEmpty()) {
        emit sigAnchor(target);
        event->accept();
        return;
    }
    QTextEdit::mousePressEvent(event);
}

void CustomTextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (textCursor().hasSelection()) {
            // The caller owns the data this creates, hence the unique_ptr.
            const std::unique_ptr<QMimeData> data(createMimeDataFromSelection());
            QString selected;
            if (data->hasHtml())
                selected = data->html();
            else if (data->hasText())
                selected = data->text();
            emit sigSelectText(selected);
        }
        QString none;
        emit sigSelectText(none);
    }
    QTextEdit::mouseReleaseEvent(event);
}

void CustomTextEdit::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // Setting the height may cause another resize, but the height depends only on the text and the
    // width, so the next pass arrives at the same value and it ends there.
    if (m_autoHeight)
        adjustHeight();
}

void CustomTextEdit::leaveEvent(QEvent *event)
{
    QTextEdit::leaveEvent(event);
}

bool CustomTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // Files dragged from a file manager may come as a URL list alone.
    return hasUriList(source) || QTextEdit::canInsertFromMimeData(source);
}

void CustomTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Tested before text, because a copied file can come with its path as text too, which would
    // otherwise be inserted.
    if (hasUriList(source)) {
        const QList<QUrl> urls = source->urls();
        if (urls.isEmpty())
            return;
        QStringList files = DroppedFilePaths(urls);
        emit sigAddAttachmentList(files);
        return;
    }
    if (m_ignoreEnter && source && source->hasText()) {
        // "one\ntwo" inserts "one"; a text that starts with a line break inserts nothing.
        const QString first = source->text().split(QLatin1Char('\n')).first();
        if (!first.isEmpty())
            textCursor().insertText(first);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

// Removes the selection, or the character after the cursor if there is none.
void CustomTextEdit::deleteForward()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    else
        cursor.deleteChar();
    setTextCursor(cursor);
}

void CustomTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    const bool selection = textCursor().hasSelection();
    // Worked out at each opening, since the clipboard and the selection change in between.
    m_pasteAction->setEnabled(clipboard && clipboard->hasText());
    m_selectAllAction->setEnabled(!toPlainText().isEmpty());
    m_cutAction->setEnabled(selection);
    m_copyAction->setEnabled(selection);
    m_deleteAction->setEnabled(selection);

    QMenu menu(this);
    menu.addActions({m_cutAction, m_copyAction, m_pasteAction, m_deleteAction, m_selectAllAction});
    menu.exec(event->globalPos());
}
