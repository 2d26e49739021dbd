// Words typed into a reply or a forward at a person's pace, one every 0.3 to
// 0.5 s, from the moment its writer is the active window until after its
// body has loaded: every word reaches the body in order above the signature,
// whatever stage of the load it falls into (the text awaited or read, the
// quote and signature put in, the text laid out, the keys handed over, the
// body shown), in replies to a small mail and to a 5 MB one and in a forward
// of the 5 MB one, and the sent message holds them there. Each run prints
// the stage each word met.
#include "PersonHarmsFixture.h"

#include "LargeBodyMails.h"
#include "WriterBodyScripts.h"

#include "compose/AddressBar.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "basewidgets/HtmlProfile.h"
#include "basewidgets/Messagebox.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WebWait.h"

#include <QKeyEvent>
#include <QPushButton>

#include <iostream>
#include <iterator>
#include <map>
#include <sstream>

// Xlib's KeyPress stands for Qt's here.
#pragma push_macro("KeyPress")
#undef KeyPress

namespace personharms {

namespace {

// Shift, "@", digits and punctuation among them; past the list the words
// are numbered.
const char *const kWords[] = {"Dear", "Ann,", "Meet", "me", "@", "Room", "12B", "at", "3", "PM!",
                              "Bring", "the", "Q4", "notes;", "thanks."};
// The pauses between words, in ms, a person's uneven pace.
const int kPaces[] = {300, 450, 350, 500, 400, 320, 480, 370};

std::string word(size_t n)
{
    return n < std::size(kWords) ? std::string(kWords[n]) : "more" + std::to_string(n);
}

// Notes the stage of the editor's load at which each key reached the
// program (whatever widget it went to), by the key's text.
class StageAtEachKey : public QObject {
public:
    explicit StageAtEachKey(QWebViewEdit *editor) : m_editor(editor) { qApp->installEventFilter(this); }
    ~StageAtEachKey() override { qApp->removeEventFilter(this); }

    struct Key {
        QString text;
        HtmlView::LoadStage stage;
        bool intoWriter;  // reached the editor's window (else another, a message box's)
    };
    std::vector<Key> keys;
    // Where the keyboard was when a key came, for each change of it.
    std::vector<std::string> focus;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Each key reaches the application's filter once for every widget it
        // passes; the window's own handle is where it enters.
        if (event->type() == QEvent::KeyPress && watched->inherits("QWidgetWindow") && m_editor) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!key->text().isEmpty())
                keys.push_back(Key{key->text(), m_editor->loadStage(), watched == m_editor->window()->windowHandle()});
            QWidget *at = QApplication::focusWidget();
            QWidget *window = QApplication::activeWindow();
            const std::string where =
                (at ? std::string(at->metaObject()->className()) + " \"" + at->objectName().toStdString() + "\""
                        + (at == m_editor->inputWidget() ? " (the body's)" : " (not the body's)")
                        + " " + std::to_string(reinterpret_cast<quintptr>(at))
                    : std::string("nothing"))
                + " in " + (window ? window->metaObject()->className() : "no window")
                + " (" + watched->objectName().toStdString() + ")"
                + " at key " + std::to_string(keys.size());
            if (focus.empty() || focus.back().substr(0, focus.back().find(" at key")) != where.substr(0, where.find(" at key")))
                focus.push_back(where);
        }
        return false;
    }

private:
    QPointer<QWebViewEdit> m_editor;
};

} // namespace

class KeysAtAPersonsPace : public PersonHarms {
protected:
    // Reply (or `button`) pressed on the mail of `subject`, and words typed
    // one at a time at a person's pace from the moment the writer is the
    // active window until two words after its body has loaded; the words
    // above the signature are then the typed ones in order. The typed text.
    std::string replyTypingWordByWord(const QString &subject, MailWriterWindow **writerOut,
                                      const char *button = "m_replyButton")
    {
        MailWriterWindow *writer = pressReplyOn(subject, button);
        *writerOut = writer;
        if (!writer)
            return std::string();
        QWebViewEdit *editor = writer->mailWriter()->bodyEditor();
        StageAtEachKey stages(editor);

        std::string typed;
        std::vector<size_t> wordStarts;
        int afterShown = 0;
        // A hang of the load ends the typing; the check below then fails.
        for (size_t n = 0; afterShown < 2 && n < 2000; ++n) {
            if (editor->loadStage() == HtmlView::LoadStage::Shown)
                ++afterShown;
            const std::string w = word(n) + " ";
            wordStarts.push_back(typed.size());
            typed += w;
            x.type(w);
            testsupport::spin(kPaces[n % std::size(kPaces)]);
        }

        const QString expected = QString::fromStdString(typed).trimmed();
        QString above;
        EXPECT_TRUE(waitUntil([&] {
            QVariant answer;
            if (!writer->mailWriter()->isBodyLoaded()
                || !WebRunScript(editor->htmlPage(), QString::fromLatin1(writerbody::kAboveSignature), &answer))
                return false;
            above = answer.toString().replace(QChar(0xA0), QLatin1Char(' ')).trimmed();
            return above == expected;
        })) << "above the signature stands \"" << above.toStdString() << "\"\nwhere was typed \""
            << expected.toStdString() << "\"";

        // The stage each word met: that of its first key as the program got it.
        std::map<HtmlView::LoadStage, int> count;
        std::string line;
        size_t key = 0;
        for (size_t n = 0; n < wordStarts.size(); ++n) {
            const size_t start = wordStarts[n];
            // Keys of the text, in the order they came; a word starts at the
            // key of its first character.
            size_t seen = 0;
            for (key = 0; key < stages.keys.size() && seen < start; ++key)
                seen += size_t(stages.keys[key].text.size());
            const HtmlView::LoadStage stage =
                key < stages.keys.size() ? stages.keys[key].stage : HtmlView::LoadStage::Shown;
            ++count[stage];
            line += (n ? ", " : "") + word(n) + "=" + HtmlView::loadStageName(stage);
        }
        std::cout << "words and the stage each met: " << line << std::endl;
        for (const std::string &where : stages.focus)
            std::cout << "  the keyboard at " << where << std::endl;
        for (const auto &entry : count)
            std::cout << "  " << HtmlView::loadStageName(entry.first) << ": " << entry.second << " words" << std::endl;
        EXPECT_EQ(stages.keys.size(), typed.size()) << "keys the program got, of those typed";
        return typed;
    }

