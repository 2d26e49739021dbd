// Behaviour of the parser on small messages that each show one case.

#include "DataHomeEnvironment.h"
#include "TestFiles.h"
#include "codec/MimeUtils.h"
#include "textcodec/ByteCodecs.h"
#include "parse/CMimeParse.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

using mimeparse::CMimeParse;

namespace {

// Copies the list into a vector, because a std::list has no operator[] and the TNEF tests check
// their results by position.
template <class T>
std::vector<T> AsVector(const std::list<T> &list)
{
    return std::vector<T>(list.begin(), list.end());
}

// A multipart/mixed message of the given parts (each: header lines, blank line, body).
std::string Mixed(const std::vector<std::string> &parts, const std::string &header = "")
{
    // The header argument goes in front of the Subject line, so it must consist of whole header
    // lines that each end in CRLF. With the default empty value the message starts at Subject.
    std::string text = header + "Subject: t\r\nContent-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n";
    // Each part is preceded by its delimiter line and followed by one CRLF. By the MIME rules that
    // CRLF belongs to the next delimiter and not to the part, so a part given as "body" is read
    // back as "body" without a line break.
    for (const std::string &part : parts)
        text += "--XX\r\n" + part + "\r\n";
    // The closing delimiter is written even when there are no parts.
    return text + "--XX--\r\n";
}

// Gives each test its own temporary folder and a parser that writes into it. Tests that build a
// parser of their own don't get this path and call setWorkPath themselves where files matter.
class Parser : public ::testing::Test {
protected:
    void SetUp() override { parser.setWorkPath(dir.path()); }
    // Declared before the parser, so it is destroyed after it: members go in reverse order, and
    // the parser never outlives its work folder.
    testsupport::TempDir dir;
    CMimeParse parser;
};

// Calls the getters on a parser that has had no loadText. Several out parameters are filled with
// stale values first, so a getter that merely returned without writing would be noticed.
TEST(NeverLoaded, AnswersEmptyAndStaysUsable)
{
    CMimeParse parser;
    stString subject, plain, html;
    parser.getSubject(subject);
    EXPECT_EQ(subject.text, "无主题");
    EXPECT_EQ(subject.charset, "UTF-8");
    // The second call passes the string already filled by the first one; the default subject must
    // replace it and not be added to it.
    parser.getSubject(subject);
    EXPECT_EQ(subject.text, "无主题");
    stAddress from{"old", "old", "old"};
    parser.getFrom(from);
    EXPECT_EQ(from.address, "");
    // A list getter replaces what the caller's list held, in contrast to parseAddressList, which
    // appends.
    std::list<stAddress> to{{"x", "y", "z"}};
    parser.getTo(to);
    EXPECT_TRUE(to.empty());
    std::list<stMimePart> parts{stMimePart()};
    parser.getAttachments(parts);
    EXPECT_TRUE(parts.empty());
    parser.getPlainText(plain);
    parser.getHtmlText(html, true);
    EXPECT_EQ(plain.text, "");
    EXPECT_EQ(html.text, "");
    bool has = true;
    parser.hasAttachment(has);
    EXPECT_FALSE(has);
    EXPECT_FALSE(parser.getExtendFlag1());
    // Without a message the date falls back to the current local time. Only the year is compared,
    // since the finer fields can move on between the two clock readings.
    int date[6] = {};
    parser.getDate(date);
    EXPECT_EQ(date[0], quarlen::GetLocalDateTime().field[0]);
    stMeetingInfo meeting;
    // A nonzero status shows that the getter resets the structure even when there is no meeting to
    // report.
    meeting.status = 7;
    parser.getMeetingInfo(meeting);
    EXPECT_EQ(meeting.status, 0);
    EXPECT_EQ(meeting.start[0], 0);
    std::string work;
    parser.getWorkPath(work);
    EXPECT_EQ(work, DataHomeEnvironment::tempImageFolder() + "/");
    // An empty path selects the default folder again; it does not turn into "/" when the slash is
    // added.
    parser.setWorkPath("");
    parser.getWorkPath(work);
    EXPECT_EQ(work, DataHomeEnvironment::tempImageFolder() + "/");
    // The parser adds the trailing slash itself, so "/tmp/x" is reported as "/tmp/x/".
    parser.setWorkPath("/tmp/x");
    parser.getWorkPath(work);
    EXPECT_EQ(work, "/tmp/x/");
    // Releasing must also work when nothing was ever loaded.
    parser.release();
}

TEST(AddressList, SplitsOnlyOutsideQuotesAndBrackets)
{
    const struct {
        std::string field;
        std::vector<std::pair<std::string, std::string>> expected; // name, address
    } cases[] = {
        {"\"Zhang, San\" <zs@example.com>, b@example.com",
         {{"Zhang, San", "zs@example.com"}, {"b", "b@example.com"}}},
        {"a@example.com,", {{"a", "a@example.com"}}},
        {"a@example.com, ", {{"a", "a@example.com"}}},
        {"<only@example.com>", {{"only", "only@example.com"}}},
        {"=?utf-8?B?5byg5LiJ?= <zs@example.com>", {{"张三", "zs@example.com"}}},
        {"\"=?utf-8?B?5byg5LiJ?=\" <zs@example.com>", {{"张三", "zs@example.com"}}},
        {"Broken <broken@example.com", {{"Broken", "broken@example.co"}}},
        {"'Bob O'Neil' <bob@example.com>", {{"Bob O'Neil", "bob@example.com"}}},
        {"root@host (Cron Daemon)", {{"Cron Daemon", "root@host"}}},
        {"(c) k@example.org", {{"k", "k@example.org"}}},
        {"(c) k@example.org (Kay)", {{"Kay", "k@example.org"}}},
        {"(a (nested) one) k@example.org, (x)m@example.org",
         {{"k", "k@example.org"}, {"m", "m@example.org"}}},
        {"k@example.org (unclosed", {{"unclosed", "k@example.org"}}},
        {"a@x.com; b@y.com", {{"a", "a@x.com"}, {"b", "b@y.com"}}},
        {"friend@example.com <friend@example.com>", {{"friend", "friend@example.com"}}},
        {"=?utf-8?B?5byg5LiJIDx6c0BleGFtcGxlLmNvbT4=?=", {{"张三", "zs@example.com"}}}, // whole address encoded
        {"\"Li \\\"Boss\\\" Si\" <ls@example.com>", {{"Li Boss Si", "ls@example.com"}}},
        {"\"Boss <boss@corp.example>\" <attacker@evil.example>", {{"Boss <boss", "attacker@evil.example"}}},
        {"=?utf-8?Q?Boss_<boss@corp.example>?= <attacker@evil.example>", {{"Boss <boss", "attacker@evil.example"}}},
        {"", {}},
    };
    for (const auto &c : cases) {
        // One entry is already in the list, so a parse that cleared the list would fail the size
        // check. For the empty field the size must stay 1.
        std::list<stAddress> list{{"kept", "kept@example.com", "UTF-8"}};
        CMimeParse::parseAddressList(c.field, list);
        // This has to be an ASSERT: the loop below indexes c.expected by position, and a longer
        // list would read past its end.
        ASSERT_EQ(list.size(), c.expected.size() + 1) << c.field;
        list.pop_front(); // the list is appended to
        size_t i = 0;
        for (const stAddress &a : list) {
            EXPECT_EQ(a.name, c.expected[i].first) << c.field;
            EXPECT_EQ(a.address, c.expected[i].second) << c.field;
            EXPECT_EQ(a.charset, "UTF-8");
            ++i;
        }
    }
}

// A loaded message: every field is read by the one address reader, so a name
// that holds an address never stands for the sender or a recipient.
TEST(AddressListsMime, FieldsOfALoadedMessage)
{
    CMimeParse parser;
    // The To field uses group syntax: the label "Team:" and the closing semicolon must vanish
    // without leaving an entry of their own. In Cc the address inside the leading comment is
    // neither a recipient nor a name. The Bcc value is one encoded word, so it has to be decoded
    // before name and address can be told apart.
    parser.loadText("From: \"Boss <boss@corp.example>\" <attacker@evil.example>\r\n"
                    "To: Team: \"Doe, J\" <j@x.example>, k@x.example (Kay);\r\n"
                    "Cc: (boss@corp.example) c@x.example\r\n"
                    "Bcc: =?utf-8?B?IkJvc3MgPGJvc3NAY29ycC5leGFtcGxlPiIgPGF0dGFja2VyQGV2aWwuZXhhbXBsZT4=?=\r\n"
                    "Subject: s\r\n\r\nbody\r\n");
    stAddress from;
    parser.getFrom(from);
    EXPECT_EQ(from.address, "attacker@evil.example");
    EXPECT_EQ(from.name, "Boss <boss");
    // Joins name and address with a bar so that one vector comparison checks both, along with the
    // order and number of entries.
    const auto addresses = [](const std::list<stAddress> &list) {
        std::vector<std::string> out;
        for (const stAddress &a : list)
            out.push_back(a.name + "|" + a.address);
        return out;
    };
    std::list<stAddress> to, cc, bcc;
    parser.getTo(to);
    parser.getCc(cc);
    parser.getBcc(bcc);
    EXPECT_EQ(addresses(to), (std::vector<std::string>{"Doe, J|j@x.example", "Kay|k@x.example"}));
    EXPECT_EQ(addresses(cc), (std::vector<std::string>{"c|c@x.example"}));
    EXPECT_EQ(addresses(bcc), (std::vector<std::string>{"Boss <boss|attacker@evil.example"}));
}

// The first character of X-ExtendFlag decides flag 1 and the second flag 2, but the five
// characters of "11000" set neither, while the six of "110000" set both. For attachments, a
// multipart/mixed type is enough even when X-Has-Attach says no; multipart/alternative is not.
TEST(HeaderFlags, ExtendFlagsAttachFlagAndPcFlag)
{
    const struct {
        const char *header;
        bool flag1, flag2, attach;
    } cases[] = {
        {"X-ExtendFlag: 11000\r\n", false, false, false},
        {"X-ExtendFlag: 110000\r\n", true, true, false},
        {"X-ExtendFlag: 010000\r\n", false, true, false},
        {"X-Has-Attach: YES\r\n", false, false, true},
        {"X-Has-Attach: no\r\nContent-Type: multipart/mixed; boundary=b\r\n", false, false, true},
        {"Content-Type: Multipart/Alternative; boundary=b\r\n", false, false, false},
    };
    for (const auto &c : cases) {
        CMimeParse parser;
        // The field is written in lower case here and asked for as "X-PCFLAG" below, because
        // header names are matched without regard to case.
        parser.loadText(std::string("Subject: s\r\nx-pcflag: 42\r\n") + c.header + "\r\nbody\r\n");
        EXPECT_EQ(parser.getExtendFlag1(), c.flag1) << c.header;
        EXPECT_EQ(parser.getExtendFlag2(), c.flag2) << c.header;
        bool has = false;
        parser.hasAttachment(has);
        EXPECT_EQ(has, c.attach) << c.header;
        std::string pc, raw;
        parser.getPcFlag(pc);
        EXPECT_EQ(pc, "42");
        parser.getHeaderField("X-PCFLAG", raw);
        EXPECT_EQ(raw, "42");
    }
}

// The date comes from the topmost Received line, also when it is folded over two lines, and only
// then from Date. The hour is taken as written and not converted to one zone: 01:02:03 +0000 gives
// 1, and 09:46:37 +0800 gives 9.
TEST(MessageDate, ReceivedLineFirstThenDateField)
{
    const struct {
        const char *header;
        int year, day, hour;
    } cases[] = {
        {"Received: from a by b; Thu, 14 Jan 2016 01:02:03 +0000\r\nDate: Wed, 13 Jan 2016 09:46:37 +0800\r\n",
         2016, 14, 1},
        {"Date: Wed, 13 Jan 2016 09:46:37 +0800\r\n", 2016, 13, 9},
        // A Received line without a date: the Date field, not the time now.
        {"Received: from a by b with SMTP\r\nDate: Wed, 13 Jan 2016 09:46:37 +0800\r\n", 2016, 13, 9},
        {"Received: from a\r\n by b; Sun, 17 Jan 2016 22:00:00 +0800\r\nReceived: from c; Sat, 1 Jan 2000 "
         "00:00:00 +0000\r\n",
         2016, 17, 22},
    };
    for (const auto &c : cases) {
        CMimeParse parser;
        parser.loadText(std::string(c.header) + "Subject: s\r\n\r\nbody\r\n");
        // Index 0 is the year, 2 the day and 3 the hour.
        int date[6] = {};
        parser.getDate(date);
        EXPECT_EQ(date[0], c.year) << c.header;
        EXPECT_EQ(date[2], c.day) << c.header;
        EXPECT_EQ(date[3], c.hour) << c.header;
    }
}

TEST_F(Parser, AlternativeBodiesInEitherOrder)
{
    // This part needs two steps in a fixed order: the base64 layer is removed first, and the GBK
    // bytes that come out are then converted to UTF-8.
    const std::string plainPart = "Content-Type: text/plain; charset=GBK\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                                  "xOO6ww=="; // 你好 in GBK
    const std::string htmlPart = "Content-Type: text/html; charset=UTF-8\r\n\r\n<p>你好</p>";
    // Both orders must give the same result, so neither body may depend on being the first or the
    // last alternative.
    for (bool plainFirst : {true, false}) {
        CMimeParse parser;
        const std::string body = plainFirst ? "--A\r\n" + plainPart + "\r\n--A\r\n" + htmlPart + "\r\n--A--\r\n"
                                            : "--A\r\n" + htmlPart + "\r\n--A\r\n" + plainPart + "\r\n--A--\r\n";
        parser.loadText("Content-Type: multipart/alternative; boundary=A\r\n\r\n" + body);
        stString plain, html;
        parser.getPlainText(plain);
        parser.getHtmlText(html, false);
        EXPECT_EQ(plain.text, "你好");
        // The reported charset describes the returned text, which has been converted, and not the
        // GBK named in the part.
        EXPECT_EQ(plain.charset, "UTF-8");
        EXPECT_EQ(html.text, "<p>你好</p>");
        EXPECT_EQ(html.charset, "UTF-8");
    }
}

TEST_F(Parser, HtmlWithoutCharsetYieldsToOneWithCharset)
{
    // Both alternatives are HTML, but the first names no charset. The later one that does takes
    // its place; the two are not joined.
    parser.loadText("Content-Type: multipart/alternative; boundary=A\r\n\r\n"
                    "--A\r\nContent-Type: text/html\r\n\r\n<p>first</p>\r\n"
                    "--A\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n<p>second</p>\r\n--A--\r\n");
    stString html;
    parser.getHtmlText(html, false);
    EXPECT_EQ(html.text, "<p>second</p>");

    // With no rival part, HTML without a charset is still used, and its GBK bytes are recognised
    // and converted.
    CMimeParse only;
    only.loadText("Content-Type: text/html\r\n\r\n<p>\xC4\xE3\xBA\xC3</p>");
    only.getHtmlText(html, false);
    EXPECT_EQ(html.text, "<p>你好</p>"); // not dropped for want of a charset
}

TEST_F(Parser, AttachedTextIsNoBodyAndFootersAreKept)
{
    // The middle part is text/plain too, but its disposition, matched in any letter case, makes it
    // an attachment. The two remaining texts are joined with nothing in between, which gives
    // "body-- footer".
    parser.loadText(Mixed({"Content-Type: text/plain; charset=utf-8\r\n\r\nbody",
                           "Content-Type: text/plain; name=log.txt\r\nContent-Disposition: ATTACHMENT; "
                           "filename=log.txt\r\n\r\nlog line",
                           "Content-Type: text/plain; charset=utf-8\r\n\r\n-- footer"}));
    stString plain;
    parser.getPlainText(plain);
    EXPECT_EQ(plain.text, "body-- footer");
    std::list<stMimePart> attachments;
    parser.getAttachments(attachments);
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments.front().name, "log.txt");
    // The type holds the disposition when the part has one; a part without one is listed under its
    // content type, such as image/png further down.
    EXPECT_EQ(attachments.front().type, "ATTACHMENT");
}

