// The pop-up tip under a refused field.

#include "addressbook/WTipsWidget.h"

WTipsWidget::WTipsWidget(QWidget *parent) : QLabel(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMargin(6);
    setStyleSheet(QStringLiteral("QLabel { background: #fff8e1; color: #c0392b; border: 1px solid #e6c15a; }"));
}

void WTipsWidget::setContentText(const QString &text)
{
    setText(text);
    // A top-level label is not sized by a layout; without this it would keep the size of the
    // previous text.
    adjustSize();
}
