// A large reply's quote is read alike (ReadAlike.js) at the cost of a few
// searches, and every rule of the rewrite still holds (run on Xvfb): in a
// quote of a thousand paragraphs each rule acts on its construct, at the
// quote's start, middle and end, as the walk of every node acts, and so on
// random trees of every kind the rules know (ReadAlikeCases.js); a text that
// names a carriage return by a reference leaves none in the quote.
#include "basewidgets/PageScripts.h"
#include "basewidgets/QWebViewEdit.h"
#include "basewidgets/WebWait.h"
#include "ShownSpy.h"
#include "testsupport/HangLimit.h"
#include "testsupport/PrivateHomes.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LargeReplyAsFastAsBefore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        testsupport::usePrivateHomes(m_root.path());
        AddPageScripts(editor.htmlPage(), {QStringLiteral(ORVANA_BASEWIDGETS_TESTS_DIR "/ReadAlikeCases.js")});
        editor.resize(700, 500);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor, testsupport::kHangLimitMs));
    }

    // A reply to `html`: the text quoted, once shown.
    void reply(const QString &html)
    {
        ShownSpy shown(&editor);
        editor.setContent(html);
        editor.wrapContent(QStringLiteral("<blockquote type=\"cite\"><div>header</div></blockquote>"));
        editor.insertHtml(QStringLiteral("<div><br></div>"));
        ASSERT_TRUE(shown.wait(testsupport::kHangLimitMs));
        ASSERT_TRUE(shown.firstOk());
    }

    QVariant call(const char *function, const QJsonArray &arguments = {})
    {
        QVariant answer;
        EXPECT_TRUE(WebCallPageFunction(editor.htmlPage(), function, arguments, &answer)) << function;
        return answer;
    }

    QTemporaryDir m_root;
    QWebViewEdit editor;
};

using LargeReplyAsFastAsBeforeReadsAlike = LargeReplyAsFastAsBefore;

TEST_F(LargeReplyAsFastAsBeforeReadsAlike, EveryRuleActsInALargeQuoteAsTheWalkOfEveryNode)
{
    ASSERT_NO_FATAL_FAILURE(reply(QStringLiteral("<p>a small mail</p>")));
    EXPECT_EQ(call("orvanaTestReadAlikeTable", {1000}).toString().toStdString(), "");
    // Deeper than the parser builds: flattened at its depth, as walked.
    EXPECT_EQ(call("orvanaTestReadAlikeDeep", {600, 1000}).toString().toStdString(), "rewritten");
    EXPECT_EQ(call("orvanaTestReadAlikeDeep", {480, 1000}).toString().toStdString(), "as it was");
    EXPECT_EQ(call("orvanaTestReadAlikeRandom", {400, 7}).toString().toStdString(), "");
}

// A reference to a carriage return in a text and in an attribute at the end
// of a large text (held while it loads, so quoted as a large reply is; its
// spellings: BaseWidgetsText.NamesCarriageReturn): the quote holds none.
TEST_F(LargeReplyAsFastAsBeforeReadsAlike, ACarriageReturnNamedByAReferenceStaysNoneInTheQuote)
{
    QString lines;
    for (int n = 0; lines.size() < 300 * 1024; ++n)
        lines += QStringLiteral("<p>line %1 of the mail</p>").arg(n);
    ASSERT_NO_FATAL_FAILURE(reply(lines + QStringLiteral("<p title=\"one&#x0D;two\">three&#13four</p>")));
    EXPECT_EQ(call("orvanaTestCarriageReturns").toInt(), 0);
    EXPECT_TRUE(call("orvanaTestQuoteHolds", {QStringLiteral("three")}).toBool()) << "the line is quoted";
}

} // namespace