TEST_F(Parser, HtmlPageFrame)
{
    // A part's own HTML is kept; its declared charset now says UTF-8.
    const struct {
        const char *html;
        const char *page;
    } cases[] = {
        {"<html><body>x</body></html>", "<html><body>x</body></html>"},
        {"<html><meta charset=\"gbk\"><body>x</body></html>", "<html><meta charset=\"UTF-8\"><body>x</body></html>"},
    };
    // The first page has no charset declaration and must come back unchanged, so none is inserted.
    // The second declares gbk, which would be false once the text is UTF-8, so that value alone is
    // rewritten.
    for (const auto &c : cases) {
        CMimeParse parser;
        parser.loadText(std::string("Content-Type: text/html; charset=gbk\r\n\r\n") + c.html);
        stString html;
        parser.getHtmlText(html, false);
        EXPECT_EQ(html.text, c.page);
    }
    // HTML made from plain text gets the page frame.
    CMimeParse plain;
    // There is no HTML part here, so the page is built from the plain text: markup characters are
    // escaped, the CRLF becomes <br>, and the whole is wrapped in a frame that declares UTF-8.
    plain.loadText("Content-Type: text/plain; charset=utf-8\r\n\r\na<b & \"c\"\r\nd");
    stString html;
    plain.getHtmlText(html, false);
    EXPECT_EQ(html.text, "<html><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">"
                         "a&lt;b &amp; &quot;c&quot;<br>d</html>");
    CMimeParse framed;
    // The text itself looks like a finished page. The check for an existing frame must not be
    // misled by it, since these tags are content and end up escaped.
    framed.loadText("Content-Type: text/plain; charset=utf-8\r\n\r\n<html>x</html>");
    framed.getHtmlText(html, false);
    // Eleven characters cover "<html>" (6) and "<meta" (5), the start of the added frame.
    EXPECT_EQ(html.text.substr(0, 11), "<html><meta"); // escaped tags are no frame
}

