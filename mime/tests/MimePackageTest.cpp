// The composer: the layouts of its multipart levels, header encoding, the
// parts it makes of pictures and files, and messages that the library's own
// parser and Python's email package both read back as they were written.

#include "DataHomeEnvironment.h"
#include "codec/MimeUtils.h"
#include "codec/TransferCodec.h"
#include "entity/MimeEntity.h"
#include "package/CMimePackage.h"
#include "package/PlainTextFromHtml.h"
#include "parse/CMimeParse.h"
#include "textcodec/ByteCodecs.h"
#include "textcodec/HeaderDecoder.h"

#include "testsupport/HangLimit.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using mimepackage::CMimePackage;
using mimeparse::CMimeParse;

namespace {

// A 1x1 PNG.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx"
                       "\x9c\x63\xf8\xcf\xc0\xf0\x1f\0\x05\0\x01\xff\x89\x99=\x1d\0\0\0\0IEND\xae\x42\x60\x82",
                       70);

// Binary mode keeps CR LF and zero bytes unchanged. The stream is a temporary that is closed at
// the end of the statement, so the file is complete on return. Folders are not created: with a
// missing one nothing is written and no error is reported.
void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file gives an empty string, the same as an empty file. Tests that compare with
// expected content notice the difference.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the package and returns the message as one string. The empty path means that no file is
// written. A second call builds again, which BuildAgainGivesTheSameMessageAndWritesTheFile relies
// on.
std::string Build(CMimePackage &package)
{
    package.build();
    std::string message;
    package.writeMessage(message, "");
    return message;
}

// "type/subtype[children...]" of a parsed tree.
std::string Describe(const quarlen::MimeEntity &entity)
{
    // The names are taken as the parser returns them, without changing their case, so
    // "multipart/Alternative" and "multipart/alternative" are different trees to a test.
    std::string text = entity.type() + "/" + entity.subtype();
    if (!entity.children().empty()) {
        text += "[";
        for (size_t i = 0; i < entity.children().size(); ++i)
            text += (i ? "," : "") + Describe(*entity.children()[i]);
        text += "]";
    }
    return text;
}

// Walks the tree from the root down and adds an entity's own boundary before those of its
// children. The outermost boundary is therefore first in the result, which the numbering check in
// NestingAndBoundaries depends on.
void CollectBoundaries(const quarlen::MimeEntity &entity, std::vector<std::string> &out)
{
    const std::string boundary = entity.contentType().param("boundary");
    if (!boundary.empty())
        out.push_back(boundary);
    for (const auto &child : entity.children())
        CollectBoundaries(*child, out);
}

// Lines end in CR LF only; no line passes 998 characters, and no header line
// of the message passes 78.
void ExpectWellFormedLines(const std::string &message)
{
    // This covers the header of the message itself. The headers of the parts come after the first
    // empty line and so fall under the limit of 998.
    bool inHeader = true;
    size_t start = 0;
    while (start < message.size()) {
        const size_t end = message.find("\r\n", start);
        // A failed ASSERT leaves this helper only. The calling test continues, with the failure
        // recorded.
        ASSERT_NE(end, std::string::npos) << "unterminated last line";
        const std::string line = message.substr(start, end - start);
        // The line was cut at CR LF, so a CR or LF still found in it stands alone.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare line break in: " << line;
        EXPECT_LE(line.size(), inHeader ? 78u : 998u) << line;
        if (line.empty())
            inHeader = false;
        start = end + 2;
    }
}

// `text` with each name of `names` ("$S") replaced by its value.
std::string Filled(const std::map<std::string, std::string> &names, std::string text)
{
    // The names are replaced one after another in key order, and a later pass also sees the text
    // inserted by earlier ones. The values must therefore contain no "$X" name themselves, and no
    // name may be the start of another.
    for (const auto &name : names)
        text = quarlen::ReplaceAll(text, name.first, name.second);
    return text;
}

// Gives a test a temporary folder and an empty package. Tests add headers and texts to the
// package, call Build, and read the message back with a parser. Those that need several
// independent messages create their own CMimePackage instead of using the member.
class Composer : public ::testing::Test {
protected:
    // Writes the bytes below the temporary folder and returns the full path, ready for a file URL
    // or the attachment list. A name with a folder in it, such as "work/bg.png", needs that folder
    // to exist first.
    std::string file(const std::string &name, const std::string &bytes)
    {
        const std::string path = dir.file(name);
        WriteFile(path, bytes);
        return path;
    }
    // The HTML text of the message `composer` makes of `html` with the files below `work`
    // (for the wire or kept), as the parser reads it back, each inline part's id written
    // "cid:ID"; `parts` gets the inline parts.
    std::string composedAndRead(CMimePackage &composer, const std::string &work, bool wire, const std::string &html,
                                std::list<stMimePart> &parts)
    {
        // With wire set, the message is one that leaves this computer, and local file addresses
        // are blanked in it. Otherwise they are kept.
        composer.setLocalFiles(work, wire);
        composer.setHtmlText(html, "utf-8", "quoted-printable");
        CMimeParse parser;
        // The parser gets a folder of its own, apart from the one the composer takes pictures
        // from, so reading back cannot touch the files under test.
        parser.setWorkPath(dir.path() + "/read");
        parser.loadText(Build(composer));
        stString parsed;
        // With false the "cid:" addresses stay in the HTML, and the replacement below finds them.
        parser.getHtmlText(parsed, false);
        parser.getInlineParts(parts);
        // The ids are made anew for each message, so a test cannot name them in advance. A content
        // id is held as "<id>"; substr(1, size - 2) strips the brackets, and then each "cid:id"
        // becomes "cid:ID". HTML that still shows another "cid:" points to no part.
        std::string sent = parsed.text;
        for (const stMimePart &part : parts)
            sent = quarlen::ReplaceAll(sent, "cid:" + part.contentId.substr(1, part.contentId.size() - 2), "cid:ID");
        return sent;
    }
    testsupport::TempDir dir;
    CMimePackage package;
};

