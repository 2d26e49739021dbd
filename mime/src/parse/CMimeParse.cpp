#include "parse/CMimeParse.h"

#include "codec/MimeUtils.h"
#include "codec/TransferCodec.h"
#include "parse/Guarded.h"
#include "textcodec/AddressList.h"
#include "textcodec/HeaderDecoder.h"
#include "textcodec/TextHelpers.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <chrono>
#include <cstdio>
#include <mutex>

using namespace quarlen;
using namespace textcodec;

namespace mimeparse {

namespace {

const size_t kHeaderDecodeBytes = 10239;
const char kNoSubject[] = "无主题";


std::string TrimBlanks(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string DecodeOrConvert(const std::string &text)
{
    std::string decoded = DecodeMimeHeader(text, kHeaderDecodeBytes);
    return decoded.empty() ? AnsiToUtf8(text) : decoded;
}

long long TickMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::string GetTempImageFolder()
{
    // Looked up and made once per process (tried again while it fails): a
    // parser is made for every stored or shown mail.
    static std::mutex lock;
    static std::string made;
    std::lock_guard<std::mutex> hold(lock);
    if (!made.empty())
        return made;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::string();
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString folder = base + QStringLiteral("/Orvana/TempImage");
    if (!QDir().mkpath(folder))
        return std::string();
    made = folder.toStdString();
    return made;
}

ParseLimits CMimeParse::limits()
{
    ParseLimits l;
    l.maxParts = 5000;
    l.maxDepth = 32;
    l.maxFields = 1000;
    return l;
}

CMimeParse::CMimeParse() = default;

// Most messages are parsed for their fields only and never write a file: the
// temp-image folder is looked up and made on the first use of the work path.
const std::string &CMimeParse::workPath()
{
    if (!m_workPathKnown) {
        m_workPathKnown = true;
        const std::string folder = GetTempImageFolder();
        if (!folder.empty())
            m_workPath = folder + '/';
    }
    return m_workPath;
}

CMimeParse::~CMimeParse()
{
    clearDecoded();
}

void CMimeParse::setWorkPath(std::string folder)
{
    Guarded([&] {
        if (folder.empty())
            return;
        if (folder.back() != '/')
            folder += '/';
        m_workPath = folder;
        m_workPathKnown = true;
    });
}

void CMimeParse::getWorkPath(std::string &folder)
{
    Guarded([&] { folder = workPath(); });
}

// Loading. The structure is read by the library's own bounded MimeEntity, not
// by mimetic's entity tree: mimetic loads nested parts by recursion with no
// bound on depth (50,000 nested multiparts, a 3 MB message, overflow the
// stack), on the number of parts or on size, leaves a part without
// Content-Type untyped instead of text/plain, and its base64 decoder misreads
// damaged input. Stored mail is untrusted, so every step here is bounded.
void CMimeParse::parseSource()
{
    m_tree.reset();
    m_walked = false;
    if (m_source.size() > kMaxMessageBytes)
        m_source.resize(kMaxMessageBytes);
    if (m_source.empty())
        return;
    m_tree = MimeEntity::parse(m_source, limits());
    readHeaderFields();
    m_embedded.clear();
    int counter = 0;
    extractEmbeddedMessages(*m_tree, counter);
}

void CMimeParse::loadFile(std::string path)
{
    Guarded([&] {
        const long long begin = TickMilliseconds();
        std::printf("begin:%lld\n", begin);
        // Only a readable regular file is read: a folder, a FIFO or a device
        // (picked in a dialog, dropped on the window) leaves the parser empty
        // at once. A longer message is read as far as the bound.
        std::string text;
        if (!ReadFileHead(path, text, kMaxMessageBytes))
            return;
        m_source = std::move(text);
        parseSource();
        std::printf("load:%lld\n", TickMilliseconds() - begin);
    });
}

void CMimeParse::loadText(const std::string &text)
{
    Guarded([&] {
        try {
            m_source = text.size() > kMaxMessageBytes ? text.substr(0, kMaxMessageBytes) : text;
            parseSource();
        } catch (...) {
            m_tree.reset();
            m_source.clear();
        }
    });
}

void CMimeParse::readHeaderFields()
{
    if (!m_tree || m_tree->fields().empty())
        return;
    static const std::string none;
    const auto field = [this](const char *name) -> const std::string & {
        const std::string *found = m_tree->field(name);
        return found ? *found : none;
    };

    if (const std::string &subject = field("subject"); !subject.empty()) {
        m_subject.text = DecodeOrConvert(subject);
        m_subject.charset = "UTF-8";
    }

    parseAddressList(field("From"), m_fromList);
    if (!m_fromList.empty())
        m_from = m_fromList.front();
    parseAddressList(field("To"), m_to);
    parseAddressList(field("Cc"), m_cc);
    parseAddressList(field("Bcc"), m_bcc);

    if (CompareIgnoreCase(field("X-Has-Attach"), "yes") == 0)
        m_hasAttachment = true;

    const std::string &extendFlag = field("X-ExtendFlag");
    m_extendFlag1 = m_extendFlag2 = false;
    if (extendFlag.size() > 5) {
        m_extendFlag1 = extendFlag[0] == '1';
        m_extendFlag2 = extendFlag[1] == '1';
    }

    m_pcFlag = field("x-PcFlag");

    // As declared: a header fetched without its body still has the flag.
    if (CompareIgnoreCase(m_tree->declaredType(), "multipart") == 0 &&
        CompareIgnoreCase(m_tree->declaredSubtype(), "mixed") == 0)
        m_hasAttachment = true;

    m_mailer = field("x-mailer");
}

// Each piece is read by the project's one address reader (quoted names, comments,
// groups, angle addresses); the name a person is shown falls back on the
// address's mailbox part.
void CMimeParse::parseAddressList(const std::string &value, std::list<stAddress> &list)
{
    for (const MailboxAddress &mailbox : ParseAddressList(value))
        list.push_back(stAddress{ShownName(mailbox), mailbox.address, "UTF-8"});
}

void CMimeParse::getSubject(stString &subject)
{
    Guarded([&] {
        if (m_subject.text.empty()) {
            m_subject.text = kNoSubject;
            m_subject.charset = "UTF-8";
        }
        subject = m_subject;
    });
}

void CMimeParse::getFrom(stAddress &from)
{
    Guarded([&] { from = m_from; });
}

void CMimeParse::getTo(std::list<stAddress> &to)
{
    Guarded([&] { to = m_to; });
}

void CMimeParse::getCc(std::list<stAddress> &cc)
{
    Guarded([&] { cc = m_cc; });
}

void CMimeParse::getBcc(std::list<stAddress> &bcc)
{
    Guarded([&] { bcc = m_bcc; });
}

void CMimeParse::getHeaderField(const std::string &name, std::string &value)
{
    Guarded([&] {
        value.clear();
        if (!m_tree)
            return;
        if (const std::string *found = m_tree->field(name))
            value = *found;
    });
}

void CMimeParse::hasAttachment(bool &has)
{
    has = m_hasAttachment;
}

void CMimeParse::getPcFlag(std::string &flag)
{
    Guarded([&] { flag = m_pcFlag; });
}

bool CMimeParse::getExtendFlag1()
{
    return m_extendFlag1;
}

bool CMimeParse::getExtendFlag2()
{
    return m_extendFlag2;
}

void CMimeParse::getDate(int (&date)[6])
{
    Guarded([&] {
        // The newest Received line tells when the mail arrived; the Date field
        // (the sender's clock) serves when there is none or it cannot be read.
        std::string received, dateField;
        getHeaderField("Received", received);
        getHeaderField("date", dateField);
        MailDate parsed;
        bool found = false;
        if (!received.empty()) {
            const size_t semicolon = received.rfind(';');
            if (semicolon != std::string::npos)
                found = TryParseMailDate(TrimBlanks(received.substr(semicolon + 1)), parsed);
        }
        if (!found)
            found = TryParseMailDate(TrimBlanks(dateField), parsed);
        if (!found)
            parsed = GetLocalDateTime();
        for (int i = 0; i < 6; ++i)
            date[i] = parsed.field[i];
    });
}

void CMimeParse::clearDecoded()
{
    m_plainText.clear();
    m_htmlText.clear();
    m_fallbackHtml.clear();
    m_htmlSeen = false;
    m_to.clear();
    m_cc.clear();
    m_bcc.clear();
    m_inline.clear();
    m_attachments.clear();
}

void CMimeParse::release()
{
    Guarded([&] {
        clearDecoded();
        m_tree.reset();
        std::string().swap(m_source);
        m_walked = false;
    });
}

void CMimeParse::ensureWalked()
{
    if (m_walked || !m_tree)
        return;
    m_walked = true;
    walkEntities(*m_tree, 3);
    if (m_htmlText.empty() && !m_fallbackHtml.empty()) {
        m_htmlText.swap(m_fallbackHtml);
        m_htmlCharset = "UTF-8";
    }
}

void CMimeParse::walkEntities(const MimeEntity &entity, int level)
{
    if (level & 1)
        collectTexts(entity);
    if (level & 2)
        collectParts(entity);
    for (const auto &child : entity.children())
        walkEntities(*child, level);
}

} // namespace mimeparse
