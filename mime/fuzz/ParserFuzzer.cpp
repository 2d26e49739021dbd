// libFuzzer target: the parser's load path as the mail core drives it. Every
// input is loaded, every getter asked, every part saved into a scratch folder
// and the HTML page made with its inline images written.

#include "ScratchFolder.h"
#include "parse/CMimeParse.h"

#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string g_folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char pattern[] = "/tmp/quarlen-fuzz-XXXXXX";
    const char *made = ::mkdtemp(pattern);
    if (!made)
        std::abort();
    g_folder = made;
    ::setenv("XDG_DATA_HOME", g_folder.c_str(), 1); // the parser's temp-image folder lives there
    g_folder += "/work";
    QDir().mkpath(QString::fromStdString(g_folder));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    mimeparse::CMimeParse parser;
    parser.setWorkPath(g_folder);
    parser.loadText(std::string(reinterpret_cast<const char *>(data), size));

    stString text;
    stAddress address;
    std::list<stAddress> addresses;
    std::list<stMimePart> parts;
    stMeetingInfo meeting;
    int date[6];
    bool flag = false;
    std::string value;
    parser.getSubject(text);
    parser.getFrom(address);
    parser.getTo(addresses);
    parser.getCc(addresses);
    parser.getBcc(addresses);
    parser.getDate(date);
    parser.getPlainText(text);
    // Never more text than the message holds: each byte gives at most one
    // character of up to 3 UTF-8 bytes (4 for a 4-byte GB18030 sequence).
    if (text.text.size() > 3 * size + 4)
        std::abort();
    parser.getHtmlText(text, true);
    parser.getInlineParts(parts);
    parser.getMeetingInfo(meeting);
    parser.hasAttachment(flag);
    parser.getPcFlag(value);
    parser.getExtendFlag1();
    parser.getExtendFlag2();
    parser.getHeaderField("Content-Type", value);
    parser.getAttachments(parts);
    for (const stMimePart &part : parts) {
        bool saved = false;
        parser.saveAttachment(part, stString{g_folder + "/" + part.name, part.charset}, saved);
    }
    parser.release();
    ClearScratchFolder(g_folder);
    return 0;
}
