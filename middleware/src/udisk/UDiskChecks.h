#pragma once
// Lets tests decide whether the client counts as running from a removable
// disk and see the free-space checks the core makes. Empty functions return
// to the built-in answers.

#include <functional>

// The letter of the removable volume holding the program folder, 0 when it
// lies on none.
char ProgramRemovableDrive();

// The answer the core registers for IsRunningFromUDisk: the test's, else
// whether a removable volume holds the program folder.
bool ProgramOnRemovableDisk();

void SetUDiskChecks(std::function<bool()> isRunningFromUDisk, std::function<void(int)> checkFreeSpace);
