// The line edit whose dropped and pasted files become attachments.
#include "compose/CustomLineEdit.h"

#include "basewidgets/WidgetUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

// Takes file lists away from QLineEdit on Ctrl+V and on a drop, and hands the paths that
// DroppedFilePaths() finds in them to sigAddAttachmentList. Other keys go on to the base class.
CustomLineEdit::CustomLineEdit(QWidget *parent) : QLineEdit(parent) {}

void CustomLineEdit::keyPressEvent(QKeyEvent *event)
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_V && data
        && data->hasFormat(QStringLiteral("text/uri-list"))) {
        QStringList files = DroppedFilePaths(data->urls());
        if (!files.isEmpty())
            emit sigAddAttachmentList(files);
        // The key is used up even when no path came out, so the URLs are not pasted as text.
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CustomLineEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Left empty: the answer was given when the drag entered, and QLineEdit's own handling is for
// dragged text.
void CustomLineEdit::dragMoveEvent(QDragMoveEvent *) {}

void CustomLineEdit::dropEvent(QDropEvent *event)
{
    QStringList files = DroppedFilePaths(event->mimeData()->urls());
    if (!files.isEmpty())
        emit sigAddAttachmentList(files);
}
