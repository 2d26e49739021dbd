// Hostile and damaged input: every operation must finish, within the bounds,
// without touching memory it does not own (run under the Asan build too).

#include "DataHomeEnvironment.h"
#include "TestFiles.h"
#include "package/PlainTextFromHtml.h"
#include "parse/CMimeParse.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <random>
#include <vector>

using mimeparse::CMimeParse;

namespace {

// The files of a folder whose names end in `suffix` (any name but the README
// when it is empty), read whole.
std::vector<std::string> FilesIn(const std::string &folder, const std::string &suffix)
{
    std::vector<std::string> texts;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name[0] == '.' || name == "README.md")
                continue;
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                texts.push_back(ReadFile(folder + "/" + name));
        }
        closedir(dir);
    }
    return texts;
}

std::vector<std::string> Fixtures()
{
    return FilesIn(QUARLEN_TEST_DATA, ".eml");
}

// Every query a caller can make, in the callers' order, then both saves.
void Exercise(const std::string &message, const std::string &workPath)
{
    CMimeParse parser;
    parser.setWorkPath(workPath);
    parser.loadText(message);
    stString text;
    stAddress from;
    std::list<stAddress> addresses;
    std::list<stMimePart> parts;
    int date[6];
    bool flag = false;
    stMeetingInfo meeting;
    parser.getSubject(text);
    parser.getFrom(from);
    parser.getCc(addresses);
    parser.getBcc(addresses);
    parser.getTo(addresses);
    parser.getDate(date);
    parser.getPlainText(text);
    parser.getAttachments(parts);
    for (const stMimePart &part : parts) {
        bool saved = false;
        parser.saveAttachment(part, stString{workPath + "/" + part.name, part.charset}, saved);
    }
    parser.getHtmlText(text, true);
    parser.getInlineParts(parts);
    parser.getMeetingInfo(meeting);
    parser.hasAttachment(flag);
    parser.release();
}

TEST(Robustness, TruncatedAndCorruptedFixtures)
{
    testsupport::TempDir dir;
    const std::vector<std::string> fixtures = Fixtures();
    ASSERT_GE(fixtures.size(), 8u);
    std::mt19937 random(20160113);
    for (const std::string &fixture : fixtures) {
        // Cut at many places, including inside headers, words and boundaries.
        for (size_t cut = 0; cut < fixture.size(); cut += 1 + fixture.size() / 97)
            Exercise(fixture.substr(0, cut), dir.path());
        // Bytes overwritten with the characters parsers care about, and random ones.
        static const char specials[] = {'\0', '\r', '\n', '=', '?', '"', '-', ';', ':', '<', '>', '\\', '\'', '%',
                                        '\xFF', '\x80', ' '};
        for (int round = 0; round < 60; ++round) {
            std::string damaged = fixture;
            const int hits = 1 + static_cast<int>(random() % 8);
            for (int h = 0; h < hits; ++h) {
                const size_t at = random() % damaged.size();
                damaged[at] = (random() % 2) ? specials[random() % sizeof specials]
                                             : static_cast<char>(random() & 0xFF);
            }
            Exercise(damaged, dir.path());
        }
    }
}

// Inputs on which the parser once failed under the fuzzer, replayed as they were found.
TEST(Robustness, FuzzRegressions)
{
    testsupport::TempDir dir;
    const std::vector<std::string> inputs = FilesIn(std::string(QUARLEN_FUZZ_DATA) + "/regressions/parser", "");
    EXPECT_FALSE(inputs.empty());
    for (const std::string &input : inputs)
        Exercise(input, dir.path());
}

// The fuzzer's seeds of broken and unusual mail; the one with TNEF parts lets
// fuzzing reach the TNEF reader through the parser.
TEST(Robustness, FuzzSeeds)
{
    testsupport::TempDir dir;
    const std::string folder = std::string(QUARLEN_FUZZ_DATA) + "/corpus/parser";
    const std::vector<std::string> inputs = FilesIn(folder, ".eml");
    EXPECT_GE(inputs.size(), 7u);
    for (const std::string &input : inputs)
        Exercise(input, dir.path());

    CMimeParse parser;
    parser.setWorkPath(dir.path());
    parser.loadText(ReadFile(folder + "/tnef_attachment.eml"));
    std::list<stMimePart> parts;
    parser.getAttachments(parts);
    ASSERT_GE(parts.size(), 2u);
    for (const stMimePart &part : parts) {
        EXPECT_EQ(part.type, "ATTACHMENT") << part.name;
        EXPECT_EQ(part.encoding, "base64") << part.name;
    }
}