    // The words stand in the sent text in order above the signature, which
    // stands above the quote.
    static void expectAboveTheSignature(const std::string &html, const std::string &typed)
    {
        size_t at = 0;
        std::istringstream words(typed);
        std::string w;
        while (words >> w) {
            std::string escaped = QString::fromStdString(w).toHtmlEscaped().toStdString();
            const size_t found = html.find(escaped, at);
            ASSERT_NE(found, std::string::npos) << "\"" << w << "\" is missing or out of order: " << html.substr(0, 3000);
            at = found + escaped.size();
        }
        EXPECT_LT(at, html.find("OvSigSeperator")) << html.substr(0, 3000);
        EXPECT_LT(html.find("OvSigSeperator"), html.find("<blockquote")) << html.substr(0, 3000);
    }

    void replyAndSend(const std::string &message, const QString &subject, const char *shot,
                      const char *button = "m_replyButton")
    {
        servers.addMessage(account, "INBOX", message);
        ASSERT_TRUE(receiveUntil([&] { return shownMail(subject) != 0; }));
        MailWriterWindow *writer = nullptr;
        const std::string typed = replyTypingWordByWord(subject, &writer, button);
        ASSERT_TRUE(writer);
        shoot(writer, shot);
        // A forward goes to whom the person types into its To field.
        auto *to = writer->findChild<AddressBar *>(QStringLiteral("m_addresseeEdit"));
        ASSERT_TRUE(to);
        const auto chips = [to] {
            int count = 0;
            for (int row = 0; row < to->count(); ++row)
                count += !to->item(row)->text().isEmpty();
            return count;
        };
        if (chips() == 0) {
            ASSERT_NO_FATAL_FAILURE(click(to));
            x.type("kim@example.org;");
            ASSERT_TRUE(waitUntil([&] { return chips() > 0; })) << "no recipient was taken";
        }
        ASSERT_NO_FATAL_FAILURE(expectAboveTheSignature(sendAndReadSent(writer), typed));
    }
};

TEST_P(KeysAtAPersonsPace, InAReplyToASmallMail)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("pacesmall"));
    ASSERT_NO_FATAL_FAILURE(replyAndSend("From: Kim Asker <kim@example.org>\r\nTo: " + account.address +
                                             "\r\nSubject: Room for Friday\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\n"
                                             "Message-ID: <room@example.org>\r\n\r\nWhere shall we meet?\r\n",
                                         QStringLiteral("Room for Friday"), "keys-at-pace-small"));
}

TEST_P(KeysAtAPersonsPace, InAReplyToA5MBMail)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("pacelarge"));
    const largebody::Case &large = largebody::kCases[2];
    ASSERT_EQ(large.kind, largebody::Kind::Plain);
    ASSERT_NO_FATAL_FAILURE(
        replyAndSend(largebody::message(large), QString::fromLatin1(large.name), "keys-at-pace-5MB"));
}

TEST_P(KeysAtAPersonsPace, InAForwardOfA5MBMail)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("paceforward"));
    const largebody::Case &large = largebody::kCases[2];
    ASSERT_EQ(large.kind, largebody::Kind::Plain);
    ASSERT_NO_FATAL_FAILURE(replyAndSend(largebody::message(large), QString::fromLatin1(large.name),
                                         "keys-at-pace-forward-5MB", "m_forwardButton"));
}

