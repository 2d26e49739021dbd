#pragma once
// The one place where the program waits for WebEngine. WebEngine answers
// runJavaScript, toHtml, print and printToPdf through callbacks; where a
// caller needs the answer at once, these wait for it in a local event loop
// that holds user input back. They wait as long as the answer takes (a large
// page on a busy machine takes a while, and no clock decides what is shown),
// and answer false only when no answer can come any more: the page was
// deleted meanwhile or its renderer ended (crashed or killed). Scripts run in
// the application world, so they work while the page's own scripts are off,
// and the page cannot see or change them.
//
//   QVariant title;
//   if (WebRunScript(page, "document.title", &title)) ...

#include <QByteArray>
#include <QString>
#include <QVariant>

class QPageLayout;
class QPrinter;
class QWebEnginePage;

bool WebRunScript(QWebEnginePage *page, const QString &script, QVariant *result = nullptr);
bool WebToHtml(QWebEnginePage *page, QString &html);
// False also when WebEngine reports that printing failed.
bool WebPrint(QWebEnginePage *page, QPrinter *printer);
bool WebPrintToPdf(QWebEnginePage *page, const QPageLayout &layout, QByteArray &pdf);
// Waits for the page's next loadFinished: its ok. Call it only while a load
// runs (one that reports its end; HtmlPage's always do).
bool WebWaitForLoad(QWebEnginePage *page);