TEST(Robustness, DeepNestingIsCut)
{
    std::string message = "Subject: deep\r\n";
    for (int i = 0; i < 20000; ++i)
        message += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\r\n\r\n--b" +
                   std::to_string(i) + "\r\n";
    message += "Content-Type: text/plain\r\n\r\nbottom\r\n";
    testsupport::TempDir dir;
    Exercise(message, dir.path());
    CMimeParse parser;
    parser.loadText(message);
    stString plain;
    parser.getPlainText(plain);
    EXPECT_EQ(plain.text, ""); // the text lies below the depth bound
}

TEST(Robustness, ThousandsOfPartsAreCapped)
{
    std::string message = "Content-Type: multipart/mixed; boundary=p\r\n\r\n";
    for (int i = 0; i < 20000; ++i)
        message += "--p\r\nContent-Type: application/octet-stream; name=f" + std::to_string(i) + "\r\n\r\nx\r\n";
    message += "--p--\r\n";
    CMimeParse parser;
    testsupport::TempDir dir;
    parser.setWorkPath(dir.path());
    parser.loadText(message);
    std::list<stMimePart> parts;
    parser.getAttachments(parts);
    EXPECT_EQ(parts.size(), CMimeParse::limits().maxParts);
}

TEST(Robustness, OversizedMessageParsedUpToTheCap)
{
    std::string message = "Subject: big\r\nContent-Type: text/plain\r\n\r\n";
    message.append(CMimeParse::kMaxMessageBytes, 'a');
    message += "END";
    CMimeParse parser;
    parser.loadText(message);
    stString subject, plain;
    parser.getSubject(subject);
    parser.getPlainText(plain);
    EXPECT_EQ(subject.text, "big");
    EXPECT_LT(plain.text.size(), CMimeParse::kMaxMessageBytes);
    EXPECT_EQ(plain.text.find("END"), std::string::npos);
}

TEST(Robustness, PathologicalHeaders)
{
    const std::string manyWords = [] {
        std::string s = "Subject: ";
        for (int i = 0; i < 20000; ++i)
            s += "=?utf-8?B?5L2g?= =?x?Q?";
        return s + "\r\n\r\n";
    }();
    const std::string manyFields = [] {
        std::string s;
        for (int i = 0; i < 50000; ++i)
            s += "X-F: v\r\n";
        return s + "\r\nbody";
    }();
    const std::string longFolded = [] {
        std::string s = "To: ";
        for (int i = 0; i < 20000; ++i)
            s += "\"a,\\\"b\" <a@b>,\r\n ";
        return s + "\r\n\r\n";
    }();
    const std::string messages[] = {
        manyWords,
        manyFields,
        longFolded,
        "Content-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\n\r\n--\r\n",
        "Content-Type: multipart/mixed; boundary=a\r\n\r\n--a--\r\n--a\r\n",
        "Content-Type: multipart/mixed; boundary=-\r\n\r\n---\r\n---\r\n----\r\n",
        "Content-Type: text/plain; charset=\"\r\n\r\n\xFF\xFE",
        "Content-Type: image/png; name*0*=bad'; name*1*=%\r\nContent-Transfer-Encoding: base64\r\n\r\n====",
        "Subject: =?=?=?=?" "?=?==?B?" "?=?Q?=\r\n\r\n",
        "\r\n\r\n\r\n",
        std::string("Subject: a\0b\r\n\r\n\0", 17),
    };
    testsupport::TempDir dir;
    for (const std::string &message : messages)
        Exercise(message, dir.path());
}

