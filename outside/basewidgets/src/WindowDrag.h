#pragma once
// Inside the library: moves a frameless window while the left button drags
// one of its title bars (TitleBar, UdishTitleBar).

#include <QPoint>

class QMouseEvent;
class QWidget;

class WindowDrag {
public:
    explicit WindowDrag(QWidget *window) : m_window(window) {}

    // Starts a drag on a left press, unless `allowed` is false (a maximised window stays put).
    void press(const QMouseEvent *event, bool allowed = true);
    void move(const QMouseEvent *event);
    void release() { m_dragging = false; }

private:
    QWidget *m_window;
    bool m_dragging = false;
    QPoint m_offset;
};
