#pragma once
// A text the writer saved or sent, read as readers of the HTML standard read
// it: by the renderer's own parser (DOMParser, SavedTextReading.js) and by
// other parsers of the standard (standard_tree.py, run by /usr/bin/python3):
// Debian's html5-parser, written in C, with scripts off, and for small texts
// html5lib too, with scripts off and on (a reader that runs scripts reads a
// noscript's content as text), so that the two parsers are seen to read every
// small text alike; and shown by a web view of its own (PlainWebView.h).

#include "PlainWebView.h"
#include "QuotedStyleMails.h"

#include "basewidgets/PageScripts.h"
#include "basewidgets/WebWait.h"
#include "quarlen/IMimeParse.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>

#include <memory>
#include <string>

namespace savedtext {

inline QString testFile(const char *name)
{
    return QStringLiteral(ORVANA_CLIENT_TESTS_DIR "/") + QLatin1String(name);
}

// The HTML text of a message (a stored draft, what the sink received).
inline QString htmlOf(const std::string &message)
{
    std::unique_ptr<IMimeParse, void (*)(IMimeParse *)> parser(createIMimeParse(), destroyIMimeParse);
    parser->loadText(message);
    stString html;
    parser->getHtmlText(html, false);
    return QString::fromStdString(html.text);
}

// The tests' page functions (SavedTextReading.js), to run before a call.
inline QString testScripts()
{
    QFile script(testFile("SavedTextReading.js"));
    return script.open(QIODevice::ReadOnly) ? QString::fromUtf8(script.readAll()) : QString();
}

// Where two trees of standard_tree.py's form part: a path of child numbers
// and what each side has there; empty where they are the same.
inline QString treeDifference(const QJsonValue &a, const QJsonValue &b, const QString &path = QStringLiteral("root"))
{
    if (a == b)
        return QString();
    const QJsonArray x = a.toArray(), y = b.toArray();
    if (x.size() == 5 && y.size() == 5 && x[0] == y[0] && x[1] == y[1] && x[2] == y[2] && x[3] == y[3]) {
        const QJsonArray xs = x[4].toArray(), ys = y[4].toArray();
        for (int i = 0; i < std::min(xs.size(), ys.size()); ++i)
            if (xs[i] != ys[i])
                return treeDifference(xs[i], ys[i], path + QLatin1Char('/') + x[2].toString() + QLatin1Char('[')
                                                        + QString::number(i) + QLatin1Char(']'));
        return path + QStringLiteral(": %1 children against %2").arg(xs.size()).arg(ys.size());
    }
    const auto shortText = [](const QJsonValue &v) {
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)).left(160);
    };
    return path + QStringLiteral(": ") + shortText(a) + QStringLiteral(" against ") + shortText(b);
}