// One combination of attachments and pictures, with the tree that Describe must return for it. The
// name becomes part of the test's name.
struct LayoutCase {
    const char *name;
    bool attachments;
    bool pictures;
    const char *tree;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter.
// Without it, a failure would show the raw bytes of the struct.
void PrintTo(const LayoutCase &c, std::ostream *out)
{
    *out << c.name;
}

class Layouts : public Composer, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layouts, NestingAndBoundaries)
{
    // The picture file is written in each case, but the HTML mentions it only when the case asks
    // for pictures. An unused file must not change the layout.
    const LayoutCase &c = GetParam();
    const std::string picture = file("dot.png", kPng);
    package.addHeader("MIME-Version", "1.0");
    package.setFrom("me@example.com", "utf-8");
    package.setSubject("layout", "utf-8");
    if (c.attachments)
        package.setAttachments({file("report.pdf", "%PDF-1.4\n"), file("notes.txt", "hello\n")});
    package.setHtmlText(c.pictures ? "<p>dot <img src=\"file://" + picture + "\"></p>" : "<p>text</p>", "utf-8",
                        "quoted-printable");
    const std::string message = Build(package);
    ExpectWellFormedLines(message);

    const auto tree = quarlen::MimeEntity::parse(message);
    EXPECT_EQ(Describe(*tree), c.tree);
    std::vector<std::string> boundaries;
    CollectBoundaries(*tree, boundaries);
    ASSERT_FALSE(boundaries.empty());
    // A boundary reads "----=_001_NextPart", digits, "_=----". The part before the digits has 8 +
    // 1 + 9 = 18 characters and the part after them 6, so the digits start at 18 and are size - 24
    // long. The 18 holds while the level number has one digit.
    const std::string number = boundaries[0].substr(18, boundaries[0].size() - 24);
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
    // The level number follows the nesting: with attachments and pictures, mixed has 001, related
    // 002 and Alternative 003. The differing level numbers keep the boundaries apart although they
    // share the long number.
    for (size_t i = 0; i < boundaries.size(); ++i) // outermost first, one number per message
        EXPECT_EQ(boundaries[i], "----=_00" + std::to_string(i + 1) + "_NextPart" + number + "_=----");
    // The header line tells of attachments only; a message with just a picture in its text must
    // not have it.
    EXPECT_EQ(message.find("\r\nX-Has-Attach:yes\r\n") != std::string::npos, c.attachments);
}

