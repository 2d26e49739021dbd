// The one reader of HTML tags, in both forms a text is read in (UTF-8 bytes for the MIME
// library, UTF-16 units for the HTML views): what each "<" starts and where it ends, where
// the text of an element read as text ends, where attribute values stand, and the pictures
// <img> tags name. The reading against the renderer's own parser is in
// outside/basewidgets/tests/TagReaderTest.cpp.

#include "textcodec/FileUrls.h"
#include "textcodec/TagReader.h"
#include "textcodec/TextHelpers.h"
#include "textcodec/WideStringConverter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

namespace tagreader = textcodec::tagreader;
using tagreader::Markup;
using tagreader::Token;

// A text given in UTF-8 and read both ways; offsets are asked in UTF-16 units and turned
// into the UTF-8 form's bytes.
struct BothForms {
    explicit BothForms(const char *utf8) : bytes(utf8), units(textcodec::Utf8ToWide(utf8)) {}
    int bytesAt(int unitOffset) const
    {
        return int(textcodec::WideToUtf8(units.substr(0, size_t(unitOffset))).size());
    }
    std::string bytes;
    std::u16string units;
};

// What a "<" starts and where the tokenizer reads on, as the standard's tokenizer says: one
// answer for what never ends (the text's end, not ended), which the program's readers of
// comments once gave otherwise.
TEST(OneTagReaderMarkup, EachLessThanSignStartsWhatTheTokenizerSays)
{
    struct Case {
        const char *text;
        Token token;
        int end;  // in UTF-16 units; -1: the text's end
        bool ended;
    };
    const Case cases[] = {
        {"<!-->x", Token::Comment, 5, true},
        {"<!--->x", Token::Comment, 6, true},
        {"<!---->x", Token::Comment, 7, true},
        {"<!-- a --!>x-->", Token::Comment, 11, true},
        {"<!-- a --!->x-->", Token::Comment, 16, true},
        {"<!-- a -- >x-->", Token::Comment, 15, true},
        {"<!-- don't -->x", Token::Comment, 14, true},
        {"<!-- never ended", Token::Comment, -1, false},
        {"<!--", Token::Comment, -1, false},
        {"<!-- ends at the end -->", Token::Comment, -1, true},
        {"<?xml version=\"1.0\"?>x", Token::Comment, 21, true},
        {"<? it's ?>x", Token::Comment, 10, true},
        {"<? never ended", Token::Comment, -1, false},
        {"<!x>y", Token::Comment, 4, true},
        {"<![CDATA[>]]>", Token::Comment, 10, true},
        {"</ x>y", Token::Comment, 5, true},
        {"</>x", Token::Nothing, 3, true},
        {"</", Token::Text, -1, true},
        {"<!DOCTYPE html>x", Token::Doctype, 15, true},
        {"<!doctype html public \"a>b\">", Token::Doctype, 25, true},
        {"<!DOCTYPE html", Token::Doctype, -1, false},
        {"</b title='>'>x", Token::EndTag, 14, true},
        {"</b", Token::EndTag, -1, false},
        {"<b title='>'>x", Token::StartTag, 13, true},
        {"<b title='\xe5\x9b\xbe>'>x", Token::StartTag, 14, true},
        {"<b title='>", Token::StartTag, -1, false},
        {"< b>", Token::Text, 1, true},
        {"<\xc3\xa4>", Token::Text, 1, true},
        {"<", Token::Text, 1, true},
    };
    for (const Case &c : cases) {
        const BothForms text(c.text);
        const Markup bytes = tagreader::MarkupAt(std::string_view(text.bytes), 0);
        const Markup units = tagreader::MarkupAt(std::u16string_view(text.units), 0);
        EXPECT_EQ(int(units.token), int(c.token)) << c.text;
        EXPECT_EQ(units.end, c.end < 0 ? int(text.units.size()) : c.end) << c.text;
        EXPECT_EQ(units.ended, c.ended) << c.text;
        EXPECT_EQ(int(bytes.token), int(c.token)) << c.text << " (UTF-8)";
        EXPECT_EQ(bytes.end, text.bytesAt(units.end)) << c.text << " (UTF-8)";
        EXPECT_EQ(bytes.ended, c.ended) << c.text << " (UTF-8)";
    }
}

