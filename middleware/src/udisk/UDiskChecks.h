#pragma once
// Lets tests decide whether the client counts as running from a removable
// disk and see the free-space checks the core makes. Empty functions return
// to the built-in answers.

#include <functional>

void SetUDiskChecks(std::function<bool()> isRunningFromUDisk, std::function<void(int)> checkFreeSpace);