INSTANTIATE_TEST_SUITE_P(
    Composer, Layouts,
    ::testing::Values(
        LayoutCase{"NothingExtra", false, false, "multipart/Alternative[text/plain,text/html]"},
        LayoutCase{"AttachmentsOnly", true, false,
                   "multipart/mixed[multipart/Alternative[text/plain,text/html],application/octet-stream,"
                   "application/octet-stream]"},
        LayoutCase{"PicturesOnly", false, true,
                   "multipart/related[multipart/Alternative[text/plain,text/html],image/png]"},
        LayoutCase{"Both", true, true,
                   "multipart/mixed[multipart/related[multipart/Alternative[text/plain,text/html],image/png],"
                   "application/octet-stream,application/octet-stream]"}),
    [](const ::testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

// A text for encodeHeaderText and what must become of it. When encoded is false, the text has to
// appear in readable form, without encoded words.
struct HeaderCase {
    const char *name;
    std::string text;
    std::string decoded; // what a reader gets back
    bool encoded;
};

// Header texts: ASCII stays readable, anything else becomes encoded words of at
// most 75 characters on lines of at most 76, and no text can end its line.
TEST(HeaderText, EncodedFoldedAndSafe)
{
    // 160 characters of three UTF-8 bytes each are far more than one encoded word can hold. The
    // text has to be split over several words, and the decoded result shows whether a character
    // was damaged at a split.
    const std::string longChinese = [] {
        std::string s;
        for (int i = 0; i < 40; ++i)
            s += "邮件主题";
        return s;
    }();
    // The text has 95 characters, so with "Subject: " before it the line would reach 104 and must
    // be folded, without being encoded.
    const std::string longAscii =
        "A rather long subject line that goes on and on well past the seventy-eight characters of a line";
    // The array contains a zero byte before the final "x". Taking its length from sizeof, less the
    // terminator, keeps the bytes after the zero; a string made from the bare pointer would end
    // there.
    const char injected[] = "Hi\r\nBcc: victim@example.com\n\0x";
    // "looks encoded" is pure ASCII but has to be encoded all the same: sent as it stands, a
    // reader would decode the word in it and show 你 instead of the literal text. In "line breaks"
    // CR, LF and the zero byte are removed, not replaced by blanks, which is why "Hi" and "Bcc"
    // run together.
    const HeaderCase cases[] = {
        {"ascii", "Quarterly report", "Quarterly report", false},
        {"chinese", "你好，世界", "你好，世界", true},
        {"long chinese", longChinese, longChinese, true},
        {"long ascii", longAscii, longAscii, false},
        {"latin", "Café crème", "Café crème", true},
        {"looks encoded", "=?utf-8?B?5L2g?= is literal", "=?utf-8?B?5L2g?= is literal", true},
        {"line breaks", std::string(injected, sizeof injected - 1), "HiBcc: victim@example.comx", false},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The 9 is the length of "Subject: ", the room already used on the first line. The line is
        // put together with the same prefix below, so the limits are measured on what is really
        // sent.
        const std::string value = CMimePackage::encodeHeaderText(c.text, "utf-8", 9);
        const std::string line = "Subject: " + value;
        size_t start = 0;
        // Walks the pieces between CR LF pairs. When no further break is found, end is npos; the
        // step then sets start to npos too, which ends the loop after the last piece has been
        // checked.
        for (size_t end = line.find("\r\n"); start != std::string::npos;
             start = end == std::string::npos ? end : end + 2, end = line.find("\r\n", start)) {
            const std::string piece = line.substr(start, end == std::string::npos ? end : end - start);
            EXPECT_LE(piece.size(), c.encoded ? 76u : 78u) << piece;
            EXPECT_EQ(piece.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
            // A continuation line must begin with a blank or a tab, or a reader would take it for
            // a new header field. The first piece starts with the field name and is exempt.
            if (start > 0) {
                EXPECT_TRUE(piece[0] == ' ' || piece[0] == '\t') << "a folded line must start with a blank";
            }
        }
        EXPECT_EQ(value.find("=?utf-8?B?") != std::string::npos, c.encoded);
        // Unfolding removes the line breaks only; the decoder joins the words.
        std::string unfolded;
        // At a CR LF, i moves on by one here and by one in the loop, which skips both characters.
        // The blank after the break stays in the text.
        for (size_t i = 0; i < value.size(); ++i)
            if (value.compare(i, 2, "\r\n") == 0)
                ++i;
            else
                unfolded += value[i];
        EXPECT_EQ(textcodec::DecodeMimeHeader(unfolded), c.decoded);
    }
}

// The mail core relies on the header lines standing in the order of its
// calls, followed by those the build adds.
TEST_F(Composer, HeaderLinesInCallOrder)
{
    package.addHeader("MIME-Version", "1.0");
    package.addHeader("x-PcFlag", "7");
    package.addHeader("X-Mailer", "pc_ombrel 1.0");
    package.addHeader("Date", "Sat, 12 Dec 2026 10:00:00 +0800");
    package.setFrom("me@example.com", "utf-8");
    package.setTo({"to@example.com"}, "utf-8");
    package.setCc({"cc@example.com"}, "utf-8");
    package.setBcc({"bcc@example.com"}, "utf-8");
    package.setSubject("hello", "utf-8");
    package.setAttachments({file("a.txt", "a")});
    package.setHtmlText("<p>x</p>", "utf-8", "quoted-printable");
    const std::string message = Build(package);
    // The + 2 keeps the CR LF of the last header line, because the loop below finds a line by the
    // break that ends it.
    const std::string header = message.substr(0, message.find("\r\n\r\n") + 2);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = header.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(header.substr(start, end - start));
    // Nine lines come from the calls and the build adds Message-ID, X-Has-Attach and Content-Type.
    // Content-Type ends in a semicolon and continues on a folded line, which makes 13.
    ASSERT_EQ(lines.size(), 13u) << header;
    const std::vector<std::string> expected = {
        "MIME-Version:1.0", "x-PcFlag:7", "X-Mailer:pc_ombrel 1.0", "Date:Sat, 12 Dec 2026 10:00:00 +0800",
        "From:me@example.com", "To:to@example.com", "Cc:cc@example.com", "Bcc:bcc@example.com", "Subject:hello"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9), expected);
    // The id differs from message to message, so only the 12 characters of its fixed start are
    // compared.
    EXPECT_EQ(lines[9].substr(0, 12), "Message-ID:<");
    EXPECT_EQ(lines[10], "X-Has-Attach:yes");
    EXPECT_EQ(lines[11], "Content-Type: multipart/mixed;");
}

// A subject or address taken over from a received mail cannot add header lines.
TEST_F(Composer, ValuesCannotInjectHeaderLines)
{
    package.addHeader("X-Mailer\r\nBcc", "pc\r\nBcc: a@example.com");
    package.setSubject("Re: hi\r\nBcc: b@example.com", "utf-8");
    package.setFrom("Eve\r\nBcc: c@example.com <eve@example.com>", "utf-8");
    package.setTo({"x@example.com\r\nBcc: d@example.com"}, "utf-8");
    package.setHtmlText("<p>x</p>", "utf-8", "quoted-printable");
    const std::string message = Build(package);
    const std::string header = message.substr(0, message.find("\r\n\r\n") + 2);
    // setBcc is not called in this test, so a line starting with Bcc could only have come out of
    // one of the values above.
    EXPECT_EQ(header.find("\nBcc"), std::string::npos) << header;
    EXPECT_NE(header.find("\r\nX-MailerBcc:pcBcc: a@example.com\r\n"), std::string::npos) << header;
}

TEST_F(Composer, AddressesReadBackByTheParser)
{
    package.setFrom("\"张三\" <zhang@example.com>", "utf-8");
    package.setTo({"李四 <li@example.com>", "Smith, John <john@example.com>", "\"O'Neil \\\"Bob\\\"\" <bob@example.com>",
                   "bare@example.com", "<only@example.com>", "", "\"Boss <boss@corp.example>\" <x@evil.example>",
                   "J. Smith <j@example.com>", "Smith (Sales)<smith@example.com>", "Wang (temp<wang@example.com>"},
                  "utf-8");
    package.setCc({}, "utf-8");
    package.setBcc({"hidden@example.com"}, "utf-8");
    package.setHtmlText("<p>x</p>", "utf-8", "quoted-printable");
    // Ten recipients are given and nine come back, because the empty entry adds nothing. In the
    // entry for Boss, the address inside the quoted name must not be taken for the real one: the
    // mail goes to the address in the last pair of brackets.
    const std::string message = Build(package);
    ExpectWellFormedLines(message);
    EXPECT_EQ(message.find("\r\nCc:"), std::string::npos) << "an empty list writes no header";

    CMimeParse parser;
    parser.loadText(message);
    stAddress from;
    parser.getFrom(from);
    EXPECT_EQ(from.name, "张三");
    EXPECT_EQ(from.address, "zhang@example.com");
    std::list<stAddress> to, bcc;
    parser.getTo(to);
    parser.getBcc(bcc);
    std::vector<std::pair<std::string, std::string>> got;
    for (const stAddress &a : to)
        got.emplace_back(a.name, a.address);
    // The names are those the parser derives. An address without a name gets its local part, as
    // with "bare" and "only". The escaped quotes around Bob are dropped, and the name for Boss is
    // cut at the "@" inside it.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"李四", "li@example.com"},     {"Smith, John", "john@example.com"}, {"O'Neil Bob", "bob@example.com"},
        {"bare", "bare@example.com"}, {"only", "only@example.com"}, {"Boss <boss", "x@evil.example"},
        {"J. Smith", "j@example.com"}, {"Smith (Sales)", "smith@example.com"}, {"Wang (temp", "wang@example.com"}};
    EXPECT_EQ(got, expected);
    // The chips' names go out as written, quoted where a header needs it.
    std::string unfolded = message;
    // Erases the two characters of a line break and keeps the blank that follows, so an address
    // folded over two lines can be found as one string. The search resumes at the same place, now
    // the blank.
    for (size_t at = unfolded.find("\r\n "); at != std::string::npos; at = unfolded.find("\r\n ", at))
        unfolded.erase(at, 2);
    // A dot is not allowed in an unquoted name, and parentheses start a comment. The one in "Wang
    // (temp" is not closed, so without quotes it would swallow the address after it.
    for (const char *quoted : {"\"J. Smith\" <j@example.com>", "\"Smith (Sales)\" <smith@example.com>",
                               "\"Wang (temp\" <wang@example.com>"})
        EXPECT_NE(unfolded.find(quoted), std::string::npos) << quoted << " in\n" << message;
    ASSERT_EQ(bcc.size(), 1u);
    // Blind copies are written into the message like other recipients. Whoever passes the message
    // on has to know that the header names them.
    EXPECT_EQ(bcc.front().address, "hidden@example.com");
}

TEST_F(Composer, MessageIdsAreUniqueAndBracketedOnce)
{
    // "<" local part "@" domain ">", the brackets once.
    const auto wellFormed = [](const std::string &id, const std::string &domain) {
        const size_t at = id.find('@');
        // The size check allows for "<", "@" and ">" and at least one character more, and at > 1
        // makes sure that it stands before the "@". Searching from position 1, the first bracket
        // or blank has to be the final ">", which rules out doubled brackets.
        return id.size() > domain.size() + 3 && id.front() == '<' && at != std::string::npos && at > 1 &&
               id.substr(at) == "@" + domain + ">" && id.find_first_of("<> ", 1) == id.size() - 1;
    };
    std::set<std::string> ids;
    // A new package is made each time, because building the same one again gives the same message
    // and therefore the same id. The packages follow each other quickly, so an id based on a
    // coarse clock alone would repeat.
    for (int i = 0; i < 200; ++i) {
        CMimePackage p;
        p.setFrom("Me <me@example.com>", "utf-8");
        const auto tree = quarlen::MimeEntity::parse(Build(p));
        const std::string *id = tree->field("Message-ID");
        ASSERT_NE(id, nullptr);
        EXPECT_TRUE(wellFormed(*id, "example.com")) << *id;
        ids.insert(*id);
    }
    EXPECT_EQ(ids.size(), 200u);

    CMimePackage noDomain;
    // "nobody" has no "@" to take a domain from. The id then ends in a fixed word, so it keeps its
    // form.
    noDomain.setFrom("nobody", "utf-8");
    const auto tree = quarlen::MimeEntity::parse(Build(noDomain));
    EXPECT_TRUE(wellFormed(*tree->field("Message-ID"), "unknow")) << *tree->field("Message-ID");
}

// Pictures shown from local files (file: URLs) become related parts;
// everything else in the HTML stays as it was written: an address without a
// scheme is a link of the mail it came from, whatever file it could name
// here, and is no picture that cannot be found.
TEST_F(Composer, LocalPicturesBecomeRelatedParts)
{
    // The three files differ in what matters here: a plain name, a name with blanks and a Chinese
    // character, and a file named .png whose content is no picture.
    const std::string png = file("dot.png", kPng);
    const std::string spaced = file("my dot 图.png", kPng);
    const std::string notPicture = file("secret.png", "PRIVATE KEY\n");
    // The path of the second file as a URL writes it: %20 for a blank and %E5%9B%BE for the UTF-8
    // bytes of 图. It has to be decoded before the file can be opened.
    std::string encodedSpaced = "file://" + dir.path() + "/my%20dot%20%E5%9B%BE.png";
    const std::string html = "<p>" + png + " is the path</p>"                             // text, not a picture
                             "<img src=\"file://" + png + "\">"                            // file URL
                             "<IMG alt=x SRC='file://" + png + "'>"                        // same file again
                             "<img src=\"" + encodedSpaced + "\">"                        // percent-encoded
                             "<img src=\"file://localhost" + png + "\">"                   // localhost
                             "<img src=\"file://" + notPicture + "\">"                     // no picture: stays
                             "<img src=\"file://" + dir.path() + "/missing.png\">"         // missing: stays
                             "<img src=\"http://example.com/a.png\">"                      // web: stays
                             "<img src=\"" + png + "\">"                                   // no scheme: a link
                             "<img src=\"/images/logo.png\">"                              // root-relative
                             "<img src=\"logo.png\">"                                      // relative
                             "<img data-src=\"file://" + png + "\">";                      // not a src
    package.setHtmlText(html, "utf-8", "quoted-printable");
    const std::string message = Build(package);

    CMimeParse parser;
    parser.setWorkPath(dir.path() + "/work");
    parser.loadText(message);
    stString parsedHtml;
    parser.getHtmlText(parsedHtml, false);
    std::list<stMimePart> inlineParts;
    parser.getInlineParts(inlineParts);
    ASSERT_EQ(inlineParts.size(), 2u); // one part per file, however often it is shown
    // Parts stand in the order in which the HTML first shows them, dot.png before the other. The
    // ids come with angle brackets, which a "cid:" address does not have.
    const std::string dotId = inlineParts.front().contentId.substr(1, inlineParts.front().contentId.size() - 2);
    const std::string spacedId = inlineParts.back().contentId.substr(1, inlineParts.back().contentId.size() - 2);
    EXPECT_EQ(inlineParts.back().name, "my dot 图.png");
    EXPECT_EQ(textcodec::DecodeBase64(inlineParts.front().content), kPng);

    // Apart from the replaced addresses the HTML must match character for character, including the
    // upper-case tag, the single quotes and the text that looks like a path.
    const std::string expected = "<p>" + png + " is the path</p>"
                                 "<img src=\"cid:" + dotId + "\">"
                                 "<IMG alt=x SRC='cid:" + dotId + "'>"
                                 "<img src=\"cid:" + spacedId + "\">"
                                 "<img src=\"cid:" + dotId + "\">"
                                 "<img src=\"file://" + notPicture + "\">"
                                 "<img src=\"file://" + dir.path() + "/missing.png\">"
                                 "<img src=\"http://example.com/a.png\">"
                                 "<img src=\"" + png + "\">"
                                 "<img src=\"/images/logo.png\">"
                                 "<img src=\"logo.png\">"
                                 "<img data-src=\"file://" + png + "\">";
    EXPECT_EQ(parsedHtml.text, expected);
    std::list<std::string> unread;
    package.getUnreadPictures(unread);
    EXPECT_EQ(unread, (std::list<std::string>{notPicture, dir.path() + "/missing.png"}));
}

// Pictures the HTML holds as data (a copy of a page's picture pasted in)
// become related parts, one per picture however often it is shown; data
// that is no picture of a kind every reader shows (an SVG document, text,
// bytes that are not what they claim) stays as it was written.
TEST_F(Composer, DataPicturesBecomeRelatedParts)
{
    const std::string png = textcodec::EncodeBase64String(kPng, 0);
    const std::string svg = textcodec::EncodeBase64String("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", 0);
    // The second image is the first one in another spelling: a blank before the address, capitals,
    // and a line break within the base64 data. It must be recognised as the same picture, so that
    // one part serves both. The fourth claims to be a GIF while its bytes are PNG, and is left
    // alone.
    const std::string html = "<img src=\"data:image/png;base64," + png + "\">"
                             "<img alt=x src=' DATA:image/PNG;base64," + png.substr(0, 8) + "\n" + png.substr(8) + "'>"
                             "<img src=\"data:image/svg+xml;base64," + svg + "\">"
                             "<img src=\"data:image/gif;base64," + png + "\">"
                             "<img src=\"data:text/html;base64,PHA+aGk8L3A+\">";
    package.setHtmlText(html, "utf-8", "quoted-printable");
    const std::string message = Build(package);
    CMimeParse parser;
    parser.setWorkPath(dir.path() + "/work");
    parser.loadText(message);
    stString parsedHtml;
    parser.getHtmlText(parsedHtml, false);
    std::list<stMimePart> inlineParts;
    parser.getInlineParts(inlineParts);
    ASSERT_EQ(inlineParts.size(), 1u);
    EXPECT_EQ(textcodec::DecodeBase64(inlineParts.front().content), kPng);
    // Data has no file name, so the part gets a numbered one with an ending that fits its type.
    EXPECT_EQ(inlineParts.front().name, "picture-1.png");
    const std::string id = inlineParts.front().contentId.substr(1, inlineParts.front().contentId.size() - 2);
    EXPECT_EQ(parsedHtml.text, "<img src=\"cid:" + id + "\"><img alt=x src='cid:" + id + "'>"
                               "<img src=\"data:image/svg+xml;base64," + svg + "\">"
                               "<img src=\"data:image/gif;base64," + png + "\">"
                               "<img src=\"data:text/html;base64,PHA+aGk8L3A+\">");
    std::list<std::string> unread;
    package.getUnreadPictures(unread);
    // Data left in place is not a file that could not be read, so it does not appear in this list.
    EXPECT_TRUE(unread.empty());
}

// The places HTML names a picture other than an <img src>: a picture of the work folder (where a
// reader writes the parts of the mails it shows) goes as a part from each of them, one that is
// gone is reported, and a message for the wire holds no other address of a file of this
// computer in a tag or a url(). Words of the text stay as written.
TEST_F(Composer, FilesTheHtmlNamesAnywhere)
{
    const std::string work = dir.path() + "/work";
    // The folder has to be made here, as file() does not create it and its files would silently be
    // missing.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(work)));
    file("work/bg.png", kPng);
    file("work/a b 图.png", kPng);
    file("work/notes.txt", "not a picture\n");
    const std::string own = file("own.png", kPng);
    // Short names for the addresses, because the temporary folder changes from run to run. $D
    // begins with the work folder's path but leaves it through "..", so a comparison of the
    // beginning alone would wrongly accept it; the same file is reached directly as $O. $W is the
    // bare path, used behind a scheme that merely ends in "file:".
    const std::map<std::string, std::string> names = {
        {"$S", "file://" + work + "/bg.png"},
        {"$E", "file://" + work + "/a%20b%20%E5%9B%BE.png"},
        {"$L", "FILE://localhost" + work + "/bg.png"},
        {"$G", "file://" + work + "/gone.png"},
        {"$N", "file://" + work + "/notes.txt"},
        {"$D", "file://" + work + "/../own.png"},
        {"$O", "file://" + own},
        {"$W", work},
    };
    const auto filled = [&](const std::string &text) { return Filled(names, text); };
    // A row gives the HTML and the result in both modes. Just the address changes, while quotes,
    // blanks and entities such as &quot; around it stay. Pictures in the work folder become parts
    // in both modes. Files outside it and those that are no pictures keep their address in a kept
    // message and lose it in one for the wire. A missing picture keeps its address in both.
    const struct {
        const char *name;
        const char *html;
        const char *kept; // "" for the HTML as given; "cid:ID" stands for any part's id
        const char *wire;
        // Counts files, not mentions: the <picture> row names one file twice and expects one part,
        // the srcset row names two files and expects two.
        size_t parts;
        bool gone = false;
    } cases[] = {
        {"a cell's background", "<td background=\"$S\">", "<td background=\"cid:ID\">", "<td background=\"cid:ID\">", 1},
        {"a table's, in single quotes", "<table background='$S'>", "<table background='cid:ID'>",
         "<table background='cid:ID'>", 1},
        {"the body's, unquoted", "<body background=$S text=red>", "<body background=cid:ID text=red>",
         "<body background=cid:ID text=red>", 1},
        {"a style's url()", "<div style=\"background:url($S)\">", "<div style=\"background:url(cid:ID)\">",
         "<div style=\"background:url(cid:ID)\">", 1},
        {"a style's quoted url()", "<div style=\"background-image: url(&quot;$S&quot;)\">",
         "<div style=\"background-image: url(&quot;cid:ID&quot;)\">",
         "<div style=\"background-image: url(&quot;cid:ID&quot;)\">", 1},
        {"a style sheet's url()", "<style>td { background: url( '$S' ) }</style>",
         "<style>td { background: url( 'cid:ID' ) }</style>", "<style>td { background: url( 'cid:ID' ) }</style>", 1},
        {"a srcset of two", "<img srcset=\"$S 1x, $E 2x\">", "<img srcset=\"cid:ID 1x, cid:ID 2x\">",
         "<img srcset=\"cid:ID 1x, cid:ID 2x\">", 2},
        {"a picture's source and its <img>", "<picture><source srcset=\"$S\"><img src=\"$S\"></picture>",
         "<picture><source srcset=\"cid:ID\"><img src=\"cid:ID\"></picture>",
         "<picture><source srcset=\"cid:ID\"><img src=\"cid:ID\"></picture>", 1},
        {"an image button", "<input type=\"image\" src=\"$S\">", "<input type=\"image\" src=\"cid:ID\">",
         "<input type=\"image\" src=\"cid:ID\">", 1},
        {"a video's poster", "<video poster=\"$S\"></video>", "<video poster=\"cid:ID\"></video>",
         "<video poster=\"cid:ID\"></video>", 1},
        {"an SVG image", "<svg><image href=\"$S\"/><image xlink:href=\"$S\"/></svg>",
         "<svg><image href=\"cid:ID\"/><image xlink:href=\"cid:ID\"/></svg>",
         "<svg><image href=\"cid:ID\"/><image xlink:href=\"cid:ID\"/></svg>", 1},
        {"after a '>' in a quoted value", "<td title=\"a > b\" background=\"$S\">",
         "<td title=\"a > b\" background=\"cid:ID\">", "<td title=\"a > b\" background=\"cid:ID\">", 1},
        {"upper case, localhost", "<td background=\"$L\">", "<td background=\"cid:ID\">", "<td background=\"cid:ID\">", 1},
        {"a name percent-encoded", "<td background=\"$E\">", "<td background=\"cid:ID\">", "<td background=\"cid:ID\">",
         1},
        {"gone from the folder", "<td background=\"$G\">", "", "", 0, true},
        {"a picture outside the folder", "<td background=\"$O\">", "", "<td background=\"\">", 0},
        {"climbing out of the folder", "<td background=\"$D\">", "", "<td background=\"\">", 0},
        {"no picture in the folder", "<td background=\"$N\">", "", "<td background=\"\">", 0},
        {"a link to a file", "<a href=\"file:///home/someone/report.pdf\">report</a>", "",
         "<a href=\"\">report</a>", 0},
        {"another scheme ending in file:", "<td background=\"myfile://$W/bg.png\">", "", "", 0},
        {"words of the text", "<p>the notes are at file:///home/someone/notes.txt and $O</p>", "", "", 0},
    };
    for (const auto &c : cases) {
        for (const bool wire : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (wire ? ", for the wire" : ", kept"));
            const std::string html = filled(c.html);
            CMimePackage composer;
            std::list<stMimePart> parts;
            // The paragraph in front shows that text before the tag comes through unchanged.
            const std::string sent = composedAndRead(composer, work, wire, "<p>quoted</p>" + html, parts);
            EXPECT_EQ(parts.size(), c.parts);
            for (const stMimePart &part : parts)
                EXPECT_EQ(textcodec::DecodeBase64(part.content), kPng);
            const char *expected = wire ? c.wire : c.kept;
            // An empty string in the table stands for "no change", so the given HTML is expected.
            // Otherwise the names in the expected text are filled in as they were in the input.
            EXPECT_EQ(sent, "<p>quoted</p>" + (*expected ? filled(expected) : html));
            std::list<std::string> unread;
            composer.getUnreadPictures(unread);
            // Only the missing picture of the work folder is reported. Unlike an <img src>, a
            // background that names a text file or a file outside the folder is not listed as
            // unread.
            EXPECT_EQ(unread, c.gone ? std::list<std::string>{work + "/gone.png"} : std::list<std::string>{});
        }
    }
    // Without a folder given, nothing but an <img src> is taken.
    CMimePackage composer;
    // The same package calls without setLocalFiles: the cell's background keeps its file address,
    // and the <img src> still becomes a part.
    const std::string html = filled("<td background=\"$S\"><img src=\"$O\">");
    composer.setHtmlText(html, "utf-8", "quoted-printable");
    CMimeParse parser;
    parser.loadText(Build(composer));
    stString parsed;
    parser.getHtmlText(parsed, false);
    // The id after "cid:" is not known here, so the text is searched up to that point.
    EXPECT_NE(parsed.text.find(filled("<td background=\"$S\"><img src=\"cid:")), std::string::npos) << parsed.text;
}

