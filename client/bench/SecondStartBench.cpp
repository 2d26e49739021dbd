// The time of a second start of the program while a first one runs: the
// second hands its request over to the first and ends. Median, minimum and
// maximum over `rounds` second starts (20 by default), each from its start
// to its end, of the build's Orvana run from a temporary program folder on
// an Xvfb of its own, as the start-up tests run it:
//
//   build/<type>/bench-bin/orvana_second_start_bench [rounds]

#include "ProgramProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: %s [rounds]\n", argv[0]);
        return 2;
    }
    if (!XvfbServer::start()) {
        std::fprintf(stderr, "Xvfb cannot be started\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString program = folder + QStringLiteral("/Orvana");
    if (!QFile::copy(QStringLiteral(ORVANA_PROGRAM), program) || !SeedUnreachableAccount(folder)) {
        std::fprintf(stderr, "cannot prepare the program folder %s\n", qPrintable(folder));
        XvfbServer::stop();
        return 1;
    }
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    std::vector<qint64> ms;
    {
        ProgramRuns runs(folder);
        runs.start(QStringLiteral("Orvana"));
        if (!runs.waitForLog(QStringLiteral("Orvana"), QStringLiteral("log module configure OK"))) {
            std::fprintf(stderr, "the first start did not come up\n");
            XvfbServer::stop();
            return 1;
        }
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            QProcess *second = runs.start(QStringLiteral("Orvana"));
            if (!second->waitForFinished(testsupport::kHangLimitMs) || second->exitCode() != 0) {
                std::fprintf(stderr, "second start %d did not end as it should\n", round + 1);
                XvfbServer::stop();
                return 1;
            }
            ms.push_back(clock.elapsed());
        }
    }
    XvfbServer::stop();
    std::sort(ms.begin(), ms.end());
    std::printf("second start to its end, %d rounds: median %lld ms, min %lld ms, max %lld ms\n", rounds,
                static_cast<long long>(ms[ms.size() / 2]), static_cast<long long>(ms.front()),
                static_cast<long long>(ms.back()));
    return 0;
}
