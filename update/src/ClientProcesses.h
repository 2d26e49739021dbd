#pragma once
// Ending the running mail client before its installer replaces it.

#include <string>

// Ends every process of this user whose executable is `exeName` in the
// program folder: SIGTERM first, SIGKILL for what is still running after the
// grace period. A trailing ".exe" of the configured name is ignored.
void KillProcessByName(const std::string &exeName);

// Tests: a shorter grace period (milliseconds); 0 restores the default.
void SetKillGraceForTests(int milliseconds);