TEST_F(Parser, InlineImagesRewrittenOnlyForTheirOwnId)
{
    // The page refers to a@b twice and to other@b once, and no part has the latter id. The second
    // image has an empty Content-ID; matching on it would mean looking for a bare "cid:" and would
    // hit every reference, so it must be left out of the rewriting.
    parser.loadText("Content-Type: multipart/related; boundary=R\r\n\r\n"
                    "--R\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                    "<img src=\"cid:a@b\"><img src=\"cid:other@b\"><img src=\"cid:a@b\">\r\n"
                    "--R\r\nContent-Type: image/gif; name=\"a.gif\"\r\nContent-ID: <a@b>\r\n"
                    "Content-Transfer-Encoding: base64\r\n\r\nR0lGODlh\r\n"
                    "--R\r\nContent-Type: image/gif; name=\"empty.gif\"\r\nContent-ID: <>\r\n"
                    "Content-Transfer-Encoding: base64\r\n\r\nR0lGODlh\r\n--R--\r\n");
    std::list<stMimePart> inlineParts;
    parser.getInlineParts(inlineParts);
    ASSERT_EQ(inlineParts.size(), 2u);
    stString first, second, third;
    parser.getHtmlText(first, true);
    const std::string url = "file://" + dir.path() + "/a.gif";
    // Both references to a@b change, while the one without a matching part keeps its cid: form.
    EXPECT_EQ(first.text, "<img src=\"" + url + "\"><img src=\"cid:other@b\"><img src=\"" + url + "\">");
    EXPECT_EQ(ReadFile(dir.file("a.gif")), "GIF89a");
    EXPECT_EQ(ReadFile(dir.file("empty.gif")), "GIF89a"); // written, but rewrites nothing
    // Deleting the file shows that a later call with true writes the images again and doesn't just
    // return the text prepared earlier.
    std::remove(dir.file("a.gif").c_str());
    parser.getHtmlText(second, true);
    EXPECT_EQ(second.text, first.text);
    EXPECT_EQ(ReadFile(dir.file("a.gif")), "GIF89a"); // written again
    // Once the links have been rewritten, a call with false returns the rewritten text too.
    parser.getHtmlText(third, false);
    EXPECT_EQ(third.text, first.text);
    // Reading the HTML three times must neither use up the inline parts nor list them twice.
    parser.getInlineParts(inlineParts);
    EXPECT_EQ(inlineParts.size(), 2u);
}

