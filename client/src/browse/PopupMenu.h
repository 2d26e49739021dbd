#pragma once
// Pop-up menus of the mail views run through here, so that a test can read a
// menu instead of running it.

#include <QPoint>

#include <functional>

class QMenu;

// QMenu::exec at the position, or the test hook when one is set.
void PopupMenu(QMenu *menu, const QPoint &globalPosition);

// Tests: every later pop-up goes to `hook` instead of running (an empty
// function restores the menus). GUI thread only.
using PopupMenuHook = std::function<void(QMenu *menu, const QPoint &globalPosition)>;
void SetPopupMenuHook(PopupMenuHook hook);