// The text of a writer's body cannot be read: the page that holds it is
// withdrawn the moment its load starts, so the load fails (as one whose
// text the layer no longer has). Watches for the first writer window.
class FailTheWritersBody : public QObject {
public:
    FailTheWritersBody() { qApp->installEventFilter(this); }
    ~FailTheWritersBody() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *writer = qobject_cast<MailWriterWindow *>(watched);
        if (!m_done && writer && event->type() == QEvent::Show) {
            m_done = true;
            QWebViewEdit *editor = writer->mailWriter()->bodyEditor();
            HtmlPage *page = editor->htmlPage();
            connect(page, &QWebEnginePage::loadStarted, editor, [editor, page] {
                if (!editor->shownHtml().isEmpty() && page->requestedUrl() == page->contentUrl())
                    HtmlProfile::withdraw(page->requestedUrl());
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

// A reply whose body fails to load while the person types into it: the
// writer says so in a message box, the person closes it (with Escape in the
// Chinese run, a click on OK in the English one), clicks behind the words
// typed so far and types on. The words typed while the body loaded (held
// until it failed) stand in the body before those typed after the box, in
// the order typed. A key that comes as the box comes up is the box's: the
// body holds exactly the keys the writer's window got, in order.
TEST_P(KeysAtAPersonsPace, AcrossAFailedLoadsMessage)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("pacefailed"));
    const largebody::Case &large = largebody::kCases[0];
    servers.addMessage(account, "INBOX", largebody::message(large));
    const QString subject = QString::fromLatin1(large.name);
    ASSERT_TRUE(receiveUntil([&] { return shownMail(subject) != 0; }));

    FailTheWritersBody failing;
    MailWriterWindow *writer = pressReplyOn(subject);
    ASSERT_TRUE(writer);
    QWebViewEdit *editor = writer->mailWriter()->bodyEditor();
    StageAtEachKey stages(editor);
    QString told;
    bool closed = false;
    handlers[QStringLiteral("Messagebox")] = [&](QDialog *dialog) {
        auto *box = static_cast<Messagebox *>(dialog);
        told = box->text();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == box; })) << "the box never had the keyboard";
        shoot(box, "keys-at-pace-failed-load");
        if (QLatin1String(GetParam()) == QLatin1String("zh_CN"))
            press(XK_Escape);
        else
            click(box->button(QMessageBox::Ok));
        EXPECT_TRUE(waitUntil([&] { return !box->isVisible(); })) << "the box stayed";
        closed = true;
    };

    std::string typed;
    const auto typeWord = [&](size_t n) {
        const std::string w = word(n) + " ";
        typed += w;
        x.type(w);
        testsupport::spin(kPaces[n % std::size(kPaces)]);
    };
    size_t n = 0;
    for (; !closed && n < 100; ++n)
        typeWord(n);
    ASSERT_TRUE(closed) << "no message was shown";
    EXPECT_EQ(told, MailWriter::tr("The content of the mail could not be shown. This window cannot save or send it; "
                                   "please close it and open the mail again."));
    EXPECT_TRUE(editor->loadFailed());

    // No window has the keyboard once the box has gone (no window manager
    // gives it back here): the person clicks behind the last typed word.
    QVariantList end;
    ASSERT_TRUE(waitUntil([&] {
        QVariant answer;
        WebRunScript(editor->htmlPage(), QString::fromLatin1(writerbody::kEndOfFirstBlock),
                     &answer);
        end = answer.toList();
        return end.size() == 2;
    })) << "the body shows no line";
    click(editor->inputWidget(), QPoint(int(end[0].toDouble()) + 20, int(end[1].toDouble())));
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == writer; })) << "the writer has no keyboard";
    for (const size_t last = n + 3; n < last; ++n)
        typeWord(n);

    // What the writer's window got, in order, and where each word went.
    std::string got;
    int held = 0;
    for (const StageAtEachKey::Key &key : stages.keys) {
        if (!key.intoWriter)
            continue;
        got += key.text.toStdString();
        held += key.stage != HtmlView::LoadStage::Shown;
    }
    std::cout << "typed \"" << typed << "\"\nthe writer got \"" << got << "\"" << std::endl;
    for (const std::string &where : stages.focus)
        std::cout << "  the keyboard at " << where << std::endl;
    EXPECT_GT(held, 0) << "no key waited for the body: the load failed before the first word";
    const QString expected = QString::fromStdString(got).trimmed();
    QString above;
    EXPECT_TRUE(waitUntil([&] {
        QVariant answer;
        if (!WebRunScript(editor->htmlPage(), QString::fromLatin1(writerbody::kAboveSignature), &answer))
            return false;
        above = answer.toString().replace(QChar(0xA0), QLatin1Char(' ')).trimmed();
        return above == expected;
    })) << "above the signature stands \"" << above.toStdString() << "\"\nwhere the writer got \""
        << expected.toStdString() << "\"";
    // Only a word typed as the box came up may be missing.
    std::istringstream typedWords(typed), gotWords(got);
    const std::vector<std::string> all{std::istream_iterator<std::string>(typedWords), {}},
        kept{std::istream_iterator<std::string>(gotWords), {}};
    EXPECT_GE(kept.size() + 1, all.size()) << "the writer lost more than the word typed as the box came up";
}

INSTANTIATE_TEST_SUITE_P(Languages, KeysAtAPersonsPace, ::testing::Values("zh_CN", "en"));

} // namespace personharms

#pragma pop_macro("KeyPress")
