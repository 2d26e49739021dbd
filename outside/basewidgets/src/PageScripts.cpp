// The one door of the program's scripts into its pages.
#include "basewidgets/PageScripts.h"

#include "basewidgets/TextUtil.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <cstring>

namespace {

// A script file's text, read once.
const QString &scriptText(const QString &resource)
{
    // Kept until the program ends. An empty text is kept too, so a resource that gave none is not
    // read again.
    static QHash<QString, QString> texts;
    auto found = texts.find(resource);
    if (found == texts.end())
        found = texts.insert(resource, ReadAllText(resource));
    return *found;
}

// Takes ASCII letters, digits, _ and $, with no digit first: "call2" passes, while "2call", "a.b",
// an empty name and null do not. The name goes into script source as it is, so nothing but a plain
// identifier may pass.
bool isName(const char *function)
{
    if (!function || !*function)
        return false;
    for (const char *c = function; *c; ++c) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || *c == '_' || *c == '$';
        if (!letter && !(c != function && *c >= '0' && *c <= '9'))
            return false;
    }
    return true;
}

} // namespace

void AddPageScripts(QWebEnginePage *page, std::initializer_list<QString> resources)
{
    if (!page)
        return;
    for (const QString &resource : resources) {
        // The resource path is the script's name, so adding it twice to a page leaves one copy.
        if (!page->scripts().findScript(resource).isNull())
            continue;
        const QString &text = scriptText(resource);
        if (text.isEmpty()) {
            qWarning("No page script %s", qPrintable(resource));
            continue;
        }
        QWebEngineScript script;
        script.setName(resource);
        // CallPageFunction and AddPageCall use this same world; functions defined in another one
        // would not be found there.
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        // Runs before the document's content is parsed, so the functions exist when AddPageCall's
        // scripts run at DocumentReady.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(text);
        page->scripts().insert(script);
    }
}

void AddPageCall(QWebEnginePage *page, const char *function, const QJsonArray &arguments)
{
    if (!page)
        return;
    const QString name = QStringLiteral("call:") + QString::fromLatin1(function);
    // One call is kept for each function: a second call with other arguments replaces the first.
    // It stays in the collection and runs again in each document loaded later.
    const QWebEngineScript earlier = page->scripts().findScript(name);
    if (!earlier.isNull())
        page->scripts().remove(earlier);
    QWebEngineScript script;
    script.setName(name);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(PageFunctionCall(function, arguments));
    page->scripts().insert(script);
}

QString PageFunctionCall(const char *function, const QJsonArray &arguments)
{
    Q_ASSERT(isName(function));
    // Q_ASSERT is gone in release builds. There a bad name gives an expression that calls nothing.
    if (!isName(function))
        return QStringLiteral("undefined");
    // [a,b] -> function(a,b); JSON is a part of JavaScript's syntax.
    const QByteArray list = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    // Cuts off the array's brackets: ["a",1] becomes "a",1 and the call f("a",1). An empty array
    // is the two characters [], which leaves nothing, so the call is f().
    return QString::fromLatin1(function) + QLatin1Char('(') + QString::fromUtf8(list.mid(1, list.size() - 2))
        + QLatin1Char(')');
}

void CallPageFunction(QWebEnginePage *page, const char *function, const QJsonArray &arguments,
                      const std::function<void(const QVariant &)> &answer)
{
    if (!page)
        return;
    // runJavaScript returns before the script has run: a result can only come through `answer`,
    // later.
    if (answer)
        page->runJavaScript(PageFunctionCall(function, arguments), QWebEngineScript::ApplicationWorld, answer);
    else
        page->runJavaScript(PageFunctionCall(function, arguments), QWebEngineScript::ApplicationWorld);
}
