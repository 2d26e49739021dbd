#pragma once
// The backup itself: the program folder packed with 7-Zip into an archive in
// a work folder of its own in the target folder, the archive put behind
// 7-Zip's console self-extractor, and the result renamed into place there as
// "NimboMail_backup.run". Nothing is written into the program folder. Progress
// goes out on the bus (type 16, code 11, data: the address of the percentage):
// 5, then one step of 80 / (number of sub-folders) per packed sub-folder, 90
// after the files at the top, 100 when the backup file is in place.
//
// "log" and "update" are not packed, nor the work folder, which goes when the
// backup ends, whatever its outcome (nor what an earlier build's run left in
// its work folder "backup/work" of the program folder, which goes at the
// start). A tool that fails,
// a missing self-extractor or a target that cannot be written stops the
// backup: partial files are removed, an older backup file in the target stays
// whole, and the failure is reported instead of 100.
//
// Restoring: run the file with -o<folder> (for example
// "./NimboMail_backup.run -o$HOME/NimboMail") to extract the client there.

#include <QString>
#include <QStringList>

#include <atomic>

// The outside programs, from "config/hollin.ini" ([tools] 7z, sfx, client)
// of the program folder, else the system's 7-Zip and the program folder's
// "Orvana".
struct BackupTools {
    QString sevenZip = QStringLiteral("/usr/bin/7z");
    QString sfxModule = QStringLiteral("/usr/lib/p7zip/7zCon.sfx");
    // Started again at the end, from the program folder.
    QString client;

    static BackupTools fromConfig(const QString &programFolder);
};

inline constexpr int kBackupNotifyType = 16;
inline constexpr int kBackupNotifyProgress = 11;
extern const char *const kBackupFileName;  // "NimboMail_backup.run"

struct BackupResult {
    bool ok = false;
    int percent = 0;   // where it stopped
    QString error;     // what failed, for the log and the dialog
};

// Packs `programFolder` (with a trailing "/") into `target`. Returns early,
// cleaned up, once `cancel` is set.
BackupResult runBackupWorker(const BackupTools &tools, const QString &programFolder, const QString &target,
                             const std::atomic_bool &cancel);

// Runs a program with an argument list (no shell) in `workDir` and waits for
// it; 1 when it ran and exited with 0, else 0. A set `cancel` kills it.
int runAndWait(const QString &program, const QStringList &arguments, const QString &workDir,
               const std::atomic_bool &cancel);
// Moves `source` to `destination` through a temporary file beside it, so the
// destination is either the old file or the whole new one. False when the
// paths are equal, the source is missing, or (without `overwrite`) the
// destination exists.
bool moveFile(const QString &source, const QString &destination, bool overwrite);
