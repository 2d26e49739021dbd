#pragma once
// A suite of tests that start the build's programs as processes
// (ProgramProcess.h): the suite's own Xvfb, without which each test is
// skipped; the programs copied into a program folder and started from there;
// the wait for a program's main window, answering the dialogs on its way.
// (The start benchmarks share ProgramProcess.h and have no GoogleTest.)

#include "ProgramProcess.h"

#include "testsupport/Polling.h"

#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

template <class Base = ::testing::Test>
class ProgramProcessSuite : public Base {
protected:
    static void SetUpTestSuite() { XvfbServer::start(); }
    static void TearDownTestSuite() { XvfbServer::stop(); }

    void TearDown() override { m_runs.reset(); }

    // The build's programs `programs` (their paths) copied into `folder`
    // under their own names, and m_runs starting them from there in
    // `places`, with one account on no server in the folder's configuration
    // where `account` (SeedUnreachableAccount). False when the test goes no
    // further (skipped without Xvfb, or failed): its SetUp then returns.
    bool setUpPrograms(const QString &folder, const QStringList &programs, const ProgramPlaces &places = {},
                       bool account = true)
    {
        if (!XvfbServer::running()) {
            [] { GTEST_SKIP() << "Xvfb is not available"; }();
            return false;
        }
        for (const QString &program : programs) {
            if (!InstallProgram(program, folder + "/" + QFileInfo(program).fileName())) {
                ADD_FAILURE() << "cannot copy " << program.toStdString() << " into " << folder.toStdString();
                return false;
            }
        }
        m_runs = std::make_unique<ProgramRuns>(folder, places);
        if (account && !SeedUnreachableAccount(folder)) {
            ADD_FAILURE() << "cannot write the account into " << folder.toStdString();
            return false;
        }
        return true;
    }

    // Calls `answer` every so often until `done` holds: a dialog may take a
    // key only a while after its log line.
    static bool answerUntil(const std::function<bool()> &done, const std::function<void()> &answer)
    {
        return testsupport::pollUntil([&] {
            if (done())
                return true;
            answer();
            QThread::msleep(300);
            return false;
        });
    }

    // `program` started with `arguments` and waited for until its main
    // window is up ("log module configure OK"), expected running then. The
    // edition's automatic login asks first: from its log line on, `answer`
    // (a Return pressed, as a person would) is called every so often.
    QProcess *startToTheWindow(const QString &program, const std::function<void()> &answer = {},
                               const QStringList &arguments = {})
    {
        QProcess *run = m_runs->start(program, arguments);
        const bool up = answerUntil(
            [&] {
                return m_runs->log(program).contains(QLatin1String("log module configure OK"))
                       || run->state() == QProcess::NotRunning;
            },
            [&] {
                if (answer && m_runs->log(program).contains(QLatin1String("StartUp: automatic login")))
                    answer();
            });
        EXPECT_TRUE(up && run->state() == QProcess::Running) << m_runs->log(program).toStdString();
        return run;
    }

    std::unique_ptr<ProgramRuns> m_runs;
};
