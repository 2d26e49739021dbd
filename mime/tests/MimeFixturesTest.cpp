// Whole messages of real mailers, one fixture file each.

#include "DataHomeEnvironment.h"
#include "TestFiles.h"
#include "parse/CMimeParse.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// QUARLEN_TEST_DATA is a macro set by the build, naming the folder of the fixture files.
std::string Fixture(const std::string &name)
{
    return ReadFile(std::string(QUARLEN_TEST_DATA) + "/" + name);
}

bool Contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Loads one fixture message and keeps what the parser's getters return, so that a test compares
// plain members. HTML is not fetched here, because its getter takes a flag that differs between
// tests.
class MimeFixture : public ::testing::Test {
protected:
    void load(const std::string &name)
    {
        // The work path is set before the text is loaded; inline images are later read back from
        // this folder.
        parser.setWorkPath(dir.path());
        parser.loadText(Fixture(name));
        parser.getSubject(subject);
        parser.getFrom(from);
        parser.getTo(to);
        parser.getCc(cc);
        parser.getDate(date);
        parser.getPlainText(plain);
        parser.getInlineParts(inlineParts);
        parser.getAttachments(attachments);
        parser.hasAttachment(hasAttachment);
    }
    // The parser fills std::list, which has no index. The copy lets a test check its length once
    // and then address the entries by position.
    std::vector<stAddress> toVector() const { return std::vector<stAddress>(to.begin(), to.end()); }
    std::vector<stMimePart> attachmentVector() const
    {
        return std::vector<stMimePart>(attachments.begin(), attachments.end());
    }
    // The arguments follow the order of the date array: year, month, day, hour, minute, second. A
    // mismatch names the index, so "field 3" means the hour.
    void expectDate(int y, int mo, int d, int h, int mi, int s) const
    {
        const int expected[6] = {y, mo, d, h, mi, s};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(date[i], expected[i]) << "field " << i;
    }

    testsupport::TempDir dir;
    mimeparse::CMimeParse parser;
    stString subject, plain;
    stAddress from;
    std::list<stAddress> to, cc;
    std::list<stMimePart> inlineParts, attachments;
    int date[6] = {};
    bool hasAttachment = false;
};

TEST_F(MimeFixture, OutlookGb2312WithRelatedImageAndAttachment)
{
    load("outlook_gb2312_related.eml");
    EXPECT_EQ(subject.text, "关于项目进度的通知"); // a character split between two folded words
    // The charset describes the returned text, not the one used in the mail: strings come back
    // converted to UTF-8 although this message was written in GB2312.
    EXPECT_EQ(subject.charset, "UTF-8");
    EXPECT_EQ(from.name, "张三");
    EXPECT_EQ(from.address, "zhang.san@example.cn");
    const std::vector<stAddress> toList = toVector();
    ASSERT_EQ(toList.size(), 2u);
    EXPECT_EQ(toList[0].name, "Li, Si"); // a comma inside a quoted name
    EXPECT_EQ(toList[0].address, "li.si@example.com");
    EXPECT_EQ(toList[1].name, "wang.wu");
    ASSERT_EQ(cc.size(), 1u);
    EXPECT_EQ(cc.front().name, "赵六");
    expectDate(2016, 1, 13, 9, 46, 40); // from the Received line
    EXPECT_TRUE(hasAttachment);
    EXPECT_TRUE(Contains(plain.text, "请查收本周项目进度表。"));
    EXPECT_EQ(plain.charset, "UTF-8");

    ASSERT_EQ(inlineParts.size(), 1u);
    const stMimePart &image = inlineParts.front();
    EXPECT_EQ(image.name, "image001.png");
    EXPECT_EQ(image.type, "image/png");
    // The content id keeps its angle brackets, so code that builds a "cid:" address from it has to
    // strip them.
    EXPECT_EQ(image.contentId, "<image001.png@01D14E07.B8AB3C20>");
    ASSERT_EQ(attachments.size(), 1u);
    const stMimePart &sheet = attachments.front();
    EXPECT_EQ(sheet.name, "进度表.xls");
    EXPECT_EQ(sheet.charset, "UTF-8");
    // The type field does not always hold a media type: the related image above has "image/png",
    // while this part has its disposition.
    EXPECT_EQ(sheet.type, "attachment");
    EXPECT_EQ(sheet.encoding, "base64");
    // The size counts decoded bytes, not base64 characters. The file saved at the end of this test
    // has the same 776 bytes.
    EXPECT_EQ(sheet.size, 776);

    stString html;
    // With true, "cid:" addresses are replaced by file URLs into the work folder. The charset
    // written in the HTML has to change along with the text; a page that still said gb2312 would
    // be shown garbled.
    parser.getHtmlText(html, true);
    EXPECT_EQ(html.charset, "UTF-8");
    EXPECT_TRUE(Contains(html.text, "各位同事"));
    EXPECT_TRUE(Contains(html.text, "charset=UTF-8"));
    EXPECT_FALSE(Contains(html.text, "gb2312"));
    EXPECT_TRUE(Contains(html.text, "src=\"file://" + dir.path() + "/image001.png\""));
    // The image must be on disk by now under the name the HTML points to, with as many bytes as
    // the part's size says.
    const std::string png = ReadFile(dir.file("image001.png"));
    EXPECT_EQ(static_cast<int>(png.size()), image.size);
    EXPECT_EQ(png.substr(0, 4), "\x89PNG");

    bool saved = false;
    parser.saveAttachment(sheet, stString{dir.file(sheet.name), sheet.charset}, saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFile(dir.file("进度表.xls")).size(), 776u);
}

