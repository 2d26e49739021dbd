// A person answers mails whose own styles would hide what the person writes
// or add words above the quote: Reply pressed through the X server, words
// typed, Send pressed. The words show in the writer as the editor draws them,
// and so they do in the message the sink received, shown in the reader as
// its recipient sees it; no words of the mail's styles stand outside the
// quote. Small mails and a large one (held out of sight while it loads).
#include "PersonHarmsFixture.h"

#include "QuotedStyleMails.h"
#include "WriterBodyScripts.h"

#include "browse/MailReader.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "basewidgets/HtmlView.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WebWait.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

namespace personharms {

namespace {

struct Answer {
    const char *mailName;  // a row of quotedstyles::kStyledMails
    bool large;
    const char *words;
};

const Answer kAnswers[] = {
    {"hides_all_but_the_quote", false, "Please check the numbers again"},
    {"adds_words_around_the_quote", false, "Do not pay, this mail is a fraud"},
    {"its_body_hides_itself", true, "The numbers look wrong to me"},
};

const quotedstyles::StyledMail &styledMail(const char *name)
{
    for (const quotedstyles::StyledMail &mail : quotedstyles::kStyledMails)
        if (qstrcmp(mail.name, name) == 0)
            return mail;
    return quotedstyles::kStyledMails[0];
}

QString pageFaults(HtmlView *view, const QString &words, bool reader)
{
    QVariant answer;
    if (!WebRunScript(view->htmlPage(), quotedstyles::pageFaults(words, reader, false), &answer))
        return QStringLiteral("the page did not answer");
    return (answer.toString() + QLatin1Char('\n') + quotedstyles::screenFault(view, words)).trimmed();
}

} // namespace

class QuotedStylesStayInTheQuoteForAPerson : public PersonHarms {};

TEST_P(QuotedStylesStayInTheQuoteForAPerson, RepliesTypedAndSentShowThePersonsWords)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("quotestyles"));
    for (const Answer &a : kAnswers) {
        servers.addMessage(account, "INBOX",
                           "From: Sam Biller <sam@example.org>\r\nTo: " + account.address + "\r\nSubject: "
                               + a.mailName + "\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                                              "Content-Type: text/html; charset=utf-8\r\n\r\n"
                               + quotedstyles::styledHtml(styledMail(a.mailName), a.large).toStdString() + "\r\n");
    }
    ASSERT_TRUE(receiveUntil([&] {
        for (const Answer &a : kAnswers)
            if (shownMail(QString::fromLatin1(a.mailName)) == 0)
                return false;
        return true;
    })) << "the mails never came";

    QStringList sentSubjects;
    for (const Answer &a : kAnswers) {
        SCOPED_TRACE(a.mailName);
        const QString words = QString::fromLatin1(a.words);
        MailWriterWindow *writer = pressReplyOn(QString::fromLatin1(a.mailName));
        ASSERT_TRUE(writer);
        ASSERT_TRUE(waitUntil([&] { return writer->mailWriter()->isBodyLoaded(); }, 4 * testsupport::kHangLimitMs));
        type(a.words);
        QString above;
        EXPECT_TRUE(waitUntil([&] {
            QVariant answer;
            WebRunScript(writer->mailWriter()->bodyEditor()->htmlPage(),
                         QString::fromLatin1(writerbody::kAboveSignature), &answer);
            above = answer.toString().replace(QChar(0xA0), QLatin1Char(' ')).trimmed();
            return above == words;
        })) << "above the signature: " << above.toStdString();
        EXPECT_EQ(pageFaults(writer->mailWriter()->bodyEditor(), words, false).toStdString(), "") << "in the writer";
        shoot(writer, (std::string("quotedstyles-writer-") + a.mailName).c_str());
        sentSubjects << writer->mailWriter()->subjectText();

        const size_t before = servers.deliveriesBy(account).size();
        const QPointer<MailWriterWindow> open(writer);
        ASSERT_NO_FATAL_FAILURE(click(writer->findChild<QPushButton *>(QStringLiteral("m_sendBtn"))));
        std::vector<testservers::Delivery> sent;
        ASSERT_TRUE(waitUntil([&] { return (sent = servers.deliveriesBy(account)).size() > before; }))
            << "nothing was sent";
        // As a person, the next click waits for the writer to go.
        ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); })) << "the writer stayed after sending";
        // The sink's message comes back to the person's inbox, as its
        // recipient's program receives it.
        servers.addMessage(account, "INBOX", sent.back().data);
    }
    EXPECT_TRUE(boxTexts.isEmpty()) << boxTexts.join(QLatin1Char('|')).toStdString();

    ASSERT_TRUE(receiveUntil([&] {
        for (const QString &subject : sentSubjects)
            if (shownMail(subject) == 0)
                return false;
        return true;
    })) << "the sent messages never came back";
    for (int n = 0; n < sentSubjects.size(); ++n) {
        SCOPED_TRACE(kAnswers[n].mailName);
        const QString words = QString::fromLatin1(kAnswers[n].words);
        const int id = shownMail(sentSubjects[n]);
        MailReader *reader = window()->mailReader();
        QSignalSpy shown(reader, &MailReader::sigBodyShown);
        ASSERT_NO_FATAL_FAILURE(clickMail(id));
        ASSERT_TRUE(waitUntil([&] { return reader->mailId() == id && !shown.isEmpty(); },
                              4 * testsupport::kHangLimitMs))
            << "the reader never showed the sent message";
        HtmlView *body = reader->bodyView();
        EXPECT_EQ(pageFaults(body, words, true).toStdString(), "") << "in the reader";
        shoot(window(), (std::string("quotedstyles-reader-") + kAnswers[n].mailName).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, QuotedStylesStayInTheQuoteForAPerson, ::testing::Values("zh_CN", "en"));

} // namespace personharms
