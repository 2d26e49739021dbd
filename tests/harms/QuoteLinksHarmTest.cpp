// A reply as a person sends it with the mouse: the quote header's addresses
// reach the recipient as mailto: links (a bare address is a relative link
// that leads nowhere in any reader), their texts the original's names.
#include "PersonHarmsFixture.h"

#include "browse/MailListModel.h"
#include "browse/MailReader.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "basewidgets/QWebViewEdit.h"

#include "quarlen/IMimeParse.h"

#include <QPushButton>
#include <QRegularExpression>

#include <memory>

namespace personharms {

namespace {

// Lets unique_ptr hand the parser back through destroyIMimeParse, the counterpart of
// createIMimeParse, instead of a plain delete, also when the test leaves early.
struct ParserFree {
    void operator()(IMimeParse *parser) const { destroyIMimeParse(parser); }
};

} // namespace

class PersonHarmsQuoteLinks : public PersonHarms {};

TEST_P(PersonHarmsQuoteLinks, TheQuoteHeaderLinksWriteToTheAddresses)
{
    const QString subject = QStringLiteral("Plans for the weekend");
    ASSERT_NO_FATAL_FAILURE(startWithAccount("quotelinks"));
    // Names and addresses differ for each person, so the checks below can tell a link's text from
    // its target. The body line is what the writer's quote is recognised by.
    servers.addMessage(account, "INBOX",
                       "From: Carol Jones <carol@example.org>\r\nTo: Me <" + account.address +
                           ">\r\nCc: Dan Smith <dan@example.org>\r\nSubject: " + subject.toStdString() +
                           "\r\nDate: Mon, 2 Jun 2025 09:00:00 +0000\r\nMessage-ID: <plans@example.org>\r\n\r\n"
                           "See you there.\r\n");
    ASSERT_TRUE(receiveUntil([&] { return shownMail(subject) != 0; })) << "the mail never showed";
    const int id = shownMail(subject);
    ASSERT_NO_FATAL_FAILURE(clickMail(id));
    // Reply is clicked only once the reader has this mail's id; the click in the list alone does
    // not prove that.
    ASSERT_TRUE(waitUntil([&] { return window()->mailReader()->mailId() == id; }));

    ASSERT_NO_FATAL_FAILURE(click(toolButton("m_replyButton")));
    MailWriterWindow *writer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (writer = personreach::shownTopLevel<MailWriterWindow>()) != nullptr; }));
    QWebViewEdit *editor = writer->mailWriter()->bodyEditor();
    bool ok = false;
    // The operands run left to right: getPlainText sets ok before it is read, so a failed read
    // counts as not yet there and is tried again.
    ASSERT_TRUE(waitUntil([&] {
        return writer->mailWriter()->isBodyLoaded() && editor->getPlainText(&ok).contains("See you there") && ok;
    })) << "the quote never came";
    shoot(writer, "quotelinks-writer");
    ASSERT_NO_FATAL_FAILURE(click(writer->findChild<QPushButton *>(QStringLiteral("m_sendBtn"))));
    std::vector<testservers::Delivery> sent;
    // The lambda fills sent on each try, so once the wait succeeds sent.front() below is a valid
    // element.
    ASSERT_TRUE(waitUntil([&] { return !(sent = servers.deliveriesBy(account)).empty(); })) << "nothing was sent";
    EXPECT_TRUE(boxTexts.isEmpty()) << boxTexts.join(QLatin1Char('|')).toStdString();

    std::unique_ptr<IMimeParse, ParserFree> parser(createIMimeParse());
    parser->loadText(sent.front().data);
    stString html;
    parser->getHtmlText(html, false);
    const QString body = QString::fromStdString(html.text);
    for (const std::string &address : {std::string("carol@example.org"), account.address, std::string("dan@example.org")}) {
        const QString link = QStringLiteral("href=\"mailto:%1\"").arg(QString::fromStdString(address));
        EXPECT_TRUE(body.contains(link)) << link.toStdString() << " in\n" << html.text;
    }
    EXPECT_FALSE(body.contains(QRegularExpression(QStringLiteral("href=\"?(?!mailto:)[^\" >]*@")))) << html.text;
    EXPECT_TRUE(body.contains(QStringLiteral(">Carol Jones</a>"))) << html.text;
    EXPECT_TRUE(body.contains(QStringLiteral(">Dan Smith</a>"))) << html.text;
    // The label is looked up through tr, so the check holds in both languages the suite runs in.
    EXPECT_TRUE(body.contains(MailWriter::tr("sender") + QStringLiteral(": "))) << html.text;
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonHarmsQuoteLinks, ::testing::Values("zh_CN", "en"));

} // namespace personharms
