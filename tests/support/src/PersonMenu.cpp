// Buttons and menus reached through the X server (testsupport/PersonMenu.h).
#include "testsupport/PersonMenu.h"

#include "testsupport/EventLoop.h"
#include "testsupport/PersonClick.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <string>

// Xlib's macros clash with Qt's names: after every Qt header.
#include "testsupport/XKeyboard.h"

namespace testsupport {

namespace {

XKeyboard &display()
{
    static XKeyboard s_display;
    return s_display;
}

unsigned xButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return 3;
    case Qt::MiddleButton:
        return 2;
    default:
        return 1;
    }
}

std::string quoted(const QString &text)
{
    return "\"" + text.toStdString() + "\"";
}

// The text of an entry as a person reads it: without the '&' that marks its
// shortcut letter and without the shortcut shown after a tab.
QString shownText(const QAction *action)
{
    QString text = action->text().section(QLatin1Char('\t'), 0, 0);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.trimmed();
}

// Why a person could not press `widget` at the global point `global`, beyond
// what personClick checks: on the screen, another window lies over it there.
std::string whyNotOnScreen(QWidget *widget, QPoint global)
{
    QWidget *shown = QApplication::widgetAt(global);
    if (shown != widget && !widget->isAncestorOf(shown))
        return describeWidget(widget) + " is covered on the screen by " +
               (shown ? describeWidget(shown) : std::string("another program's window"));
    return std::string();
}

// The entries of `menu` as a person sees them: a menu that collapses its
// separators draws none first, last or after another.
QStringList seenEntries(const QMenu *menu)
{
    const QString separator = QStringLiteral("-");
    QStringList seen;
    for (QAction *action : menu->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator() && menu->separatorsCollapsible() && (seen.isEmpty() || seen.last() == separator))
            continue;
        seen << (action->isSeparator() ? separator : shownText(action));
    }
    if (menu->separatorsCollapsible() && !seen.isEmpty() && seen.last() == separator)
        seen.removeLast();
    return seen;
}

// The menu that opened and is drawn on the screen; null until then.
QMenu *drawnMenu()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed())
        return nullptr;
    return menu;
}

// The press of personPress (two at once for a double click); `why` says
// what stopped it.
bool press(QWidget *control, Qt::MouseButton button, QPoint at, std::string &why, bool twice = false)
{
    if (!display().display()) {
        why = "there is no X server to press on (the test runs on Xvfb)";
        return false;
    }
    if (control && at.isNull())
        at = control->rect().center();
    why = whyNotClickable(control, at);
    if (!why.empty())
        return false;
    QWidget *top = control->window();
    if (!waitUntil([top] { return top->windowHandle() && top->windowHandle()->isExposed(); })) {
        why = describeWidget(top) + " is never drawn on the screen";
        return false;
    }
    if (!(top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip) && QApplication::activeWindow() != top) {
        XSetInputFocus(display().display(), top->winId(), RevertToParent, CurrentTime);
        XSync(display().display(), False);
        if (!waitUntil([top] { return QApplication::activeWindow() == top; })) {
            why = describeWidget(top) + " never became the active window";
            return false;
        }
    }
    const QPoint global = control->mapToGlobal(at);
    why = whyNotOnScreen(control, global);
    if (!why.empty())
        return false;
    if (twice)
        display().doubleClick(global.x(), global.y(), xButton(button));
    else
        display().click(global.x(), global.y(), xButton(button));
    return true;
}

// Notes when the release of a press (the `releases`-th: 2 for a double
// click) reaches `control` or a widget inside it.
class ReleaseWatch : public QObject {
public:
    explicit ReleaseWatch(QWidget *control, int releases = 1) : m_control(control), m_releases(releases)
    {
        qApp->installEventFilter(this);
    }
    ~ReleaseWatch() override { qApp->removeEventFilter(this); }
    bool arrived() const { return m_arrived; }

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && receiver->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(receiver);
            if (m_control && (widget == m_control || m_control->isAncestorOf(widget)) && --m_releases == 0)
                m_arrived = true;
        }
        return false;
    }

private:
    QPointer<QWidget> m_control;
    int m_releases;
    bool m_arrived = false;
};

