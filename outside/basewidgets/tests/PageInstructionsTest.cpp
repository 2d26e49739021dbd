// A mail's page instructions (meta http-equiv, base) made inert before the
// text reaches the engine (run on Xvfb: the renderer's own HTML parser reads
// each text, as given and as disarmed). A table of texts that hide or show
// such tags in every way a tokenizer tells apart: the disarmed text holds no
// element that acts, and where no tag could be read another way it is the
// same document, element for element, with the acting attributes renamed.
#include "PageInstructions.h"

#include "basewidgets/HtmlProfile.h"
#include "basewidgets/HtmlView.h"
#include "basewidgets/WebWait.h"
#include "testsupport/PrivateHomes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Head {
    const char *name;
    const char *html;
    int acting;   // elements that act in the text as given
    bool exact;   // read as the parser reads it (nothing else changes)
};

const Head kHeads[] = {
    {"policy_in_the_head", "<html><head><meta http-equiv=\"Content-Security-Policy\" content=\"style-src 'none'\">"
                           "</head><body><p>x</p></body></html>", 1, true},
    {"letter_case_and_spaces", "<META\nHTTP-Equiv = 'refresh'   content=0;url=x.html><p>x</p>", 1, true},
    {"slash_between", "<meta/http-equiv=default-style/content=alt><p>x</p>", 1, true},
    {"named_twice", "<meta http-equiv=set-cookie http-equiv=refresh content=\"a=b\">", 1, true},
    {"content_type_and_charset", "<meta http-equiv=content-type content=\"text/html; charset=gbk\">"
                                 "<meta charset=big5><p>x</p>", 1, true},
    {"base_with_link_and_target", "<head><BASE href=\"http://x.example/\" target=_top></head><a href=y>y</a>", 1, true},
    {"base_in_the_body", "<p>x</p><base href=\"http://x.example/\">", 1, true},
    {"look_alikes", "<metadata http-equiv=refresh><basefont href=x><meta-x http-equiv=refresh><p>x</p>", 0, true},
    {"in_comments", "<!-- <meta http-equiv=refresh content=0> --><!---><base href=x>--><!-- --!-->"
                    "<!-- <base href=x> --!-- > --><p>x</p>", 1, true},
    {"comments_that_end_early", "<!--><meta http-equiv=refresh content=0><!--->"
                                "<base href=\"http://x.example/\"><!-- a --!><meta http-equiv=refresh>", 3, true},
    {"in_attribute_values", "<p title=\"<meta http-equiv=refresh>\" data-x='<base href=x>' y=<base>"
                            "id=a>x</p><img alt=\">\" src=\"\"><meta http-equiv=refresh>", 1, true},
    {"in_an_end_tag", "<p>x</p title=\"<meta http-equiv=refresh>\"><meta http-equiv=refresh>", 1, true},
    {"in_bogus_comments", "<? <meta http-equiv=refresh> <!x <base href=x> </ x <meta http-equiv=refresh>"
                          "<![CDATA[ <meta http-equiv=refresh> ]]><p>x</p>", 0, true},
    {"in_style_and_text_areas", "<style>p{content:\"<meta http-equiv=refresh>\"}/*</style>*/<meta http-equiv=refresh>"
                                "<title><base href=x></TITLE ><textarea><meta http-equiv=refresh></textarea>"
                                "<xmp><base href=x></xmp><noembed><base href=x></noembed><noframes><base href=x>"
                                "</noframes><iframe><meta http-equiv=refresh></iframe><p>x</p>", 1, true},
    {"style_not_ended_by_a_look_alike", "<style></styles><meta http-equiv=refresh></style x><meta http-equiv=refresh>",
     1, true},
    {"in_scripts", "<script>var a = \"<meta http-equiv=refresh>\";</script><meta http-equiv=refresh>"
                   "<script><!--<script></script><meta http-equiv=refresh></script>--></script>"
                   "<script><!--></script><meta http-equiv=refresh><script><!--->"
                   "</script><base href=\"http://x.example/\">", 3, true},
    {"in_plain_text", "<meta http-equiv=refresh><plaintext><meta http-equiv=refresh></plaintext>", 1, true},
    {"in_a_template_and_noscript", "<head><noscript><meta http-equiv=refresh></noscript></head>"
                                   "<template><meta http-equiv=refresh></template>", 1, true},
    {"cut_by_the_end", "<p>x</p><meta http-equiv=refresh", 0, true},
    {"a_comment_never_ended", "<meta http-equiv=refresh><!-- <base href=x>", 1, true},
    // The tokenizer lowers ASCII letters only: "ſ" and "İ" make no
    // end tag of a style or a title, nor a title.
    {"letters_that_fold_to_ascii", "<style>p{}</\xc5\xbftyle><textarea></style><meta http-equiv=refresh>"
                                   "<t\xc4\xb0tle><base href=\"http://x.example/\"></t\xc4\xb0tle>", 2, true},
    {"inside_svg", "<svg><style><meta http-equiv=refresh></style></svg><svg><title>"
                   "<base href=\"http://x.example/\"></title></svg><p>x</p>", 2, false},
    {"inside_math_and_select", "<math><mi><style><!--</style><meta http-equiv=refresh>--></style></mi></math>"
                               "<select><style><!--</select><meta http-equiv=refresh>", 1, false},
};

