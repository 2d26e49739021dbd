// The one reader of HTML tags (textcodec's TagReader.h; run on Xvfb: the
// renderer's own HTML parser is the judge). A table of texts in every way a
// tokenizer tells apart, the cases where earlier readers of the program
// disagreed with it among them: the tags the reader finds, with their
// attributes, and the comments it passes over come in the order in which the
// parser builds elements and comments of the same text, read as the HTML
// views read it (UTF-16) and as the MIME library does (UTF-8). What each "<"
// starts and where the text of an element read as text ends are tabled in
// outside/text/tests/TagReaderTest.cpp.
#include "textcodec/TagReader.h"

#include "basewidgets/HtmlView.h"
#include "basewidgets/WebWait.h"
#include "testsupport/PrivateHomes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QStringView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <type_traits>

namespace {

namespace tagreader = textcodec::tagreader;
using tagreader::Markup;
using tagreader::Token;

struct Text {
    const char *name;
    const char *html;  // UTF-8
};

// Texts whose elements the parser builds where the tokenizer meets their
// tags (no table, list or head that moves or drops one).
const Text kTexts[] = {
    {"tags_and_attributes", "<b id=a>x</b><I TITLE='q>uote' data-x=\"a\"b>y</I><span =x/ /y z = \"w\" a=b=c>"
                            "<em\nclass\f=\tv\r/>"},
    {"a_name_twice", "<b id=a id=b ID=c>x</b>"},
    {"less_than_signs_that_start_nothing", "a < b <1> <\xc3\xa4> <-b> <<i>"},
    {"comments", "<!--><b><!---><i><!-- a --!><u><!-- <em> -- > --!-> --><span><!----><s><!--<!-- --><q>"},
    {"quotes_in_comments_and_text", "<!-- don't --><b>it's</b><? it's ?><i title=\"it's\">\"</i><!x'><u>'</u>"},
    {"bogus_comments", "<? <b> ?><i></ x <b>><u><!x <b>><em></><span><![CDATA[ <b> ]]><s>"},
    {"a_doctype_in_the_body", "<b><!DOCTYPE html PUBLIC \"a>b\"><i>"},
    {"end_tags_with_attributes", "<b>x</b title=\"<i>\" ><u></u/><s></s"},
    {"texts_of_elements_read_as_text",
     "<style><b></styles></style ><textarea><b></TEXTAREA><title><b></title/><xmp><b></xmp><iframe><b></iframe>"
     "<noembed><b></noembed><noframes><b></noframes><u>"},
    {"script_escapes", "<script>'<b>'</script><script><!--<script></script><b></script>--></script><i>"
                       "<script><!--></script><u><script><!-- <b> --></script><s>"},
    {"plain_text", "<b><plaintext><i></plaintext>"},
    // Letters outside ASCII that fold to "s", "i" or "k" elsewhere: the
    // tokenizer lowers ASCII letters only.
    {"unicode_letters_in_end_tags", "<style>p{}</\xc5\xbftyle><textarea></style><b>"},
    {"unicode_letters_in_start_tags", "<scr\xc4\xb0pt><b>x<t\xc4\xb0tle><i>y<script><!--<\xc5\xbf" "cript></script><u>"},
    {"unicode_letters_in_attributes", "<b \xc5\xbftyle=x STYLE=y>"},
    // What the text ends in.
    {"a_comment_never_ended", "<b>x</b><!-- <i>never ended"},
    {"a_bogus_comment_never_ended", "<b>x</b><? <i"},
    {"a_tag_never_ended", "<b>x</b><i title=\"<u>"},
    {"a_script_never_ended", "<b><script><!--<script></script><i>"},
    {"a_style_ended_by_its_name_alone", "<b><style><i></style"},
    {"an_end_tag_open_at_the_end", "<b>x</"},
};

void PrintTo(const Text &text, std::ostream *out) { *out << text.name; }

QString asciiLower(QString name)
{
    for (QChar &c : name)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return name;
}

// The text of a span of either form.
template <class Char>
QString spanOf(std::basic_string_view<Char> text, int at, int length)
{
    const auto span = text.substr(size_t(at), size_t(length));
    if constexpr (std::is_same_v<Char, char>)
        return QString::fromUtf8(span.data(), int(span.size()));
    else
        return QString(reinterpret_cast<const QChar *>(span.data()), int(span.size()));
}

// The reader's reading of a text: each start tag as its name and its
// attributes' names (the first of a name only, sorted), each comment as
// "#comment", in order; the root's, head's and body's tags, which the
// parser merges into the elements it makes itself, left out.
template <class Char>
QStringList readerReading(std::basic_string_view<Char> text)
{
    QStringList out;
    const int size = int(text.size());
    for (int at = 0; at < size;) {
        if (text[size_t(at)] != Char('<')) {
            ++at;
            continue;
        }
        const Markup markup = tagreader::MarkupAt(text, at);
        if (markup.token == Token::Comment)
            out << QStringLiteral("#comment");
        if (markup.token != Token::StartTag) {
            at = markup.end;
            continue;
        }
        const tagreader::Tag tag = tagreader::ReadTag(text, at + 1);
        if (tag.end < 0)
            break;  // the parser drops a tag the text ends in
        std::set<QString> names;
        for (const tagreader::Attribute &attribute : tag.attributes)
            names.insert(asciiLower(spanOf(text, attribute.start, attribute.length)));
        QStringList item{asciiLower(spanOf(text, tag.nameStart, tag.nameLength))};
        for (const QString &name : names)
            item << name;
        out << item.join(QLatin1Char(' '));
        at = tagreader::AfterStartTag(text, tag);
    }
    return out;
}

// The parser's reading of the same text, in the same form.
const char *const kParsed = R"JS(
(function (text) {
  var doc = new DOMParser().parseFromString(text, 'text/html');
  var out = [], walker = doc.createTreeWalker(doc, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_COMMENT);
  while (walker.nextNode()) {
    var n = walker.currentNode;
    if (n.nodeType === Node.COMMENT_NODE) { out.push('#comment'); continue; }
    if (['html', 'head', 'body'].indexOf(n.localName) >= 0) continue;
    var names = Array.prototype.map.call(n.attributes, function (a) { return a.name; }).sort();
    out.push([n.localName].concat(names).join(' '));
  }
  return out;
})(%1)
)JS";

