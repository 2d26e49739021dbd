/*
 * Drags a window by keeping the pointer at the offset from the frame's corner that press recorded;
 * without a started drag, move does nothing.
 */
#include "WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>

void WindowDrag::press(const QMouseEvent *event, bool allowed)
{
    m_dragging = allowed && event->button() == Qt::LeftButton;
    if (m_dragging)
        m_offset = event->globalPos() - m_window->frameGeometry().topLeft();
}

void WindowDrag::move(const QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        m_window->move(event->globalPos() - m_offset);
}