TEST_F(MimeFixture, FoxmailGbkWithBinaryAndSevenBitAttachments)
{
    load("foxmail_gbk_attachments.eml");
    EXPECT_EQ(subject.text, "合同草稿请审阅");
    EXPECT_EQ(from.name, "王五");
    ASSERT_EQ(to.size(), 1u);
    EXPECT_EQ(to.front().name, "李四");
    expectDate(2016, 1, 14, 10, 20, 1);
    EXPECT_TRUE(hasAttachment);
    EXPECT_TRUE(Contains(plain.text, "附件是合同草稿，请审阅。"));
    stString html;
    parser.getHtmlText(html, false);
    EXPECT_TRUE(Contains(html.text, "<div>附件是合同草稿，请审阅。</div>"));
    EXPECT_TRUE(Contains(html.text, "charset=UTF-8"));

    const std::vector<stMimePart> parts = attachmentVector();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "合同草稿（第二版）.docx");
    EXPECT_EQ(parts[0].size, 2564);
    EXPECT_EQ(parts[1].name, "readme.txt");
    EXPECT_EQ(parts[1].encoding, "7bit");
    // A 7bit attachment is written as it stands.
    bool saved = false;
    parser.saveAttachment(parts[1], stString{dir.file("readme.txt"), "UTF-8"}, saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFile(dir.file("readme.txt")), "Contract draft v2\r\nline two\r\n");
    // The size counts both characters of each CR LF: 17 + 2 for the first line and 8 + 2 for the
    // second give 29.
    EXPECT_EQ(parts[1].size, 29);
}

TEST_F(MimeFixture, ThunderbirdUtf8WithRfc2231Names)
{
    load("thunderbird_utf8_rfc2231.eml");
    EXPECT_EQ(subject.text, "Re: 年度报告");
    EXPECT_EQ(from.name, "Anna Müller");
    EXPECT_EQ(from.address, "anna@example.de");
    expectDate(2016, 1, 15, 16, 2, 11);
    EXPECT_TRUE(Contains(plain.text, "Grüße!"));
    const std::vector<stMimePart> parts = attachmentVector();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "二〇一六年度报告.pdf"); // continuations joined in order
    EXPECT_EQ(parts[0].size, 216);
    EXPECT_EQ(parts[1].name, "data.csv"); // the size parameter is no part of the name
    // The two lines have 10 and 7 characters, and with CR LF after each that makes 12 + 9 = 21
    // bytes.
    EXPECT_EQ(parts[1].size, 21);
    bool saved = false;
    parser.saveAttachment(parts[1], stString{dir.file("data.csv"), "UTF-8"}, saved);
    EXPECT_EQ(ReadFile(dir.file("data.csv")), "name,value\r\nalpha,1\r\n");
    stString html;
    parser.getHtmlText(html, true);
    EXPECT_TRUE(Contains(html.text, "Grüße!<br>"));
}

TEST_F(MimeFixture, AppleMailInlineImageWithExtendedName)
{
    load("apple_mail_inline.eml");
    EXPECT_EQ(subject.text, "照片");
    EXPECT_EQ(from.name, "小明");
    EXPECT_TRUE(attachments.empty());
    ASSERT_EQ(inlineParts.size(), 1u);
    EXPECT_EQ(inlineParts.front().name, "照片 1.png");
    EXPECT_EQ(inlineParts.front().type, "inline");
    stString html;
    parser.getHtmlText(html, true);
    EXPECT_FALSE(Contains(html.text, "cid:"));
    // In the HTML the file name is percent-encoded as UTF-8, with the blank as %20. On disk it
    // keeps its readable form, which the next check opens.
    EXPECT_TRUE(Contains(html.text, "/%E7%85%A7%E7%89%87%201.png\""));
    EXPECT_FALSE(ReadFile(dir.file("照片 1.png")).empty());
    // A part shown inside the text does not count as an attachment, so the flag stays false.
    EXPECT_FALSE(hasAttachment);
}

