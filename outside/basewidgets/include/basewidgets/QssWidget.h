#pragma once
// A plain widget that paints the background, border and image its style sheet
// gives it (a bare QWidget subclass ignores them). Base of the panes and bars.

#include <QWidget>

class QssWidget : public QWidget {
    Q_OBJECT
public:
    explicit QssWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