// Inputs built to make one step repeat over the whole text: each must still
// be read in one pass and give what a sane reading gives.
TEST(Robustness, RepeatedStructuresAreReadInOnePass)
{
    testsupport::TempDir dir;
    {
        // Thousands of "=?" that never close: the subject is their text, cut at the bound.
        std::string words;
        for (int i = 0; i < 300000; ++i)
            words += "=?a?B?x";
        CMimeParse parser;
        parser.loadText("Subject: " + words + "\r\n\r\nbody\r\n");
        stString subject;
        parser.getSubject(subject);
        EXPECT_EQ(subject.text, words.substr(0, 10239));
    }
    {
        // Many <meta> tags before the one that names the charset.
        std::string page;
        for (int i = 0; i < 4000; ++i)
            page += "<meta name=x>";
        page += "<meta charset=\"gbk\">" + std::string(2000000, 'x');
        CMimeParse parser;
        parser.loadText("Content-Type: text/html; charset=gbk\r\n\r\n" + page);
        stString html;
        parser.getHtmlText(html, false);
        EXPECT_NE(html.text.find("<meta charset=\"UTF-8\">"), std::string::npos);
    }
    {
        // A large page and thousands of inline images: every reference rewritten.
        const int images = 2000;
        std::string message = "Content-Type: multipart/related; boundary=R\r\n\r\n--R\r\n"
                              "Content-Type: text/html; charset=utf-8\r\n\r\n" +
                              std::string(2000000, 'p');
        for (int i = 0; i < images; ++i)
            message += "<img src=\"cid:i" + std::to_string(i) + "@x\">";
        message += "\r\n";
        for (int i = 0; i < images; ++i)
            message += "--R\r\nContent-Type: image/gif; name=\"i" + std::to_string(i) + ".gif\"\r\nContent-ID: <i" +
                       std::to_string(i) + "@x>\r\nContent-Transfer-Encoding: base64\r\n\r\nR0lGODlh\r\n";
        message += "--R--\r\n";
        CMimeParse parser;
        parser.setWorkPath(dir.path());
        parser.loadText(message);
        stString html;
        parser.getHtmlText(html, true);
        EXPECT_EQ(html.text.find("cid:"), std::string::npos);
        EXPECT_NE(html.text.find("src=\"file://" + dir.path() + "/i1999.gif\""), std::string::npos);
    }
    {
        // Hundreds of parts named by 16 KiB of encoded words that never close: each name is
        // its own text (made safe as a file name), and every part is listed.
        std::string unclosed;
        while (unclosed.size() < 16384)
            unclosed += "=?utf-8?B?5L2g5aW9 ";
        std::string message = "Content-Type: multipart/mixed; boundary=M\r\n\r\n";
        for (int i = 0; i < 400; ++i)
            message += "--M\r\nContent-Type: application/octet-stream; name=\"" + std::to_string(i) + unclosed +
                       "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\n";
        CMimeParse parser;
        parser.setWorkPath(dir.path());
        parser.loadText(message + "--M--\r\n");
        std::list<stMimePart> parts;
        parser.getAttachments(parts);
        ASSERT_EQ(parts.size(), 400u);
        EXPECT_EQ(parts.front().name.rfind("0=_utf-8_B_5L2g5aW9 =_utf-8_B_", 0), 0u) << parts.front().name.substr(0, 80);
        EXPECT_EQ(parts.back().name.rfind("399=_utf-8_B_5L2g5aW9 =_utf-8_B_", 0), 0u) << parts.back().name.substr(0, 80);
    }
    {
        // A page of '&' that start no reference: each stands for itself.
        std::string page, text;
        while (page.size() < 800000) {
            page += "AT&T & co ";
            text += "AT&T & co ";
        }
        text.pop_back();
        EXPECT_EQ(mimepackage::PlainTextFromHtml(page), text);
    }
    {
        // A field of nothing but commas and names: read up to the bound.
        std::string field;
        for (int i = 0; i < 30000; ++i)
            field += "a" + std::to_string(i) + "@x,";
        CMimeParse parser;
        parser.loadText("To: " + field + "\r\n\r\nbody\r\n");
        std::list<stAddress> to;
        parser.getTo(to);
        ASSERT_EQ(to.size(), 10000u);
        EXPECT_EQ(to.back().address, "a9999@x");
    }
}

} // namespace
