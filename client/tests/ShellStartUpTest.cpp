// The program as a process: each test runs copies of Orvana from a program
// folder of its own, with private XDG folders, on an Xvfb display of the
// suite's own, and reads what they did from the program log.
#include "ShellFakes.h"

#include "shell/CrashReport.h"

#include "basewidgets/TextUtil.h"

#include "platform/cmQueryConfigure.h"

#include "testsupport/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

QProcess *s_xvfb = nullptr;
QString s_display;

class ShellStartUp : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        s_xvfb = new QProcess;
        s_xvfb->start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
        QElapsedTimer waited;
        waited.start();
        QByteArray number;
        while (!number.contains('\n') && waited.elapsed() < 10000) {
            s_xvfb->waitForReadyRead(200);
            number += s_xvfb->readAllStandardOutput();
        }
        if (number.trimmed().isEmpty()) {
            delete s_xvfb;
            s_xvfb = nullptr;
            return;
        }
        s_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }

    static void TearDownTestSuite()
    {
        if (s_xvfb) {
            s_xvfb->terminate();
            s_xvfb->waitForFinished(3000);
            delete s_xvfb;
            s_xvfb = nullptr;
        }
    }

    void SetUp() override
    {
        if (!s_xvfb)
            GTEST_SKIP() << "Xvfb is not available";
        m_folder = QString::fromStdString(m_dir.path());
        m_program = m_folder + QStringLiteral("/Orvana");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANA_PROGRAM), m_program));
        QFile::setPermissions(m_program, QFile::permissions(m_program) | QFileDevice::ExeOwner);
        QDir(m_folder).mkpath(QStringLiteral("config"));
        QDir(m_folder).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(m_folder + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        seedAccount();
    }

    void TearDown() override
    {
        for (auto &process : m_processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void seedAccount()
    {
        const std::string file = (m_folder + "/config/config.ini").toStdString();
        std::unique_ptr<cmQueryConfigure> accounts(QueryConfigure(0, file.c_str()));
        ASSERT_TRUE(accounts);
        ASSERT_TRUE(accounts->createSection("someone@example.com", "POP"));
        accounts->setString("账户ID", "0");
        accounts->setString("密码", "secret");
        accounts->setString("服务器类型", "POP");
        accounts->setString("收件服务器", "127.0.0.1");
        accounts->setString("收件端口", "1");
        accounts->setString("账户权重设置", "1");
    }

    void seedLockPassword()
    {
        const std::string file = (m_folder + "/config/config.ini").toStdString();
        std::unique_ptr<cmQueryConfigure> settings(QueryConfigure(1, file.c_str()));
        ASSERT_TRUE(settings);
        std::string enciphered;
        ASSERT_TRUE(settings->Enc_Dec("pw", enciphered, true));
        ASSERT_TRUE(settings->setString("客户端锁定密码", enciphered));
    }

    QProcess *start(const QStringList &arguments = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", s_display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_RUNTIME_DIR", m_folder + "/runtime");
        env.insert("XDG_CONFIG_HOME", m_folder + "/xdg-config");
        env.insert("XDG_DATA_HOME", m_folder + "/xdg-data");
        env.insert("XDG_CACHE_HOME", m_folder + "/xdg-cache");
        env.insert("HOME", m_folder);
        AddWebEngineEnvironment(env);
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(m_folder);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(m_program, arguments);
        process->waitForStarted(5000);
        m_processes.push_back(std::move(process));
        return m_processes.back().get();
    }

    QString log() const
    {
        QFile file(m_folder + "/log/Orvana.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Waits until the log holds `text` `times` times.
    bool waitForLog(const QString &text, int times = 1, int timeoutMs = 20000) const
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            if (log().count(text) >= times)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QProcess *startFirst()
    {
        QProcess *first = start();
        EXPECT_TRUE(waitForLog("log module configure OK")) << log().toStdString();
        return first;
    }

    // Runs a second start; its exit code, -2 when it did not end within the time.
    int runSecond(const QStringList &arguments, qint64 *elapsedMs = nullptr)
    {
        QElapsedTimer timer;
        timer.start();
        QProcess *second = start(arguments);
        if (!second->waitForFinished(10000))
            return -2;
        if (elapsedMs)
            *elapsedMs = timer.elapsed();
        return second->exitStatus() == QProcess::NormalExit ? second->exitCode() : -3;
    }

    testsupport::TempDir m_dir;
    QString m_folder;
    QString m_program;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace

TEST_F(ShellStartUp, SecondStartRaisesTheFirstAndEnds)
{
    QProcess *first = startFirst();
    qint64 elapsed = 0;
    EXPECT_EQ(runSecond({}, &elapsed), 0);
    EXPECT_LT(elapsed, 2000);
    EXPECT_TRUE(waitForLog("MainWindow::onTrayActivated show")) << log().toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(log().count("log module configure OK"), 1) << "the second start made no window";
}

TEST_F(ShellStartUp, SecondStartWhileLockedBringsUpTheUnlockDialog)
{
    seedLockPassword();
    start();
    ASSERT_TRUE(waitForLog("MainWindow::showUnlockDialog")) << log().toStdString();
    EXPECT_EQ(runSecond({}), 0);
    EXPECT_TRUE(waitForLog("MainWindow::showUnlockDialog raised")) << log().toStdString();
    EXPECT_FALSE(log().contains("MainWindow::onTrayActivated show"));
}

TEST_F(ShellStartUp, EmlPathIsOpenedByTheFirst)
{
    startFirst();
    const QString eml = m_folder + "/handed over.eml";
    QFile file(eml);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Subject: hi\r\n\r\nbody\r\n");
    file.close();
    EXPECT_EQ(runSecond({eml}), 0);
    EXPECT_TRUE(waitForLog("a second start hands over " + eml)) << log().toStdString();
    EXPECT_FALSE(log().contains(eml + " does not exist!"));
}

TEST_F(ShellStartUp, PathOf520BytesOrMoreIsLoggedNotSent)
{
    startFirst();
    const QString longPath = "/" + QString(519, QLatin1Char('a'));
    EXPECT_EQ(runSecond({longPath}), 0);
    EXPECT_TRUE(waitForLog("MainWindow::triggerShow emlPath too long!")) << log().toStdString();
    QTest::qWait(300);
    EXPECT_FALSE(log().contains("hands over"));
}

TEST_F(ShellStartUp, AfterSigkillTheNextStartIsAFirstInstance)
{
    QProcess *first = startFirst();
    ::kill(pid_t(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(5000));
    QProcess *next = start();
    EXPECT_TRUE(waitForLog("log module configure OK", 2)) << log().toStdString();
    EXPECT_FALSE(next->waitForFinished(1000)) << "it runs as the instance, not as a second start";
    EXPECT_EQ(runSecond({}), 0);
    EXPECT_TRUE(waitForLog("MainWindow::onTrayActivated show")) << "and listens for later starts\n"
                                                                << log().toStdString();
}

TEST_F(ShellStartUp, SigsegvLeavesOneReport)
{
    QProcess *first = startFirst();
    ::kill(pid_t(first->processId()), SIGSEGV);
    ASSERT_TRUE(first->waitForFinished(10000));
    EXPECT_EQ(first->exitStatus(), QProcess::CrashExit);
    const QRegularExpression pattern(
        "^" + QRegularExpression::escape(GetAppTitle() + "-svn" + QString::fromLatin1(CrashReport::kVersion) + "-")
        + "\\d{14}\\.dmp$");
    QStringList reports;
    for (const QString &name : QDir(m_folder).entryList(QDir::Files))
        if (pattern.match(name).hasMatch())
            reports << name;
    ASSERT_EQ(reports.size(), 1) << QDir(m_folder).entryList(QDir::Files).join(' ').toStdString();
    QFile report(m_folder + "/" + reports.first());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray text = report.readAll();
    EXPECT_TRUE(text.startsWith("signal 11")) << text.constData();
    EXPECT_TRUE(text.contains("backtrace:"));
}

TEST(ShellStartUpReport, FileNameFollowsThePattern)
{
    EXPECT_EQ(CrashReport::fileName("Orvana", 2026, 3, 4, 5, 6, 7), "Orvana-svn2.2.0.23944-20260304050607.dmp");
}