// What the Python helper `script` of the tests (run by /usr/bin/python3,
// the Python that sees Debian's packages) writes for `html` on its input,
// as JSON; null where it failed (`error` says how). A parser with its whole
// input ends on its own, however busy the machine: it is waited for as
// long as it runs.
inline QJsonValue pythonReading(const char *script, const QString &html, const QStringList &options, QString *error)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{testFile(script)} + options);
    if (!python.waitForStarted()) {
        *error = QStringLiteral("/usr/bin/python3 did not start");
        return QJsonValue();
    }
    python.write(html.toUtf8());
    python.closeWriteChannel();
    if (!python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: ").arg(QLatin1String(script)) + QString::fromUtf8(python.readAllStandardError());
        return QJsonValue();
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// The trees that the `readers` of standard_tree.py ("c", "html5lib",
// "html5lib-scripting") read from `html`, in their order; empty where the
// helper failed.
inline QJsonArray standardTrees(const QString &html, const QStringList &readers, QString *error)
{
    const QJsonArray trees = pythonReading("standard_tree.py", html, readers, error).toArray();
    if (error->isEmpty() && trees.size() != readers.size())
        *error = QStringLiteral("the standard's parsers gave %1 trees for %2 readers").arg(trees.size()).arg(readers.size());
    return trees;
}

// html5lib's tree of `html` (read as with scripts on for `scripting`); null
// where the helper failed.
inline QJsonValue standardTree(const QString &html, bool scripting, QString *error)
{
    const QJsonArray trees =
        standardTrees(html, {scripting ? QStringLiteral("html5lib-scripting") : QStringLiteral("html5lib")}, error);
    return error->isEmpty() ? trees.at(0) : QJsonValue();
}

// The start tags Python's html.parser reads from `html` (a reader of the
// old kind: xmp, noembed, plaintext, ... hold markup for it), as
// [[name, [[attribute, value], ...]], ...]; null where the helper failed.
inline QJsonValue oldReaderTags(const QString &html, QString *error)
{
    return pythonReading("html_parser_tags.py", html, {}, error);
}

// The renderer's reading of `html`, shown by a web view of its own: its
// parser's tree (standard_tree.py's form), the text its quotes' body boxes
// show (line by line) and the names of the elements in them; empty where no
// view loaded.
struct EngineReading {
    QJsonValue tree;
    QString quoted;
    QString elements;
};
inline EngineReading engineReading(const QString &html)
{
    EngineReading out;
    const QString functions = testScripts();
    ReadInAPlainView(html, [&](QWebEnginePage *page) {
        QVariant answer;
        if (!WebRunScript(page, functions + PageFunctionCall("orvanaTestQuoteReading", {html}), &answer))
            return;
        const QVariantMap map = answer.toMap();
        out.tree = QJsonDocument::fromJson(map.value(QStringLiteral("tree")).toString().toUtf8()).array();
        out.quoted = map.value(QStringLiteral("quoted")).toString();
        out.elements = map.value(QStringLiteral("elements")).toString();
    });
    return out;
}

// What the readers of `html` find unlike a saved or sent reply to a mail,
// whose person typed `words`, one line each: empty when nothing. Looked at:
// the renderer's parser writes the text again as it is; html5-parser reads
// the same tree, and for `withScripts` html5lib too, with scripts off and on;
// in that tree nothing
// of the mail stands outside the quote, no element carries a handler, every
// sheet selects inside its quote (SavedTextReading.js); a web view of its
// own draws the typed line, uncovered, in the editor's face, and nothing
// of the mail's styles outside the quote (quotedstyles::pageFaults).
inline QString readingFaults(const QString &html, const QString &words, bool withScripts)
{
    const QString functions = testScripts();
    if (functions.isEmpty())
        return QStringLiteral("no SavedTextReading.js");
    QStringList faults;
    QString tree;
    const bool shown = ReadInAPlainView(html, [&](QWebEnginePage *page) {
        QVariant answer;
        if (!WebRunScript(page, quotedstyles::pageFaults(words, false, false), &answer))
            faults << QStringLiteral("the plain view did not answer");
        else if (!answer.toString().isEmpty())
            faults << QStringLiteral("shown: ") + answer.toString();
        QVariant reading;
        if (!WebRunScript(page, functions + PageFunctionCall("orvanaTestReading", {html, words}), &reading)) {
            faults << QStringLiteral("the reading did not answer");
            return;
        }
        const QVariantMap map = reading.toMap();
        if (!map.value(QStringLiteral("faults")).toString().isEmpty())
            faults << map.value(QStringLiteral("faults")).toString();
        tree = map.value(QStringLiteral("tree")).toString();
    });
    if (!shown)
        return QStringLiteral("the plain view never loaded");
    const QJsonValue own = QJsonDocument::fromJson(tree.toUtf8()).array();
    QStringList readers{QStringLiteral("c")};
    if (withScripts)
        readers << QStringLiteral("html5lib") << QStringLiteral("html5lib-scripting");
    QString error;
    const QJsonArray trees = standardTrees(html, readers, &error);
    if (!error.isEmpty())
        return (faults << error).join(QLatin1Char('\n'));
    for (int i = 0; i < readers.size(); ++i) {
        if (const QString differ = treeDifference(own, trees[i]); !differ.isEmpty())
            faults << readers[i] + QStringLiteral(" reads another tree: ") + differ;
    }
    return faults.join(QLatin1Char('\n'));
}

} // namespace savedtext
