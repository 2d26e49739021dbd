#pragma once
// The program's own scripts in its pages. Each is a .js file among a
// module's resources that defines named functions (named "orvana..."), run
// once in every document of the pages it is added to, as the document is
// made, in the application world: the page's own scripts stay off, and the
// mail's text can neither see nor replace them (an element named like a
// function does not shadow it). C++ calls a function by its name with JSON
// arguments; nothing of a call is script text made by gluing strings.
//
//   AddPageScripts(page, {QStringLiteral(":/basewidgets/EditorPage.js")});
//   AddPageCall(page, "orvanaStyleReaderBody", {css});    // in every document, once read
//   CallPageFunction(page, "orvanaInsertHtml", {html, true});
//   CallPageFunction(page, "orvanaReveal", {id, source}, [](const QVariant &height) { ... });
//   QVariant text;
//   if (WebCallPageFunction(page, "orvanaWriteSavedText", {mark}, &text)) ...   // waits (WebWait.h)
//
// A function is called in the document that shows when the call reaches the
// renderer; a document made later knows it too.

#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>

class QJsonArray;
class QWebEnginePage;

// Adds the scripts of the resources (":/module/File.js") to every document
// the page makes from now on; a script added before is not added again.
void AddPageScripts(QWebEnginePage *page, std::initializer_list<QString> resources);

// Calls `function` with `arguments` in every document the page makes from
// now on, once the document is read (DOMContentLoaded), before it loads
// its pictures: a set-up that needs the document's root or data of the
// program's (a style of its own).
void AddPageCall(QWebEnginePage *page, const char *function, const QJsonArray &arguments);

// Calls the page function `function` with `arguments`; `answer` (if any)
// gets what it returns, as runJavaScript gives it (an invalid QVariant when
// the call threw or the function is not there). An array passed as one
// argument goes in as QJsonValue(array): {array} alone would be the list of
// arguments itself.
void CallPageFunction(QWebEnginePage *page, const char *function, const QJsonArray &arguments,
                      const std::function<void(const QVariant &)> &answer = nullptr);

// The script text of such a call (for a caller that hands it on, such as
// the wait helpers).
QString PageFunctionCall(const char *function, const QJsonArray &arguments);
