// The program as a process: each test runs copies of Orvana from a program
// folder of its own, with private XDG folders, on an Xvfb display of the
// suite's own, and reads what they did from the program log.
#include "ProgramProcessSuite.h"

#include "shell/CrashReport.h"
#include "shell/HandOverServer.h"

#include "basewidgets/TextUtil.h"

#include "platform/cmQueryConfigure.h"

#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"
#include "testsupport/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

namespace {

class ShellStartUp : public ProgramProcessSuite<> {
protected:
    void SetUp() override
    {
        m_folder = QString::fromStdString(m_dir.path());
        setUpPrograms(m_folder, {QStringLiteral(ORVANA_PROGRAM)});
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

    QProcess *start(const QStringList &arguments = {}) { return m_runs->start(QStringLiteral("Orvana"), arguments); }
    QString log() const { return m_runs->log(QStringLiteral("Orvana")); }
    bool waitForLog(const QString &text, int times = 1) const
    {
        return m_runs->waitForLog(QStringLiteral("Orvana"), text, times);
    }

    QProcess *startFirst() { return startToTheWindow(QStringLiteral("Orvana")); }

    // Runs a second start; its exit code, -2 when it hung.
    int runSecond(const QStringList &arguments)
    {
        QProcess *second = start(arguments);
        if (!second->waitForFinished(testsupport::kHangLimitMs))
            return -2;
        return second->exitStatus() == QProcess::NormalExit ? second->exitCode() : -3;
    }

    testsupport::TempDir m_dir;
    QString m_folder;
};

} // namespace

// The start's steps reach the log on one clock, in the order they happen,
// once the window has been painted (what the start-up benchmark reads).
TEST_F(ShellStartUp, TheStartTimelineIsLoggedWhenTheWindowIsPainted)
{
    startFirst();
    ASSERT_TRUE(waitForLog("start timeline: ")) << log().toStdString();
    const QString line = log().section(QStringLiteral("start timeline: "), 1).section(QLatin1Char('\n'), 0, 0);
    double last = 0;
    for (const char *step : {"main", "application", "core", "window", "shown"}) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\\b%1 ([0-9.]+)").arg(QLatin1String(step))).match(line);
        ASSERT_TRUE(m.hasMatch()) << step << " in " << line.toStdString();
        EXPECT_GE(m.captured(1).toDouble(), last) << step;
        last = m.captured(1).toDouble();
    }
}

// How long a second start takes is a figure of the machine:
// build/<type>/bench-bin/orvana_second_start_bench prints it.
TEST_F(ShellStartUp, SecondStartRaisesTheFirstAndEnds)
{
    QProcess *first = startFirst();
    EXPECT_EQ(runSecond({}), 0);
    EXPECT_TRUE(waitForLog("TrayLock::onTrayActivated show")) << log().toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(log().count("log module configure OK"), 1) << "the second start made no window";
}

TEST_F(ShellStartUp, SecondStartWhileLockedBringsUpTheUnlockDialog)
{
    seedLockPassword();
    start();
    ASSERT_TRUE(waitForLog("TrayLock::runUnlockDialog")) << log().toStdString();
    EXPECT_EQ(runSecond({}), 0);
    EXPECT_TRUE(waitForLog("TrayLock::showUnlockDialog raised")) << log().toStdString();
    EXPECT_FALSE(log().contains("TrayLock::onTrayActivated show"));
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
    // The first opens a reader window titled with the mail's subject.
    QString tree;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        QProcess xwininfo;
        xwininfo.start("xwininfo", {"-display", XvfbServer::display(), "-root", "-tree"});
        xwininfo.waitForFinished(testsupport::kHangLimitMs);
        tree = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
        if (tree.contains("\"hi\": ("))
            return true;
        QTest::qWait(250);  // between two looks
        return false;
    })) << tree.toStdString();
}

TEST_F(ShellStartUp, PathOf520BytesOrMoreIsLoggedNotSent)
{
    startFirst();
    const QString longPath = "/" + QString(519, QLatin1Char('a'));
    EXPECT_EQ(runSecond({longPath}), 0);
    EXPECT_TRUE(waitForLog("MailFileOpener::handOver emlPath too long!")) << log().toStdString();
    QTest::qWait(300);
    EXPECT_FALSE(log().contains("hands over"));
}

TEST_F(ShellStartUp, AfterSigkillTheNextStartIsAFirstInstance)
{
    QProcess *first = startFirst();
    ::kill(pid_t(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(testsupport::kHangLimitMs));
    QProcess *next = start();
    EXPECT_TRUE(waitForLog("log module configure OK", 2)) << log().toStdString();
    EXPECT_FALSE(next->waitForFinished(1000)) << "it runs as the instance, not as a second start";
    EXPECT_EQ(runSecond({}), 0);
    EXPECT_TRUE(waitForLog("TrayLock::onTrayActivated show")) << "and listens for later starts\n"
                                                                << log().toStdString();
}

TEST_F(ShellStartUp, SigsegvLeavesOneReport)
{
    QProcess *first = startFirst();
    ::kill(pid_t(first->processId()), SIGSEGV);
    ASSERT_TRUE(first->waitForFinished(testsupport::kHangLimitMs));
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
    EXPECT_EQ(CrashReport::dumpFileName("Orvana", 2026, 3, 4, 5, 6, 7), "Orvana-svn2.2.0.23944-20260304050607.dmp");
}

// A second start waits for a first one that listens only late, as long as
// it lives: its start may take long on a busy machine, and the person who
// started the program again waits for the window or the mail.
TEST(HandOver, ASecondStartReachesAFirstThatListensLate)
{
    testsupport::TempDir dir;
    const QString name = QString::fromStdString(dir.file("hand-over"));
    std::atomic<int> looks{0};
    std::atomic<bool> delivered{false};
    std::thread second([&] {
        delivered = HandOverServer::sendHandOver(name, "/mail/late.eml", [&] {
            ++looks;
            return true;
        });
    });
    // Each look follows a failed try and a pause of 50 ms: the first starts
    // listening only after the second has tried for well over three seconds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return looks >= 70; }));
    HandOverServer first;
    QSignalSpy received(&first, &HandOverServer::pathReceived);
    ASSERT_TRUE(first.listen(name));
    EXPECT_TRUE(received.count() > 0 || received.wait(testsupport::kHangLimitMs));
    second.join();
    EXPECT_TRUE(delivered);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.front().front().toString(), "/mail/late.eml");
}

// Once the first instance is gone, nobody can take the hand-over: the
// second start ends at its next look.
TEST(HandOver, ASecondStartEndsOnceTheFirstIsGone)
{
    testsupport::TempDir dir;
    int looks = 0;
    EXPECT_FALSE(HandOverServer::sendHandOver(QString::fromStdString(dir.file("hand-over")), "SHOW", [&] {
        ++looks;
        return false;
    }));
    EXPECT_EQ(looks, 1);
}
