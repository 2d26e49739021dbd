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

#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WebWait.h"

#include <QKeyEvent>
#include <QPushButton>

#include <iostream>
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

    std::vector<std::pair<QString, HtmlView::LoadStage>> keys;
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
                keys.emplace_back(key->text(), m_editor->loadStage());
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
                seen += size_t(stages.keys[key].first.size());
            const HtmlView::LoadStage stage =
                key < stages.keys.size() ? stages.keys[key].second : HtmlView::LoadStage::Shown;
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

INSTANTIATE_TEST_SUITE_P(Languages, KeysAtAPersonsPace, ::testing::Values("zh_CN", "en"));

} // namespace personharms

#pragma pop_macro("KeyPress")
