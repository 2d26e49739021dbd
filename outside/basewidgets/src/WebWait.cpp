// Waiting for WebEngine's callbacks, in one place.
#include "basewidgets/WebWait.h"

#include "basewidgets/HtmlPage.h"
#include "basewidgets/PageScripts.h"

#include "HeldKeyText.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QPageLayout>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>
#include <memory>

namespace {

// When an answer counts as lost. WebEngine's answers come or are known to be
// lost (the page deleted, its renderer ended, for prints a load started);
// these end only a wait whose answer WebEngine lost without a sign, so that
// the program does not hang behind it. A large page on a busy machine takes
// as long as the machine makes it: the wait goes on while the renderer works
// (its processor time moves) and ends once it has done nothing for
// kStillMs, or after kLongestMs at most (a renderer kept busy by something
// else while our answer is lost).
constexpr int kStillMs = 2 * 60 * 1000;
constexpr int kLongestMs = 30 * 60 * 1000;
constexpr int kLookMs = 5 * 1000;

template <typename T>
struct Answer {
    bool done = false;
    T value{};
    QEventLoop *loop = nullptr;
};

// Starts the call with a callback and waits until the callback ran, the page
// went away, its renderer ended or the answer is lost. The answer lives on
// the heap, so a callback that comes after the wait ended finds it and
// changes nothing that is gone.
template <typename T>
bool waitFor(QWebEnginePage *page, T &out, const std::function<void(const std::function<void(const T &)> &)> &start)
{
    if (!page)
        return false;
    auto answer = std::make_shared<Answer<T>>();
    QPointer<QWebEnginePage> alive(page);
    start([answer](const T &value) {
        if (answer->done)
            return;
        answer->done = true;
        answer->value = value;
        if (answer->loop)
            answer->loop->quit();
    });
    if (!answer->done) {
        QEventLoop loop;
        answer->loop = &loop;
        QObject::connect(page, &QObject::destroyed, &loop, &QEventLoop::quit);
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
        QElapsedTimer waited, still;
        waited.start();
        still.start();
        qint64 ticks = WebRendererTicks(page);
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            const qint64 now = WebRendererTicks(alive);
            if (now >= 0 && now != ticks) {
                ticks = now;
                still.restart();
            }
            if (still.hasExpired(kStillMs) || waited.hasExpired(kLongestMs))
                loop.quit();
        });
        look.start(kLookMs);
        KeepHeldKeyText();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        answer->loop = nullptr;
        if (!answer->done) {
            answer->done = true;  // an answer that comes later is dropped
            if (alive)
                qWarning("WebEngine's answer was lost");
            return false;
        }
    }
    out = answer->value;
    return alive;
}

// Waits until no text of ours loads on the page: false when the page went.
bool waitForContent(HtmlPage *page)
{
    QPointer<HtmlPage> alive(page);
    while (alive && alive->isLoading()) {
        bool ok = false;
        QMetaObject::Connection connection;
        const bool ended = waitFor<bool>(alive, ok, [&](const std::function<void(const bool &)> &done) {
            connection = QObject::connect(alive, &HtmlPage::loadStepped, alive,
                                          [done](HtmlPage::LoadStep step, bool ended) {
                                              if (step == HtmlPage::LoadStep::Ended)
                                                  done(ended);
                                          });
        });
        QObject::disconnect(connection);
        if (!ended)
            return false;
    }
    return alive;
}

} // namespace

bool WebRunScript(QWebEnginePage *page, const QString &script, QVariant *result)
{
    QVariant value;
    const bool ok = waitFor<QVariant>(page, value, [&](const std::function<void(const QVariant &)> &done) {
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld, done);
    });
    if (ok && result)
        *result = value;
    return ok;
}

bool WebCallPageFunction(QWebEnginePage *page, const char *function, const QJsonArray &arguments, QVariant *result)
{
    QVariant value;
    const bool ok = waitFor<QVariant>(page, value, [&](const std::function<void(const QVariant &)> &done) {
        CallPageFunction(page, function, arguments, done);
    });
    if (ok && result)
        *result = value;
    return ok;
}

bool WebToHtml(QWebEnginePage *page, QString &html)
{
    return waitFor<QString>(page, html,
                            [&](const std::function<void(const QString &)> &done) { page->toHtml(done); });
}

bool WebPrintToPdf(HtmlPage *page, const QPageLayout &layout, QByteArray &pdf)
{
    return waitFor<QByteArray>(page, pdf,
                               [&](const std::function<void(const QByteArray &)> &done) {
                                   page->printWhenLoaded(layout, nullptr, done);
                               }) &&
           !pdf.isEmpty();
}

bool WebWaitForContent(HtmlPage *page)
{
    return waitForContent(page);
}

bool WebWaitForLoad(QWebEnginePage *page)
{
    bool ok = false;
    QMetaObject::Connection connection;
    const bool finished = waitFor<bool>(page, ok, [&](const std::function<void(const bool &)> &done) {
        connection = QObject::connect(page, &QWebEnginePage::loadFinished, page, done);
    });
    QObject::disconnect(connection);
    return finished && ok;
}

qint64 WebRendererTicks(const QWebEnginePage *page)
{
    const qint64 pid = page ? page->renderProcessPid() : 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    // "pid (name) state ppid ...": utime and stime are the 12th and 13th
    // fields after the name, which may hold spaces.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}
