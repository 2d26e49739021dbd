#pragma once
// Keys pressed and clicks made on an X display as a person makes them: keys
// into the window that has the focus, clicks where the pointer is taken.
// For the tests that run the programs as processes, on the suite's Xvfb
// (ProgramProcess.h) or on the display of the test's own, and for the tests
// that drive the program in their own process on their Xvfb.
// Include it after the Qt headers: Xlib's macros clash with Qt's names.

#include <X11/XKBlib.h>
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

    // One key pressed and let go, Control (and Shift) held around it where
    // asked; sent at once.
    void press(KeySym symbol, bool control = false, bool shift = false)
    {
        const KeyCode ctrl = XKeysymToKeycode(m_display, XK_Control_L);
        const KeyCode shiftKey = XKeysymToKeycode(m_display, XK_Shift_L);
        const KeyCode key = XKeysymToKeycode(m_display, symbol);
        if (control)
            XTestFakeKeyEvent(m_display, ctrl, True, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftKey, True, CurrentTime);
        XTestFakeKeyEvent(m_display, key, True, CurrentTime);
        XTestFakeKeyEvent(m_display, key, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shiftKey, False, CurrentTime);
        if (control)
            XTestFakeKeyEvent(m_display, ctrl, False, CurrentTime);
        XFlush(m_display);
    }

    // Printable ASCII typed key by key, Shift held for the characters the
    // layout keeps on a key's upper level; sent at once.
    void type(const std::string &text)
    {
        const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
        for (const char c : text) {
            // The keysyms of printable ASCII are the characters' own codes.
            const KeySym symbol = static_cast<unsigned char>(c);
            const KeyCode key = XKeysymToKeycode(m_display, symbol);
            const bool upper = XkbKeycodeToKeysym(m_display, key, 0, 0) != symbol;
            if (upper)
                XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
            XTestFakeKeyEvent(m_display, key, True, CurrentTime);
            XTestFakeKeyEvent(m_display, key, False, CurrentTime);
            if (upper)
                XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
        }
        XFlush(m_display);
    }

    // The pointer moved to (x, y) of the screen; sent at once.
    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XFlush(m_display);
    }

    // Mouse `button` (1 left, 3 right) pressed or let go where the pointer is.
    void button(unsigned button, bool down)
    {
        XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
        XFlush(m_display);
    }

    // The pointer moved to (x, y) and `button` clicked there.
    void click(int x, int y, unsigned button = 1)
    {
        moveTo(x, y);
        this->button(button, true);
        this->button(button, false);
    }

    // The pointer moved to (x, y) and `button` clicked twice there at once,
    // as a person double-clicks: the X server stamps both clicks within the
    // double-click time however long the program takes over the first.
    void doubleClick(int x, int y, unsigned button = 1)
    {
        moveTo(x, y);
        for (int n = 0; n < 2; ++n) {
            XTestFakeButtonEvent(m_display, button, True, CurrentTime);
            XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        }
        XFlush(m_display);
    }

private:
    Display *m_display;
};
