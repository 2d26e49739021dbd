#pragma once
// The roads to a window as a person takes them, through the X server: a
// button pressed, or a menu opened by its button or a right-click and an
// entry chosen in it. The pointer moves and the buttons go down and up on
// the test's X display (XTest), so the window system delivers them to what
// it shows at that point, as it would a person's; nothing is triggered by
// name. A control a person could not use fails the test and gets no press:
// hidden, disabled, covered, blocked by a modal dialog (personClick's rules),
// and on the screen some other window drawn over it. A menu entry must be
// shown and enabled in the menu that opened, within its drawn part.
//
//     ASSERT_TRUE(testsupport::personPress(toolBar->findChild<QAbstractButton *>("m_attachmentManageButton")));
//     ASSERT_TRUE(testsupport::personChoose(list->viewport(), tr("Export mail"), Qt::RightButton, row));
//
// For the tests that run on an X server (orvana_add_test XVFB); link
// orvana_person_input.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

#include <gtest/gtest.h>

class QImage;
class QMenu;
class QWidget;

namespace testsupport {

// Presses and lets go `button` on `control` at `at` (its centre when null).
// A normal window under the press takes the keyboard first, as a window
// manager gives it on a click (the suite's Xvfb runs none).
::testing::AssertionResult personPress(QWidget *control, Qt::MouseButton button = Qt::LeftButton,
                                       QPoint at = QPoint());

// Double-clicks `control` at `at` (its centre when null) as personPress
// presses it: both clicks go out together, as a person's do, whatever the
// program does with the first. Returns once the second release has been
// handled.
::testing::AssertionResult personDoubleClick(QWidget *control, QPoint at = QPoint());

// Opens a menu by pressing `opener` as personPress does, waits until the menu
// is drawn and clicks its entry `entry`: the entry's text as shown (without
// the '&' of its shortcut letter) or its object name; "Print > Print Preview"
// an entry of a submenu, opened by a click on its entry. Returns once the menu
// is gone; what the entry opens has run by then, as far as it runs inside
// the click (a modal dialog through the program's dialog seam).
::testing::AssertionResult personChoose(QWidget *opener, const QString &entry,
                                        Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint());

// Opens a menu as personChoose does and reads the entries a person sees in
// it, in order ("-" for a separator; hidden entries are not seen), then
// closes it with Escape; `drawn`, when given, gets the menu's picture.
::testing::AssertionResult personReadMenu(QWidget *opener, QStringList *entries,
                                          Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(),
                                          QImage *drawn = nullptr);

// Opens a menu as personChoose does and hands it to `look` while it is drawn
// (to read what it offers: its entries' states, the entries of its
// submenus), then closes it with Escape.
::testing::AssertionResult personLookAtMenu(QWidget *opener, const std::function<void(QMenu *menu)> &look,
                                            Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint());

// The same for the right-click menu of a web page (a mail's body, the
// writer's text), pressed on the view's input widget: WebEngine asks for the
// menu once its renderer has answered, after the click's own handling, so
// the menu is waited for as long as that takes.
::testing::AssertionResult personChooseInPage(QWidget *pageInput, const QString &entry, QPoint at = QPoint());
::testing::AssertionResult personReadPageMenu(QWidget *pageInput, QStringList *entries, QPoint at = QPoint(),
                                              QImage *drawn = nullptr);

// Opens a menu by a key pressed into whatever has the keyboard (its X name:
// "Menu" for the Menu key), waits for it as long as it takes, and chooses
// `entry` in it as personChoose does.
::testing::AssertionResult personChooseByKey(const char *key, const QString &entry);

// Keys as a person types them, through the X server into whatever has the
// keyboard: printable ASCII key by key, or one key by its X name ("Escape",
// "Return", "a" with `control` for Ctrl+A). Sent at once; they arrive when
// the server sends them.
void personType(const std::string &text);
void personPressKey(const char *name, bool control = false);

} // namespace testsupport
