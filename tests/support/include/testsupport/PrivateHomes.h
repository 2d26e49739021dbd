#pragma once
// HOME, TMPDIR and the XDG cache, data and configuration homes pointed at
// folders of those names below `root`, for the tests of views that hold Qt
// WebEngine: whatever it writes stays in the test's folder (set before its
// profile exists).

#include <QDir>
#include <QString>

#include <cstdlib>

namespace testsupport {

inline void usePrivateHomes(const QString &root)
{
    for (const char *name : {"HOME", "TMPDIR", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        const QString folder = QDir(root).filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        setenv(name, folder.toLocal8Bit().constData(), 1);
    }
}

} // namespace testsupport
