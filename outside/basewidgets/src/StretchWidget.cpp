/*
 * Lets a frameless top-level window be resized by dragging its edges and corners. An event filter
 * on the application sees the mouse events of child widgets too, so a press near the border works
 * even where a child covers it. The press stores the edges, pointer position and geometry; moves
 * compute a new geometry from them until a release clears the edges. An empty m_dragEdges means
 * that no drag is running.
 */
#include "basewidgets/StretchWidget.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

StretchWidget::StretchWidget(QWidget *parent)
    : QssWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setMouseTracking(true);
    setMinimumSize(200, 120);
    qApp->installEventFilter(this);
}

StretchWidget::~StretchWidget()
{
    qApp->removeEventFilter(this);
}

Qt::Edges StretchWidget::edgesAt(const QPoint &globalPos) const
{
    const QPoint p = mapFromGlobal(globalPos);
    Qt::Edges edges;
    // A point outside the window is near no edge; without this test, x = -5 would pass as the left
    // edge.
    if (p.x() < 0 || p.y() < 0 || p.x() >= width() || p.y() >= height())
        return edges;
    if (p.x() < kEdge)
        edges |= Qt::LeftEdge;
    if (p.x() >= width() - kEdge)
        edges |= Qt::RightEdge;
    if (p.y() < kEdge)
        edges |= Qt::TopEdge;
    if (p.y() >= height() - kEdge)
        edges |= Qt::BottomEdge;
    return edges;
}

bool StretchWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Checking the type first is what makes the cast to QMouseEvent below valid.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this || isMaximized() || isFullScreen())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);

    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragEdges = edgesAt(mouse->globalPos());
        if (!m_dragEdges)
            return false;
        m_dragStart = mouse->globalPos();
        m_startGeometry = geometry();
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        // A release is swallowed only when it ends a drag; others must still reach their widget.
        const bool wasDragging = m_dragEdges != Qt::Edges();
        m_dragEdges = Qt::Edges();
        return wasDragging;
    }

    if (!m_dragEdges) {
        if (widget == this) {
            const Qt::Edges edges = edgesAt(mouse->globalPos());
            if ((edges & (Qt::LeftEdge | Qt::RightEdge)) && (edges & (Qt::TopEdge | Qt::BottomEdge)))
                setCursor(edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)
                              ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
            else if (edges & (Qt::LeftEdge | Qt::RightEdge))
                setCursor(Qt::SizeHorCursor);
            else if (edges)
                setCursor(Qt::SizeVerCursor);
            else
                unsetCursor();
        }
        return false;
    }

    // Resizing: the dragged edges follow the pointer, within the minimum size.
    const QPoint delta = mouse->globalPos() - m_dragStart;
    // Each move starts again from the stored geometry, so clamping at the minimum does not add up
    // over moves. QRect's right() is left + width - 1: with right() 499 and a minimum width of
    // 200, the left edge stops at 300.
    QRect g = m_startGeometry;
    if (m_dragEdges & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + delta.x(), g.right() - minimumWidth() + 1));
    if (m_dragEdges & Qt::RightEdge)
        g.setRight(std::max(g.right() + delta.x(), g.left() + minimumWidth() - 1));
    if (m_dragEdges & Qt::TopEdge)
        g.setTop(std::min(g.top() + delta.y(), g.bottom() - minimumHeight() + 1));
    if (m_dragEdges & Qt::BottomEdge)
        g.setBottom(std::max(g.bottom() + delta.y(), g.top() + minimumHeight() - 1));
    setGeometry(g);
    return true;
}
