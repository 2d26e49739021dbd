// Waiting for WebEngine's callbacks, in one place.
#include "basewidgets/WebWait.h"

#include "basewidgets/HtmlPage.h"
#include "basewidgets/PageScripts.h"

#include "HeldKeyText.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QPageLayout>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>
#include <memory>

namespace {

// The longest any wait here lasts. WebEngine's answers come or are known to
// be lost (the page deleted, its renderer ended, for prints a load started)
// long before; this ends only a wait whose answer WebEngine lost without a
// sign, so that the program does not hang behind it. A large page on a busy
// machine takes seconds, not minutes.
constexpr int kLostAnswerMs = 2 * 60 * 1000;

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
        QTimer lost;
        lost.setSingleShot(true);
        QObject::connect(&lost, &QTimer::timeout, &loop, &QEventLoop::quit);
        lost.start(kLostAnswerMs);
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
