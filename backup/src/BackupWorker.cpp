/*
 * Packs the program folder into one self-extracting file and puts it into the target.
 * runBackupWorker drives it: it runs 7-Zip through runAndWait for one sub-folder after another and
 * then for the files at the top, lets writeSelfExtractor join the extractor and the archive, and
 * ends with moveFile. Percentages go out through notify on the way, and failures come back as a
 * text in BackupResult. The work blocks its caller, so it belongs on a thread other than the
 * window's; the cancel flag is the one piece of state shared with that window.
 */
#include "BackupWorker.h"

#include "base/Notify.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

// The header's extern declaration must be seen first: a const at namespace scope is otherwise
// local to its source file, and other users of the name would not link.
const char *const kBackupFileName = "NimboMail_backup.run";

namespace {

void notify(int &percent, int value)
{
    // The address of the running counter is sent, not a copy. A receiver has to read the number
    // during the call, since the next step changes the same variable.
    percent = value;
    ExecNotify(kBackupNotifyType, kBackupNotifyProgress, &percent);
}

QString joined(const QString &folder, const QString &name)
{
    // Takes folders with or without a trailing slash: "/opt/app/" and "/opt/app" both give
    // "/opt/app/config" for "config".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Writes the self-extractor followed by the archive into `result`.
QString writeSelfExtractor(const QString &sfxModule, const QString &archive, const QString &result)
{
    QFile sfx(sfxModule);
    if (!sfx.open(QIODevice::ReadOnly))
        return QStringLiteral("the self-extractor %1 cannot be read").arg(sfxModule);
    QFile packed(archive);
    // Also covers a run in which 7-Zip was not called because there was nothing to pack: the
    // archive is then missing and the open fails.
    if (!packed.open(QIODevice::ReadOnly) || packed.size() == 0)
        return QStringLiteral("7-Zip wrote no archive");
    // QSaveFile writes to a temporary file and gives it the final name in commit, so an early
    // return leaves no half-written result.
    QSaveFile out(result);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 cannot be written").arg(result);
    // The extractor has to come first, because the system runs the file from its beginning and the
    // extractor finds the archive behind itself.
    for (QFile *in : {&sfx, &packed}) {
        while (!in->atEnd()) {
            // Pieces of 1 MiB keep memory use flat for large archives. An empty piece before the
            // end means a read error, and stopping there also prevents an endless loop.
            const QByteArray chunk = in->read(1 << 20);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
                out.cancelWriting();
                return QStringLiteral("%1 cannot be written").arg(result);
            }
        }
    }
    if (!out.commit())
        return QStringLiteral("%1 cannot be written").arg(result);
    // The file has its final name only after commit, so the execute bits are set here; a rename
    // keeps them.
    QFile::setPermissions(result, QFile::permissions(result) | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                      | QFileDevice::ExeOther);
    return QString();
}

// Earlier builds made their work folder inside the program folder
// ("backup/work"), and each backup then packed the empty "backup" above it
// (a restore made it again). What a run of theirs left there goes, and the
// two folders with it when nothing else is in them.
void removeEarlierWorkFolder(const QString &programFolder)
{
    const QString earlier = joined(programFolder, QStringLiteral("backup/work"));
    for (const char *name : {"app.7z", kBackupFileName})
        QFile::remove(joined(earlier, QLatin1String(name)));
    QDir().rmdir(earlier); // only when empty
    QDir().rmdir(joined(programFolder, QStringLiteral("backup")));
}

} // namespace

BackupTools BackupTools::fromConfig(const QString &programFolder)
{
    BackupTools tools;
    QSettings settings(joined(programFolder, QStringLiteral("config/hollin.ini")), QSettings::IniFormat);
    // The defaults set in the struct serve as fallbacks. The client's default depends on the
    // program folder and is built here instead.
    tools.sevenZip = settings.value(QStringLiteral("tools/7z"), tools.sevenZip).toString();
    tools.sfxModule = settings.value(QStringLiteral("tools/sfx"), tools.sfxModule).toString();
    tools.client = settings.value(QStringLiteral("tools/client"), joined(programFolder, QStringLiteral("Orvana")))
                       .toString();
    return tools;
}

int runAndWait(const QString &program, const QStringList &arguments, const QString &workDir,
               const std::atomic_bool &cancel)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workDir);
    // Error messages of the program appear on this program's own error output. Its normal output
    // is dropped, so nothing piles up in memory.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        return 0;
    // The wait ends after at most 100 ms, which is how soon a set flag is noticed. It returns
    // false on a timeout and also when the process has already ended, hence the look at the state.
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (cancel) {
            process.kill();
            // Waits for the killed process to end before the caller deletes the work folder it was
            // writing to.
            process.waitForFinished();
            return 0;
        }
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? 1 : 0;
}