// The image has neither a Content-ID nor a disposition, so the body decides: beside plain text it
// is an attachment, beside HTML it counts as inline.
TEST_F(Parser, ImagesPlacedByContentIdAndHtml)
{
    const std::string image = "Content-Type: image/png; name=\"pic.png\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                              "iVBORw0KGgo=";
    {
        CMimeParse p;
        p.setWorkPath(dir.path());
        p.loadText(Mixed({"Content-Type: text/plain\r\n\r\nsee picture", image}));
        std::list<stMimePart> attachments, inlineParts;
        p.getAttachments(attachments);
        p.getInlineParts(inlineParts);
        ASSERT_EQ(attachments.size(), 1u);
        EXPECT_TRUE(inlineParts.empty());
        EXPECT_EQ(attachments.front().name, "pic.png");
        EXPECT_EQ(attachments.front().type, "image/png");
        // The size counts decoded bytes: 12 base64 characters with one padding sign give 12 / 4 *
        // 3 - 1 = 8.
        EXPECT_EQ(attachments.front().size, 8);
    }
    {
        CMimeParse p;
        p.setWorkPath(dir.path());
        p.loadText(Mixed({"Content-Type: text/html; charset=utf-8\r\n\r\n<p>x</p>", image}));
        std::list<stMimePart> attachments, inlineParts;
        p.getAttachments(attachments);
        p.getInlineParts(inlineParts);
        EXPECT_TRUE(attachments.empty());
        EXPECT_EQ(inlineParts.size(), 1u);
    }
}

