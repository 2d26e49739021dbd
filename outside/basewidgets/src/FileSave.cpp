/*
 * Copies files so that a target changes only once its whole content is written. For several files,
 * each source in turn gets a free name in the folder and is then copied there. Failures travel
 * back as translated text, and an empty string means success.
 */
#include "FileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace basewidgets {

QString copyFileAtomically(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QObject::tr("Cannot read %1: %2").arg(source, in.errorString());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return QObject::tr("Cannot write %1: %2").arg(target, out.errorString());
    char buffer[64 * 1024];
    for (;;) {
        // Blocks of up to 64 KiB keep memory use constant: 150000 bytes arrive as 65536, 65536 and
        // 18928, then 0 ends the loop.
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return QObject::tr("Cannot read %1: %2").arg(source, in.errorString());
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return QObject::tr("Cannot write %1: %2").arg(target, out.errorString());
        }
    }
    // Only this puts the new content in the target's place; errors held back by buffering can
    // still surface here.
    if (!out.commit())
        return QObject::tr("Cannot write %1: %2").arg(target, out.errorString());
    return QString();
}

QString freePathIn(const QString &folder, const QString &fileName)
{
    QString name = QFileInfo(fileName).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("attachment");
    const QDir dir(folder);
    QString path = dir.filePath(name);
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(name);
    // "a.tar.gz" splits into "a.tar" and "gz", giving "a.tar (1).gz". ".bashrc" has an empty base
    // name, so the whole name is the stem: ".bashrc (1)".
    const QString stem = info.completeBaseName().isEmpty() ? name : info.completeBaseName();
    const QString suffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty()
        ? QString() : QLatin1Char('.') + info.suffix();
    for (int i = 1;; ++i) {
        path = dir.filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(i).arg(suffix));
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString copyFilesInto(const QStringList &sources, const QString &folder)
{
    QStringList errors;
    for (const QString &source : sources) {
        // The name is picked just before each copy, so a second source with the same file name
        // sees the first one's copy and gets "(1)".
        const QString error = copyFileAtomically(source, freePathIn(folder, source));
        if (!error.isEmpty())
            errors.append(error);
    }
    return errors.join(QLatin1Char('\n'));
}

} // namespace basewidgets
