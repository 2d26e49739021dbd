#pragma once
// The title bar of the frameless USB-disk dialogs and wizard pages: a title,
// a minimise and a close button. Its close button closes the window (a dialog
// is rejected); dragging the bar moves the window.

#include "basewidgets/QssWidget.h"

#include <memory>

class QLabel;
class QPushButton;
class WindowDrag;

class UdishTitleBar : public QssWidget {
    Q_OBJECT
public:
    // `logo` shows the program picture before the title.
    UdishTitleBar(QWidget *window, const QString &title, bool logo);
    ~UdishTitleBar() override;

    void setTitle(const QString &title);
    // Shows or hides the minimise and the close button.
    void setBtnEnable(bool minimize, bool close);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *m_window;
    QLabel *m_title;
    QPushButton *m_minButton;
    QPushButton *m_closeButton;
    std::unique_ptr<WindowDrag> m_drag;
};