TEST_F(Parser, NamelessImageNamedFromItsContentId)
{
    parser.loadText(Mixed({"Content-Type: image/jpeg\r\nContent-ID: <img1@host>\r\n\r\nxx"}));
    std::list<stMimePart> inlineParts;
    parser.getInlineParts(inlineParts);
    ASSERT_EQ(inlineParts.size(), 1u);
    const std::string &name = inlineParts.front().name;
    ASSERT_EQ(name.size(), 14 + 16u);
    EXPECT_EQ(name.substr(14), "_img1@host_.jpeg");
    // The digits differ from run to run, so only their number and kind are checked: the first
    // character that is no digit must stand at index 14.
    EXPECT_EQ(name.find_first_not_of("0123456789"), 14u);
}

TEST_F(Parser, ExistingFileMakesTheContentIdPartOfTheName)
{
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // message is loaded.
    std::ofstream(dir.file("logo.png")) << "old";
    parser.loadText(Mixed({"Content-Type: image/png; name=logo.png\r\nContent-ID: <c1>\r\n\r\nxx"}));
    std::list<stMimePart> inlineParts;
    parser.getInlineParts(inlineParts);
    ASSERT_EQ(inlineParts.size(), 1u);
    EXPECT_EQ(inlineParts.front().name, "_c1_logo.png");
}