TEST_F(MimeFixture, MailingListLatin1KeepsItsFooterPart)
{
    load("mailing_list_latin1.eml");
    EXPECT_EQ(subject.text, "[dev-list] Résumé of the week");
    EXPECT_EQ(from.name, "André Durand");
    expectDate(2016, 1, 18, 7, 0, 5);
    EXPECT_TRUE(Contains(plain.text, "Café meeting moved to Thursday. "));
    EXPECT_TRUE(Contains(plain.text, "crème brûlée"));
    EXPECT_TRUE(Contains(plain.text, "dev-list mailing list"));
    // The plain text joins several text parts, and it must do so in their order in the message:
    // the body first, then the list's footer.
    EXPECT_LT(plain.text.find("crème"), plain.text.find("dev-list mailing list"));
}

TEST_F(MimeFixture, Big5SinglePart)
{
    load("big5_plain.eml");
    EXPECT_EQ(subject.text, "會議通知");
    EXPECT_EQ(from.name, "陳大文");
    EXPECT_EQ(plain.text, "明天下午三點開會。\r\n");
    EXPECT_FALSE(hasAttachment);
}

TEST_F(MimeFixture, CronMailWithoutMimeHeaders)
{
    load("cron_no_mime.eml");
    EXPECT_EQ(from.name, "Cron Daemon");
    EXPECT_EQ(from.address, "root@host.example.com");
    ASSERT_EQ(to.size(), 1u);
    // An address without a domain is kept as it stands, not rejected or completed.
    EXPECT_EQ(to.front().address, "root");
    EXPECT_TRUE(Contains(plain.text, "insecure permissions & <mode> 0777"));
    stString html;
    // There is no HTML part here, so a page is made from the plain text. Markup characters have to
    // be escaped, or "<mode>" would be read as a tag and disappear, and line breaks become <br>.
    parser.getHtmlText(html, false);
    EXPECT_EQ(html.text.substr(0, 6), "<html>");
    EXPECT_TRUE(Contains(html.text, "logrotate:<br>error: skipping &quot;/var/log/app.log&quot;"));
    EXPECT_TRUE(Contains(html.text, "&amp; &lt;mode&gt;"));
    EXPECT_EQ(html.text.substr(html.text.size() - 7), "</html>");
}

TEST_F(MimeFixture, CarelessMailer)
{
    load("careless_mailer.eml");
    EXPECT_EQ(subject.text, "测试");
    EXPECT_EQ(from.name, "测试员"); // raw GBK
    const std::vector<stAddress> toList = toVector();
    ASSERT_EQ(toList.size(), 2u); // the blank piece and the trailing comma add nothing
    EXPECT_EQ(toList[0].name, "测试");
    EXPECT_EQ(toList[0].address, "a@example.com");
    EXPECT_EQ(toList[1].address, "b@example.com");
    expectDate(2016, 2, 3, 9, 46, 37);
    stString html;
    parser.getHtmlText(html, true);
    EXPECT_TRUE(Contains(html.text, "正文内容")); // an HTML part without charset, read by its <meta>
    EXPECT_TRUE(Contains(html.text, "<meta charset=UTF-8>"));
    // A "cid:" address without an id matches no part and is left as it was.
    EXPECT_TRUE(Contains(html.text, "src=\"cid:\""));
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments.front().name, ".bashrc");
    bool saved = false;
    parser.saveAttachment(attachments.front(), stString{dir.file(attachments.front().name), "UTF-8"}, saved);
    EXPECT_EQ(ReadFile(dir.file(".bashrc")), "alias ls=rm");
}

TEST_F(MimeFixture, LoadFileReadsTheSameMessage)
{
    // This test bypasses load(), so no work path is set and the fixture's other members stay at
    // their defaults.
    parser.loadFile(std::string(QUARLEN_TEST_DATA) + "/big5_plain.eml");
    parser.getSubject(subject);
    EXPECT_EQ(subject.text, "會議通知");
    mimeparse::CMimeParse missing;
    // Loading a missing file raises no error. The getter must then overwrite the subject left from
    // the first parser with the fallback text, not leave the old value in place.
    missing.loadFile(dir.file("no-such.eml"));
    missing.getSubject(subject);
    EXPECT_EQ(subject.text, "无主题");
}

} // namespace
