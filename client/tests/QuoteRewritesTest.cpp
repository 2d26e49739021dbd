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

// 600 levels of divisions (the renderer's parser builds some 512).
#define DEEP10 "<div><div><div><div><div><div><div><div><div><div>"
#define DEEP100 DEEP10 DEEP10 DEEP10 DEEP10 DEEP10 DEEP10 DEEP10 DEEP10 DEEP10 DEEP10
#define DEEP DEEP100 DEEP100 DEEP100 DEEP100 DEEP100 DEEP100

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
     ""},
    {"an_element_stands_in_its_namespace",
     "<math><annotation-xml encoding=\"text/html\"><form></form><mglyph><p>Foreign words</p></mglyph></annotation-xml></math>",
     "Foreign words"},
    {"carriage_returns_become_line_feeds", "<pre>first&#13;second&#13;&#10;third</pre>", "first\nsecond\nthird"},
    {"carriage_returns_in_attributes_become_line_feeds", "<p title=\"first&#13;second\">Titled words</p>",
     "Titled words"},
    {"a_leading_line_feed_stays", "<pre>&#10;&#10;Indented words</pre>", "\nIndented words"},
    // What the writer shows of the quote is what goes out.
    {"what_loads_or_runs_goes",
     "<p>Pay the invoice.</p><iframe srcdoc=\"&lt;p&gt;Framed words&lt;/p&gt;\"></iframe><embed src=\"movie.swf\">"
     "<p>After the frame.</p>",
     "After the frame."},
    {"template_goes", "<p>Pay the invoice.</p><template><p>Template words</p></template>", "Pay the invoice."},
    // Nesting the page's parser builds around a table (its misplaced content
    // goes in front of it, inside what is open) and in a document of the
    // old mode, which a reader of the saved text (of the standard's mode)
    // closes.
    {"a_paragraph_holds_no_block", "<p>Before <table><tr><td>Table words</td></tr></table> after</p>", "Table words"},
    {"a_heading_holds_no_heading", "<h1>One<table><h2>Heading words</h2></table></h1>", "Heading words"},
    {"a_list_item_holds_no_list_item", "<ul><li>One<table><li>Item words</li></table></li></ul>", "Item words"},
    {"a_term_holds_no_term", "<dl><dd>One<table><dt>Term words</dt></table></dd></dl>", "Term words"},
    {"a_link_holds_no_link",
     "<a href=\"https://example.org/1\">One<table><a href=\"https://example.org/2\">Link words</a></table></a>",
     "Link words"},
    {"a_button_holds_no_button", "<button>One<table><button>Button words</button></table></button>", "Button words"},
    {"a_nobr_holds_no_nobr", "<nobr>One<table><nobr>Nobr words</nobr></table></nobr>", "Nobr words"},
    {"a_ruby_text_holds_no_ruby_text", "<ruby>Base<rt>One<table><rt>Ruby words</rt></table></rt></ruby>", "Ruby words"},
    {"text_in_a_table_goes_in_front_of_it", "<math><mtext><table><mglyph>Loose words</mglyph></table></mtext></math>",
     "Loose words"},
    {"a_table_holds_rows_in_bodies",
     "<math><mtext><table><mglyph><tr><td>Row words</td></tr></mglyph></table></mtext></math>", "Row words"},
    {"a_table_holds_cells_in_rows", "<math><mtext><table><mglyph><td>Cell words</td></mglyph></table></mtext></math>",
     "Cell words"},
    {"a_table_holds_columns_in_groups",
     "<math><mtext><table><mglyph><col><caption>Caption words</caption></mglyph></table></mtext></math>",
     "Caption words"},
    {"a_table_holds_no_form",
     "<math><mtext><table><mglyph><form><tr><td>Form words</td></tr></form></mglyph></table></mtext></math>",
     "Form words"},
    {"a_select_holds_options_only_2",
     "<select><option>One<math><mtext><select><mglyph><option>Option words</option></mglyph></select></mtext></math>"
     "</select>",
     "Option words"},
    {"no_element_stands_deeper_than_a_parser_builds", DEEP "Deep words", "Deep words"},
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

    // What the writer shows of the quote, element by element.
    QVariant live;
    ASSERT_TRUE(WebRunScript(writer->bodyEditor()->htmlPage(),
                             savedtext::testScripts() + QStringLiteral("orvanaTestQuoteElements(document)"), &live));
    const savedtext::EngineReading engine = savedtext::engineReading(saved);
    EXPECT_EQ(engine.elements.toStdString(), live.toString().toStdString())
        << "the saved quote is not the quote the writer shows";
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
