#pragma once
// Keys pressed on an X display as a person presses them, into the window
// that has the focus, and clicks of the mouse at a point of the screen: for
// the tests that run the programs as processes, on the suite's Xvfb
// (ProgramProcess.h) or on the display of the test's own, and for those that
// drive the program in their own process as a person.
// Include it after the Qt headers: Xlib's macros clash with Qt's names.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>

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

    // The keys of `text`: lower-case letters, digits and spaces.
    void type(const char *text)
    {
        for (const char *c = text; *c; ++c)
            press(*c == ' ' ? XK_space : XStringToKeysym(std::string(1, *c).c_str()));
    }

    // The pointer moved to (x, y) of the screen and the left button pressed
    // and let go there; sent at once.
    void click(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
    }

private:
    Display *m_display;
};
