// Prints how long the HTML editor takes to take a body (setContent) and hand
// it back whole (getContent), for 1 MB and 5 MB bodies, the first time in a
// fresh process (cold) and again (warm). Run it with run_editor_bench.sh.
#include "basewidgets/HtmlProfile.h"
#include "basewidgets/QWebViewEdit.h"
#include "testsupport/PrivateHomes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QString body(int bytes)
{
    QString html = QStringLiteral("<p>");
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789.<br>");
    while (html.size() < bytes)
        html += line;
    return html + QStringLiteral("</p>");
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The run's home and XDG folders, where WebEngine and Mesa keep their data and caches.
    const QTemporaryDir homes;
    if (homes.isValid())
        testsupport::usePrivateHomes(homes.path());
    InitHtmlViews();
    QApplication app(argc, argv);
    if (!HtmlProfile::isAvailable()) {
        std::fprintf(stderr, "WebEngine is not available here (run under Xvfb)\n");
        return 1;
    }
    QWebViewEdit editor;
    editor.resize(900, 700);
    editor.show();
    for (const int megabytes : {1, 5}) {
        const QString html = body(megabytes * 1024 * 1024);
        for (const char *round : {"cold", "warm"}) {
            QElapsedTimer timer;
            timer.start();
            editor.setContent(html);
            bool ok = false;
            const QString back = editor.getContent(&ok);
            std::printf("%d MB %s: %lld ms%s (%lld characters back)\n", megabytes, round,
                        static_cast<long long>(timer.elapsed()), ok ? "" : " NO ANSWER",
                        static_cast<long long>(back.size()));
        }
    }
    KeepOpenGlDriversLoaded();
    return 0;
}
