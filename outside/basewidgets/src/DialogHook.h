#pragma once
// Inside the library: runs the test hook of SetDialogHook (Dialog.h) for a
// modal dialog once the event loop it is about to enter runs.

class QDialog;

void ScheduleDialogHook(QDialog *dialog);
