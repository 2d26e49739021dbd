#pragma once
// A second right-click soon after the first is a double click to Qt. A list
// whose right-click opens a menu takes it as another right press, so that
// the menu opens again and the row is not opened.

#include <QMouseEvent>

// The press a right double click stands for.
inline QMouseEvent RightPressOf(const QMouseEvent &doubleClick)
{
    return QMouseEvent(QEvent::MouseButtonPress, doubleClick.localPos(), doubleClick.windowPos(),
                       doubleClick.screenPos(), doubleClick.button(), doubleClick.buttons(), doubleClick.modifiers(),
                       doubleClick.source());
}
