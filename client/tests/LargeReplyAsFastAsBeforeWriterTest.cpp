// A reply to a large mail with a style sheet of its own quotes it in parts
// unless the sheet's rules (rewritten to select inside the quote) could see
// them, and draws the same pixels in parts as laid out whole.
#include "WriterFixture.h"

#include "compose/MailWriterWindow.h"

// Last: it brings Xlib's macros.
#include "LargeReplyAsFastAsBefore.h"

namespace {

using LargeReplyAsFastAsBeforeQuotesInParts = WriterBesideWholeFixture;

TEST_F(LargeReplyAsFastAsBeforeQuotesInParts, WhereTheMailsRulesCannotSeeThem)
{
    // A rule of each kind (the rest of the table is the reader's).
    for (const char *css : {"p { letter-spacing: 0 }", ".note b { color: #a00000 }", "body > p { color: red }",
                            "div { border-top: 1px solid red }", "* { letter-spacing: 0 }"}) {
        const fastasbefore::Rule *rule = nullptr;
        for (const fastasbefore::Rule &r : fastasbefore::rules())
            if (std::string(r.css) == css)
                rule = &r;
        ASSERT_NE(rule, nullptr) << css;
        open(parsedMailOf(fastasbefore::underRule(css).text, inbox), WriteType::WriteReply);
        writer->bodyEditor()->htmlPage()->setLaysOutInParts(true);
        ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }, 4 * testsupport::kHangLimitMs));
        EXPECT_EQ(writer->bodyEditor()->htmlPage()->hasParts(), rule->keepsParts) << css;
    }
}

TEST_F(LargeReplyAsFastAsBeforeQuotesInParts, AndDrawsAsLaidOutWhole)
{
    const samemail::Mail mail = fastasbefore::harmlessRules();
    ASSERT_NO_FATAL_FAILURE(openBoth(parsedMailOf(mail.text, inbox), samemail::addTestScripts));
    ASSERT_TRUE(samemail::settled(writer->bodyEditor()));
    EXPECT_TRUE(writer->bodyEditor()->htmlPage()->hasParts());
    // No caret drawn: neither editor has the keyboard.
    for (MailWriter *w : {writer.get(), whole.get()})
        w->findChild<QWidget *>(QStringLiteral("m_subjectEdit"))->setFocus();
    samemail::expectSameMail(writer->bodyEditor(), whole->bodyEditor(), mail, "writer");
    EXPECT_EQ(samemail::selected(writer->bodyEditor(), fastasbefore::harmlessSelectors()),
              samemail::selected(whole->bodyEditor(), fastasbefore::harmlessSelectors()));
}

} // namespace
