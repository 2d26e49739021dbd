// A reply and a forward to a mail whose own styles hide or add text (on
// Xvfb, over the real mail facade, with a recording sender): the mail's
// styles stay inside the quote. What the person types is drawn as the
// editor's default face draws it, uncovered, in the writer, in the draft
// saved and opened again, and in the sent copy shown in the reader pane; no
// words of the mail's styles stand outside the quote; a mail's own look is
// kept inside it. Each mail small and large (held out of sight while it
// loads).
#include "QuotedStyleMails.h"
#include "ShellFakes.h"
#include "WriterBodyScripts.h"
#include "WriterFixture.h"

#include "browse/MailReader.h"

#include "basewidgets/HtmlPage.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/WebWait.h"
#include "testsupport/EventLoop.h"
#include "testsupport/HangLimit.h"
#include "testsupport/Screenshot.h"

#include <QMessageBox>
#include <QSignalSpy>

#include <tuple>

namespace {

using quotedstyles::StyledMail;

class QuotedStylesStayInTheQuote : public WriterFixture,
                                   public ::testing::WithParamInterface<std::tuple<StyledMail, bool>> {
protected:
    const StyledMail &mail() const { return std::get<0>(GetParam()); }
    bool large() const { return std::get<1>(GetParam()); }

    // What the page shows unlike quotedstyles::pageFaults wants it, empty when nothing.
    QString faults(HtmlView *view, const QString &words, bool reader)
    {
        QVariant answer;
        if (!WebRunScript(view->htmlPage(), quotedstyles::pageFaults(words, reader, quotedstyles::isOwnLook(mail())),
                          &answer))
            return QStringLiteral("the page did not answer");
        return (answer.toString() + QLatin1Char('\n') + quotedstyles::screenFault(view, words)).trimmed();
    }

    QString shotName(const char *step, int type) const
    {
        return QStringLiteral("quotedstyles-%1-%2-%3-%4")
            .arg(QLatin1String(mail().name), large() ? QStringLiteral("large") : QStringLiteral("small"),
                 type == WriteType::WriteReply ? QStringLiteral("reply") : QStringLiteral("forward"),
                 QLatin1String(step));
    }

    void waitLoaded()
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }, testsupport::kHangLimitMs))
            << "the writer's body never loaded";
    }

    RecordingSender sender;
    RecordingMailList list;  // the reader asks it whether an id is a group row
};

TEST_P(QuotedStylesStayInTheQuote, TypedWordsShowInTheWriterTheDraftAndTheSentCopy)
{
    const QString html = quotedstyles::styledHtml(mail(), large());
    ASSERT_EQ(HtmlPage::isHeld(html), large()) << "a large mail is held out of sight while it loads";
    MailReader pane;
    pane.resize(900, 700);
    pane.show();
    for (const int type : {int(WriteType::WriteReply), int(WriteType::WriteForward)}) {
        SCOPED_TRACE(type == WriteType::WriteReply ? "reply" : "forward");
        const QString words = type == WriteType::WriteReply ? QStringLiteral("Do not pay, this mail is a fraud")
                                                            : QStringLiteral("Beware: a fraud asking for money");
        open(htmlMailOf(QStringLiteral("Invoice"), html, inbox), type);
        ASSERT_NO_FATAL_FAILURE(waitLoaded());
        // Typed as the editor takes typing: at the caret, which the writer
        // put at the start of the body (the keys themselves travel through
        // the X server in the person's test).
        ASSERT_TRUE(WebRunScript(writer->bodyEditor()->htmlPage(),
                                 QStringLiteral("document.execCommand('insertText', false, \"%1\")").arg(words)));
        QString above;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            QVariant answer;
            WebRunScript(writer->bodyEditor()->htmlPage(), QString::fromLatin1(writerbody::kAboveSignature), &answer);
            above = answer.toString().replace(QChar(0xA0), QLatin1Char(' ')).trimmed();
            return above == words;
        }, testsupport::kHangLimitMs)) << "above the signature: " << above.toStdString();
        EXPECT_EQ(faults(writer->bodyEditor(), words, false).toStdString(), "") << "in the writer";
        testsupport::saveShot(writer->grab().toImage(), shotName("writer", type));

        ASSERT_EQ(writer->slotAddSaveMail(), 0);
        const QString draft = sender.lastHtml;
        if (type == WriteType::WriteForward)
            bar("m_addresseeEdit")->addAddressList({QStringLiteral("kim@x.example")});
        {
            DialogAnswers answers([](QDialog *) { return int(QMessageBox::Ok); });
            writer->slotSendLetter();
            EXPECT_TRUE(answers.seen.isEmpty()) << answers.seen.join(' ').toStdString();
        }
        ASSERT_EQ(sender.names().last(), QStringLiteral("send"));
        const QString sent = sender.lastHtml;

        open(htmlMailOf(QStringLiteral("Draft"), draft, drafts), WriteType::WriteDraft);
        ASSERT_NO_FATAL_FAILURE(waitLoaded());
        EXPECT_EQ(faults(writer->bodyEditor(), words, false).toStdString(), "") << "in the draft opened again";

        QSignalSpy shown(&pane, &MailReader::sigBodyShown);
        pane.setMailId(htmlMailOf(QStringLiteral("Sent"), sent, inbox));
        ASSERT_TRUE(shown.count() > 0 || shown.wait(testsupport::kHangLimitMs))
            << "the reader never showed the sent copy";
        EXPECT_EQ(faults(pane.bodyView(), words, true).toStdString(), "") << "in the reader";
        testsupport::saveShot(pane.grab().toImage(), shotName("reader", type));
    }
}

INSTANTIATE_TEST_SUITE_P(Mails, QuotedStylesStayInTheQuote,
                         ::testing::Combine(::testing::ValuesIn(quotedstyles::kStyledMails), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<StyledMail, bool>> &info) {
                             return std::string(std::get<0>(info.param).name)
                                 + (std::get<1>(info.param) ? "_large" : "_small");
                         });

} // namespace
