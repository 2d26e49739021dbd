#pragma once
// Inside the library: the copies behind SaveAs, apart from the dialogs that
// ask where to.

#include <QString>
#include <QStringList>

namespace basewidgets {

// Copies `source` to `target` through a temporary file in the target's folder
// renamed into place, so a failed copy leaves no half-written file. An
// existing target is replaced (the save dialog asked). Empty on success, else
// the reason.
QString copyFileAtomically(const QString &source, const QString &target);

// A path in `folder` for `fileName` that names no existing file: the name
// itself, else "stem (1).ext", "stem (2).ext", ... Only the file-name part of
// `fileName` is used; a name that is empty or "." / ".." becomes "attachment".
QString freePathIn(const QString &folder, const QString &fileName);

// Copies every file into `folder` under a free name; empty on success, else
// the reasons of the copies that failed (the others are done).
QString copyFilesInto(const QStringList &sources, const QString &folder);

} // namespace basewidgets
