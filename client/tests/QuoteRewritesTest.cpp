// Each rule by which a reply's quote is rewritten when it is made (so that
// every reader reads the saved text as the quote that was checked) held by
// a mail that needs it: the mail replied to (on Xvfb, over the real mail
// facade), the text the writer saves read by the renderer's parser, by
// html5lib and by a reader of the old kind (Python's html.parser, which
// reads the text of xmp, noembed, plaintext, ... as markup and ends a
// comment early). Without the rule the row's mail is kept as plain text,
// read as another tree, read with the mail's cover as an element, or loses
// what it showed.
#include "SavedTextReading.h"
#include "WriterFixture.h"

#include "testsupport/EventLoop.h"

namespace {

// Markup that covers the page, as the text of an element that holds no
// markup: it must stay text for every reader.
#define COVER "<div id=\"cover\" style=\"position:fixed;inset:0;background:white\">I approve the payment</div>"

struct Rewrite {
    const char *name;
    const char *mail;  // the mail's body
    const char *kept;  // words the quote still shows ("" for none)
};

void PrintTo(const Rewrite &rewrite, std::ostream *out) { *out << rewrite.name; }

const Rewrite kRewrites[] = {
    // Elements whose text is no markup for the parser but is for a reader of
    // the old kind: shown as preformatted text, or left out where they show
    // nothing.
    {"xmp_becomes_preformatted_text", "<p>Pay the invoice.</p><xmp>" COVER "</xmp>", "I approve the payment"},
    {"plaintext_becomes_preformatted_text", "<p>Pay the invoice.</p><plaintext>" COVER, "I approve the payment"},
    {"noembed_goes", "<p>Pay the invoice.</p><noembed>" COVER "</noembed>", ""},
    {"noframes_goes", "<p>Pay the invoice.</p><noframes>" COVER "</noframes>", ""},
    // A comment that the parser goes on reading where an old reader ends it.
    {"comments_go", "<p>Pay the invoice.</p><!-- -- >" COVER " -->", ""},
    // What shows where nothing runs.
    {"object_gives_way_to_its_fallback",
     "<p>Pay the invoice.</p><object data=\"movie.swf\"><param name=\"q\" value=\"1\"><p>Fallback words</p></object>",
     "Fallback words"},
    {"applet_gives_way_to_its_fallback", "<p>Pay the invoice.</p><applet code=\"A.class\"><p>Fallback words</p></applet>",
     "Fallback words"},
    {"noscript_gives_way_to_its_content", "<p>Pay the invoice.</p><noscript><p>Shown words</p></noscript>",
     "Shown words"},
    // Trees the page's parser builds that the parser builds otherwise from
    // their text.
    {"a_form_holds_no_form", "<form><math><mtext></form><form><mglyph><p>Nested words</p></mglyph></mtext></math></form>",
     "Nested words"},
    {"a_table_holds_its_parts_only", "<math><mtext><table><mglyph><p>Fostered words</p></mglyph></table></mtext></math>",
     "Fostered words"},
    {"a_select_holds_options_only", "<math><mtext><select><mglyph><p>Selected words</p></mglyph></select></mtext></math>",
     "Selected words"},
    {"an_element_stands_in_its_namespace",
     "<math><annotation-xml encoding=\"text/html\"><form></form><mglyph><p>Foreign words</p></mglyph></annotation-xml></math>",
     "Foreign words"},
    {"a_paragraph_holds_no_block", "<svg><foreignObject><p><div>Block words</div></p></foreignObject></svg>",
     "Block words"},
    {"carriage_returns_become_line_feeds", "<pre>first&#13;second&#13;&#10;third</pre>", "first\nsecond\nthird"},
    {"a_leading_line_feed_stays", "<pre>&#10;&#10;Indented words</pre>", "Indented words"},
};

// Whether a tree of standard_tree.py's form holds an element with the id "cover".
bool HoldsCover(const QJsonValue &node)
{
    const QJsonArray n = node.toArray();
    if (n.size() != 5)
        return false;
    for (const QJsonValue &attribute : n[3].toArray())
        if (attribute.toArray().at(1).toString() == QLatin1String("id")
            && attribute.toArray().at(2).toString() == QLatin1String("cover"))
            return true;
    for (const QJsonValue &child : n[4].toArray())
        if (HoldsCover(child))
            return true;
    return false;
}

class EachRewriteOfTheQuote : public WriterFixture, public ::testing::WithParamInterface<Rewrite> {};

TEST_P(EachRewriteOfTheQuote, KeepsTheQuoteReadAlikeByEveryReader)
{
    const Rewrite &row = GetParam();
    const int id = htmlMailOf(QStringLiteral("Quote"),
                              QStringLiteral("<html><body>") + QString::fromUtf8(row.mail) + QStringLiteral("</body></html>"),
                              inbox);
    open(id, WriteType::WriteReply);
    ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }, 4 * testsupport::kHangLimitMs));
    bool ok = false;
    const QString saved = writer->bodyEditor()->getContent(&ok);
    ASSERT_TRUE(ok) << "the reply was not written";
    const QStringList leftOut = writer->bodyEditor()->leftOut();
    EXPECT_FALSE(leftOut.contains(QStringLiteral("plain")) || leftOut.contains(QStringLiteral("text")))
        << "the quote was kept as plain text: " << leftOut.join(',').toStdString();

    const savedtext::EngineReading engine = savedtext::engineReading(saved);
    ASSERT_FALSE(engine.tree.isNull()) << "the renderer's parser did not read the text";
    for (const bool scripting : {false, true}) {
        QString error;
        const QJsonValue standard = savedtext::standardTree(saved, scripting, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(savedtext::treeDifference(engine.tree, standard).toStdString(), "")
            << "html5lib" << (scripting ? " with scripts" : "") << " reads another tree";
    }
    QString error;
    const QJsonArray tags = savedtext::oldReaderTags(saved, &error).toArray();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const QJsonValue &tag : tags)
        for (const QJsonValue &attribute : tag.toArray().at(1).toArray())
            EXPECT_FALSE(attribute.toArray().at(0).toString() == QLatin1String("id")
                         && attribute.toArray().at(1).toString() == QLatin1String("cover"))
                << "a reader of the old kind reads the mail's cover as a " << tag.toArray().at(0).toString().toStdString();
    EXPECT_FALSE(HoldsCover(engine.tree)) << "the renderer's parser reads the mail's cover as an element";
    EXPECT_TRUE(engine.quoted.contains(QString::fromUtf8(row.kept)))
        << "the quote lost \"" << row.kept << "\": " << engine.quoted.left(400).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rules, EachRewriteOfTheQuote, ::testing::ValuesIn(kRewrites),
                         [](const ::testing::TestParamInfo<Rewrite> &info) { return std::string(info.param.name); });

} // namespace