// How a menu road opens its menu: `button` pressed on `opener` at `at`, or,
// where `key` is set, that key (its X name) pressed into whatever has the
// keyboard. `later`: the menu comes after the press's handling (a web
// page's, once its renderer has answered), and is waited for as long as it
// takes.
struct Opening {
    QWidget *opener = nullptr;
    Qt::MouseButton button = Qt::LeftButton;
    QPoint at;
    const char *key = nullptr;
    bool later = false;

    std::string name() const
    {
        if (key)
            return std::string("the key ") + key;
        return "a press on " + (opener ? describeWidget(opener) : std::string());
    }
};

// What a menu road does once its menu is drawn: `act` gets the menu and
// answers an empty text, or why the road failed (the menu is then closed).
template <class Act>
::testing::AssertionResult throughMenu(const Opening &opening, Act act)
{
    if (QApplication::activePopupWidget())
        return ::testing::AssertionFailure() << "a pop-up is open already: "
                                             << describeWidget(QApplication::activePopupWidget());
    // The menu runs a loop of its own inside the press: the timer acts in it.
    bool acted = false;
    std::string why;
    QPointer<QMenu> opened;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMenu *menu = drawnMenu();
        if (!menu)
            return;
        poll.stop();
        opened = menu;
        why = act(menu);
        acted = true;
        if (!why.empty())
            menu->close();
    });
    poll.start();
    // A menu opens on the press or on the release; the release reaches the
    // opener only where none holds the pointer, and its handling (a menu's
    // loop among it) is over when the wait below looks again.
    ReleaseWatch release(opening.opener);
    const bool later = opening.later || opening.key;
    if (opening.key) {
        display().press(XStringToKeysym(opening.key));
    } else {
        std::string pressWhy;
        if (!press(opening.opener, opening.button, opening.at, pressWhy))
            return ::testing::AssertionFailure() << "a person cannot open the menu there: " << pressWhy;
    }
    const bool ended = waitUntil([&] {
        if (later)
            return acted && (!opened || !opened->isVisible());
        if (!acted && release.arrived())
            QApplication::processEvents(); // a menu the release queued
        return (acted && (!opened || !opened->isVisible())) || (!acted && release.arrived());
    });
    if (!acted)
        return ::testing::AssertionFailure() << "no menu opened after " << opening.name();
    if (!ended)
        return ::testing::AssertionFailure() << "the menu never closed after " << opening.name();
    if (!why.empty())
        return ::testing::AssertionFailure() << why;
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult personPress(QWidget *control, Qt::MouseButton button, QPoint at)
{
    ReleaseWatch release(control);
    const std::string name = control ? describeWidget(control) : std::string();
    std::string why;
    if (!press(control, button, at, why))
        return ::testing::AssertionFailure() << "a person cannot press there: " << why;
    // The press comes through the X server when it comes; the release has
    // been handled (and what it opened has run, as far as it runs inside
    // the click) once the event loop is back here after it arrived.
    if (!waitUntil([&] { return release.arrived(); }))
        return ::testing::AssertionFailure() << "the press on " << name << " never arrived";
    QApplication::processEvents();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult personDoubleClick(QWidget *control, QPoint at)
{
    ReleaseWatch release(control, 2);
    const std::string name = control ? describeWidget(control) : std::string();
    std::string why;
    if (!press(control, Qt::LeftButton, at, why, true))
        return ::testing::AssertionFailure() << "a person cannot double-click there: " << why;
    if (!waitUntil([&] { return release.arrived(); }))
        return ::testing::AssertionFailure() << "the double click on " << name << " never arrived";
    QApplication::processEvents();
    return ::testing::AssertionSuccess();
}

namespace {

::testing::AssertionResult choose(const Opening &opening, const QString &entry)
{
    bool triggered = false;
    QPointer<QAction> chosen;
    QMetaObject::Connection watch;
    ::testing::AssertionResult result = throughMenu(opening, [&](QMenu *menu) -> std::string {
        // "Print > Print Preview": the submenu's entry, its menu opened by a
        // click on the entry that holds it.
        const QStringList path = entry.split(QStringLiteral(" > "));
        QAction *found = nullptr;
        QPoint global;
        for (int level = 0; level < path.size(); ++level) {
            const QString &name = path[level];
            if (level > 0) {
                QMenu *submenu = found->menu();
                if (!waitUntil([submenu] {
                        return submenu->isVisible() && submenu->windowHandle() && submenu->windowHandle()->isExposed();
                    }))
                    return "the submenu " + quoted(path[level - 1]) + " never opened";
                menu = submenu;
            }
            const std::string seen = seenEntries(menu).join(QStringLiteral(" | ")).toStdString();
            found = nullptr;
            for (QAction *action : menu->actions())
                if (!action->isSeparator() && (shownText(action) == name || action->objectName() == name))
                    found = action;
            if (!found)
                return "the menu holds no entry " + quoted(name) + " (it shows: " + seen + ")";
            if (!found->isVisible())
                return "the menu's entry " + quoted(name) + " is not shown (it shows: " + seen + ")";
            if (!found->isEnabled())
                return "the menu's entry " + quoted(name) + " is disabled";
            if (level + 1 < path.size() && !found->menu())
                return "the menu's entry " + quoted(name) + " holds no submenu";
            const QRect place = menu->actionGeometry(found);
            if (place.isEmpty() || !menu->rect().contains(place.center()))
                return "the menu's entry " + quoted(name) + " lies outside the menu's drawn part";
            global = menu->mapToGlobal(place.center());
            const std::string covered = whyNotOnScreen(menu, global);
            if (!covered.empty())
                return covered;
            if (level + 1 < path.size())
                display().click(global.x(), global.y());
        }
        chosen = found;
        watch = QObject::connect(found, &QAction::triggered, [&triggered] { triggered = true; });
        display().click(global.x(), global.y());
        return std::string();
    });
    QObject::disconnect(watch);
    if (!result)
        return result;
    // The entry's work may end the entry itself (a menu made for one pop-up);
    // otherwise the click must have chosen it.
    if (chosen && !triggered)
        return ::testing::AssertionFailure() << "the click on the entry " << quoted(entry)
                                             << " closed the menu without choosing it";
    QApplication::processEvents();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult lookAtMenu(const Opening &opening, const std::function<void(QMenu *)> &look)
{
    return throughMenu(opening, [&look](QMenu *menu) -> std::string {
        look(menu);
        display().press(XK_Escape);
        return std::string();
    });
}

::testing::AssertionResult readMenu(const Opening &opening, QStringList *entries, QImage *drawn)
{
    return lookAtMenu(opening, [entries, drawn](QMenu *menu) {
        *entries = seenEntries(menu);
        if (drawn)
            *drawn = menu->grab().toImage();
    });
}

} // namespace

::testing::AssertionResult personChoose(QWidget *opener, const QString &entry, Qt::MouseButton button, QPoint at)
{
    return choose({opener, button, at}, entry);
}

::testing::AssertionResult personReadMenu(QWidget *opener, QStringList *entries, Qt::MouseButton button, QPoint at,
                                          QImage *drawn)
{
    return readMenu({opener, button, at}, entries, drawn);
}

::testing::AssertionResult personLookAtMenu(QWidget *opener, const std::function<void(QMenu *menu)> &look,
                                            Qt::MouseButton button, QPoint at)
{
    return lookAtMenu({opener, button, at}, look);
}

::testing::AssertionResult personChooseInPage(QWidget *pageInput, const QString &entry, QPoint at)
{
    return choose({pageInput, Qt::RightButton, at, nullptr, true}, entry);
}

::testing::AssertionResult personReadPageMenu(QWidget *pageInput, QStringList *entries, QPoint at, QImage *drawn)
{
    return readMenu({pageInput, Qt::RightButton, at, nullptr, true}, entries, drawn);
}

::testing::AssertionResult personChooseByKey(const char *key, const QString &entry)
{
    Opening opening;
    opening.key = key;
    return choose(opening, entry);
}

void personType(const std::string &text)
{
    display().type(text);
}

void personPressKey(const char *name, bool control)
{
    display().press(XStringToKeysym(name), control);
}

} // namespace testsupport
