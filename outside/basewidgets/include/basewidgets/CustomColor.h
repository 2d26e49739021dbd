#pragma once
// The shared colour palette window: one per process (getInstance), a grid of
// swatches. The opener tells it which button asked (setBtnType); a click on a
// swatch keeps that colour, hides the palette and emits sigSelectColor with
// the button type, after which getColor() gives the colour.

#include <QColor>
#include <QWidget>

class CustomColor : public QWidget {
    Q_OBJECT
public:
    static CustomColor *getInstance();

    void setBtnType(int type) { m_type = type; }
    int btnType() const { return m_type; }
    QColor getColor() const { return m_color; }
    // What a click on the swatch of `color` does.
    void selectColor(const QColor &color);

signals:
    void sigSelectColor(int btnType);

private:
    CustomColor();

    int m_type = 0;
    QColor m_color;
};
