#pragma once
// Inside the library: the two halves of the profile's guard (HtmlProfile.h).
// The interceptor decides which requests may leave a page at all; the scheme
// handler answers the ones that stay inside the program.

#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

// Runs on WebEngine's IO thread: lets the layer's scheme, data: and qrc:
// through, turns file: requests into the scheme's file requests (which the
// handler checks) and blocks the rest.
class HtmlRequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};

// Answers "mailpart:/page/<n>" with a published page and "mailpart:/file/<path>"
// with an allowed local picture; everything else fails.
class HtmlSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *job) override;
};
