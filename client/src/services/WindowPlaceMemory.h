#pragma once
// A top-level window's size, place and maximised state, remembered in one
// setting as the user changes them (so that a hide, a quit or a crash keeps
// them) and given back when the window is shown again. The main window and
// the reader windows each keep theirs under a key of their own. GUI thread
// only.

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

class WindowPlaceMemory : public QObject {
public:
    // Watches `window` (and is its child); `maximized` says whether the
    // window is maximised now (a frameless window's title bar knows). Without
    // a remembered place the window takes `screenShare` of the screen, at
    // least `least`.
    WindowPlaceMemory(QWidget *window, QString key, double screenShare, QSize least,
                      std::function<bool()> maximized);

    // The remembered text; empty before the window was ever shown.
    QString remembered() const;
    // Puts the hidden window where it was left; whether it was maximised
    // then. The caller shows it.
    bool place() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void remember();

    QWidget *m_window;
    QString m_key;
    double m_screenShare;
    QSize m_least;
    std::function<bool()> m_maximized;
};
