#pragma once
// What leaves the program (the draft it keeps, the message the sink takes,
// what a copy puts on the clipboard) as a person makes it at the real main
// window, read as its readers read it: by the renderer's own parser and by
// html5lib (SavedTextReading.h), each tree looked at for anything that loads
// or runs. The test's own list of such things, apart from the program's.

// The readers' helpers first: the X server's headers of the fixture
// define names that Qt's JSON headers use.
#include "SavedTextReading.h"

#include <QJsonArray>
#include <QJsonValue>

#include "PersonHarmsFixture.h"

#include "compose/AddressBar.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "kelvane/CCMIStorage.h"

#include "basewidgets/QWebViewEdit.h"

#include <QClipboard>
#include <QJsonArray>
#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

namespace personharms {

// What in a tree of standard_tree.py's form loads or runs, one line each:
// an element that loads or runs by itself (a script, a frame, a plug-in, a
// base, a meta element but the charset's, any link, an old sound), an SVG
// animation of an address, a handler, a ping, a page inside an element, an
// address of a script (as a URL parser reads it: tabs, line breaks and
// blanks around it dropped), a url() of a script in a style, a srcset with
// an address from elsewhere, and any address of this computer's files
// (`files`: where a file: address counts).
inline QStringList LoadsOrRuns(const QJsonValue &node, bool files, const QString &path = QStringLiteral("html"))
{
    QStringList found;
    const QJsonArray n = node.toArray();
    if (n.size() != 5)
        return found;
    const QString ns = n[1].toString(), name = n[2].toString();
    const auto scheme = [](QString value) {
        value.remove(QRegularExpression(QStringLiteral("[\\x00-\\x20\\x7f]")));
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^([a-zA-Z][a-zA-Z0-9+.-]*):")).match(value);
        return m.hasMatch() ? m.captured(1).toLower() : QString();
    };
    const auto runs = [&](const QString &value) {
        const QString s = scheme(value);
        return s == QLatin1String("javascript") || s == QLatin1String("vbscript") || (files && s == QLatin1String("file"));
    };
    static const QRegularExpression element(
        QStringLiteral("^(script|iframe|frame|frameset|object|embed|applet|param|portal|base|link|bgsound)$"),
        QRegularExpression::CaseInsensitiveOption);
    bool charset = false;
    QMap<QString, QString> attributes;
    for (const QJsonValue &a : n[3].toArray()) {
        const QString local = a.toArray().at(1).toString(), value = a.toArray().at(2).toString();
        const QString qualified = a.toArray().at(0).toString().isEmpty() ? local : QStringLiteral("xlink:") + local;
        attributes.insert(local.toLower(), value);
        charset = charset || local == QLatin1String("charset");
        if (local.startsWith(QLatin1String("on"), Qt::CaseInsensitive) || local == QLatin1String("ping")
            || local == QLatin1String("srcdoc"))
            found << path + QStringLiteral(": a %1 attribute").arg(local);
        else if (runs(value) && local != QLatin1String("style") && local != QLatin1String("to")
                 && local != QLatin1String("values") && local != QLatin1String("from") && local != QLatin1String("by"))
            found << path + QStringLiteral(": %1=\"%2\"").arg(qualified, value.left(60));
        if (local == QLatin1String("style")) {
            static const QRegularExpression url(QStringLiteral("url\\(\\s*[\"']?([^\"')]*)"));
            for (QRegularExpressionMatchIterator it = url.globalMatch(value); it.hasNext();) {
                const QString address = it.next().captured(1);
                if (runs(address))
                    found << path + QStringLiteral(": a style's url(%1)").arg(address.left(60));
            }
        }
        if (local == QLatin1String("srcset") || local == QLatin1String("imagesrcset")) {
            for (const QString &candidate : value.split(QLatin1Char(','))) {
                const QString url = candidate.trimmed().section(QLatin1Char(' '), 0, 0);
                const QString s = scheme(url);
                if (url.startsWith(QLatin1String("//")) || s == QLatin1String("http") || s == QLatin1String("https")
                    || runs(url))
                    found << path + QStringLiteral(": a srcset from elsewhere, %1").arg(url.left(60));
            }
        }
    }
    if (element.match(name).hasMatch() || (name == QLatin1String("meta") && !charset))
        found << path + QStringLiteral(": a %1 element").arg(name);
    if (ns == QLatin1String("http://www.w3.org/2000/svg")
        && QRegularExpression(QStringLiteral("^(set|animate|animateTransform|animateMotion|animateColor)$")).match(name).hasMatch()) {
        const QString target =
            attributes.value(QStringLiteral("attributename")).trimmed().section(QLatin1Char(':'), -1).toLower();
        QStringList values = attributes.value(QStringLiteral("values")).split(QLatin1Char(';'));
        for (const char *one : {"to", "from", "by"})
            values << attributes.value(QLatin1String(one));
        if (target == QLatin1String("href") && std::any_of(values.begin(), values.end(), runs))
            found << path + QStringLiteral(": an %1 of an address to a script").arg(name);
    }
    int i = 0;
    for (const QJsonValue &child : n[4].toArray())
        found << LoadsOrRuns(child, files, path + QLatin1Char('/') + name + QLatin1Char('[') + QString::number(i++) + QLatin1Char(']'));
    return found;
}

// What loads or runs in `html` as the renderer's parser and html5lib read
// it, one line each, said which reader found it; the readers' failures too.
inline QString LoadsOrRunsInText(const QString &html, bool files)
{
    QStringList faults;
    const savedtext::EngineReading engine = savedtext::engineReading(html);
    if (engine.tree.isNull())
        faults << QStringLiteral("the renderer's parser did not read it");
    for (const QString &line : LoadsOrRuns(engine.tree, files))
        faults << QStringLiteral("renderer: ") + line;
    QString error;
    const QJsonValue standard = savedtext::standardTree(html, false, &error);
    if (!error.isEmpty())
        faults << error;
    for (const QString &line : LoadsOrRuns(standard, files))
        faults << QStringLiteral("html5lib: ") + line;
    return faults.join(QLatin1Char('\n'));
}

class WhatGoesOutHarms : public PersonHarms {
protected:
    // The message put into the inbox and received; the mail's id.
    int receive(const std::string &message, const QString &subject)
    {
        servers.addMessage(account, "INBOX", message);
        int id = 0;
        EXPECT_TRUE(receiveUntil([&] { return (id = shownMail(subject)) != 0; })) << subject.toStdString();
        return id;
    }

