/*
 * Checks how mail text is parsed into a tree of entities and how one header value is split into
 * its main part and parameters. The messages are built in place, so their folding, line ends and
 * delimiter lines are visible beside the expected result. MimeEntity::parse returns the root,
 * whose children are the parts of a multipart, while an entity's own text is read through body().
 * HeaderValue::parse is exercised on its own, without a message around it. The tests share no
 * state and can run in any order.
 */
#include "entity/MimeEntity.h"

#include <gtest/gtest.h>

using namespace quarlen;

namespace {

TEST(MimeEntity, HeaderFieldsUnfoldedAndFoundIgnoringCase)
{
    // The mbox line ends in a bare LF and the rest in CR LF, so the parser has to accept both
    // kinds within one message.
    const std::string text = "From user@host Sat Jan  3 01:05:34 1996\n" // mbox line
                             "Subject: =?utf-8?B?5L2g?=\r\n"
                             "\t=?utf-8?B?5aW9?=  \r\n"
                             "X-Empty:\r\n"
                             "Subject: second\r\n"
                             "\r\n"
                             "body line\r\n";
    auto e = MimeEntity::parse(text);
    ASSERT_NE(e->field("SUBJECT"), nullptr);
    // Unfolding removes the line break but keeps the tab that began the next line, and the two
    // blanks at the end are dropped. Of the two Subject fields the first is returned.
    EXPECT_EQ(*e->field("subject"), "=?utf-8?B?5L2g?=\t=?utf-8?B?5aW9?=");
    EXPECT_EQ(*e->field("x-empty"), "");
    // The mbox line contains colons in its time, yet it must not turn into a field named From.
    EXPECT_EQ(e->field("From"), nullptr);
    EXPECT_EQ(e->body(), "body line\r\n");
    EXPECT_EQ(e->type(), "text"); // no Content-Type: the RFC 2045 default
    EXPECT_EQ(e->subtype(), "plain");
    EXPECT_FALSE(e->hasContentType());
}

TEST(MimeEntity, PartWithoutHeaderKeepsItsText)
{
    // The text before the colon, "Dear all", contains a blank and so cannot be a field name. The
    // line must stay in the body instead of vanishing into a header.
    auto e = MimeEntity::parse("Dear all: a greeting, not a header line\nsecond\n");
    EXPECT_EQ(e->fields().size(), 0u);
    EXPECT_EQ(e->body(), "Dear all: a greeting, not a header line\nsecond\n");
    auto f = MimeEntity::parse("just text, no header at all\n");
    EXPECT_EQ(f->body(), "just text, no header at all\n");
}

TEST(MimeEntity, MultipartSplitForLfAndCrlfAndPrefixBoundaries)
{
    for (const std::string eol : {"\r\n", "\n"}) {
        // The outer boundary "b" is a prefix of the inner "b_inner". A parser that compared only
        // the start of a line would take "--b_inner" for "--b" and split the outer level in the
        // wrong places.
        const std::string text = "Content-Type: multipart/mixed; boundary=\"b\"" + eol + eol +
                                 "preamble" + eol +
                                 "--b" + eol +
                                 "Content-Type: multipart/alternative; boundary=b_inner" + eol + eol +
                                 "--b_inner" + eol + eol + "plain" + eol +
                                 "--b_inner" + eol + "Content-Type: text/html" + eol + eol + "<p>x</p>" + eol +
                                 "--b_inner--" + eol +
                                 "--b  " + eol + // transport padding after a delimiter
                                 "Content-Type: image/png" + eol + eol + "PNG" + eol +
                                 "--b--" + eol + "epilogue" + eol;
        auto e = MimeEntity::parse(text);
        ASSERT_EQ(e->children().size(), 2u) << "eol " << eol.size();
        const MimeEntity &alt = *e->children()[0];
        ASSERT_EQ(alt.children().size(), 2u);
        // The line break before a delimiter belongs to the delimiter, so the body is "plain"
        // without its end of line.
        EXPECT_EQ(alt.children()[0]->body(), "plain");
        EXPECT_EQ(alt.children()[1]->subtype(), "html");
        EXPECT_EQ(alt.children()[1]->body(), "<p>x</p>");
        EXPECT_EQ(e->children()[1]->body(), "PNG");
    }
}

TEST(MimeEntity, UnclosedMultipartRunsToTheEnd)
{
    auto e = MimeEntity::parse("Content-Type: multipart/mixed; boundary=zz\n\n--zz\n\none\n--zz\n\ntwo\n");
    ASSERT_EQ(e->children().size(), 2u);
    // No delimiter follows this part, so its last line break stays in the body.
    EXPECT_EQ(e->children()[1]->body(), "two\n");
    auto none = MimeEntity::parse("Content-Type: multipart/mixed; boundary=zz\n\nno delimiter at all\n");
    EXPECT_TRUE(none->children().empty());
}

TEST(MimeEntity, DigestPartsDefaultToMessages)
{
    // The blank line after "--d" ends an empty part header. "Subject: x" is thus content, and the
    // part's type comes from the digest default.
    auto e = MimeEntity::parse("Content-Type: multipart/digest; boundary=d\n\n--d\n\nSubject: x\n\nhi\n--d--\n");
    ASSERT_EQ(e->children().size(), 1u);
    EXPECT_EQ(e->children()[0]->type(), "message");
    EXPECT_EQ(e->children()[0]->subtype(), "rfc822");
}

TEST(HeaderValue, ParametersInTheirWrittenForms)
{
    // Inside quotes a backslash is an escape only before a quote here: \"q\" gives "q", while the
    // backslashes of C:\dir\a stay. Following RFC quoting to the letter would damage such a
    // Windows path.
    const HeaderValue v = HeaderValue::parse(
        "attachment; size=12; filename=\"C:\\dir\\a \\\"q\\\".txt\"; creation-date=\"x\"; flag; Name = bare value ;");
    EXPECT_EQ(v.main(), "attachment");
    EXPECT_EQ(v.param("SIZE"), "12");
    EXPECT_EQ(v.param("filename"), "C:\\dir\\a \"q\".txt");
    EXPECT_EQ(v.param("name"), "bare value");
    EXPECT_EQ(v.param("flag"), "");
    const HeaderValue unterminated = HeaderValue::parse("text/plain; charset=\"gbk");
    EXPECT_EQ(unterminated.param("charset"), "gbk");
}

TEST(HeaderValue, Rfc2231ValuesResolved)
{
    // A plain filename wins over filename* when both are present. Percent-decoding leaves "+"
    // alone, the language tag is dropped, and the bytes come back in the named charset, not
    // converted: %C4%E3 gives two GB2312 bytes. Numbered pieces are joined by number, not by
    // position, so *1 "b.txt" written before *0 "a" gives "ab.txt".
    const struct {
        const char *header;
        const char *value;
        const char *charset;
        bool extended;
    } cases[] = {
        {"attachment; filename=\"plain.txt\"; filename*=utf-8''other.txt", "plain.txt", "", false},
        {"attachment; filename*=UTF-8''%E6%8A%A5%E5%91%8A+1.pdf", "报告+1.pdf", "UTF-8", true},
        {"attachment; filename*=gb2312'zh-cn'%C4%E3", "\xC4\xE3", "gb2312", true},
        {"attachment; filename*0*=UTF-8''%E6%8A%A5; filename*1*=%E5%91%8A; filename*2=\".pdf\"", "报告.pdf",
         "UTF-8", true},
        {"attachment; filename*1=\"b.txt\"; filename*0=\"a\"", "ab.txt", "", false},
        {"attachment; size=12", "", "", false},
    };
    for (const auto &c : cases) {
        const HeaderValue::Extended e = HeaderValue::parse(c.header).extendedParam("filename");
        EXPECT_EQ(e.value, c.value) << c.header;
        EXPECT_EQ(e.charset, c.charset) << c.header;
        EXPECT_EQ(e.extended, c.extended) << c.header;
    }
}

TEST(MimeEntity, BoundsOnPartsAndDepth)
{
    std::string text = "Content-Type: multipart/mixed; boundary=m\n\n";
    for (int i = 0; i < 50; ++i)
        text += "--m\n\npart\n";
    ParseLimits limits;
    limits.maxParts = 10;
    EXPECT_EQ(MimeEntity::parse(text, limits)->children().size(), 10u);

    // Each round opens a multipart and its first part, and the next round's Content-Type becomes
    // the header of that part, which gives 100 nested levels.
    std::string nested;
    for (int i = 0; i < 100; ++i)
        nested += "Content-Type: multipart/mixed; boundary=n" + std::to_string(i) + "\n\n--n" + std::to_string(i) +
                  "\n";
    auto root = MimeEntity::parse(nested);
    int depth = 0;
    for (const MimeEntity *e = root.get(); !e->children().empty(); e = e->children()[0].get())
        ++depth;
    // The loop counts levels that have children. Splitting stops at the limit, and the deeper
    // levels remain unsplit text.
    EXPECT_EQ(depth, ParseLimits().maxDepth);
}

} // namespace
