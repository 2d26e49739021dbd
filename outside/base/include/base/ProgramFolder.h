#pragma once
// The folder of the running program ("the program folder"), where the system
// keeps its "config", "log", "storage" and data files beside the executable.

#include <string>

// Absolute path without a trailing "/", from /proc/self/exe.
std::string ProgramFolder();
// The running program's file name without folder.
std::string ProgramName();
