#pragma once
// The one place where the program waits for WebEngine. WebEngine answers
// runJavaScript, toHtml, print and printToPdf through callbacks; where a
// caller needs the answer at once, these wait for it in a local event loop
// that holds user input back, for at most `timeoutMs`. They answer false
// on a time-out or when the page is deleted meanwhile; a late answer is
// dropped. Scripts run in the application world, so they work while the
// page's own scripts are off, and the page cannot see or change them.
//
//   QVariant title;
//   if (WebRunScript(page, "document.title", &title)) ...

#include <QByteArray>
#include <QString>
#include <QVariant>

class QPageLayout;
class QPrinter;
class QWebEnginePage;

inline constexpr int kWebWaitMs = 10000;

bool WebRunScript(QWebEnginePage *page, const QString &script, QVariant *result = nullptr,
                  int timeoutMs = kWebWaitMs);
bool WebToHtml(QWebEnginePage *page, QString &html, int timeoutMs = kWebWaitMs);
// False also when WebEngine reports that printing failed.
bool WebPrint(QWebEnginePage *page, QPrinter *printer, int timeoutMs = kWebWaitMs);
bool WebPrintToPdf(QWebEnginePage *page, const QPageLayout &layout, QByteArray &pdf,
                   int timeoutMs = kWebWaitMs);
// Waits for the page's next loadFinished: its ok, false on a time-out.
bool WebWaitForLoad(QWebEnginePage *page, int timeoutMs = kWebWaitMs);
