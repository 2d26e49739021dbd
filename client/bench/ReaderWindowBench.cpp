// Resident memory of the stand-alone reader windows: the program's own and
// that of WebEngine's helper processes (its renderers), after one and after
// five reader windows opened on mails with HTML bodies. Needs an X display
// (WebEngine does not render offscreen):
//
//   xvfb-run -a build/<type>/bench-bin/orvana_reader_window_bench [windows]

#include "WebViewBench.h"

#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"

#include "basewidgets/TextUtil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// Scans the process's status file for the line that starts with the field name and a colon; strtol
// skips the blanks and stops at the unit, so "VmRSS:   5120 kB" gives 5120. A process that has
// ended meanwhile, or has no such line, gives 0 and adds nothing to a sum.
long statusKiB(const std::string &pid, const char *field)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return 0;
}

// Empty when the process is gone by the time its status is read, which ends the climb in treeRss.
std::string parentOf(const std::string &pid)
{
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("PPid:", 0) == 0)
            return std::to_string(std::strtol(line.c_str() + 5, nullptr, 10));
    return std::string();
}

// This process and every process below it: KiB resident, number of processes.
std::pair<long, int> treeRss()
{
    const std::string self = std::to_string(::getpid());
    std::map<std::string, std::string> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
        if (entry.at(0).isDigit())
            parents[entry.toStdString()] = parentOf(entry.toStdString());
    long total = 0;
    int processes = 0;
    for (const auto &p : parents) {
        std::string at = p.first;
        // Climbs from each process towards this one. With self 100, process 300 under 200 under
        // 100 gets there in two steps, and 100 itself in none, so it is counted too. The climb
        // ends at parent 0, at an unknown parent or after 16 steps; count() comes first so that a
        // lookup never inserts into the map being iterated.
        for (int depth = 0; depth < 16 && !at.empty() && at != "0" && at != self; ++depth)
            at = parents.count(at) ? parents[at] : std::string();
        if (at == self) {
            // Pages shared between processes count once in each of them.
            total += statusKiB(p.first, "VmRSS");
            ++processes;
        }
    }
    return {total, processes};
}

} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number reads as 0 and is raised to one window.
    const int windows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    WebViewBench bench;
    if (!bench.start(argc, argv, "/tmp/orvana-readerwin-XXXXXX"))
        return 1;
    std::printf("RSS before any window: %ld KiB (%d processes)\n", treeRss().first, treeRss().second);
    for (int n = 1; n <= windows; ++n) {
        std::string html = "<h2>周报 " + std::to_string(n) + "</h2>";
        for (int p = 0; p < 40; ++p)
            html += "<p>各位同事好，附件是本周的工作进展，请在周五之前确认。The attached report covers the week.</p>";
        // The blank line after Content-Type ends the headers.
        const std::string text = "From: Alice <alice@example.com>\r\nTo: bench@example.com\r\nSubject: report " +
                                 std::to_string(n) +
                                 "\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n";
        const int id = bench.importMail(text);
        QElapsedTimer timer;
        timer.start();
        MailReaderWindow *window = MailReaderWindow::showMail(id);
        QSignalSpy shown(window->reader(), &MailReader::sigBodyShown);
        if (shown.isEmpty())
            shown.wait(20000);
        // The renderer settles its memory a little after the first paint.
        QElapsedTimer settle;
        settle.start();
        // Events must keep running here, as a plain sleep would stall the window's own work.
        while (settle.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const auto rss = treeRss();
        std::printf("%d reader window%s: %ld KiB resident in %d processes (body shown after %lld ms)\n", n,
                    n == 1 ? "" : "s", rss.first, rss.second, static_cast<long long>(timer.elapsed()));
    }
    MailReaderWindow::closeAll();
    // No event loop runs after this, so pending deferred deletions are delivered now, before bench
    // is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