// The composer reads a mail's HTML through the program's one reader of tags, as the tokenizer
// reads it: a file address written as text stays in the sent mail whatever markup came before
// it (a comment or a bogus one with an apostrophe made an earlier reader take all the text
// after it for a tag), and one in a tag, a comment or a style sheet's url() goes as before. Text
// stays text where the tokenizer reads it so: a title's, a text area's, a script's, and words
// that read like a url().
class OneTagReaderForMime : public Composer {};

TEST_F(OneTagReaderForMime, AFileAddressWrittenAsTextStaysAfterAnyMarkup)
{
    // The two pictures lie on either side of the rule: bg.png inside the work folder may be taken
    // from a tag or style sheet, own.png outside it only from an <img src>.
    const std::string work = dir.path() + "/work";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(work)));
    file("work/bg.png", kPng);
    const std::string own = file("own.png", kPng);
    const std::map<std::string, std::string> names = {{"$S", "file://" + work + "/bg.png"}, {"$O", "file://" + own}};
    const auto filled = [&](const std::string &text) { return Filled(names, text); };
    // The expected results hold for the wire, the stricter mode, where a file address in a tag is
    // blanked. If an apostrophe in a comment opened a quoted value, the following "see $O" would
    // count as part of a tag and lose its address. In comments the address is removed even inside
    // an <img>, which adds no part; taking it out of "see $O" leaves the blanks of both sides.
    const struct {
        const char *name;
        const char *html;
        const char *wire; // "" for the HTML as given; "cid:ID" stands for any part's id
        size_t parts;
    } cases[] = {
        {"text after a comment with an apostrophe", "<!-- don't --><p>see $O</p>", "", 0},
        {"text after a bogus comment with an apostrophe", "<? it's ?><p>see $O</p>", "", 0},
        {"text after a bogus comment of \"<!\"", "<!x'><p>see $O</p>", "", 0},
        {"text after an apostrophe in a value", "<b title=\"it's\">see $O</b>", "", 0},
        {"a tag after a comment with an apostrophe", "<!-- don't --><td background=\"$S\">see $O</td>",
         "<!-- don't --><td background=\"cid:ID\">see $O</td>", 1},
        {"a picture after a comment with an apostrophe", "<!-- don't --><p>see</p><img src=\"$O\">",
         "<!-- don't --><p>see</p><img src=\"cid:ID\">", 1},
        {"a style sheet after a comment with an apostrophe", "<!-- don't --><style>td { background: url($S) }</style>",
         "<!-- don't --><style>td { background: url(cid:ID) }</style>", 1},
        {"the address in a comment", "<!-- see $O -->", "<!-- see  -->", 0},
        {"a picture in a comment", "<!-- <img src=\"$O\"> -->", "<!-- <img src=\"\"> -->", 0},
        {"the text of a title, a text area and a script",
         "<title>$O</title><textarea><td background=\"$O\"></textarea><script>var a = '$O';</script>", "", 0},
        {"words that read like a url()", "<p>see url($O)</p>", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string html = filled(c.html);
        CMimePackage composer;
        std::list<stMimePart> parts;
        // The helper fills parts during this check, so the count can be compared only after it.
        EXPECT_EQ(composedAndRead(composer, work, true, html, parts), *c.wire ? filled(c.wire) : html);
        EXPECT_EQ(parts.size(), c.parts);
    }
}

