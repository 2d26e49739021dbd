// Waiting for WebEngine's callbacks, in one place.
#include "basewidgets/WebWait.h"

#include <QEventLoop>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>
#include <memory>

namespace {

template <typename T>
struct Answer {
    bool done = false;
    T value{};
    QEventLoop *loop = nullptr;
};

// Starts the call with a callback and waits until the callback ran, the page
// went away or its renderer ended. The answer lives on the heap, so a
// callback that comes after the wait ended finds it and changes nothing that
// is gone.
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
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        answer->loop = nullptr;
        if (!answer->done)
            answer->done = true;  // an answer after the page or its renderer ended is dropped
        else if (alive) {
            out = answer->value;
            return true;
        }
        return false;
    }
    out = answer->value;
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

bool WebToHtml(QWebEnginePage *page, QString &html)
{
    return waitFor<QString>(page, html,
                            [&](const std::function<void(const QString &)> &done) { page->toHtml(done); });
}

bool WebPrint(QWebEnginePage *page, QPrinter *printer)
{
    bool printed = false;
    if (!printer)
        return false;
    return waitFor<bool>(page, printed,
                         [&](const std::function<void(const bool &)> &done) { page->print(printer, done); }) &&
           printed;
}

bool WebPrintToPdf(QWebEnginePage *page, const QPageLayout &layout, QByteArray &pdf)
{
    return waitFor<QByteArray>(page, pdf, [&](const std::function<void(const QByteArray &)> &done) {
               page->printToPdf(done, layout);
           }) && !pdf.isEmpty();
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
