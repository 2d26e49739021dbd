// The line edit whose dropped and pasted files become attachments.
#include "compose/CustomLineEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace {

QStringList localPaths(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        paths << url.toLocalFile();
    return paths;
}

} // namespace

CustomLineEdit::CustomLineEdit(QWidget *parent) : QLineEdit(parent) {}

void CustomLineEdit::keyPressEvent(QKeyEvent *event)
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_V && data
        && data->hasFormat(QStringLiteral("text/uri-list"))) {
        QStringList files = localPaths(data->urls());
        if (!files.isEmpty())
            emit sigAddAttachmentList(files);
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

void CustomLineEdit::dragMoveEvent(QDragMoveEvent *) {}

void CustomLineEdit::dropEvent(QDropEvent *event)
{
    QStringList files = localPaths(event->mimeData()->urls());
    if (!files.isEmpty())
        emit sigAddAttachmentList(files);
}