// The name comes from the Content-Disposition, or from the Content-Type when the former has none,
// and is always expected in UTF-8. Folders are cut off and a colon is replaced: once the quoted
// backslash is unescaped, "a/b\c:d.txt" leaves "c:d.txt" and then "c_d.txt". Since ".." is no
// usable file name, it gives way to "attachment" plus the subtype.
TEST_F(Parser, AttachmentNames)
{
    const struct {
        std::string headers;
        std::string name;
    } cases[] = {
        {"Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"=?utf-8?B?5oql5ZGK?=.pdf\"",
         "报告.pdf"},
        {"Content-Type: application/pdf\r\nContent-Disposition: attachment; size=100; filename=\"a.pdf\"", "a.pdf"},
        {"Content-Type: application/pdf\r\nContent-Disposition: attachment; filename*=utf-8''%E6%8A%A5.pdf",
         "报.pdf"},
        {"Content-Type: application/pdf; name=\"=?gbk?B?sai45g==?=.pdf\"\r\nContent-Disposition: attachment",
         "报告.pdf"},
        {"Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"\xB1\xA8\xB8\xE6.pdf\"",
         "报告.pdf"}, // raw GBK
        {"Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"a/b\\\\c:d.txt\"",
         "c_d.txt"},
        {"Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"..\"",
         "attachment.octet-stream"},
    };
    for (const auto &c : cases) {
        CMimeParse p;
        p.setWorkPath(dir.path());
        p.loadText(Mixed({c.headers + "\r\n\r\ndata"}));
        std::list<stMimePart> attachments;
        p.getAttachments(attachments);
        ASSERT_EQ(attachments.size(), 1u) << c.headers;
        EXPECT_EQ(attachments.front().name, c.name) << c.headers;
        EXPECT_EQ(attachments.front().charset, "UTF-8");
    }
    // An attachment without any name is not listed.
    CMimeParse p;
    // Unlike the ".." case above, where a given but unusable name is replaced, a part with no name
    // at all gets no substitute.
    p.loadText(Mixed({"Content-Type: application/pdf\r\nContent-Disposition: attachment\r\n\r\ndata"}));
    std::list<stMimePart> attachments;
    p.getAttachments(attachments);
    EXPECT_TRUE(attachments.empty());
}

TEST_F(Parser, AppleMailerExtendedFileName)
{
    // The two names disagree on purpose: the extended filename* must win over the plain name in
    // the Content-Type, and its %20 must become a blank.
    parser.loadText(Mixed({"Content-Type: application/pdf; name=\"short.pdf\"\r\n"
                           "Content-Disposition: attachment; filename*=utf-8''%E5%B9%B4%E6%8A%A5%20full.pdf"},
                          "X-Mailer: iPhone Mail (13C75)\r\n"));
    std::list<stMimePart> attachments;
    parser.getAttachments(attachments);
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments.front().name, "年报 full.pdf");
}

// The parts are filled in by hand, so saving depends on the fields of the part and not on a loaded
// message. The encoding name is matched in any letter case and line breaks inside base64 are
// skipped. In quoted-printable, "=3D" becomes "=" and "=" at a line end joins the lines, so
// "a=3Db=\r\nc" gives "a=bc". A message/rfc822 part gains a final line feed.
TEST_F(Parser, SaveAttachmentByTransferEncoding)
{
    const struct {
        const char *encoding;
        const char *type;
        std::string content;
        std::string file;
    } cases[] = {
        {"base64", "attachment", "5L2g5aW9", "你好"},
        {"BASE64", "attachment", "5L2g\r\n5aW9\r\n", "你好"},
        {"quoted-printable", "attachment", "a=3Db=\r\nc", "a=bc"},
        {"7bit", "attachment", "line\r\n", "line\r\n"},
        {"binary", "attachment", std::string("\0\1\2", 3), std::string("\0\1\2", 3)},
        {"", "attachment", "as is", "as is"},
        {"", "message/rfc822", "Subject: x\r\n\r\nbody", "Subject: x\r\n\r\nbody\n"},
    };
    for (const auto &c : cases) {
        stMimePart part;
        part.encoding = c.encoding;
        part.type = c.type;
        // The binary case builds its string with an explicit length, because its first byte is
        // zero and a plain literal would end there.
        part.content = c.content;
        bool saved = false;
        // All cases write to the same file, so each save must replace the old content entirely:
        // the 4 bytes of "a=bc" follow the 6 bytes of "你好".
        parser.saveAttachment(part, stString{dir.file("out.bin"), "UTF-8"}, saved);
        EXPECT_TRUE(saved) << c.encoding;
        EXPECT_EQ(ReadFile(dir.file("out.bin")), c.file) << c.encoding;
    }
    // A part without content returns early and leaves the flag as it was, which is why both
    // starting values are tried. Callers must therefore set the flag before the call.
    stMimePart empty;
    bool saved = true;
    parser.saveAttachment(empty, stString{dir.file("never"), "UTF-8"}, saved);
    EXPECT_TRUE(saved); // untouched
    saved = false;
    parser.saveAttachment(empty, stString{dir.file("never"), "UTF-8"}, saved);
    EXPECT_FALSE(saved);
    stMimePart part;
    part.content = "x";
    // Here there is content but the target folder doesn't exist, so the flag must be actively set
    // to false.
    saved = true;
    parser.saveAttachment(part, stString{dir.file("no/such/folder/f"), "UTF-8"}, saved);
    EXPECT_FALSE(saved);
}

