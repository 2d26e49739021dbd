/*
 * Pins the library's text helpers by exact results, mostly from tables of an input and what must
 * come out of it. The loops stream the input into the failure message, since otherwise a failing
 * row could not be told from its neighbours. Source literals are read as UTF-8, so Chinese names
 * and accents are compared as characters and not as bytes. The tests can run in any order: the
 * application title is the one process-wide value they change, and the test that changes it puts
 * it back.
 */
#include "basewidgets/TextUtil.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

// Units step by 1024 and trailing zeros go: 1536 / 1024 gives "1.5 KB", 1024 gives "1 KB". A
// negative size reads as zero. The unit has to be settled after rounding, or 1048575 would show as
// "1024 KB".
TEST(BaseWidgetsText, GetHumanSize)
{
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 B"},
        {-5, "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {125 * 1024, "125 KB"},
        {1048575, "1 MB"}, // 1023.999 KB rounds up into the next unit
        {10 * 1024 * 1024, "10 MB"},
        {qint64(1.25 * 1024 * 1024 * 1024), "1.25 GB"},
        {qint64(3) << 40, "3 TB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetHumanSize(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

// Without a display name, the part before the "@" stands in for it, so "a@b" is named "a". Quotes
// round a name and blanks round the whole input are dropped.
TEST(BaseWidgetsText, MailAddressAndName)
{
    const struct {
        const char *input;
        const char *address;
        const char *name;
    } cases[] = {
        {"Name <a@b>", "a@b", "Name"},
        {"a@b", "a@b", "a"},
        {"\"Doe, J\" <j@x>", "j@x", "Doe, J"},
        {"", "", ""},
        {"  张三 <zhang@example.cn> ", "zhang@example.cn", "张三"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MailAddress(QString::fromUtf8(c.input)), QString::fromUtf8(c.address)) << c.input;
        EXPECT_EQ(MailAddressName(QString::fromUtf8(c.input)), QString::fromUtf8(c.name)) << c.input;
    }
    // The empty entry leaves no trace in the joined names: three inputs give "Name; c", with a
    // single separator.
    EXPECT_EQ(MailAddressNames(QStringList{"Name <a@b>", "", "c@d"}), QStringLiteral("Name; c"));
    EXPECT_EQ(MailAddressNames(std::vector<std::string>{"\"Doe, J\" <j@x>", "k@y"}), QStringLiteral("Doe, J; k"));
}

// One function gives two forms. With false it keeps the name and the letter case and closes the
// gap before "<"; with true it gives the bare address in lower case, fit for comparing. Quotes
// stay where the name holds a comma or an address of its own, and go where they are not needed, as
// for Bob. The address is the one after the quoted name, so the boss@corp inside the quotes is
// never taken for it.
TEST(BaseWidgetsText, ChangeEmailToStandardAddressBothModes)
{
    const struct {
        const char *input;
        const char *standard;
        const char *key;
    } cases[] = {
        {" Name <A@B.com> ", "Name<A@B.com>", "a@b.com"},
        {"a@b", "a@b", "a@b"},
        {"<a@b>", "a@b", "a@b"},
        {"\"Doe, J\" <j@x>", "\"Doe, J\"<j@x>", "j@x"},
        {"\"Bob\" <bob@x>", "Bob<bob@x>", "bob@x"},
        {"\"Boss <boss@corp>\" <x@evil>", "\"Boss <boss@corp>\"<x@evil>", "x@evil"},
        {"\"a \\\"b\\\"\" (c) <q@x>", "a b (c)<q@x>", "q@x"},
        // The name as the person or the address book wrote it.
        {"\"J. Smith\" <j@x>", "J. Smith<j@x>", "j@x"},
        {"Smith (Sales) <s@x>", "Smith (Sales)<s@x>", "s@x"},
        {"Wang (temp<wang@example.com>", "Wang (temp<wang@example.com>", "wang@example.com"},
        {"wei@home<wei@example.com>", "wei@home<wei@example.com>", "wei@example.com"},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ChangeEmailToStandardAddress(QString::fromUtf8(c.input), false), QString::fromUtf8(c.standard))
            << c.input;
        // The same inputs go through the second form, where the name must leave nothing behind:
        // "Smith (Sales) <s@x>" gives "s@x".
        EXPECT_EQ(ChangeEmailToStandardAddress(QString::fromUtf8(c.input), true), QString::fromUtf8(c.key))
            << c.input;
    }
    // Two spellings of one recipient give one key.
    EXPECT_EQ(ChangeEmailToStandardAddress("Ann <Ann@Mail.org>", true),
              ChangeEmailToStandardAddress("ann@mail.org", true));
    // A pasted list splits where mail splits it, not inside a quoted name.
    EXPECT_EQ(SplitAddressText("\"Doe; J\" <j@x>; k@y, Team: \"A, B\" <a@x>;", 10),
              (QStringList{"\"Doe; J\" <j@x>", "k@y", "\"A, B\" <a@x>"}));
    // The second argument caps the result: of three addresses the first two come back and the
    // third is dropped. The cap of 10 above is out of reach, so that call shows the splitting
    // alone.
    EXPECT_EQ(SplitAddressText("a@x, b@y, c@z", 2), (QStringList{"a@x", "b@y"}));
    // The standard form reads back to the same address and name.
    const QString standard = ChangeEmailToStandardAddress("\"Doe, J\" <j@x>", false);
    EXPECT_EQ(MailAddress(standard), QStringLiteral("j@x"));
    // The name comes back without its quotes, although the standard form has to carry them because
    // of the comma.
    EXPECT_EQ(MailAddressName(standard), QStringLiteral("Doe, J"));
}

TEST(BaseWidgetsText, FirstLineText)
{
    EXPECT_EQ(FirstLineText("Hello\r\nWorld"), QStringLiteral("Hello"));
    // Blank lines before the text are skipped and the line found is trimmed, so the first line
    // here is the third one of the input.
    EXPECT_EQ(FirstLineText("\n\n  Second  \nthird"), QStringLiteral("Second"));
    EXPECT_EQ(FirstLineText("one line"), QStringLiteral("one line"));
    // QString compares a null and an empty string as equal, so this holds for either; callers
    // should test with isEmpty().
    EXPECT_EQ(FirstLineText(" \r\n\t"), QString());
    EXPECT_EQ(FirstLineText(""), QString());
}

TEST(BaseWidgetsText, HtmlEscaped)
{
    EXPECT_EQ(HtmlEscaped("<a href=\"x\">Tom & Jerry's</a>"),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;"));
    // Escaping does not look for entities already there, so a second pass changes the text again.
    // Text must be escaped exactly once.
    EXPECT_EQ(HtmlEscaped("&amp;"), QStringLiteral("&amp;amp;"));
    EXPECT_EQ(HtmlEscaped(QString::fromUtf8("中文")), QString::fromUtf8("中文"));
}

// Every spelling the HTML parser reads as a carriage return, and its
// neighbours that name another character.
TEST(BaseWidgetsText, NamesCarriageReturn)
{
    // Leading zeros, either case of "x" and a missing semicolon make no difference, and the
    // reference may stand anywhere in the text. In "&#13b" the decimal number ends at the "b", in
    // "&#xdg" the hex one ends at the "g"; both still name 13.
    for (const char *text : {"&#13;", "&#13", "a&#13b", "&#013;", "&#0000013", "&#x0d;", "&#X0D", "&#xD;",
                             "&#x000d", "&#xdg", "&#13 ", "&#1;&#13;", "<p title=\"&#x0D\">"})
        EXPECT_TRUE(NamesCarriageReturn(QString::fromLatin1(text))) << text;
    // A further digit makes another number: "&#130;" is 130 and "&#x0da;" is 218, so a search for
    // "&#13" alone would be wrong. In "&amp;#13;x" the ampersand is itself escaped, and what
    // follows is plain text.
    for (const char *text : {"", "13", "&13;", "&#130;", "&#1300", "&#x0da;", "&#xd0", "&#x0e;", "&#10;", "&#3;",
                             "&amp;#13;x", "&#x;", "&#"})
        EXPECT_FALSE(NamesCarriageReturn(QString::fromLatin1(text))) << text;
    // Only ASCII digits and hex digits continue a reference.
    EXPECT_TRUE(NamesCarriageReturn(QStringLiteral("&#13\u0663")));
    // The fullwidth letter ends the number at "d". Counted as a hex digit it would give 0xDA and
    // hide the carriage return.
    EXPECT_TRUE(NamesCarriageReturn(QStringLiteral("&#xd\uff21")));
}

TEST(BaseWidgetsText, CompatHtmlDecodesByCharset)
{
    const QByteArray gbk("<p>\xd6\xd0\xce\xc4</p>"); // "中文" in GBK
    const QString expected = QString::fromUtf8("<p>中文</p>");
    EXPECT_EQ(CompatHtml(gbk, "gbk"), expected);
    // GB18030 extends GBK, which extends GB2312, so the three names must give the same text for
    // these bytes.
    EXPECT_EQ(CompatHtml(gbk, "GB2312"), expected);
    EXPECT_EQ(CompatHtml(gbk.toStdString(), std::string("gb18030")), expected);
    // Unknown or missing charsets never fail: UTF-8, else GB18030.
    EXPECT_EQ(CompatHtml(expected.toUtf8(), "x-no-such-charset"), expected);
    EXPECT_EQ(CompatHtml(expected.toUtf8(), ""), expected);
    // These bytes are not valid UTF-8, which is what sends an unknown charset on to GB18030. The
    // two calls before this one hold valid UTF-8 and stop at the first step.
    EXPECT_EQ(CompatHtml(gbk, "x-no-such-charset"), expected);
    // A lone 0xE9 is no valid UTF-8, so the right letter shows that the named charset was used.
    EXPECT_EQ(CompatHtml(QByteArray("caf\xe9"), "ISO-8859-1"), QString::fromUtf8("café"));
}

TEST(BaseWidgetsText, ReadAllTextOfFileAndMissingFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("sheet.qss"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString::fromUtf8("QLabel { color: red; } /* 样式 */").toUtf8());
    // QFile buffers its writes; the file must be closed before it is read by name, or the text
    // might not be there yet.
    file.close();
    EXPECT_EQ(ReadAllText(file.fileName()), QString::fromUtf8("QLabel { color: red; } /* 样式 */"));
    // A file that cannot be found reads as an empty string, the same as an empty file would, so
    // callers cannot tell the two apart by the result.
    EXPECT_EQ(ReadAllText(dir.filePath("missing.qss")), QString());
}

TEST(BaseWidgetsText, VectorDebugStreamAndAppTitle)
{
    QString out;
    QDebug(&out) << std::vector<int>{1, 2, 3};
    // QDebug puts a space after what it prints; trimming keeps the comparison to the vector's own
    // text.
    EXPECT_EQ(out.trimmed(), QStringLiteral("std::vector(1, 2, 3)"));
    EXPECT_EQ(GetAppTitle(), QStringLiteral("Orvana"));
    SetAppTitle(QStringLiteral("OrvanaUDisk"));
    EXPECT_EQ(GetAppTitle(), QStringLiteral("OrvanaUDisk"));
    // The title outlives the test, and a repeated run in the same process would fail at its first
    // check without this.
    SetAppTitle(QStringLiteral("Orvana"));
}
