// The library as the mail core links it: the factory functions only.

#include "DataHomeEnvironment.h"
#include "quarlen/IMimeParse.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

namespace {

// One text part and one base64 part. The eight base64 characters end in two `=`, so they hold four
// bytes, the size expected below; the CRLF after "hello" belongs to the next delimiter.
const char kMessage[] = "Subject: =?utf-8?B?5L2g5aW9?=\r\nFrom: a@example.com\r\n"
                        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                        "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nhello\r\n"
                        "--b\r\nContent-Type: application/zip; name=a.zip\r\n"
                        "Content-Transfer-Encoding: base64\r\n\r\nUEsDBA==\r\n--b--\r\n";

TEST(Exports, DestroyIgnoresNull)
{
    // There is nothing to compare: the test passes when the call returns.
    destroyIMimeParse(nullptr);
}

TEST(Exports, NewParserWorksInTheTempImageFolder)
{
    IMimeParse *parser = createIMimeParse();
    ASSERT_NE(parser, nullptr);
    std::string folder;
    parser->getWorkPath(folder);
    // The test program's environment has set XDG_DATA_HOME before any test runs; the parser
    // reports its folder with a closing slash, which the helper leaves off.
    EXPECT_EQ(folder, DataHomeEnvironment::tempImageFolder() + "/");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
    destroyIMimeParse(parser);
}

// Both ways of freeing a parser, loaded or not, must leave nothing behind
// (the Asan build checks for leaks).
TEST(Exports, BothDestroyPathsForLoadedAndUnloadedParsers)
{
    for (bool load : {false, true}) {
        IMimeParse *viaExport = createIMimeParse();
        // Both parsers live at once, so freeing the first must not disturb the second.
        IMimeParse *viaDelete = createIMimeParse();
        for (IMimeParse *parser : {viaExport, viaDelete}) {
            if (load) {
                parser->loadText(kMessage);
                stString subject, plain;
                std::list<stMimePart> parts;
                parser->getSubject(subject);
                parser->getPlainText(plain);
                parser->getAttachments(parts);
                EXPECT_EQ(subject.text, "你好");
                EXPECT_EQ(plain.text, "hello");
                ASSERT_EQ(parts.size(), 1u);
                EXPECT_EQ(parts.front().size, 4);
            }
        }
        destroyIMimeParse(viaExport);
        // The second path takes two steps in this order, since the object is gone after the
        // delete.
        viaDelete->release();
        delete viaDelete;
    }
}

} // namespace