bool moveFile(const QString &source, const QString &destination, bool overwrite)
{
    if (source == destination || !QFileInfo::exists(source))
        return false;
    if (QFileInfo::exists(destination) && !overwrite)
        return false;
    // Same volume: one rename replaces the old file at once.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) == 0)
        return true;
    // The rename fails between two volumes. The copy then goes beside the destination, where a
    // second rename can replace the old file in one step.
    const QString part = destination + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a leftover from an interrupted move would block this
    // one.
    QFile::remove(part);
    if (!QFile::copy(source, part))
        return false;
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(destination).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return QFile::remove(source);
}

BackupResult runBackupWorker(const BackupTools &tools, const QString &programFolder, const QString &target,
                             const std::atomic_bool &cancel)
{
    BackupResult r;
    // A killed 7-Zip looks like a failed one to the caller, so a set flag replaces the error text
    // with "cancelled". The percentage stays at the last step reached.
    auto fail = [&](const QString &error) {
        r.ok = false;
        r.error = cancel ? QStringLiteral("cancelled") : error;
        return r;
    };
    removeEarlierWorkFolder(programFolder);
    notify(r.percent, 5);

    // The work folder lies in the target, beside the backup file: nothing is
    // written into the program folder while it is packed, and the finished
    // file goes into place by a rename. It goes with what it holds when the
    // backup ends, whatever the outcome.
    QTemporaryDir work(joined(target, QStringLiteral(".NimboMail_backup-XXXXXX")));
    if (!QFileInfo(target).isDir() || !work.isValid())
        return fail(QStringLiteral("the backup file cannot be written to %1").arg(target));
    const QString archive = joined(work.path(), QStringLiteral("app.7z"));
    const QString result = joined(work.path(), QLatin1String(kBackupFileName));
    const QString finalFile = joined(target, QLatin1String(kBackupFileName));
    // A target inside the program folder keeps its work folder out of the backup.
    const QString workInProgram = QDir(programFolder).relativeFilePath(work.path());
    // A relative path that starts with ".." lies outside the program folder and needs no
    // exclusion. For a target "backup" inside it, the switch is "-x!backup/" followed by the work
    // folder's name.
    const QStringList leftOut = workInProgram.startsWith(QLatin1String(".."))
        ? QStringList()
        : QStringList{QStringLiteral("-x!") + workInProgram};

    const QDir dir(programFolder);
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Whole-number division over the listed folders, skipped ones included: 7 folders give steps
    // of 11, so the sum stays at or below 85 and cannot pass the 90 that follows. More than 80
    // folders give steps of 0.
    const int step = folders.isEmpty() ? 0 : 80 / folders.size();
    const QStringList common = {QStringLiteral("a"), QStringLiteral("-bd"), QStringLiteral("-y")};
    for (const QString &name : folders) {
        if (name == QLatin1String("log") || name == QLatin1String("update"))
            continue;
        // Switches must stand before "--"; what follows is taken as names, even with a leading
        // dash. "a" adds to an existing archive, so the calls fill the same one, and relative
        // names keep the program folder's own path out of it.
        const QStringList args = common + leftOut + QStringList{QStringLiteral("--"), archive, name};
        if (!runAndWait(tools.sevenZip, args, programFolder, cancel))
            return fail(QStringLiteral("7-Zip failed on the folder %1").arg(name));
        notify(r.percent, r.percent + step);
    }

    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    if (!files.isEmpty()) {
        if (!runAndWait(tools.sevenZip, common + QStringList{QStringLiteral("--"), archive} + files, programFolder,
                        cancel))
            return fail(QStringLiteral("7-Zip failed on the program files"));
    }
    notify(r.percent, 90);

    // A 7-Zip run that ends within its first 100 ms wait returns 1 even with the flag set, so the
    // flag is checked again before the result is put together.
    if (cancel)
        return fail(QString());
    const QString sfxError = writeSelfExtractor(tools.sfxModule, archive, result);
    if (!sfxError.isEmpty())
        return fail(sfxError);
    // An older backup is replaced only here, after the steps that can fail have passed.
    if (!moveFile(result, finalFile, true))
        return fail(QStringLiteral("the backup file cannot be written to %1").arg(target));
    notify(r.percent, 100);
    r.ok = true;
    return r;
}