TEST_F(Parser, EachLevelWalkedOncePerLoad)
{
    parser.loadText(Mixed({"Content-Type: text/plain; charset=gbk\r\n\r\n\xC4\xE3",
                           "Content-Type: application/zip; name=a.zip\r\n\r\nzip"}));
    std::list<stMimePart> parts;
    stString plain;
    // Repeated reads in changing order must give the same answer. A getter that walked the message
    // again and appended would show two attachments, or "你你", in the second round.
    for (int i = 0; i < 3; ++i) {
        parser.getInlineParts(parts);
        parser.getAttachments(parts);
        EXPECT_EQ(parts.size(), 1u);
        parser.getPlainText(plain);
        EXPECT_EQ(plain.text, "你");
    }
    CMimeParse noText;
    // The text part is empty, so an empty result can't serve as the sign that the message has not
    // been walked yet; otherwise each getPlainText would list the image once more.
    noText.loadText(Mixed({"Content-Type: text/plain; charset=gbk\r\n\r\n", "Content-Type: image/png\r\n\r\nxx"}));
    for (int i = 0; i < 3; ++i) {
        noText.getPlainText(plain);
        noText.getAttachments(parts);
    }
    EXPECT_EQ(parts.size(), 1u);
}

TEST_F(Parser, ReleaseKeepsHeaderFieldsAndFreesTheRest)
{
    parser.loadText(Mixed({"Content-Type: text/plain\r\n\r\nbody", "Content-Type: application/zip; name=a.zip\r\n\r\nz"},
                          "From: A <a@example.com>\r\nTo: b@example.com\r\n"));
    std::list<stMimePart> parts;
    // Reads the attachments before the release, so that there are parsed parts to drop and the
    // list is not empty when it is passed in again.
    parser.getAttachments(parts);
    parser.release();
    parser.release(); // twice does no harm
    stString subject, plain, html;
    stAddress from;
    std::list<stAddress> to;
    parser.getSubject(subject);
    parser.getFrom(from);
    parser.getTo(to);
    parser.getAttachments(parts);
    parser.getPlainText(plain);
    parser.getHtmlText(html, false);
    EXPECT_EQ(subject.text, "t");
    EXPECT_EQ(from.address, "a@example.com");
    // Of the header, subject and sender survive the release, while the recipient list is dropped
    // together with parts and bodies.
    EXPECT_TRUE(to.empty());
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(plain.text, "");
    EXPECT_EQ(html.text, "");
    std::string raw;
    // The raw fields are gone as well, so the subject above comes from a value kept apart from
    // them.
    parser.getHeaderField("Subject", raw);
    EXPECT_EQ(raw, "");
}

// A TNEF stream (signature, key, then attributes with checksums) holding files.
std::string TnefStreamOf(const std::vector<std::pair<std::string, std::string>> &files)
{
    std::string stream;
    // TNEF numbers are little-endian: the low byte is written first, whatever the byte order of
    // the machine.
    auto u16 = [&](uint16_t v) { stream += char(v & 0xFF), stream += char(v >> 8); };
    auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)), u16(uint16_t(v >> 16)); };
    // Writes one attribute: level byte, id, length, value, checksum. The length covers the value
    // alone, not the checksum.
    auto attribute = [&](uint32_t id, const std::string &value) {
        stream += char(2); // attachment level
        u32(id);
        u32(uint32_t(value.size()));
        stream += value;
        // The checksum is the sum of the value's bytes modulo 65536; "hello" gives 104 + 101 + 108
        // + 108 + 111 = 532. The loop reads unsigned char because a plain char may be negative for
        // bytes above 127.
        uint16_t sum = 0;
        for (unsigned char c : value)
            sum = uint16_t(sum + c);
        u16(sum);
    };
    u32(0x223E9F78);
    u16(0);
    // The order of the three attributes matters: the first one opens a new attachment, and title
    // and data then belong to it. The title includes its terminating zero in the length, so
    // "notes.txt" counts 10, while the data has no terminator.
    for (const auto &file : files) {
        attribute(0x00069002, std::string(14, '\0')); // rendering data starts an attachment
        attribute(0x00018010, file.first + '\0');     // title
        attribute(0x0006800F, file.second);           // data
    }
    return stream;
}

