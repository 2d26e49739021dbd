#pragma once
// The one place where the program waits for WebEngine. WebEngine answers
// runJavaScript, toHtml, print and printToPdf through callbacks; where a
// caller needs the answer at once, these wait for it in a local event loop
// that holds user input back. They wait as long as the answer takes (a large
// page on a busy machine takes a while, and no clock decides what is shown),
// and answer false when no answer can come any more: the page was deleted
// meanwhile or its renderer ended (crashed or killed), or for a print, a load
// of the page started (WebEngine drops the print then). Only an answer that
// WebEngine lost without any of these signs ends the wait, once the renderer
// has done no work for minutes, so that the program never hangs behind it. Scripts run in
// the application world, so they work while the page's own scripts are off,
// and the page cannot see or change them.
//
//   QVariant title;
//   if (WebRunScript(page, "document.title", &title)) ...

#include <QByteArray>
#include <QString>
#include <QVariant>

class HtmlPage;
class QJsonArray;
class QPageLayout;
class QWebEnginePage;

bool WebRunScript(QWebEnginePage *page, const QString &script, QVariant *result = nullptr);
// The processor time the renderer of `page` has used so far, in clock
// ticks; -1 where it cannot be read. What moves while the renderer works:
// the waits here go on as long as it does.
qint64 WebRendererTicks(const QWebEnginePage *page);
// Calls a page function of the program's scripts (PageScripts.h) and waits
// for its answer.
bool WebCallPageFunction(QWebEnginePage *page, const char *function, const QJsonArray &arguments,
                         QVariant *result = nullptr);
bool WebToHtml(QWebEnginePage *page, QString &html);
// The page's PDF as HtmlPage::printWhenLoaded makes it (the program's own
// prints take that road without waiting; this waits for it). False also when
// a print of the page is already out, and on a page whose print WebEngine
// lost (it prints that page no more).
bool WebPrintToPdf(HtmlPage *page, const QPageLayout &layout, QByteArray &pdf);
// Waits until the newest text handed to the page has loaded (at once when
// none loads); false when the page went meanwhile.
bool WebWaitForContent(HtmlPage *page);
// Waits for the page's next loadFinished: its ok. Call it only while a load
// runs (one that reports its end; HtmlPage's always do).
bool WebWaitForLoad(QWebEnginePage *page);
