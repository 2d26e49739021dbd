// How long a person waits for a mail whose body is one large block of text
// (plain text of 1, 2.5 and 5 MB, which the parser makes one block of lines
// joined by <br>, and one-block HTML of 5 MB): from the click until the body
// is laid out in the reader pane, in the window of an .eml file, and in the
// writer answering it (the whole mail quoted). Each round takes a mail the
// core has not read yet, so its store read and parse count too. Prints the
// median, the fastest and the slowest round of each, and the machine's load.
// Needs an X display (WebEngine does not render offscreen):
//
//   xvfb-run -a build/<type>/bin/large_body_bench [rounds]

#include "BenchSupport.h"
#include "LargeBodyMails.h"

#include "browse/MailReader.h"
#include "browse/MailReaderWindow.h"
#include "compose/MailWriter.h"
#include "services/ShellServices.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/CConfigMgr.h"
#include "kelvane/IMail.h"
#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "basewidgets/HtmlProfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWaitMs = 10 * 60 * 1000;

MailReader *g_pane = nullptr;

// What the main window does: a body that became ready goes to the pane and
// to the reader window showing its mail (the writer hears it itself).
void bodyReady(int code, void *data, void *)
{
    if (code != kMailBodyReady || !data)
        return;
    const int id = *static_cast<int *>(data);
    QMetaObject::invokeMethod(qApp, [id] {
        if (g_pane)
            g_pane->bodyReady(id);
        if (MailReaderWindow *window = MailReaderWindow::findWindow(id))
            window->reader()->bodyReady(id);
    }, Qt::QueuedConnection);
}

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
    Bench(int inbox, std::string folder) : m_inbox(inbox), m_folder(std::move(folder)) {}

    int importMail(const std::string &text)
    {
        MailDesc desc;
        desc.iFolderID = m_inbox;
        desc.iMode = 1;
        desc.iSize = static_cast<int>(text.size());
        return CCMIStorage::getInstance()->MailImport(text, &desc, nullptr, false);
    }

    // Milliseconds until the body shows; -1 when it never did.
    double reader(const std::string &text)
    {
        const int id = importMail(text);
        QElapsedTimer timer;
        timer.start();
        g_pane->setMailId(id);
        if (!g_pane->pending() && !g_pane->loadingLabel()->isVisible())
            return double(timer.elapsed());
        return shown(g_pane) ? double(timer.elapsed()) : -1;
    }

    double emlWindow(const std::string &text)
    {
        const QString path = QString::fromStdString(m_folder) + QStringLiteral("/mail-%1.eml").arg(++m_files);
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

    double writer(const std::string &text)
    {
        const int id = importMail(text);
        QElapsedTimer timer;
        timer.start();
        auto writer = std::make_unique<MailWriter>(id, 1);
        writer->resize(900, 700);
        writer->show();
        return waitFor([&] { return writer->isBodyLoaded(); }) ? double(timer.elapsed()) : -1;
    }

private:
    int m_inbox;
    std::string m_folder;
    int m_files = 0;
};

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
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: xvfb-run -a %s\n", argv[0]);
        return 1;
    }
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    if (::geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string dir;
    if (!EnterBenchFolder(dir, "/tmp/orvana-largebody-XXXXXX"))
        return 1;
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    InitHtmlViews();
    QApplication app(argc, argv);
    InitShellResources();

    CCMIStorage *store = CCMIStorage::getInstance();
    const int account = store->addAccountFolder("bench@example.com", PROTOCOL_POP3);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
    if (inbox <= 0) {
        std::fprintf(stderr, "no inbox\n");
        return 1;
    }
    AddNotify(kNotifyMail, &bodyReady, nullptr);
    auto pane = std::make_unique<MailReader>();
    pane->resize(900, 700);
    pane->show();
    g_pane = pane.get();
    Bench bench(inbox, dir);
    std::printf("load before: %s\n", loadAverage().c_str());
    for (const largebody::Case &c : largebody::kCases) {
        const std::string text = largebody::message(c);
        std::vector<double> reader, eml, writer;
        for (int round = 0; round < rounds; ++round) {
            reader.push_back(bench.reader(text));
            eml.push_back(bench.emlWindow(text));
            writer.push_back(bench.writer(text));
        }
        report(c.name, "reader", reader);
        report(c.name, ".eml", eml);
        report(c.name, "writer", writer);
    }
    g_pane = nullptr;
    pane.reset();
    DeleteNotify(&bodyReady, nullptr);
    KeepOpenGlDriversLoaded();
    std::filesystem::remove_all(dir);
    return 0;
}
