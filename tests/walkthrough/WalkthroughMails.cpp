/*
 * Builds a mailbox of raw messages in memory and puts it on a test mail server. makeMailbox writes
 * the subjects and texts of the special mails into the Mailbox first and then assembles the
 * messages from those same strings, so a caller can compare what the client shows with the fields.
 * The small helpers above it each supply one piece of a message: date, header block, encoded
 * subject, wrapped attachment. seed hands the finished messages to the servers in the order they
 * are stored, oldest first.
 */
#include "WalkthroughMails.h"

#include "testservers/TestServers.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace walkthrough {

namespace {

const char kFrom[] = "Mira Hollis <mira@example.test>";

// The C locale keeps day and month names English, and the UTC zone makes the fixed "+0000" true
// whatever zone the machine is set to.
std::string dateHeader(std::time_t when)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(when, QTimeZone::utc());
    return QLocale::c().toString(time, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toStdString() + " +0000";
}

// Leaves the header block open: there is no empty line at the end, so each caller must add its
// Content-Type and the "\r\n\r\n" that starts the body. `number` has to differ from mail to mail,
// as it alone makes the Message-ID unique.
std::string head(const std::string &subject, std::time_t when, int number)
{
    return "From: " + std::string(kFrom) + "\r\nTo: reader@example.test\r\nSubject: " + subject + "\r\nDate: "
           + dateHeader(when) + "\r\nMessage-ID: <walk-" + std::to_string(number) + "@example.test>\r\nMIME-Version: 1.0\r\n";
}

// Puts the whole text into a single encoded word. The eight Chinese characters of the subject are
// 24 bytes, so 32 base64 characters, 44 with the frame, well below the 75 that one encoded word
// may have.
std::string encodedWord(const std::string &utf8)
{
    return "=?UTF-8?B?" + QByteArray::fromStdString(utf8).toBase64().toStdString() + "?=";
}

std::string base64Lines(const std::string &bytes)
{
    const std::string all = QByteArray::fromStdString(bytes).toBase64().toStdString();
    std::string out;
    // 1 MiB becomes 1,398,104 base64 characters, hence 18,396 full lines and a last one of 8;
    // substr cuts that one short by itself.
    for (size_t i = 0; i < all.size(); i += 76)
        out += all.substr(i, 76) + "\r\n";
    return out;
}

} // namespace

Mailbox makeMailbox(int pixelPort, std::time_t now, int count)
{
    Mailbox box;
    box.chineseSubject = "年终总结会议安排";
    box.htmlSubject = "Newsletter with pictures";
    box.htmlText = "Our autumn newsletter arrived.";
    box.scriptTitle = "script-ran";
    box.attachmentSubject = "The quarterly figures";
    box.attachmentName = "figures.bin";
    box.brokenSubject = "A multipart that never closes";
    box.brokenText = "This text stands in a part whose boundary never ends.";
    box.attachment.resize(1024 * 1024);
    // The values run from 0 to 250, so the attachment has zero bytes and bytes above 127. The
    // second term shifts the sequence once per 4096 bytes: byte 4096 is 59, where i * 7 alone
    // would give 58.
    for (size_t i = 0; i < box.attachment.size(); ++i)
        box.attachment[i] = char((i * 7 + i / 4096) % 251);

    // Plain mails every (two years / count), oldest first; the special four
    // are the newest, minutes apart.
    const std::time_t span = 2 * 365 * 24 * 3600;
    // `count` includes the special four. With 4 or fewer the loop adds nothing, and span / plain
    // is then never evaluated.
    const int plain = count - 4;
    for (int i = 0; i < plain; ++i) {
        // With 2,000 mails the step is 63,072,000 / 1996 = 31,599 seconds. The last plain mail is
        // then almost ten hours old, clearly older than the special ones.
        const std::time_t when = now - 3600 - span + std::time_t(i) * (span / plain);
        box.mails.push_back({head("Note number " + std::to_string(i + 1), when, i)
                                 + "Content-Type: text/plain; charset=utf-8\r\n\r\nThe body of note "
                                 + std::to_string(i + 1) + ".\r\n",
                             when});
    }
    int number = plain;
    // The special mails are 40, 30, 20 and 10 minutes old. The HTML mail comes last and so is
    // box.mails.back().
    std::time_t when = now - 40 * 60;
    box.mails.push_back({head(encodedWord(box.chineseSubject), when, number++)
                             + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                               "请各位准时参加。\r\n",
                         when});
    when += 10 * 60;
    // Both parts are opened, but the closing "--never-closed--" is left out, so the message simply
    // ends inside the second part.
    box.mails.push_back({head(box.brokenSubject, when, number++)
                             + "Content-Type: multipart/mixed; boundary=\"never-closed\"\r\n\r\n"
                               "--never-closed\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
                             + box.brokenText + "\r\n--never-closed\r\nContent-Type: application/octet-stream\r\n"
                               "Content-Transfer-Encoding: base64\r\n\r\nAAECAwQF\r\n",
                         when});
    when += 10 * 60;
    box.mails.push_back({head(box.attachmentSubject, when, number++)
                             + "Content-Type: multipart/mixed; boundary=\"part-a\"\r\n\r\n--part-a\r\n"
                               "Content-Type: text/plain; charset=utf-8\r\n\r\nThe figures are attached.\r\n--part-a\r\n"
                               "Content-Type: application/octet-stream; name=\""
                             + box.attachmentName + "\"\r\nContent-Disposition: attachment; filename=\""
                             + box.attachmentName + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                             + base64Lines(box.attachment) + "--part-a--\r\n",
                         when});
    when += 10 * 60;
    // The script and the picture each leave a trace if the client lets them work: a changed
    // document title, or a request at pixelPort.
    box.mails.push_back({head(box.htmlSubject, when, number++)
                             + "Content-Type: text/html; charset=utf-8\r\n\r\n<html><head><title>Newsletter</title>"
                               "<script>document.title = '"
                             + box.scriptTitle + "';</script></head><body><p>" + box.htmlText
                             + "</p><img src=\"http://127.0.0.1:" + std::to_string(pixelPort)
                             + "/pixel\" width=\"1\" height=\"1\"></body></html>\r\n",
                         when});
    return box;
}

void createServiceFolders(const testservers::TestServers &servers, const testservers::Account &account)
{
    for (const char *folder : {"草稿箱", "已发送", "已删除", "垃圾邮件"})
        servers.createFolder(account, folder, true);
}

// The date goes along separately and is the same time as in the Date header, so the two agree.
void seed(const testservers::TestServers &servers, const testservers::Account &account, const Mailbox &box)
{
    for (const SeedMail &mail : box.mails)
        servers.addMessage(account, "INBOX", mail.message, {}, mail.date);
}

} // namespace walkthrough