    // An HTML mail of `subject` whose text is `html`, from Sam.
    std::string htmlMail(const QString &subject, const QString &html) const
    {
        return "From: Sam Biller <sam@example.org>\r\nTo: " + account.address + "\r\nSubject: " + subject.toStdString()
            + "\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\nMessage-ID: <" + QString::number(qHash(subject)).toStdString()
            + "@example.org>\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\n"
            + html.toUtf8().toBase64().toStdString() + "\r\n";
    }

    // A writer that has come up (Reply, Forward or Write pressed): once its
    // text is in.
    bool loaded(MailWriterWindow *writer)
    {
        return writer && waitUntil([&] { return writer->mailWriter()->isBodyLoaded(); }, 4 * testsupport::kHangLimitMs);
    }

    // The recipient typed into the writer's To line, as a person does.
    void addRecipient(MailWriterWindow *writer, const std::string &address)
    {
        auto *to = writer->findChild<AddressBar *>(QStringLiteral("m_addresseeEdit"));
        ASSERT_TRUE(to);
        ASSERT_NO_FATAL_FAILURE(click(to));
        type(address + ";");
        ASSERT_TRUE(waitUntil([&] { return to->count() > 0 && !to->item(0)->text().isEmpty(); }));
    }

    // The keyboard taken from the subject into the text (Tab), at the caret
    // the text had: the start of a reply, above its quote.
    void intoText(MailWriterWindow *writer)
    {
        ASSERT_NO_FATAL_FAILURE(click(writer->findChild<QWidget *>(QStringLiteral("m_subjectEdit"))));
        press(XK_Tab);
        QWebViewEdit *editor = writer->mailWriter()->bodyEditor();
        ASSERT_TRUE(waitUntil([&] { return editor->inputWidget()->hasFocus(); })) << "the text never had the keyboard";
    }

    // `words` typed into the text, at its caret.
    void typeIntoText(MailWriterWindow *writer, const std::string &words)
    {
        ASSERT_NO_FATAL_FAILURE(intoText(writer));
        type(words);
        QWebViewEdit *editor = writer->mailWriter()->bodyEditor();
        ASSERT_TRUE(waitUntil([&] {
            QVariant text;
            WebRunScript(editor->htmlPage(), QStringLiteral("document.body.textContent"), &text);
            return text.toString().replace(QChar(0xa0), QLatin1Char(' ')).contains(QString::fromStdString(words));
        })) << "the typed words never reached the text";
    }

    // The writer's Save as draft pressed: the HTML text of the draft as the
    // store keeps it.
    QString saveAndRead(MailWriterWindow *writer)
    {
        int saved = 0;
        const QMetaObject::Connection note = QObject::connect(
            writer->mailWriter(), &MailWriter::sigDraftSaved, [&](int id, const QString &) { saved = id; });
        click(writer->findChild<QAbstractButton *>(QStringLiteral("m_saveToolbarBtn")));
        EXPECT_TRUE(waitUntil([&] { return saved != 0; })) << "the draft was not saved: " << boxTexts.join('|').toStdString();
        QObject::disconnect(note);
        std::string stored;
        EXPECT_EQ(CCMIStorage::getInstance()->readMailContent(static_cast<unsigned>(saved), stored), 0);
        return QString::fromStdString(htmlOf(stored));
    }

    // Send pressed: the HTML text of the message the sink took (it had
    // taken `before` of the account's); empty where none came. The window
    // goes with the send.
    QString sendAndRead(MailWriterWindow *writer, size_t before)
    {
        click(writer->findChild<QPushButton *>(QStringLiteral("m_sendBtn")));
        std::vector<testservers::Delivery> sent;
        EXPECT_TRUE(waitUntil([&] { return (sent = servers.deliveriesBy(account)).size() > before; }))
            << "nothing was sent: " << boxTexts.join('|').toStdString();
        EXPECT_TRUE(waitUntil([] { return personreach::shownTopLevel<MailWriterWindow>() == nullptr; }))
            << "the writer stayed";
        return sent.size() > before ? QString::fromStdString(htmlOf(sent.back().data)) : QString();
    }

    std::string lastSent() const
    {
        const std::vector<testservers::Delivery> sent = servers.deliveriesBy(account);
        return sent.empty() ? std::string() : sent.back().data;
    }

    QString shotName(const char *step) const
    {
        return QStringLiteral("whatgoesout-%1-%2").arg(QLatin1String(step), QLatin1String(GetParam()));
    }
    void shoot(QWidget *widget, const char *step)
    {
        testsupport::spin(200);
        testsupport::saveShot(widget->grab().toImage(), shotName(step));
    }
};

} // namespace personharms
