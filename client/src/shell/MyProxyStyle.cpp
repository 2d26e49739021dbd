/*
 * Drops the focus-frame primitive before it reaches the base style; every other primitive is
 * passed on unchanged.
 */
#include "shell/MyProxyStyle.h"

MyProxyStyle::MyProxyStyle() = default;

void MyProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    if (element == QStyle::PE_FrameFocusRect)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
