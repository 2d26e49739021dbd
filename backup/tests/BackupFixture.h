/*
 * Gives the backup tests a small program folder, an empty target and shell scripts in place of
 * 7-Zip and the client. SetUp builds these and starts listening on the bus; a test then runs the
 * worker with the members tools and cancel, and reads back the recorded calls, the percentages and
 * the target's contents. The program folder is a setting of the whole process, so TearDown resets
 * it.
 */
#pragma once
// A program folder to back up ("backup", "config", "log", "storage" and
// "update", and files at the top with awkward names), a target folder, and
// fake tools that record how they were called.

#include "BackupWorker.h"
#include "Drives.h"

#include "base/Notify.h"
#include "base/ProgramFolder.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace hollintest {

// ASSERT_TRUE needs a function that returns nothing. A failure leaves only this helper, and the
// test goes on.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    // A missing file reads as empty, so a 7-Zip that was not called yields an empty list of calls.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeScript(const QString &path, const QByteArray &body)
{
    writeFile(path, "#!/bin/sh\n" + body);
    // Without the execute bit the script could not be started as a program.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

class BackupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = QString::fromStdString(root.file("app")) + QLatin1Char('/');
        target = QString::fromStdString(root.file("target"));
        QDir().mkpath(target);
        // Five folders give a step of 80 / 5 = 16. With "log" and "update" skipped, a full run
        // reports 5, 21, 37, 53, 90, 100. The files here hold 500 bytes and those at the top 12,
        // so neededCapacity is 512 - 100 = 412.
        for (const char *folder : {"backup/tools", "config", "log", "storage/all", "update"})
            writeFile(app + folder + "/file.bin", QByteArray(100, 'x'));
        // Spaces and quotes show that names are passed without a shell, and the leading dash that
        // "--" stands before them.
        for (const char *name : {"Orvana", "a b.txt", "it's \"q\".txt", "-dash.txt"})
            writeFile(app + name, "top");
        SetProgramFolder(app.toStdString());
        // Called for its side effect: it sets the global appDir to the new folder.
        appDirectory();

        calls = QString::fromStdString(root.file("calls.txt"));
        tools.sevenZip = QString::fromStdString(root.file("fake7z"));
        // Needs both the script path and the path of the call log, so it comes after them. A test
        // can call it again to replace the script.
        fake7z(0);
        tools.sfxModule = QString::fromStdString(root.file("fake.sfx"));
        writeFile(tools.sfxModule, "SFX");
        tools.client = QString::fromStdString(root.file("fakeclient"));
        writeScript(tools.client, QByteArray("echo started >> '") + root.file("started.txt").c_str() + "'\n");
        AddNotify(kBackupNotifyType, &BackupFixture::record, this);
    }
    void TearDown() override
    {
        DeleteNotify(&BackupFixture::record, this);
        SetProgramFolder("");
    }

    // A 7-Zip that logs its arguments (one per line, calls split by "CALL"),
    // appends "x" to the archive named after "--", and exits with `code`.
    void fake7z(int code, const char *extra = "")
    {
        // The lines in `extra` run after the call is logged and before the archive grows. In "a
        // -bd -y -- app.7z config" the loop sees "--" and appends to the next argument. Three
        // folders and one call for the files leave "xxxx", so the finished backup reads "SFXxxxx".
        writeScript(tools.sevenZip,
                    QByteArray("{ echo CALL; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '")
                        + calls.toUtf8() + "'\n" + extra
                        + "seen=0\nfor a in \"$@\"; do\n"
                          "  if [ $seen = 1 ]; then printf x >> \"$a\"; break; fi\n"
                          "  [ \"$a\" = \"--\" ] && seen=1\ndone\nexit "
                        + QByteArray::number(code) + "\n");
    }

    // The calls of the fake 7-Zip, each as its argument list.
    std::vector<QStringList> sevenZipCalls() const
    {
        std::vector<QStringList> out;
        for (const QString &line : QString::fromUtf8(readFile(calls)).split(QLatin1Char('\n'))) {
            if (line == QLatin1String("CALL"))
                out.emplace_back();
            else if (!out.empty() && !line.isEmpty())
                out.back().append(line);
        }
        return out;
    }

    std::vector<int> percents()
    {
        // The worker may report from another thread, so a copy is handed out under the lock.
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

    QStringList targetFiles() const
    {
        return QDir(target).entryList(QDir::Files | QDir::Hidden);
    }
    // Files and folders, hidden ones too.
    QStringList targetEntries() const
    {
        // Hidden entries matter here: a work folder left behind has a name that starts with a dot.
        return QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    testsupport::TempDir root;
    QString app;
    QString target;
    QString calls;
    BackupTools tools;
    std::atomic_bool cancel{false};

private:
    static void record(int code, void *data, void *context)
    {
        auto *self = static_cast<BackupFixture *>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        // Stores the number itself, since the address points to a counter that changes with the
        // next step.
        if (code == kBackupNotifyProgress)
            self->seen.push_back(*static_cast<int *>(data));
    }
    std::mutex mutex;
    std::vector<int> seen;
};

} // namespace hollintest
