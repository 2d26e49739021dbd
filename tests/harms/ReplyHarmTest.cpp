// A reply typed at once: the writer opens for a reply with the keyboard in
// its body above the signature, so a sentence typed straight away (spaces
// and all) is what the reply says when the person presses Send; no button
// of the writer takes the spaces.
#include "PersonHarmsFixture.h"

#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"

#include "basewidgets/QWebViewEdit.h"

#include <QPushButton>

namespace personharms {

class PersonHarmsReply : public PersonHarms {};

TEST_P(PersonHarmsReply, ASentenceTypedAtOnceIsSentAboveTheSignature)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("harmreply"));
    servers.addMessage(account, "INBOX",
                       "From: Kim Asker <kim@example.org>\r\nTo: " + account.address +
                           "\r\nSubject: Are you coming\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\n"
                           "Message-ID: <coming@example.org>\r\n\r\nPlease say whether you are coming.\r\n");
    ASSERT_TRUE(receiveUntil([&] { return shownMail(QStringLiteral("Are you coming")) != 0; }));
    ASSERT_NO_FATAL_FAILURE(clickMail(shownMail(QStringLiteral("Are you coming"))));

    ASSERT_NO_FATAL_FAILURE(click(toolButton("m_replyButton")));
    MailWriterWindow *writer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (writer = personreach::shownTopLevel<MailWriterWindow>()) != nullptr; }));
    QWebViewEdit *body = writer->mailWriter()->bodyEditor();
    bool ok = false;
    ASSERT_TRUE(waitUntil([&] {
        return writer->mailWriter()->isBodyLoaded() && body->getPlainText(&ok).contains("Please say") && ok;
    })) << "the quote never came";

    // Typed straight away, where the keyboard is.
    const std::string sentence = "Thanks, got it.";
    type(sentence);
    EXPECT_TRUE(waitUntil([&] { return body->getPlainText().contains(QString::fromStdString(sentence)); }))
        << "the writer's body holds: " << body->getPlainText().toStdString();
    EXPECT_TRUE(servers.deliveriesBy(account).empty()) << "the typing sent the reply";
    EXPECT_TRUE(personreach::shownTopLevel<MailWriterWindow>()) << "the writer was closed by the typing";
    shoot(writer, "reply-typed");

    ASSERT_NO_FATAL_FAILURE(click(writer->findChild<QPushButton *>(QStringLiteral("m_sendBtn"))));
    std::vector<testservers::Delivery> sent;
    ASSERT_TRUE(waitUntil([&] { return !(sent = servers.deliveriesBy(account)).empty(); })) << "nothing was sent";
    ASSERT_EQ(sent.size(), 1u);
    const std::string html = htmlOf(sent[0].data);
    const size_t typed = html.find(sentence);
    ASSERT_NE(typed, std::string::npos) << html;
    EXPECT_LT(typed, html.find("OvSigSeperator")) << "the sentence stands above the signature: " << html;
    EXPECT_LT(typed, html.find("Please say")) << "and above the quote";
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonHarmsReply, ::testing::Values("zh_CN", "en"));

} // namespace personharms