void PrintTo(const Head &head, std::ostream *out) { *out << head.name; }

// The renderer's reading of a text, with each acting attribute renamed in
// place when `rename` (as the disarmed text must read): the number of
// elements that act, then the document's markup.
const char *const kRead = R"JS(
(function (text, rename) {
  var doc = new DOMParser().parseFromString(text, 'text/html');
  var acting = doc.querySelectorAll('meta[http-equiv], base[href], base[target]').length;
  var all = [doc];
  for (var i = 0; i < all.length; ++i)
    all[i].querySelectorAll('template').forEach(function (t) { all.push(t.content); });
  if (rename) all.forEach(function (part) {
    part.querySelectorAll('meta, base').forEach(function (e) {
      var all = Array.prototype.map.call(e.attributes, function (a) { return [a.name, a.value]; });
      all.forEach(function (a) { e.removeAttribute(a[0]); });
      all.forEach(function (a) {
        var acts = e.localName === 'meta' ? a[0] === 'http-equiv' : a[0] === 'href' || a[0] === 'target';
        e.setAttribute(acts ? 'data-orvana-' + a[0] : a[0], a[1]);
      });
    });
  });
  return [acting, doc.documentElement.outerHTML];
})(%1, %2)
)JS";

class MailHeadsActOnNothingOfOurs : public ::testing::TestWithParam<Head> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        testsupport::usePrivateHomes(m_root.path());
    }

    QVariantList read(HtmlView &view, const QString &text, bool rename)
    {
        const QByteArray literal = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        QVariant answer;
        EXPECT_TRUE(WebRunScript(view.htmlPage(), QString::fromLatin1(kRead).arg(
                                     QString::fromUtf8(literal.mid(1, literal.size() - 2)),
                                     rename ? QStringLiteral("true") : QStringLiteral("false")),
                                 &answer));
        return answer.toList();
    }

    QTemporaryDir m_root;
};

TEST_P(MailHeadsActOnNothingOfOurs, NoElementOfTheTextActsAndNothingElseChanges)
{
    const Head &head = GetParam();
    HtmlView view;
    view.showHtml(QStringLiteral("<p>reader</p>"));
    ASSERT_TRUE(WebWaitForContent(view.htmlPage()));
    const QString text = QString::fromUtf8(head.html);
    const QString disarmed = DisarmPageInstructions(text);
    const QVariantList given = read(view, text, true);
    const QVariantList made = read(view, disarmed, false);
    ASSERT_EQ(given.size(), 2);
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(given[0].toInt(), head.acting) << "the table's own count";
    EXPECT_EQ(made[0].toInt(), 0) << disarmed.toStdString();
    if (head.exact) {
        EXPECT_EQ(made[1].toString().toStdString(), given[1].toString().toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, MailHeadsActOnNothingOfOurs, ::testing::ValuesIn(kHeads),
                         [](const ::testing::TestParamInfo<Head> &info) { return std::string(info.param.name); });

} // namespace