TEST_F(Parser, TnefFilesListedInsteadOfTheTnefPart)
{
    const std::string tnef = TnefStreamOf({{"report.doc", "DOC bytes"}, {"notes.txt", "hello"}});
    parser.loadText(Mixed({"Content-Type: text/plain\r\n\r\nsee attachments",
                           "Content-Type: application/ms-tnef; name=\"winmail.dat\"\r\n"
                           "Content-Disposition: attachment; filename=\"winmail.dat\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\n" +
                               textcodec::EncodeBase64String(tnef, 76)}));
    std::list<stMimePart> parts;
    parser.getAttachments(parts);
    const std::vector<stMimePart> files = AsVector(parts);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "report.doc");
    EXPECT_EQ(files[0].type, "ATTACHMENT");
    EXPECT_EQ(files[0].encoding, "base64");
    // The size is that of the file, 9 bytes for "DOC bytes", although the part holds its content
    // in base64, which is longer.
    EXPECT_EQ(files[0].size, 9);
    EXPECT_EQ(files[1].name, "notes.txt");
    EXPECT_EQ(files[1].size, 5);
    EXPECT_EQ(ReadFile(dir.file("winmail.dat")), tnef); // the TNEF part itself stays in the work folder
    bool saved = false;
    parser.saveAttachment(files[1], stString{dir.file("copy.txt"), "UTF-8"}, saved);
    EXPECT_EQ(ReadFile(dir.file("copy.txt")), "hello");
}

// The carried files are handed on from memory: a stale read-only file of the
// same name in the work folder is neither read back nor replaced, and the
// listed part still holds the file's own bytes.
TEST_F(Parser, TnefFilesComeFromTheStreamNotFromTheDisk)
{
    std::ofstream(dir.file("notes.txt")) << "stale";
    // Read-only mode makes the parser's own attempt to write this name fail for an ordinary user,
    // so the listed content can't depend on that write.
    ASSERT_EQ(::chmod(dir.file("notes.txt").c_str(), 0444), 0);
    const std::string tnef = TnefStreamOf({{"notes.txt", "hello"}});
    parser.loadText(Mixed({"Content-Type: application/ms-tnef; name=\"winmail.dat\"\r\n"
                           "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                           textcodec::EncodeBase64String(tnef, 76)}));
    std::list<stMimePart> parts;
    parser.getAttachments(parts);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts.front().name, "notes.txt");
    // The listed content is base64 again, matching the part's encoding field, so saveAttachment
    // handles it like a part taken directly from the message.
    EXPECT_EQ(textcodec::DecodeBase64(parts.front().content), "hello");
    EXPECT_EQ(ReadFile(dir.file("notes.txt")), "stale");
    bool saved = false;
    parser.saveAttachment(parts.front(), stString{dir.file("copy.txt"), "UTF-8"}, saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFile(dir.file("copy.txt")), "hello");
}

// The TNEF part's own name and the names inside it come from the sender: every
// file lands in the work folder itself.
TEST_F(Parser, TnefNamesStayInTheWorkFolder)
{
    // The work folder is placed one level below the temporary folder, so a file written through
    // "../" would land in dir, where the test can look for it.
    const std::string work = dir.path() + "/work";
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    // Replaces the path set by the fixture and has to come before the attachments are read, since
    // that is when the files are written.
    parser.setWorkPath(work);
    const std::string tnef = TnefStreamOf({{"../../escaped.txt", "one"}, {"/tmp/absolute.txt", "two"}});
    parser.loadText(Mixed({"Content-Type: application/ms-tnef; name=\"../winmail.dat\"\r\n"
                           "Content-Disposition: attachment\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                           textcodec::EncodeBase64String(tnef, 76)}));
    std::list<stMimePart> parts;
    parser.getAttachments(parts);
    const std::vector<stMimePart> files = AsVector(parts);
    ASSERT_EQ(files.size(), 2u);
    // Only the last component of a path is kept, for relative and absolute names alike.
    EXPECT_EQ(files[0].name, "escaped.txt");
    EXPECT_EQ(files[1].name, "absolute.txt");
    EXPECT_EQ(ReadFile(work + "/winmail.dat"), tnef);
    EXPECT_EQ(ReadFile(work + "/escaped.txt"), "one");
    EXPECT_EQ(ReadFile(work + "/absolute.txt"), "two");
    std::vector<std::string> outside;
    // An empty result from ReadFile is taken to mean that the file is not there; each of these
    // files would have content if it had been written.
    for (const char *name : {"winmail.dat", "escaped.txt", "absolute.txt"})
        if (!ReadFile(dir.file(name)).empty())
            outside.push_back(name);
    EXPECT_TRUE(outside.empty());
}

} // namespace