class OneTagReader : public ::testing::TestWithParam<Text> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        testsupport::usePrivateHomes(m_root.path());
    }

    QTemporaryDir m_root;
};

TEST_P(OneTagReader, FindsTheTagsAndCommentsTheParserBuilds)
{
    HtmlView view;
    view.showHtml(QStringLiteral("<p>reader</p>"));
    ASSERT_TRUE(WebWaitForContent(view.htmlPage()));
    const QString text = QString::fromUtf8(GetParam().html);
    const QByteArray literal = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    QVariant parsed;
    ASSERT_TRUE(WebRunScript(view.htmlPage(),
                             QString::fromLatin1(kParsed).arg(QString::fromUtf8(literal.mid(1, literal.size() - 2))),
                             &parsed));
    const std::string expected = parsed.toStringList().join(QLatin1String(" | ")).toStdString();
    EXPECT_EQ(readerReading(std::u16string_view(QStringView(text).utf16(), size_t(text.size())))
                  .join(QLatin1String(" | "))
                  .toStdString(),
              expected);
    EXPECT_EQ(readerReading(std::string_view(GetParam().html)).join(QLatin1String(" | ")).toStdString(), expected)
        << "read as UTF-8";
}

INSTANTIATE_TEST_SUITE_P(Texts, OneTagReader, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<Text> &info) { return std::string(info.param.name); });

} // namespace
