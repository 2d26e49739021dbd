#pragma once
// The folder of the running program ("the program folder"), where the system
// keeps its "config", "log", "storage" and data files beside the executable.

#include <string>

// Absolute path without a trailing "/", from /proc/self/exe.
std::string ProgramFolder();
// The running program's file name without folder.
std::string ProgramName();

// Points ProgramFolder() at another folder, so that tests can give each case a
// program folder of its own; an empty text returns to the executable's folder.
void SetProgramFolder(const std::string &folder);
