#pragma once
// A frameless top-level window that paints its style sheet and can be resized
// by dragging any of its edges; its TitleBar moves it. Base of the main,
// reader, writer and attachment windows.

#include "basewidgets/QssWidget.h"

#include <QPoint>
#include <QRect>

class StretchWidget : public QssWidget {
    Q_OBJECT
public:
    explicit StretchWidget(QWidget *parent = nullptr);
    ~StretchWidget() override;

    // Width in pixels of the band along the edges that resizes the window.
    static constexpr int kEdge = 5;

protected:
    // Presses and drags near an edge arrive here also when a child widget
    // lies under the pointer.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Qt::Edges edgesAt(const QPoint &globalPos) const;

    Qt::Edges m_dragEdges;
    QPoint m_dragStart;
    QRect m_startGeometry;
};
