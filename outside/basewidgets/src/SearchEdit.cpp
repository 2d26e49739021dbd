/*
 * A line edit with a hint and a flat icon button inside its right end, put back in place at each
 * resize.
 */
#include "basewidgets/SearchEdit.h"

#include <QPushButton>
#include <QStyle>

SearchEdit::SearchEdit(const QString &hint, QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName("SearchEdit");
    setPlaceholderText(hint);
    m_button = new QPushButton(this);
    m_button->setObjectName("searchBtn");
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setFlat(true);
    m_button->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_button->setFixedSize(22, 22);
    // Keeps typed text clear of the button: its 22 pixels plus the 2 pixel gap left in
    // resizeEvent.
    setTextMargins(0, 0, 24, 0);
    setMinimumHeight(26);
}

void SearchEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    m_button->move(width() - m_button->width() - 2, (height() - m_button->height()) / 2);
}