TEST_F(Composer, AttachmentNames)
{
    // The non-ASCII name is percent-encoded at three characters a byte, nine for each Chinese
    // character. It is far too long for one header line and has to continue in numbered pieces.
    const std::string longName = "这是一个非常非常长的附件名字用来检查参数的续行是否正确处理以及编码词的长度限制.docx";
    package.setAttachments({file("a:b?.txt", "one"), file("报告.pdf", "two"), file(longName, "three"),
                            dir.file("gone.bin")});
    package.setHtmlText("<p>x</p>", "utf-8", "quoted-printable");
    const std::string message = Build(package);
    ExpectWellFormedLines(message);
    // The bytes of 报告 are percent-encoded and the ASCII ending stays readable. This is the form
    // that extendedParam resolves on the reading side.
    EXPECT_NE(message.find("filename*=utf-8''%E6%8A%A5%E5%91%8A.pdf"), std::string::npos);
    EXPECT_NE(message.find("filename*1*="), std::string::npos) << "a long name is continued";

    CMimeParse parser;
    parser.loadText(message);
    std::list<stMimePart> parts;
    parser.getAttachments(parts);
    std::vector<std::pair<std::string, std::string>> got;
    for (const stMimePart &p : parts)
        got.emplace_back(p.name, textcodec::DecodeBase64(p.content));
    // Characters that some systems forbid in file names, here ":" and "?", go out as "_". gone.bin
    // was never written, yet it still becomes an attachment with its name and no content, so the
    // list keeps its length.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a_b_.txt", "one"}, {"报告.pdf", "two"}, {longName, "three"}, {"gone.bin", ""}};
    EXPECT_EQ(got, expected);
}

