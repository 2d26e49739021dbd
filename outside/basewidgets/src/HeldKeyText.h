#pragma once
// Keys that a local event loop held back keep the text they were typed with.
//
// On X11 Qt reads a key's text from the keyboard state it follows through
// the X server's keyboard-state events, at the moment it hands the key on. A
// loop that holds user input back (QEventLoop::ExcludeUserInputEvents) lets
// those state events through and keeps the keys for later, so a key typed
// with Shift while the loop ran reached its widget with the state after it:
// "d" for "D", "2" for "@". Every key's own event still says which modifiers
// were down when it was typed; where they differ from the state Qt follows,
// the key is read with its own modifiers.
//
// Installed once for the application; does nothing off X11.

void KeepHeldKeyText();
