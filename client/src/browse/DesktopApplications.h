#pragma once
// The desktop's applications as the XDG specifications describe them: the
// entries (.desktop files) under the applications folders, the programs
// mimeapps.list and the entries' MimeType keys associate with a file type,
// and the Exec line of an entry turned into a program and its arguments,
// which are started directly, never through a shell.

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

struct DesktopApplication {
    QString id;    // "org.example.Viewer.desktop"
    QString file;  // the entry's own path
    QString name;  // Name, in the user's language where the entry has it
    QString iconName;
    QString exec;  // the Exec value, unescaped
    QIcon resolvedIcon() const;  // from iconName: a file path or a theme name
};

// The applications associated with the type of `fileName` (told from its
// name; none for a name without suffix), defaults first, each once, only
// those whose program is installed.
QList<DesktopApplication> ApplicationsForFile(const QString &fileName);
// Every installed application that can be started with a file, by name.
QList<DesktopApplication> InstalledApplications();

// The Exec line as program and arguments with `path` as the file: field
// codes replaced (%f %F by the path, %u %U by its URL, %i %c %k as the
// specification says, %% as "%"); the path is appended when the line names
// no file. Empty for a line that cannot be parsed (an open quote).
QStringList DesktopExecArguments(const DesktopApplication &application, const QString &path);
// Starts the application with the file, detached; false when it did not start.
bool StartDesktopApplication(const DesktopApplication &application, const QString &path);
