// The program's start until its main window is shown, as a person starts it:
// the built Orvana copied into a folder of its own with one IMAP account of
// `mails` mails (10,000 by default; its server refuses at once, so no
// network wait counts), each run a fresh process started by exec on an X
// display (an Xvfb of the bench's own when none is set). The program's start
// timeline (its log) tells the steps; printed per run, then the median,
// minimum and maximum of each step from the exec, and the load.
//
//   orvana_startup_bench [mails] [runs]
//
// "shown" is the main window's first complete paint, "list" the first paint
// of the mail list with the inbox's rows (the folder tree selects the inbox
// once the window shows). The store is seeded as a start leaves it, its
// list index made.

#include "BenchSupport.h"
#include "ProgramProcess.h"

#include "kelvane/CCMIStorage.h"
#include "mail/imaillist/CDBMailList.h"
#include "store/CTamsin.h"

#include "base/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

const char *const kSteps[] = {"main",     "application", "core",  "panes", "reader", "mailpage",
                              "addressbook", "window",   "shown", "list"};

double monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The program folder: the program, its configuration with one account, and
// its store with the account's folders and `mails` mails in the inbox.
bool seed(const QString &folder, unsigned mails)
{
    if (!QFile::copy(QStringLiteral(ORVANA_PROGRAM), folder + "/Orvana")) {
        std::fprintf(stderr, "cannot copy %s\n", ORVANA_PROGRAM);
        return false;
    }
    std::string dir = folder.toStdString();
    if (!EnterBenchFolder(dir, nullptr) || !CTamsin::getInstance()->openDataBase())
        return false;
    const std::string address = "bench@example.com";
    const int account = CCMIStorage::getInstance()->addAccountFolder(address, PROTOCOL_IMAP);
    const int inbox = CCMIStorage::getInstance()->GetAccountSystemFolderID(static_cast<unsigned>(account),
                                                                          FOLDER_TYPE_INBOX);
    if (account <= 0 || inbox <= 0)
        return false;
    SeedBenchMails(static_cast<unsigned>(inbox), mails, 1000);
    CDBMailList::PrepareListIndex();
    CTamsin::getInstance()->closeDataBase();

    return SeedUnreachableAccount(folder, address, "IMAP", account);
}

// The last start timeline of the log: step -> monotonic ms.
std::map<std::string, double> timeline(const QString &log)
{
    std::map<std::string, double> steps;
    const int at = log.lastIndexOf(QStringLiteral("start timeline: "));
    if (at < 0)
        return steps;
    const QString line = log.mid(at + 16, log.indexOf(QLatin1Char('\n'), at) - at - 16);
    const QRegularExpression step(QStringLiteral("(\\w+) ([0-9.]+)"));
    for (auto it = step.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        steps[m.captured(1).toStdString()] = m.captured(2).toDouble();
    }
    return steps;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const unsigned mails = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 10000u;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/orvana-startup-XXXXXX"));
    if (!root.isValid() || !seed(root.path(), mails))
        return 1;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !XvfbServer::start()) {
        std::fprintf(stderr, "no X display and no Xvfb\n");
        return 1;
    }
    std::printf("one IMAP account, %u mails; %d runs, each a fresh process by exec\n", mails, runs);

    std::map<std::string, std::vector<double>> figures;
    for (int run = 1; run <= runs; ++run) {
        ProgramRuns programs(root.path());
        QFile::remove(root.path() + "/log/Orvana.log");
        const double exec = monotonicMs();
        QProcess *program = programs.start(QStringLiteral("Orvana"));
        std::map<std::string, double> steps;
        const double limit = exec + 60000;
        while (monotonicMs() < limit && program->state() != QProcess::NotRunning) {
            steps = timeline(programs.log(QStringLiteral("Orvana")));
            if (steps.count("list"))
                break;
            QThread::msleep(5);
        }
        program->terminate();
        program->waitForFinished(10000);
        if (!steps.count("shown")) {
            std::fprintf(stderr, "run %d: the window was not shown within a minute\n", run);
            return 1;
        }
        std::printf("run %d:", run);
        std::vector<std::pair<double, std::string>> ordered;
        for (const auto &step : steps)
            ordered.emplace_back(step.second - exec, step.first);
        std::sort(ordered.begin(), ordered.end());
        for (const auto &step : ordered) {
            figures[step.second].push_back(step.first);
            std::printf(" %s %.0f", step.second.c_str(), step.first);
        }
        std::printf(" ms\n");
        std::fflush(stdout);
    }
    std::printf("from the exec (median, min-max):\n");
    for (const char *step : kSteps) {
        const auto &v = figures[step];
        if (v.empty())
            continue;
        std::printf("  %-12s %7.0f ms  (%.0f-%.0f)%s\n", step, median(v), *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end()), std::string(step) == "shown" ? "  (goal <= 1000, idle)" : "");
    }
    std::ifstream load("/proc/loadavg");
    std::string one;
    load >> one;
    std::printf("load: %s\n", one.c_str());
    XvfbServer::stop();
    return 0;
}