// Where the tokenizer reads on after a start tag: past its element's text where that is read
// as text, at the "<" of its own end tag, which ASCII letters of any case name and white
// space, "/" or ">" ends.
TEST(OneTagReaderMarkup, AnElementsTextEndsAtItsOwnEndTag)
{
    struct Case {
        const char *text;
        int after;  // in UTF-16 units; -1: the text's end
    };
    const Case cases[] = {
        {"<b>x</b>", 3},
        {"<style>a</styles>b</STYLE >", 18},
        {"<style>a</\xc5\xbftyle>b</style>", 17},
        {"<title>a</title/>", 8},
        {"<textarea>a</textarea", -1},
        {"<scr\xc4\xb0pt>a</script>", 8},
        {"<script>a<!--<script></script>b</script>--></script>", 31},
        {"<script>a<!--<script></script>--></script>", 33},
        {"<script><!--></script>", 13},
        {"<script>a<!--<\xc5\xbf" "cript></script>", 21},
        {"<script><!--<script></script>", -1},
        {"<plaintext></plaintext>", -1},
        {"<xmp title='</xmp>'>a</xmp>", 21},
    };
    for (const Case &c : cases) {
        const BothForms text(c.text);
        const std::u16string_view units(text.units);
        const std::string_view bytes(text.bytes);
        const int after = tagreader::AfterStartTag(units, tagreader::ReadTag(units, 1));
        EXPECT_EQ(after, c.after < 0 ? int(units.size()) : c.after) << c.text;
        EXPECT_EQ(tagreader::AfterStartTag(bytes, tagreader::ReadTag(bytes, 1)), text.bytesAt(after))
            << c.text << " (UTF-8)";
    }
}

// A tag's name and attributes: names as written, each value where it stands (inside its
// quotes), the first of two of a name being the one the tokenizer keeps.
TEST(OneTagReaderMarkup, NamesAndValuesStandWhereTheyAreWritten)
{
    const std::string_view html = "<IMG\tdata-src=a SRC = 'b c' src=\"d\" alt=\"\xe5\x9b\xbe\" hidden/x=y z=>";
    const tagreader::Tag tag = tagreader::ReadTag(html, 1);
    EXPECT_TRUE(tag.named(html, "img"));
    EXPECT_FALSE(tag.named(html, "im"));
    EXPECT_EQ(tag.end, int(html.size()));
    std::vector<std::string> written;
    for (const tagreader::Attribute &a : tag.attributes)
        written.push_back(std::string(html.substr(size_t(a.start), size_t(a.length))) + "="
                          + (a.valueStart < 0 ? std::string("-")
                                              : "[" + std::string(html.substr(size_t(a.valueStart),
                                                                              size_t(a.valueEnd - a.valueStart)))
                                                    + "]"));
    EXPECT_EQ(written, (std::vector<std::string>{"data-src=[a]", "SRC=[b c]", "src=[d]", "alt=[\xe5\x9b\xbe]", "hidden=-",
                                                 "x=[y]", "z=[]"}));
    const tagreader::Attribute *src = tag.first(html, "src");
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(html.substr(size_t(src->valueStart), size_t(src->valueEnd - src->valueStart)), "b c");
    EXPECT_EQ(tag.first(html, "title"), nullptr);
}

// The pictures a text shows from files of this computer are the "src" of its <img> start tags
// as the tokenizer reads them: not a tag in a comment, a script or a text area, not another
// attribute whose name ends in "src", the first "src" of a tag only. The writer allows these,
// and the MIME writer makes parts of them.
TEST(OneTagReaderForMime, PicturesAreTheSourcesOfImgTagsAsTheTokenizerReadsThem)
{
    const struct {
        const char *name;
        const char *html;
        std::vector<std::string> files;
    } cases[] = {
        {"quoted, unquoted, in any case", "<img src=\"file:///a/1.png\"><IMG SRC=file:///a/2.png><img\nsrc = 'FILE://localhost/a/3.png'>",
         {"/a/1.png", "/a/2.png", "/a/3.png"}},
        {"percent-encoded, an ampersand written as a reference", "<img src=\"file:///a/%E5%9B%BE%201.png\"><img src=\"file:///a/b&amp;c.png\">",
         {"/a/\xe5\x9b\xbe 1.png", "/a/b&c.png"}},
        {"after a comment with an apostrophe", "<!-- don't --><p>it's</p><img src=\"file:///a/1.png\">", {"/a/1.png"}},
        {"in a comment", "<!-- <img src=\"file:///a/1.png\"> -->", {}},
        {"in a bogus comment", "<? <img src=\"file:///a/1.png\"> ?>", {}},
        {"in a script, a title and a text area",
         "<script>'<img src=\"file:///a/1.png\">'</script><title><img src=file:///a/2.png></title>"
         "<textarea><img src=file:///a/3.png></textarea><img src=file:///a/4.png>",
         {"/a/4.png"}},
        {"another attribute named like it", "<img data-src=\"file:///a/1.png\" srcset=\"file:///a/2.png 2x\">", {}},
        {"the first src of two", "<img src=\"file:///a/1.png\" src=\"file:///a/2.png\">", {"/a/1.png"}},
        {"after a slash", "<img/src=file:///a/1.png>", {"/a/1.png"}},
        {"another tag, another scheme, a host",
         "<video src=file:///a/1.png><img src=\"http://e.test/1.png\"><img src=\"file://host/a/1.png\">", {}},
        {"a tag the text ends in", "<img src=\"file:///a/1.png", {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(textcodec::PictureFilesIn(c.html), c.files) << c.name;
    }
}

} // namespace
