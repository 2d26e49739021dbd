#pragma once
// The crash report: on SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT a handler
// on an alternate stack writes the signal and a backtrace to
//   <folder>/<title>-svn<version with ":" as "_">-<yyyyMMddhhmmss local>.dmp
// created exclusively (an existing report of the same second is kept and no
// new one is written), then lets the signal end the process as it would
// have. The handler only makes async-signal-safe calls.

#include <QString>

namespace CrashReport {

// The build's version text in the report names.
inline constexpr char kVersion[] = "2.2.0.23944";

// Installs the handlers; reports go to `folder`.
bool install(const QString &folder, const QString &title);

// The report's file name for the given local time, as the handler builds it.
QString dumpFileName(const QString &title, int year, int month, int day, int hour, int minute, int second);

} // namespace CrashReport
