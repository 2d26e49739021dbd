// Mail as it arrives from real mailers, broken or unusual: every row is one
// small message and what a reader must show of it (texts, attachments,
// addresses). Rows marked "as before" show behaviour that must not change.

#include "DataHomeEnvironment.h"
#include "TestFiles.h"
#include "codec/MimeUtils.h"
#include "parse/CMimeParse.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using mimeparse::CMimeParse;

namespace {

// Turns each address into one string and keeps the order, so a list compares directly with a row's
// `to` or `cc` and a mismatch prints readably.
std::vector<std::string> Addresses(const std::list<stAddress> &list)
{
    std::vector<std::string> out;
    for (const stAddress &a : list)
        out.push_back(a.name + " <" + a.address + ">");
    return out;
}

// Each field gets a name of its own by its number and ends in CRLF, so real header fields can be
// appended straight after the result.
std::string JunkFields(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "X-Junk-" + std::to_string(i) + ": filler\r\n";
    return text;
}

// Rows are filled by position. The members with a default may be left off the end, but a row that
// sets a later one has to spell out those before it, as the read-only row does with `{}, {}, "",
// ""`.
struct Row {
    const char *what;
    std::string message;
    std::string plain;                    // the plain text
    std::string html;                     // the HTML text; "" for one made from the plain text
    std::vector<std::string> attachments; // names
    // Unlike `from` and `subject`, both address lists are compared in every row: left empty, they
    // claim that the reader finds no address in that field.
    std::vector<std::string> to = {};     // "name <address>"
    std::vector<std::string> cc = {};
    std::string from = {};                // address; "" to skip
    std::string subject = {};             // "" to skip
    std::string readOnlyFile = {};        // a stale read-only file of this name in the work folder
};

// A text/plain part, headers and body. Its last CRLF belongs to the delimiter line that follows,
// so a split message yields "plain text" without it, while a row whose multipart cannot be split
// expects the whole constant back, headers included.
const std::string kPlainHtml = "Content-Type: text/plain; charset=utf-8\r\n\r\nplain text\r\n";
const std::string kHtmlPart = "Content-Type: text/html; charset=utf-8\r\n\r\n<p>html text</p>\r\n";
// The name stands in both the type and the disposition, and the closing CRLF lets a delimiter line
// be appended directly.
const std::string kZip = "Content-Type: application/zip; name=\"a.zip\"\r\n"
                         "Content-Disposition: attachment; filename=\"a.zip\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n\r\nUEsFBg==\r\n";

// Expected texts are UTF-8 whatever charset the message declares. In the continuation rows the
// pieces join by number and only those marked with a trailing `*` are percent-decoded: `ab` and
// `c%2Dd` give the boundary `abc-d`, and `iso-8859` and `-1` give the charset `iso-8859-1`.
std::vector<Row> Rows()
{
    return {
        // A multipart whose body cannot be split: the body is the text.
        {"multipart without boundary",
         "Subject: s\r\nContent-Type: multipart/mixed\r\n\r\nHello, the body.\r\n", "Hello, the body.\r\n", "", {}},
        {"boundary that never starts a line",
         "Content-Type: multipart/alternative; boundary=\"zz\"\r\n\r\nonly text, no zz--zz\r\n",
         "only text, no zz--zz\r\n", "", {}},
        {"boundary cut short",
         "Content-Type: multipart/mixed; boundary=bo\r\n\r\n--boundary-long\r\n" + kPlainHtml +
             "--boundary-long--\r\n",
         "--boundary-long\r\n" + kPlainHtml + "--boundary-long--\r\n", "", {}},
        {"unsplittable multipart decoded by its transfer encoding",
         "Content-Type: multipart/mixed\r\nContent-Transfer-Encoding: base64\r\n\r\n5L2g5aW9\r\n", "你好", "", {}},
        // A Content-Type that is no type/subtype: text/plain.
        {"type without subtype", "Content-Type: text\r\n\r\nbare text", "bare text", "", {}},
        {"type without subtype keeps its charset", "Content-Type: text; charset=gbk\r\n\r\n\xC4\xE3\xBA\xC3", "你好",
         "", {}},
        {"subtype of specials", "Content-Type: text/<html>; charset=utf-8\r\n\r\n<b>x</b>", "<b>x</b>", "", {}},
        // RFC 2231 forms of any parameter.
        {"extended boundary",
         "Content-Type: multipart/mixed; boundary*=\"us-ascii''abc\"\r\n\r\n--abc\r\n" + kPlainHtml + "--abc\r\n" +
             kZip + "--abc--\r\n",
         "plain text", "", {"a.zip"}},
        {"boundary in continuations",
         "Content-Type: multipart/alternative;\r\n boundary*0=\"ab\";\r\n boundary*1*=c%2Dd\r\n\r\n--abc-d\r\n" +
             kPlainHtml + "--abc-d\r\n" + kHtmlPart + "--abc-d--\r\n",
         "plain text", "<p>html text</p>", {}},
        {"extended charset", "Content-Type: text/plain; charset*=us-ascii'en'iso-8859-1\r\n\r\ncaf\xE9", "café",
         "", {}},
        {"charset in continuations",
         "Content-Type: text/plain; charset*0*=''iso-8859; charset*1=-1\r\n\r\ncaf\xE9", "café", "", {}},
        // Groups give their members, never their display name.
        {"empty group", "To: undisclosed-recipients:;\r\nCc: Friends: b@example.org, c@example.org;, d@example.net\r\n"
                        "\r\nx",
         "x", "", {}, {}, {"b <b@example.org>", "c <c@example.org>", "d <d@example.net>"}},
        {"group without its ';', and quoted names with ':' and ';'",
         "To: undisclosed-recipients:\r\nCc: \"Team: A; B\" <t@example.org>, Ops: o@example.org;\r\n\r\nx", "x", "",
         {}, {}, {"Team: A; B <t@example.org>", "o <o@example.org>"}},
        {"group member with a domain literal", "To: Lab: \"Box\" <x@[IPv6:2001:db8::1]>, y@example.org;\r\n\r\nx",
         "x", "", {}, {"Box <x@[IPv6:2001:db8::1]>", "y <y@example.org>"}},
        // Junk fields in front do not hide the ones the reader shows.
        {"1000 junk fields first",
         JunkFields(1000) + "From: Sender <s@example.org>\r\nTo: r@example.org\r\nSubject: found\r\n"
                            "Content-Type: text/plain; charset=gbk\r\n\r\n\xC4\xE3",
         "你", "", {}, {"r <r@example.org>"}, {}, "s@example.org", "found"},
        // As before.
        {"preamble and epilogue stay out of the text",
         "Content-Type: multipart/alternative; boundary=B\r\n\r\nThis is a MIME message.\r\n--B\r\n" + kPlainHtml +
             "--B\r\n" + kHtmlPart + "--B--\r\nepilogue\r\n",
         "plain text", "<p>html text</p>", {}},
        {"part without Content-Type",
         "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n\r\ndefault text\r\n--B\r\n" + kZip + "--B--\r\n",
         "default text", "", {"a.zip"}},
        {"first of two To fields", "To: first@example.org\r\nTo: second@example.org\r\n\r\nx", "x", "", {},
         {"first <first@example.org>"}},
        {"a read-only file of the attachment's name in place",
         "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\n" + kPlainHtml + "--B\r\n" + kZip + "--B--\r\n",
         "plain text", "", {"a.zip"}, {}, {}, "", "", "a.zip"},
    };
}

// Each row goes through one parser: load, compare both texts, list and save the attachments, then
// compare the address and subject fields. The checks are mostly EXPECT, so one wrong row does not
// hide the results of the others.
TEST(BrokenMail, ReadTheWayAReaderExpects)
{
    for (const Row &row : Rows()) {
        SCOPED_TRACE(row.what);
        // A new folder for each row: several rows save an `a.zip`, and a copy left by one of them
        // would change what the next finds in place.
        testsupport::TempDir dir;
        if (!row.readOnlyFile.empty()) {
            // The temporary stream closes at the end of this statement, so the text is in the file
            // before its mode changes.
            std::ofstream(dir.file(row.readOnlyFile)) << "stale";
            ASSERT_EQ(::chmod(dir.file(row.readOnlyFile).c_str(), 0444), 0);
        }
        CMimeParse parser;
        parser.setWorkPath(dir.path());
        parser.loadText(row.message);

        stString plain, html;
        parser.getPlainText(plain);
        parser.getHtmlText(html, false);
        EXPECT_EQ(plain.text, row.plain);
        // Only the first line is looked for, escaped, since line breaks may look different in
        // HTML. "Hello, the body.\r\n" is searched as "Hello, the body."; a text without a line
        // break gives npos and is searched whole.
        if (row.html.empty()) // made from the plain text
            EXPECT_NE(html.text.find(quarlen::EscapeHtml(row.plain.substr(0, row.plain.find_first_of("\r\n")))),
                      std::string::npos);
        else
            EXPECT_EQ(html.text, row.html);
        // Catches text that is repeated or blown up. The factor leaves room for GBK, where a
        // character of two bytes becomes three in UTF-8; a message of 31 bytes may give at most
        // 46.
        EXPECT_LE(plain.text.size(), row.message.size() * 3 / 2);

        std::list<stMimePart> parts;
        parser.getAttachments(parts);
        std::vector<std::string> names;
        for (const stMimePart &part : parts)
            names.push_back(part.name);
        // Order counts too, and an empty list in the row means that no part of the message may
        // show up as an attachment.
        EXPECT_EQ(names, row.attachments);
        for (const stMimePart &part : parts) {
            // Starts as the opposite of the expected answer, true where the save must fail and
            // false elsewhere, so a call that never sets it fails the test.
            bool saved = !row.readOnlyFile.empty();
            // The target lies in the folder that holds the stale file, which makes the two names
            // collide in the read-only row.
            parser.saveAttachment(part, stString{dir.file(part.name), "UTF-8"}, saved);
            if (part.name == row.readOnlyFile) {
                EXPECT_FALSE(saved) << part.name;
                // A refused save must also leave the old content as it was, neither emptied nor
                // partly overwritten.
                EXPECT_EQ(ReadFile(dir.file(part.name)), "stale");
            } else {
                EXPECT_TRUE(saved) << part.name;
            }
        }

        std::list<stAddress> to, cc;
        parser.getTo(to);
        parser.getCc(cc);
        EXPECT_EQ(Addresses(to), row.to);
        EXPECT_EQ(Addresses(cc), row.cc);
        if (!row.from.empty()) {
            stAddress from;
            parser.getFrom(from);
            // The display name is left out of this comparison; the row gives the bare address.
            EXPECT_EQ(from.address, row.from);
        }
        if (!row.subject.empty()) {
            stString subject;
            parser.getSubject(subject);
            EXPECT_EQ(subject.text, row.subject);
        }
    }
}

// The attachment flag of the mail list comes from the declared type: a
// multipart/mixed header fetched without its body still has it.
TEST(BrokenMail, AttachmentFlagOfAHeaderWithoutBody)
{
    CMimeParse parser;
    // The text stops after the last header line, without the blank line that would begin a body,
    // so the flag cannot come from looking at parts.
    parser.loadText("Subject: s\r\nContent-Type: multipart/mixed; boundary=B\r\n");
    bool has = false;
    parser.hasAttachment(has);
    EXPECT_TRUE(has);
}

} // namespace
