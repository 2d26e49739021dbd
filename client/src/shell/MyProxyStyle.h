#pragma once
// The application's style: the platform style without focus rectangles.

#include <QProxyStyle>

class MyProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    MyProxyStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
