#pragma once
// A short tip that pops up under a field (an input the form refuses) and
// goes with the next click elsewhere; its owner fades and hides it.

#include <QLabel>

class WTipsWidget : public QLabel {
    Q_OBJECT
public:
    explicit WTipsWidget(QWidget *parent = nullptr);
    void setContentText(const QString &text);
};
