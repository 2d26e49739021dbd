// Every reply can be sent: a picture stops a send only where it is the
// person's own and its file is gone. At the real main window, replies to
// mails that show a picture from a root-relative address (as web-made mails
// and newsletters do), from a relative one, from one of their parts (cid:)
// and from a part they lack are sent at once, with no question; the
// message keeps the mail's addresses as written and carries the part. A
// picture pasted into a reply goes as a part too, and nothing the program
// wrote stays that nothing names: after the sends, every file of the
// temporary picture folder and of the pasted pictures' folder is named by a
// text the program keeps or shows, and after the program's end there is
// none.
#include "WhatGoesOutHarms.h"

#include "browse/MailReader.h"
#include "store/CMailTextCache.h"

#include "basewidgets/HtmlView.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QStandardPaths>
#include <QUrl>

namespace personharms {

namespace {

QByteArray PicturePng(QRgb colour)
{
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The files below the program's data folder `name` ("TempImage",
// "EditorPictures"), lock files aside.
QStringList FilesIn(const char *name)
{
    QStringList files;
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvana/") + QLatin1String(name);
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = QDir::cleanPath(it.next());
        if (!path.endsWith(QLatin1String(".lock")))
            files << path;
    }
    return files;
}

// The local files the file URLs of a text name.
QStringList FilesNamedBy(const QString &html)
{
    QStringList files;
    static const QRegularExpression url(QStringLiteral("file://[^\"'<>() ]+"));
    for (auto it = url.globalMatch(html); it.hasNext();)
        files << QDir::cleanPath(QUrl(it.next().captured()).toLocalFile());
    return files;
}

struct Picture {
    const char *name;
    const char *src;       // the picture's address in the mail
    bool part;             // the mail carries the picture as a part of that id
    const char *kept;      // what the sent message's text holds of it
};

const Picture kPictures[] = {
    {"root-relative", "/images/logo.png", false, "src=\"/images/logo.png\""},
    {"relative", "images/logo.png", false, "src=\"images/logo.png\""},
    {"a part", "cid:logo@example.org", true, "src=\"cid:"},
    {"a part it lacks", "cid:gone@example.org", false, "src=\"cid:gone@example.org\""},
};

} // namespace

class EveryReplyCanBeSent : public WhatGoesOutHarms {};

TEST_P(EveryReplyCanBeSent, WhateverItsQuotedPicturesAndNothingUnnamedStays)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("replies"));
    for (const Picture &picture : kPictures) {
        SCOPED_TRACE(picture.name);
        const QString subject = QStringLiteral("A picture from %1").arg(QLatin1String(picture.name));
        std::string message = "From: Sam Biller <sam@example.org>\r\nTo: " + account.address + "\r\nSubject: "
                              + subject.toStdString()
                              + "\r\nDate: Mon, 7 Dec 2026 10:00:00 +0000\r\nMIME-Version: 1.0\r\n";
        const std::string html = std::string("<p>Our news, with our logo:</p><p><img src=\"") + picture.src
                                 + "\" alt=\"logo\"></p>";
        if (picture.part)
            message += "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n--r\r\nContent-Type: text/html; "
                       "charset=utf-8\r\n\r\n" + html + "\r\n--r\r\nContent-Type: image/png; name=\"logo.png\"\r\n"
                       "Content-ID: <logo@example.org>\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                       + PicturePng(qRgb(200, 30, 30)).toBase64().toStdString() + "\r\n--r--\r\n";
        else
            message += "Content-Type: text/html; charset=utf-8\r\n\r\n" + html + "\r\n";
        ASSERT_GT(receive(message, subject), 0);
        boxTexts.clear();
        MailWriterWindow *writer = pressReplyOn(subject);
        ASSERT_TRUE(loaded(writer));
        ASSERT_NO_FATAL_FAILURE(typeIntoText(writer, "Thanks for the news"));
        const QString sent = sendAndRead(writer, servers.deliveriesBy(account).size());
        EXPECT_TRUE(boxTexts.isEmpty()) << "the send said: " << boxTexts.join('|').toStdString();
        EXPECT_TRUE(sent.contains(QLatin1String(picture.kept))) << sent.left(2000).toStdString();
        EXPECT_FALSE(sent.contains(QLatin1String("file:"), Qt::CaseInsensitive)) << sent.left(2000).toStdString();
        if (picture.part) {
            IMimeParse *parser = createIMimeParse();
            parser->loadText(lastSent());
            std::list<stMimePart> parts;
            parser->getInlineParts(parts);
            destroyIMimeParse(parser);
            EXPECT_EQ(parts.size(), 1u) << "the quoted picture goes as a part";
        }
    }

    {
        SCOPED_TRACE("a pasted picture");
        const QString subject = QStringLiteral("A picture from root-relative");
        boxTexts.clear();
        MailWriterWindow *writer = pressReplyOn(subject);
        ASSERT_TRUE(loaded(writer));
        ASSERT_NO_FATAL_FAILURE(intoText(writer));
        QImage copied(60, 40, QImage::Format_RGB32);
        copied.fill(qRgb(30, 30, 200));
        QApplication::clipboard()->setImage(copied);
        x.press(XK_v, true);
        QWebViewEdit *editor = writer->mailWriter()->bodyEditor();
        QString source;
        ASSERT_TRUE(waitUntil([&] {
            QVariant answer;
            WebRunScript(editor->htmlPage(), QStringLiteral("document.images.length ? document.images[0].src : ''"), &answer);
            return (source = answer.toString()).startsWith(QLatin1String("file:"));
        })) << "the picture was not pasted";
        const QString pasted = QUrl(source).toLocalFile();
        EXPECT_TRUE(FilesIn("EditorPictures").contains(QDir::cleanPath(pasted))) << pasted.toStdString();
        const QString sent = sendAndRead(writer, servers.deliveriesBy(account).size());
        EXPECT_TRUE(boxTexts.isEmpty()) << "the send said: " << boxTexts.join('|').toStdString();
        EXPECT_FALSE(sent.contains(QLatin1String("file:"), Qt::CaseInsensitive));
        IMimeParse *parser = createIMimeParse();
        parser->loadText(lastSent());
        std::list<stMimePart> parts;
        parser->getInlineParts(parts);
        destroyIMimeParse(parser);
        EXPECT_EQ(parts.size(), 1u) << "the pasted picture goes as a part";
    }

    // Whatever the program keeps or shows names every file it wrote.
    EXPECT_TRUE(waitUntil([] { return FilesIn("TempImage").filter(QRegularExpression(QStringLiteral("/send-[^/]*/"))).isEmpty(); }))
        << "a send's files stayed after it ended";
    QStringList named = FilesNamedBy(window()->mailReader()->bodyView()->shownHtml());
    for (const QByteArray &text : CMailTextCache::instance()->texts())
        named << FilesNamedBy(QString::fromUtf8(text));
    QStringList unnamed;
    for (const QString &file : FilesIn("TempImage") + FilesIn("EditorPictures"))
        if (!named.contains(file))
            unnamed << file;
    EXPECT_TRUE(unnamed.isEmpty()) << "left that nothing names: " << unnamed.join(' ').toStdString();

    program.finish();
    EXPECT_TRUE(FilesIn("TempImage").isEmpty()) << FilesIn("TempImage").join(' ').toStdString();
    EXPECT_TRUE(FilesIn("EditorPictures").isEmpty()) << FilesIn("EditorPictures").join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Language, EveryReplyCanBeSent, ::testing::Values("en"));

} // namespace personharms
