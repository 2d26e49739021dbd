// A program that holds Qt WebEngine as the client does and loses 41 bytes in
// a request interceptor, code of its own that WebEngine calls. The leak
// report of the sanitizer build must name that leak and only it
// (LeakReportTest.cpp). Prints "loaded" when its page loaded.

#include "basewidgets/HtmlProfile.h"

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#include <cstdio>

namespace {

class LosingInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        char *volatile lost = new char[41];
        lost[0] = 1;
        info.block(true);
    }
};

} // namespace

int main(int argc, char **argv)
{
    InitHtmlViews();
    QApplication app(argc, argv);
    bool loaded = false;
    {
        LosingInterceptor interceptor;
        QWebEngineProfile profile;
        profile.setUrlRequestInterceptor(&interceptor);
        QWebEnginePage page(&profile);
        QObject::connect(&page, &QWebEnginePage::loadFinished, &app, [&](bool) {
            loaded = true;
            app.quit();
        });
        // The picture is one request the interceptor sees (and blocks).
        page.setHtml(QStringLiteral("<p>probe</p><img src=\"https://probe.invalid/p.png\">"),
                     QUrl(QStringLiteral("https://probe.invalid/")));
        app.exec();
    }
    // The leak check ends the process without flushing what stdio holds.
    std::puts(loaded ? "loaded" : "not loaded");
    std::fflush(stdout);
    KeepOpenGlDriversLoaded();
    return 0;
}
