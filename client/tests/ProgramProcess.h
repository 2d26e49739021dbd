#pragma once
// The build's programs run as processes by a test (or by the start
// benchmark): an Xvfb of the suite's own, and runs from a temporary program
// folder with private XDG folders, whose program logs tell what they did.

#include "platform/cmQueryConfigure.h"

#include "testsupport/HangLimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <memory>
#include <unistd.h>
#include <vector>

// The test program's leak options (tests/support/src/LeakOptions.cpp); the
// sanitizer runtime has a default, and a program without either has none.
extern "C" __attribute__((weak)) const char *__lsan_default_options();

// One account in the folder's configuration (a POP3 one unless `protocol`
// says "IMAP"), whose server is nowhere (port 1 of the loopback), with the
// store's account id `accountId`; false when the configuration cannot be
// written.
inline bool SeedUnreachableAccount(const QString &folder, const std::string &address = "someone@example.com",
                                   const char *protocol = "POP", int accountId = 0)
{
    QDir(folder).mkpath(QStringLiteral("config"));
    const std::string file = (folder + "/config/config.ini").toStdString();
    std::unique_ptr<cmQueryConfigure> accounts(QueryConfigure(0, file.c_str()));
    if (!accounts || !accounts->createSection(address, protocol))
        return false;
    accounts->setString("账户ID", std::to_string(accountId));
    accounts->setString("密码", "secret");
    accounts->setString("服务器类型", protocol);
    accounts->setString("收件服务器", "127.0.0.1");
    accounts->setString("收件端口", "1");
    accounts->setString("账户权重设置", "1");
    return true;
}

// The build's program `from` copied to `to` and made runnable; false when
// it could not be copied.
inline bool InstallProgram(const QString &from, const QString &to)
{
    if (!QFile::copy(from, to))
        return false;
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ExeOwner);
    return true;
}

// This computer remembered, in the folder's private XDG configuration, for
// the disk whose serial number is `serial` ("0": a folder on no removable
// disk); false when the file cannot be written.
inline bool RememberComputer(const QString &folder, const QByteArray &serial)
{
    QDir(folder).mkpath(QStringLiteral("xdg-config/Tarsel"));
    QFile ombrel(folder + QStringLiteral("/xdg-config/Tarsel/Ombrel.ini"));
    if (!ombrel.open(QIODevice::WriteOnly))
        return false;
    ombrel.write("[General]\n" + serial + "=" + serial + "\n");
    return true;
}

class XvfbServer {
public:
    // False when Xvfb cannot be had (the tests then skip).
    static bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return false;
        s_process = new QProcess;
        s_process->start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
        QElapsedTimer waited;
        waited.start();
        QByteArray number;
        while (!number.contains('\n') && waited.elapsed() < testsupport::kHangLimitMs) {
            s_process->waitForReadyRead(200);
            number += s_process->readAllStandardOutput();
        }
        if (number.trimmed().isEmpty()) {
            stop();
            return false;
        }
        s_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        return true;
    }
    static void stop()
    {
        if (!s_process)
            return;
        s_process->terminate();
        s_process->waitForFinished(3000);
        delete s_process;
        s_process = nullptr;
    }
    static bool running() { return s_process != nullptr; }
    static QString display() { return s_display; }

private:
    static inline QProcess *s_process = nullptr;
    static inline QString s_display;
};

// Where a started program finds its home and its XDG folders ("runtime",
// "xdg-config", "xdg-data", "xdg-cache" in `xdg`) and which folder it is
// started from; an empty one is the program folder.
struct ProgramPlaces {
    QString home;
    QString xdg;
    QString workingFolder;
};

// Programs started from `folder` on the Xvfb display; those still running
// are killed when this goes.
class ProgramRuns {
public:
    explicit ProgramRuns(const QString &folder, const ProgramPlaces &places = {})
        : m_folder(folder), m_home(places.home.isEmpty() ? folder : places.home),
          m_xdg(places.xdg.isEmpty() ? folder : places.xdg),
          m_workingFolder(places.workingFolder.isEmpty() ? folder : places.workingFolder)
    {
        QDir(m_xdg).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(m_xdg + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~ProgramRuns()
    {
        for (auto &process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QProcess *start(const QString &program, const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", XvfbServer::display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_RUNTIME_DIR", m_xdg + "/runtime");
        env.insert("XDG_CONFIG_HOME", m_xdg + "/xdg-config");
        env.insert("XDG_DATA_HOME", m_xdg + "/xdg-data");
        env.insert("XDG_CACHE_HOME", m_xdg + "/xdg-cache");
        env.insert("HOME", m_home);
        // The mail views (Qt WebEngine) on Xvfb: software rendering, and no
        // Chromium sandbox when the tests run as root (Chromium refuses that).
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        if (geteuid() == 0)
            env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        env.insert("LSAN_OPTIONS", programLeakOptions(env.value("LSAN_OPTIONS")));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(m_workingFolder);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(m_folder + "/" + program, arguments);
        process->waitForStarted(testsupport::kHangLimitMs);
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    // The program's log in the folder ("log/<program>.log").
    QString log(const QString &program) const
    {
        QFile file(m_folder + "/log/" + program + ".log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Waits until the log holds `text` `times` times.
    bool waitForLog(const QString &program, const QString &text, int times = 1,
                    int timeoutMs = testsupport::kHangLimitMs) const
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            if (log(program).count(text) >= times)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

private:
    // Under the sanitizer build the programs read the suppressions and keep
    // the stack depth of the test program, a program with widgets as they
    // are, also when it runs outside CTest: two frames per allocation, so
    // only what WebEngine's own code allocated passes as its leak
    // (cmake/Testing.cmake, tests/support/src/LeakOptions.cpp). Options in
    // the environment come last and win; the test program chose its
    // suppressions for them.
    static QString programLeakOptions(const QString &asked)
    {
        QString options = QString::fromLatin1(__lsan_default_options ? __lsan_default_options() : "");
        if (!asked.isEmpty())
            options += (options.isEmpty() ? "" : ":") + asked;
        return options;
    }

    QString m_folder;
    QString m_home;
    QString m_xdg;
    QString m_workingFolder;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
