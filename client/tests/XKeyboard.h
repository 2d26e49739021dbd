#pragma once
// Keys pressed on an X display as a person presses them, into the window
// that has the focus: for the tests that run the programs as processes, on
// the suite's Xvfb (ProgramProcess.h) or on the display of the test's own.
// Include it after the Qt headers: Xlib's macros clash with Qt's names.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

class XKeyboard {
public:
    // The display `name`; null for the one DISPLAY names.
    explicit XKeyboard(const char *name = nullptr) : m_display(XOpenDisplay(name)) {}
    ~XKeyboard()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    // Null when the display could not be opened.
    Display *display() const { return m_display; }

    // One key pressed and let go, Control held around it where asked; sent
    // at once.
    void press(KeySym symbol, bool control = false)
    {
        const KeyCode ctrl = XKeysymToKeycode(m_display, XK_Control_L);
        const KeyCode key = XKeysymToKeycode(m_display, symbol);
        if (control)
            XTestFakeKeyEvent(m_display, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(m_display, key, True, CurrentTime);
        XTestFakeKeyEvent(m_display, key, False, CurrentTime);
        if (control)
            XTestFakeKeyEvent(m_display, ctrl, False, CurrentTime);
        XFlush(m_display);
    }

private:
    Display *m_display;
};
