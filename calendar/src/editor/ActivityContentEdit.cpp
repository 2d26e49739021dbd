// The activity editor's content field.
#include "editor/ActivityContentEdit.h"

#include <QVariant>

// Accepts rich text and hands the document back through toHtml(), setting `ok` to true whenever
// the caller passes that pointer.
ActivityContentEdit::ActivityContentEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(true);
}

QString ActivityContentEdit::getContent(bool *ok) const
{
    if (ok)
        *ok = true;
    return toHtml();
}

QVariant ActivityContentEdit::loadResource(int, const QUrl &)
{
    return QVariant();
}