TEST(PlainText, FromHtml)
{
    // The title, style, script and comments give no text. Paragraphs are set apart by an empty
    // line, while <br>, <div> and table rows give a single break and cells a blank. Runs of white
    // space in the source shrink to one blank, and no break is left at the end. Character
    // references work in decimal and hex; an unknown one and a bare "&" stay as written.
    const struct {
        const char *html;
        const char *text;
    } cases[] = {
        {"<html><head><title>T</title><style>p{}</style></head><body><p>Hello,</p><p>World</p></body></html>",
         "Hello,\r\n\r\nWorld"},
        {"line one<br>line   two<BR/>\r\n  three", "line one\r\nline two\r\nthree"},
        {"<div>a</div><div>b</div>", "a\r\nb"},
        {"&lt;tag&gt; &amp; &quot;q&quot; &#20320;&#x597D; &nbsp;x &bogus; AT&T", "<tag> & \"q\" 你好  x &bogus; AT&T"},
        {"<script>alert(1)</script><!-- note -->visible", "visible"},
        {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", "1 2\r\n3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mimepackage::PlainTextFromHtml(c.html), c.text) << c.html;
}

TEST_F(Composer, PlainAlternative)
{
    const auto plainOf = [](const std::string &message) {
        CMimeParse parser;
        parser.loadText(message);
        stString plain;
        parser.getPlainText(plain);
        return plain.text;
    };
    {
        CMimePackage p;
        p.setHtmlText("<p>Dear Li,</p><p>see you &amp; bye</p>", "utf-8", "quoted-printable");
        EXPECT_EQ(plainOf(Build(p)), "Dear Li,\r\n\r\nsee you & bye");
    }
    {
        CMimePackage p;
        // A picture alone yields no words, and without the fixed text the plain alternative would
        // be empty.
        p.setHtmlText("<p><img src=\"http://example.com/x.png\"></p>", "utf-8", "quoted-printable");
        EXPECT_EQ(plainOf(Build(p)), "Orvana 客户端") << "HTML without text gets the fixed text";
    }
    {
        CMimePackage p;
        // A plain text that was given takes precedence over the one derived from the HTML. Its
        // bare LF comes back as CR LF, the line end a mail needs.
        p.setPlainText("given\nas is", "utf-8", "base64");
        p.setHtmlText("<p>other</p>", "utf-8", "quoted-printable");
        EXPECT_EQ(plainOf(Build(p)), "given\r\nas is");
    }
    {
        // 7bit text that is not 7-bit travels quoted-printable instead.
        CMimePackage p;
        p.setPlainText("中文", "utf-8", "7bit");
        const std::string message = Build(p);
        EXPECT_NE(message.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
        EXPECT_EQ(plainOf(message), "中文");
    }
}

TEST_F(Composer, BuildAgainGivesTheSameMessageAndWritesTheFile)
{
    package.setFrom("me@example.com", "utf-8");
    package.setHtmlText("<p>x</p>", "utf-8", "quoted-printable");
    const std::string first = Build(package);
    const std::string second = Build(package);
    // Equality covers the whole message, so the Message-ID and the number in the boundaries must
    // not be drawn again by a second build.
    EXPECT_EQ(first, second);

    // The old content shows that writeMessage replaces the string and does not append to it.
    std::string out = "old";
    package.writeMessage(out, dir.file("sent.eml"));
    EXPECT_EQ(out, first);
    // The file gets one more CR LF at its end than the string. Code comparing the two has to allow
    // for these two bytes.
    EXPECT_EQ(ReadFile(dir.file("sent.eml")), first + "\r\n");
    package.writeMessage(out, dir.file("no/such/folder.eml")); // skipped quietly
    EXPECT_EQ(out, first);
}

// The message the mail core sends: To, Cc and Bcc, a Chinese subject, HTML
// with a picture and two files. The library's own parser gives back every
// piece as it went in.
class RoundTrip : public Composer {
protected:
    // Builds the complete message once for both tests below. The files are written first, since
    // the package is given their paths, and Build comes last, when each header, text and
    // attachment has been set.
    void SetUp() override
    {
        picture = file("logo.png", kPng);
        // 7919 is odd, so 256 successive values of i give each byte value once: 0, 239, 222 and so
        // on. The 3000 bytes thus include zero, CR and LF, which a text conversion on the way
        // would damage.
        for (int i = 0; i < 3000; ++i)
            binary += static_cast<char>((i * 7919) & 0xFF);
        attachments = {file("数据.bin", binary), file("plain.txt", "line 1\r\nline 2\r\n")};
        subject = "关于下周会议安排的通知（请所有部门负责人务必准时参加并提前准备好材料）";
        // The "=" is the escape character of quoted-printable and has to be encoded itself, or the
        // reader would take the characters after it for a code.
        html = "<html><body><p>各位好，</p>\r\n<p><img src=\"file://" + picture +
               "\"></p>\r\n<p>A line with = and trailing blank </p>\r\n</body></html>";

        package.addHeader("MIME-Version", "1.0");
        package.addHeader("x-PcFlag", "pcflag-1");
        package.addHeader("X-Mailer", "pc_ombrel 1.0");
        package.addHeader("Date", "Sat, 12 Dec 2026 10:00:00 +0800");
        package.setFrom("王五 <wang@example.com>", "utf-8");
        package.setTo({"李四 <li@example.com>", "zhao@example.com"}, "utf-8");
        package.setCc({"\"Smith, John\" <john@example.com>"}, "utf-8");
        package.setBcc({"孙七 <sun@example.com>"}, "utf-8");
        package.setSubject(subject, "utf-8");
        package.setAttachments(attachments);
        package.setHtmlText(html, "utf-8", "quoted-printable");
        message = Build(package);
    }
    std::string picture, binary, subject, html, message;
    std::list<std::string> attachments;
};

TEST_F(RoundTrip, ParserGetsEverythingBack)
{
    ExpectWellFormedLines(message);
    CMimeParse parser;
    parser.setWorkPath(dir.path() + "/work");
    parser.loadText(message);

    stString parsedSubject;
    parser.getSubject(parsedSubject);
    EXPECT_EQ(parsedSubject.text, subject);
    std::string pcFlag;
    parser.getPcFlag(pcFlag);
    EXPECT_EQ(pcFlag, "pcflag-1");
    bool hasAttachment = false;
    parser.hasAttachment(hasAttachment);
    EXPECT_TRUE(hasAttachment);

    // Joins name and address into one string, so that a failing comparison shows both for the
    // whole list.
    const auto names = [](const std::list<stAddress> &list) {
        std::vector<std::string> out;
        for (const stAddress &a : list)
            out.push_back(a.name + " <" + a.address + ">");
        return out;
    };
    stAddress from;
    std::list<stAddress> to, cc, bcc;
    parser.getFrom(from);
    parser.getTo(to);
    parser.getCc(cc);
    parser.getBcc(bcc);
    EXPECT_EQ(from.name + " <" + from.address + ">", "王五 <wang@example.com>");
    // The second recipient was given without a name, and the parser supplies the local part
    // "zhao".
    EXPECT_EQ(names(to), (std::vector<std::string>{"李四 <li@example.com>", "zhao <zhao@example.com>"}));
    EXPECT_EQ(names(cc), (std::vector<std::string>{"Smith, John <john@example.com>"}));
    EXPECT_EQ(names(bcc), (std::vector<std::string>{"孙七 <sun@example.com>"}));

    std::list<stMimePart> inlineParts;
    parser.getInlineParts(inlineParts);
    ASSERT_EQ(inlineParts.size(), 1u);
    EXPECT_EQ(inlineParts.front().name, "logo.png");
    EXPECT_EQ(textcodec::DecodeBase64(inlineParts.front().content), kPng);
    const std::string &cid = inlineParts.front().contentId;
    stString parsedHtml;
    parser.getHtmlText(parsedHtml, false);
    // Compared with the HTML that went in, only the picture's address may differ. Line breaks,
    // blanks and the "=" must have survived the encoding.
    EXPECT_EQ(parsedHtml.text, quarlen::ReplaceAll(html, "file://" + picture, "cid:" + cid.substr(1, cid.size() - 2)));

    std::list<stMimePart> parts;
    parser.getAttachments(parts);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts.front().name, "数据.bin");
    EXPECT_EQ(parts.back().name, "plain.txt");
    // Saved files hold the attached bytes exactly.
    for (const stMimePart &part : parts) {
        // The flag starts false for each part, so a success left over from the previous one cannot
        // hide a failure. The prefix "saved-" keeps the attached originals from being overwritten,
        // which would make the comparison below meaningless.
        bool saved = false;
        parser.saveAttachment(part, stString{dir.file("saved-" + part.name), "UTF-8"}, saved);
        EXPECT_TRUE(saved);
    }
    EXPECT_EQ(ReadFile(dir.file("saved-数据.bin")), binary);
    EXPECT_EQ(ReadFile(dir.file("saved-plain.txt")), "line 1\r\nline 2\r\n");
}

// A second, independent parser agrees on the structure, the headers and the
// file names, and finds no defect in the message.
TEST_F(RoundTrip, PythonEmailPackageAgrees)
{
    const std::string path = dir.file("composed.eml");
    WriteFile(path, message);
    // The script has to stand at the left margin, because Python would reject indented top-level
    // statements. It prints one line for each address and part, indented by depth, and a "defect"
    // line for each problem it finds. Such a line would make the comparison at the end fail.
    const char *script = R"PY(
import sys
from email import policy
from email.parser import BytesParser
msg = BytesParser(policy=policy.default).parse(open(sys.argv[1], 'rb'))
print('subject', msg['subject'])
for field in ('from', 'to', 'cc', 'bcc'):
    for a in msg[field].addresses:
        print(field, a.display_name, a.addr_spec)
def walk(part, depth):
    for d in part.defects:
        print('defect', type(d).__name__)
    line = '  ' * depth + part.get_content_type()
    if part.get_filename():
        line += ' ' + part.get_filename()
    if part.get_content_maintype() not in ('multipart', 'text') or part.get_filename():
        line += ' %d' % len(part.get_payload(decode=True))
    print(line)
    for child in part.iter_parts():
        walk(child, depth + 1)
walk(msg, 0)
)PY";
    QProcess python;
    // With -c the script's own arguments start at sys.argv[1], which is the path of the message.
    python.start("/usr/bin/python3", {"-c", QString::fromUtf8(script), QString::fromStdString(path)});
    // False means that Python could not be started or ran past the limit. The test stops there, as
    // the output would be incomplete.
    ASSERT_TRUE(python.waitForFinished(testsupport::kHangLimitMs));
    EXPECT_EQ(python.readAllStandardError().toStdString(), "");
    const std::string out = python.readAllStandardOutput().toStdString();
    // "to  zhao" has two blanks because this parser returns an empty display name and supplies
    // none itself. Content types are printed in lower case, so "Alternative" does not show. The
    // numbers are decoded sizes: 70 bytes for kPng, 3000 for the binary file, and 2 * (6 + 2) = 16
    // for plain.txt. The two text bodies have no file name and so no size.
    const std::string expected = "subject " + subject + "\n"
                                 "from 王五 wang@example.com\n"
                                 "to 李四 li@example.com\n"
                                 "to  zhao@example.com\n"
                                 "cc Smith, John john@example.com\n"
                                 "bcc 孙七 sun@example.com\n"
                                 "multipart/mixed\n"
                                 "  multipart/related\n"
                                 "    multipart/alternative\n"
                                 "      text/plain\n"
                                 "      text/html\n"
                                 "    image/png logo.png 70\n"
                                 "  application/octet-stream 数据.bin 3000\n"
                                 "  application/octet-stream plain.txt 16\n";
    EXPECT_EQ(out, expected);
}

} // namespace
