#pragma once
// The shared commands: one QAction per number for the whole process, shared
// by menus, tool bars and key handlers of the main program and the calendar.
// Each is created on first use, enabled, without text or icon; every caller
// gets the same object. The main program uses 0 to 20 and 25 to 27, the
// calendar 21 to 24. GUI thread only.

class QAction;
class QString;

enum ActionType_e : int {
    ActionTypeFirst = 0,
    ActionTypeLast = 27,
};

QAction *Action(ActionType_e type);
// The same action after giving it `text`.
QAction *Action(ActionType_e type, const QString &text);

inline QAction *Action(int type) { return Action(static_cast<ActionType_e>(type)); }
inline QAction *Action(int type, const QString &text) { return Action(static_cast<ActionType_e>(type), text); }
