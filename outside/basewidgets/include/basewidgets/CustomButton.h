#pragma once
// A tool button that shows a colour as a bar under its picture (the editor's
// text and background colour buttons).

#include <QColor>
#include <QPushButton>

class CustomButton : public QPushButton {
    Q_OBJECT
public:
    explicit CustomButton(QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor getColor() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::black;
};
