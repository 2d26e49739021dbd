#pragma once
// The title bar of a frameless window (StretchWidget or Dialog): titles, the
// page tabs of the main window, minimise, maximise and close buttons. It moves
// its window when dragged and keeps the window's maximised state itself.
//
// The flags say which parts show; the program passes the sets named at the
// end of Flag.

#include "basewidgets/QssWidget.h"

#include <QRect>

#include <memory>

class QLabel;
class QPushButton;
class QButtonGroup;
class WindowDrag;

class TitleBar : public QssWidget {
    Q_OBJECT
public:
    enum Flag {
        Logo = 1,          // program picture and application title
        LeftTitle = 2,
        MiddleTitle = 4,
        MaximizeButton = 8,
        CloseButton = 16,
        MinimizeButton = 32,
        StartTab = 64,
        FolderTab = 128,
        ViewTab = 256,
        SettingTab = 512,

        // A window: left and middle title, minimise, maximise, close (62).
        WindowParts = LeftTitle | MiddleTitle | MinimizeButton | MaximizeButton | CloseButton,
        // The main window on its mail page: logo, the four page tabs,
        // minimise, maximise, close (1017).
        MailPageParts = Logo | StartTab | FolderTab | ViewTab | SettingTab | MinimizeButton | MaximizeButton
            | CloseButton,
        // The main window on the address book: logo, minimise, maximise, close (57).
        AddressBookParts = Logo | MinimizeButton | MaximizeButton | CloseButton,
        // A dialog that can be minimised: left and middle title, minimise, close (54).
        MinimizableDialogParts = LeftTitle | MiddleTitle | MinimizeButton | CloseButton,
        // A dialog: left title and close (18).
        DialogParts = LeftTitle | CloseButton,
    };

    // `window` is the window the bar moves, maximises and closes; the bar is
    // made its child. `margin` is the space in pixels at both ends of the bar.
    TitleBar(QWidget *window, int flags = DialogParts, int margin = 10);
    ~TitleBar() override;

    void setTitleBarFlag(int flags);
    int titleBarFlag() const { return m_flags; }

    void setLeftTitle(const QString &title);
    void setMiddleTitle(const QString &title);

    // A popup (a dialog over another window) never maximises, also not on a
    // double click of its bar.
    void setPopuParam(bool popup);

    void showMaximized();
    void showNormal();
    bool isMaximized() const { return m_maximized; }

signals:
    void sigStartClicked();
    void sigFolderClicked();
    void sigViewClicked();
    void sigSettingClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QPushButton *makeButton(const char *name, const QString &tip);
    QPushButton *makeTab(const char *name, const QString &text, int id);

    QWidget *m_window;
    int m_flags = 0;
    bool m_popup = false;
    bool m_maximized = false;
    std::unique_ptr<WindowDrag> m_drag;
    QRect m_normalGeometry;

    QLabel *m_logo;
    QLabel *m_appTitle;
    QLabel *m_leftTitle;
    QLabel *m_middleTitle;
    QButtonGroup *m_tabs;
    QPushButton *m_minButton;
    QPushButton *m_maxButton;
    QPushButton *m_closeButton;
};
