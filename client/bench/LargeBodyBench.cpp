// How long a person waits for a mail whose body is one large block of text
// (plain text of 1, 2.5 and 5 MB, which the parser makes one block of lines
// joined by <br>, and one-block HTML of 5 MB): from the click until the body
// is laid out in the reader pane, in the window of an .eml file, and in the
// writers of a reply and a forward (the whole mail quoted). Each round takes a mail the
// core has not read yet, so its store read and parse count too. Prints the
// median, the fastest and the slowest round of each, and the machine's load.
// A last case, one-block HTML of 5 MB with a leading comment, a root rule of
// great weight and its root's own important display style, takes the time of
// the plain one-block HTML when the hold that keeps a large text out of sight
// while it loads is out of the mail's reach. Then the writers of a small mail
// whose root carries 20,000 attributes, beside those of a plain small mail.
// Needs an X display (WebEngine does not render offscreen):
//
//   xvfb-run -a build/<type>/bench-bin/large_body_bench [rounds] [case]
//
// where a case's name starts with `case` ("plain 5", "one-block") when one is
// given.

#include "LargeBodyMails.h"
#include "WebViewBench.h"

#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "compose/MailWriter.h"

#include "kelvane/IMail.h"

#include "basewidgets/QWebViewEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kWaitMs = 10 * 60 * 1000;

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

bool shown(MailReader *reader)
{
    QSignalSpy spy(reader, &MailReader::sigBodyShown);
    return waitFor([&] { return !spy.isEmpty(); });
}

class Bench {
public:
    Bench(const WebViewBench &views, MailReader *pane) : m_views(views), m_pane(pane) {}

    int importMail(const std::string &text) { return m_views.importMail(text); }

    // Milliseconds until the body shows; -1 when it never did.
    double reader(const std::string &text)
    {
        const int id = importMail(text);
        QElapsedTimer timer;
        timer.start();
        m_pane->setMailId(id);
        if (!m_pane->pending() && m_pane->bodyView()->loadStage() == HtmlView::LoadStage::Shown)
            return double(timer.elapsed());
        return shown(m_pane) ? double(timer.elapsed()) : -1;
    }

    double emlWindow(const std::string &text)
    {
        const QString path = QString::fromStdString(m_views.folder()) + QStringLiteral("/mail-%1.eml").arg(++m_files);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
            return -1;
        file.close();
        QElapsedTimer timer;
        timer.start();
        const int id = IMail::instance()->openEmlFile(path);
        MailReaderWindow *window = id > 0 ? MailReaderWindow::showMail(id) : nullptr;
        if (!window)
            return -1;
        window->setFilePath(path);
        const double ms = shown(window->reader()) ? double(timer.elapsed()) : -1;
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ms;
    }

    // `type`: the writer's (1 a reply, 3 a forward).
    double writer(const std::string &text, int type)
    {
        const int id = importMail(text);
        QElapsedTimer timer;
        timer.start();
        auto writer = std::make_unique<MailWriter>(id, type);
        const qint64 constructed = timer.elapsed();
        // When the body reached each stage of its load, for where the time goes.
        std::string stages;
        QObject::connect(writer->bodyEditor(), &HtmlView::loadStageChanged, writer.get(),
                         [&](HtmlView::LoadStage stage) {
                             stages += std::string(stages.empty() ? "" : ", ") + HtmlView::loadStageName(stage) + " "
                                 + std::to_string(timer.elapsed());
                         });
        writer->resize(900, 700);
        writer->show();
        const double ms = waitFor([&] { return writer->isBodyLoaded(); }) ? double(timer.elapsed()) : -1;
        m_stages = "constructed " + std::to_string(constructed) + ", " + stages;
        return ms;
    }

    // The stages of the last writer's load, in ms from its start.
    const std::string &writerStages() const { return m_stages; }

private:
    const WebViewBench &m_views;
    MailReader *m_pane;
    int m_files = 0;
    std::string m_stages;
};

// A small mail (131 KB) whose root carries 20,000 attributes: a reply or a
// forward takes them off the root, which should cost what a plain small
// mail's quote costs.
std::string manyRootAttributes()
{
    std::string m = "From: Sam <sam@x.example>\r\nTo: bob@x.com\r\nSubject: root attributes\r\n"
                    "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<html";
    for (int n = 0; n < 20000; ++n)
        m += " a" + std::to_string(n) + "=\"x\"";
    return m + "><body><p>the mail's words</p></body></html>\r\n";
}

std::string smallHtml()
{
    return "From: Sam <sam@x.example>\r\nTo: bob@x.com\r\nSubject: plain small\r\n"
           "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><body><p>the mail's words</p></body></html>\r\n";
}

void report(const char *what, const char *view, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.front() < 0) {
        std::printf("%-20s %-10s NOT SHOWN\n", what, view);
        return;
    }
    std::printf("%-20s %-10s median %7.0f ms  min %7.0f  max %7.0f  (%zu rounds, load %s)\n", what, view,
                ms[ms.size() / 2], ms.front(), ms.back(), ms.size(), loadAverage().c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    WebViewBench views;
    if (!views.start(argc, argv, "/tmp/orvana-largebody-XXXXXX"))
        return 1;
    auto pane = std::make_unique<MailReader>();
    pane->resize(900, 700);
    pane->show();
    Bench bench(views, pane.get());
    std::printf("load before: %s\n", loadAverage().c_str());
    std::vector<largebody::Case> cases(std::begin(largebody::kCases), std::end(largebody::kCases));
    cases.push_back(largebody::kOwnRuleCase);
    if (argc > 2) {
        const std::string wanted = argv[2];
        cases.erase(std::remove_if(cases.begin(), cases.end(),
                                   [&](const largebody::Case &c) { return std::string(c.name).rfind(wanted, 0) != 0; }),
                    cases.end());
    }
    for (const largebody::Case &c : cases) {
        const std::string text = largebody::message(c);
        std::vector<double> reader, eml, reply, forward;
        for (int round = 0; round < rounds; ++round) {
            reader.push_back(bench.reader(text));
            eml.push_back(bench.emlWindow(text));
            reply.push_back(bench.writer(text, 1));
            std::printf("%-20s reply stages (ms): %s\n", c.name, bench.writerStages().c_str());
            forward.push_back(bench.writer(text, 3));
            std::printf("%-20s forward stages (ms): %s\n", c.name, bench.writerStages().c_str());
        }
        report(c.name, "reader", reader);
        report(c.name, ".eml", eml);
        report(c.name, "reply", reply);
        report(c.name, "forward", forward);
    }
    const std::pair<const char *, std::string> small[] = {{"small HTML", smallHtml()},
                                                          {"root of 20,000 attrs", manyRootAttributes()}};
    for (const auto &c : small) {
        if (argc > 2 && std::string(c.first).rfind(argv[2], 0) != 0)
            continue;
        std::vector<double> reply, forward;
        for (int round = 0; round < rounds; ++round) {
            reply.push_back(bench.writer(c.second, 1));
            std::printf("%-20s reply stages (ms): %s\n", c.first, bench.writerStages().c_str());
            forward.push_back(bench.writer(c.second, 3));
        }
        report(c.first, "reply", reply);
        report(c.first, "forward", forward);
    }
    pane.reset();
    return 0;
}
