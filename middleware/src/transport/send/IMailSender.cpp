// The send facade: draft setters, saving and sending drafts, building the
// message texts and the IMAP copy commands.

#include "kelvane/IMailSender.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "store/CMailTextCache.h"
#include "store/MailWorkFiles.h"
#include "transport/MailListCalls.h"
#include "transport/send/CSendMail.h"
#include "transport/send/DraftPictureFolders.h"
#include "transport/send/SendServices.h"

#include "base/CTrans.h"
#include "base/LogInit.h"
#include "base/MailFlags.h"
#include "quarlen/IMimePackage.h"
#include "quarlen/IMimeParse.h"
#include "quarlen/MimeRecords.h"
#include "textcodec/ByteCodecs.h"
#include "textcodec/ImapUtf7.h"
#include "textcodec/TextHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

CCMIStorage *Store()
{
    return CCMIStorage::getInstance();
}

// Into the account's drafts folder; without one the draft stays where it is,
// which the log says.
void MoveToDrafts(int account, int id)
{
    if (Store()->Save_Draft_Of_Send(static_cast<unsigned>(account), static_cast<unsigned>(id), FOLDER_TYPE_DRAFTS) == -1)
        mail_storage_log.error("mail %d is not moved to the drafts folder of account %d", id, account);
}

std::string Utf8(const QString &text)
{
    return CTrans::QString2StdString(text);
}

std::list<std::string> Utf8List(const QList<QString> &list)
{
    const std::vector<std::string> converted = CTrans::QList2List(list);
    return std::list<std::string>(converted.begin(), converted.end());
}

struct PackageFree {
    void operator()(IMimePackage *package) const { destroyMimePackage(package); }
};

struct ParserFree {
    void operator()(IMimeParse *parser) const { destroyIMimeParse(parser); }
};

// True when a draft's content is a whole message built by the sender (a saved draft, or one
// that a send left in drafts) rather than the HTML the composer set: its header block holds
// the sender's own x-PcFlag. HTML never opens with a block of header fields.
bool IsBuiltMessage(const std::string &content)
{
    size_t at = 0;
    bool flagged = false;
    while (at < content.size()) {
        size_t end = content.find('\n', at);
        if (end == std::string::npos)
            return false; // no end of the header block
        std::string line = content.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        at = end + 1;
        if (line.empty())
            return flagged;
        if (line[0] == ' ' || line[0] == '\t')
            continue; // a folded line
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        for (size_t i = 0; i < colon; ++i)
            if (line[i] <= ' ' || line[i] > '~')
                return false;
        if (CTrans::toLower(line.substr(0, colon)) == "x-pcflag")
            flagged = true;
    }
    return false;
}

// One header field of a message ("" when it has none), unfolded and trimmed.
std::string HeaderField(const std::string &message, const std::string &name)
{
    std::unique_ptr<IMimeParse, ParserFree> parser(createIMimeParse());
    if (!parser)
        return std::string();
    parser->loadText(message);
    std::string value;
    parser->getHeaderField(name, value);
    const size_t first = value.find_first_not_of(" \t\r\n");
    const size_t last = value.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
}

// The folder inside a send's own folder that takes its attachments, apart from its
// pictures; "" when it cannot be made.
QString AttachmentFolderOf(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("attachments"));
    return QDir().mkpath(path) ? path : QString();
}

// The HTML of a draft's built message, its inline pictures written under their own names
// into a new folder of their own (`pictures`), from where the send packs them again. An
// attachment whose file is gone (a copy written out for the writer and removed since) is
// written there again from the message's part of its name.
std::string ComposedHtml(const std::string &message, int mailId, std::shared_ptr<const QTemporaryDir> &pictures,
                         std::list<std::string> &attachments)
{
    std::unique_ptr<IMimeParse, ParserFree> parser(createIMimeParse());
    if (!parser)
        return std::string();
    std::string work;
    parser->getWorkPath(work);
    pictures = NewDraftPictureFolder(work, mailId);
    if (pictures)
        parser->setWorkPath(pictures->path().toStdString());
    parser->loadText(message);
    stString part;
    parser->getHtmlText(part, true);
    if (!pictures)
        return part.text;
    std::list<stMimePart> parts;
    QString into;
    for (std::string &attachment : attachments) {
        if (QFileInfo(QString::fromStdString(attachment)).isFile())
            continue;
        if (parts.empty())
            parser->getAttachments(parts);
        const std::string name = textcodec::SafeFileName(attachment.substr(attachment.find_last_of('/') + 1), "attachment");
        const auto found = std::find_if(parts.begin(), parts.end(), [&](const stMimePart &p) { return p.name == name; });
        if (found == parts.end() || (into.isEmpty() && (into = AttachmentFolderOf(*pictures)).isEmpty()))
            continue;
        const std::string path = (into + QLatin1Char('/')).toStdString() + name;
        bool saved = false;
        parser->saveAttachment(*found, stString{path, found->charset}, saved);
        if (saved)
            attachment = path;
        parts.erase(found); // two rows of one name take two parts
    }
    return part.text;
}

// The content ids of the inline pictures of a draft's built message; none for the HTML the
// writer set.
std::set<std::string> PictureIdsOf(const std::string &content)
{
    std::set<std::string> ids;
    if (!IsBuiltMessage(content))
        return ids;
    std::unique_ptr<IMimeParse, ParserFree> parser(createIMimeParse());
    if (!parser)
        return ids;
    parser->loadText(content);
    std::list<stMimePart> parts;
    parser->getInlineParts(parts);
    for (const stMimePart &part : parts)
        if (!part.contentId.empty())
            ids.insert(part.contentId);
    return ids;
}

// A file URL of an absolute path that any HTML attribute holds as written.
std::string FileUrlOf(const QString &path)
{
    std::string url = "file://";
    for (const unsigned char c : path.toUtf8()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-'
            || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += textcodec::HexDigit(c >> 4);
            url += textcodec::HexDigit(c & 0x0F);
        }
    }
    return url;
}

// The local path a file URL names (host empty or "localhost"), or "".
QString LocalFileOf(const std::string &value)
{
    const std::string url = QByteArray::fromStdString(value).replace("&amp;", "&").toStdString();
    if (url.size() < 5 || QString::fromStdString(url.substr(0, 5)).compare(QLatin1String("file:"), Qt::CaseInsensitive))
        return QString();
    std::string rest = url.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        rest = rest.substr(2);
        const size_t slash = rest.find('/');
        const QString host = QString::fromStdString(rest.substr(0, slash));
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return QString();
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    const std::string path = textcodec::PercentDecode(rest.substr(0, rest.find_first_of("?#")));
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return QString();
    return QString::fromStdString(path);
}

// True when `path` is a file directly in the work folder `work`: what the reader or the
// writer wrote out there, never a file of the person's elsewhere.
bool InWorkFolder(const QString &path, const QString &work)
{
    const QFileInfo file(path);
    return file.isFile() && QDir::cleanPath(file.absolutePath()) == work;
}

// A file URL in an HTML text: where it stands and the local path it names.
struct FileUrlAt {
    size_t start, end;
    QString path;
};

// The file URLs of local paths in an HTML text, in order. A URL ends where an attribute value
// or CSS url() ends, or at "&quot;".
std::vector<FileUrlAt> FileUrlsOf(const std::string &html)
{
    static const char kEnd[] = "\"'()<> \t\r\n\\";
    std::vector<FileUrlAt> urls;
    std::string lower(html.size(), '\0');
    std::transform(html.begin(), html.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    });
    for (size_t pos = 0; (pos = lower.find("file:", pos)) != std::string::npos;) {
        size_t end = html.find_first_of(kEnd, pos);
        if (end == std::string::npos)
            end = html.size();
        const size_t quote = html.find("&quot;", pos);
        if (quote < end)
            end = quote;
        QString path = LocalFileOf(html.substr(pos, end - pos));
        if (!path.isEmpty())
            urls.push_back({pos, end, std::move(path)});
        pos = end;
    }
    return urls;
}

// The HTML a send packs, its pictures taken out of the parser's work folder. The reader and
// the writer show a mail's pictures from files they write there, and a draft shown (or opened)
// and then sent hands the send that HTML: each such picture moves into the send's own folder
// (`pictures`), which goes with its record when the send ends, so the send leaves none of them
// behind. `taken` holds what moved already (a path in the work folder, its new path).
std::string TakeWorkFolderPictures(const std::string &html, const std::string &workPath, int mailId,
                                   std::shared_ptr<const QTemporaryDir> &pictures,
                                   std::map<QString, QString> &taken)
{
    const QString work = QDir::cleanPath(QString::fromStdString(workPath));
    std::string out;
    size_t copied = 0;
    for (const FileUrlAt &url : FileUrlsOf(html)) {
        auto found = taken.find(url.path);
        if (found == taken.end()) {
            if (!InWorkFolder(url.path, work))
                continue;
            if (!pictures && !(pictures = NewDraftPictureFolder(workPath, mailId)))
                return html;
            const QString destination = pictures->filePath(QFileInfo(url.path).fileName());
            if (!QFile::rename(url.path, destination))
                continue;
            found = taken.emplace(url.path, destination).first;
        }
        out.append(html, copied, url.start - copied);
        out += FileUrlOf(found->second);
        copied = url.end;
    }
    if (copied == 0)
        return html;
    out.append(html, copied, std::string::npos);
    return out;
}

// The MIME parser's work folder, where the reader writes a mail's pictures and the mail
// facade its attachment copies; empty where no parser answers.
std::string ParserWorkPath()
{
    std::unique_ptr<IMimeParse, ParserFree> parser(createIMimeParse());
    std::string workPath;
    if (parser)
        parser->getWorkPath(workPath);
    return workPath;
}

// Takes out of the work folder what the send of `record` uses from there: its attachment
// files (copies the reader wrote out for a forward or for a draft opened again) and the
// pictures its HTML names. They move into the send's own folder, which goes with the record
// when the send ends. True when a picture moved (the HTML names it elsewhere now).
bool TakeWorkFolderFiles(Send_MailInfo_Tag &record)
{
    const std::string workPath = ParserWorkPath();
    if (workPath.empty())
        return false;
    const QString work = QDir::cleanPath(QString::fromStdString(workPath));
    std::map<QString, QString> taken;
    QString into;
    for (std::string &attachment : record.vecAttach) {
        const QString path = QString::fromStdString(attachment);
        if (!InWorkFolder(path, work))
            continue;
        if (into.isEmpty()) {
            if (!record.pictures && !(record.pictures = NewDraftPictureFolder(workPath, record.iMailID)))
                return false;
            if ((into = AttachmentFolderOf(*record.pictures)).isEmpty())
                break;
        }
        const QString destination = into + QLatin1Char('/') + QFileInfo(path).fileName();
        if (!QFile::rename(path, destination))
            continue;
        taken.emplace(path, destination);
        attachment = destination.toStdString();
    }
    const size_t attachments = taken.size();
    record.sHtml = TakeWorkFolderPictures(record.sHtml, workPath, record.iMailID, record.pictures, taken);
    return taken.size() > attachments;
}

// Removes from the work folder the pictures the reader wrote for earlier showings of the mail
// `record` sends that its send no longer uses (taken out of the draft). Whose a file there is
// the name alone cannot say: the reader takes a picture's plain name ("pic.png") when it is
// free, and names it after its content id and its own name when not ("_Orvana@12_pic.png"
// for <Orvana@12>, from the ids the draft's messages held, `ids`). So what goes is what the
// reader recorded for this mail, and the files whose names begin with one of its ids; never
// one the sent HTML or an attachment names, nor one a showing of another mail recorded too
// (it shows that mail's picture). The mail's record is dropped. True when any went.
bool RemoveShownPictures(const Send_MailInfo_Tag &record, const std::set<std::string> &ids)
{
    const std::set<std::string> shown = MailWorkFiles::instance().take(record.iMailID);
    if (ids.empty() && shown.empty())
        return false;
    const std::string workPath = ParserWorkPath();
    if (workPath.empty())
        return false;
    const QString work = QDir::cleanPath(QString::fromStdString(workPath));
    std::set<QString> candidates;
    for (const std::string &path : shown)
        candidates.insert(QDir::cleanPath(QString::fromStdString(path)));
    std::vector<std::string> prefixes;
    for (const std::string &id : ids) {
        // Only an id in angle brackets ends in a character of its own in the name.
        const size_t last = id.find_last_not_of(" \t\r\n");
        if (last == std::string::npos || id[last] != '>')
            continue;
        const std::string prefix = textcodec::SafeFileName(id.substr(0, last + 1), std::string());
        if (prefix.size() > 2 && prefix.back() == '_')
            prefixes.push_back(prefix);
    }
    const QDir folder(work);
    if (!prefixes.empty())
        for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const std::string file = name.toStdString();
            for (const std::string &prefix : prefixes)
                if (file.size() > prefix.size() && file.compare(0, prefix.size(), prefix) == 0) {
                    candidates.insert(QDir::cleanPath(folder.filePath(name)));
                    break;
                }
        }
    for (const FileUrlAt &url : FileUrlsOf(record.sHtml))
        candidates.erase(QDir::cleanPath(url.path));
    for (const std::string &attachment : record.vecAttach)
        candidates.erase(QDir::cleanPath(QString::fromStdString(attachment)));
    bool removed = false;
    for (const QString &path : candidates)
        if (InWorkFolder(path, work) && !MailWorkFiles::instance().recorded(path.toStdString()))
            removed = QFile::remove(path) || removed;
    return removed;
}

} // namespace

IMailSender *IMailSender::m_pInstance = nullptr;

IMailSender *IMailSender::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new IMailSender;
    return m_pInstance;
}

IMailSender::IMailSender() = default;

IMailSender::~IMailSender()
{
    // The worker is joined before the engine goes.
    m_pEngine.reset();
    if (m_pInstance == this)
        m_pInstance = nullptr;
}

CSendMail *IMailSender::engine()
{
    std::call_once(m_engineOnce, [this] { m_pEngine = std::make_unique<CSendMail>(); });
    return m_pEngine.get();
}

// ---- Draft setters ---------------------------------------------------------------

int IMailSender::New()
{
    return Store()->aEmptyMail();
}

int IMailSender::dropUnused(int id)
{
    return id > 0 && Store()->deleteEmptyMail(static_cast<unsigned>(id)) ? 0 : -1;
}

int IMailSender::setGroupSingleSend(int id, bool on)
{
    return Store()->setGroupSingleSend(static_cast<unsigned>(id), on);
}

int IMailSender::setEncryptedSend(int id, bool on)
{
    return Store()->setEncryptedSend(static_cast<unsigned>(id), on);
}

int IMailSender::setEncryptedPwd(int id, const QString &password)
{
    return Store()->setEncryptedPwd(static_cast<unsigned>(id), Utf8(password));
}

int IMailSender::setSender(int id, const QString &sender)
{
    return Store()->setSender(static_cast<unsigned>(id), Utf8(sender));
}

int IMailSender::setSubject(int id, const QString &subject)
{
    return Store()->setSubject(static_cast<unsigned>(id), Utf8(subject));
}

int IMailSender::setCurrentTime(int id)
{
    return Store()->setTime(static_cast<unsigned>(id), QDateTime::currentDateTime());
}

int IMailSender::setRecipients(int id, const QList<QString> &to)
{
    return Store()->setRecipients(static_cast<unsigned>(id), Utf8List(to));
}

int IMailSender::setCCRecipients(int id, const QList<QString> &cc)
{
    return Store()->setCcRecipients(static_cast<unsigned>(id), Utf8List(cc));
}

int IMailSender::setBccRecipients(int id, const QList<QString> &bcc)
{
    return Store()->setBccRecipients(static_cast<unsigned>(id), Utf8List(bcc));
}

int IMailSender::addAttachment(int id, const QString &path)
{
    return Store()->addAttachment2Mail(static_cast<unsigned>(id), path);
}

int IMailSender::deleteAllAttachment(int id)
{
    return Store()->deleteAllAttachment(static_cast<unsigned>(id));
}

int IMailSender::deleteAttachment(int id, const QString &name)
{
    return Store()->deleteAttachment(static_cast<unsigned>(id), Utf8(name));
}

int IMailSender::renameAttachment(int id, const QString &oldName, const QString &newName)
{
    return Store()->renameAttachment(static_cast<unsigned>(id), Utf8(oldName), Utf8(newName));
}

int IMailSender::setHtmlText(int id, const QString &html)
{
    rememberPictureIds(id);
    const std::string text = Utf8(html);
    SetTextBuffer(static_cast<unsigned>(id), text);
    return Store()->writeMailContent(static_cast<unsigned>(id), text);
}

int IMailSender::setPlainText(int, const QString &)
{
    return -1;
}

int IMailSender::setInReplyTo(int id, int originalId)
{
    std::string original;
    Store()->readMailContent(static_cast<unsigned>(originalId), original);
    const std::string messageId = HeaderField(original, "Message-ID");
    if (messageId.empty())
        return -1;
    std::string references = HeaderField(original, "References");
    references = references.empty() ? messageId : references + " " + messageId;
    std::lock_guard<std::mutex> lock(m_repliesMutex);
    m_replies[id] = {messageId, references};
    return 0;
}

bool IMailSender::SetTextBuffer(unsigned id, const std::string &html)
{
    CMailTextCache::instance()->put(static_cast<int>(id), QString(), QByteArray::fromStdString(html));
    return true;
}

bool IMailSender::SetSize(unsigned id, unsigned size)
{
    return Store()->setSize(id, size) != 0;
}

void IMailSender::addNotify(NotifyFunc callback, void *)
{
    m_pNotify = callback;
}

int IMailSender::addAttachNameList(int id)
{
    std::list<std::string> names;
    Store()->getAttachmentName(static_cast<unsigned>(id), names);
    if (names.empty())
        return 0;
    std::string text;
    for (const std::string &name : names)
        text += name + "|";
    Store()->SetMailStatus(static_cast<unsigned>(id), MAIL_FIELD_ATTACH_NAME, text);
    return 0;
}

int IMailSender::getHtmlText(std::string mime, std::string &html)
{
    std::unique_ptr<IMimeParse, ParserFree> parser(createIMimeParse());
    if (!parser)
        return 1;
    parser->loadText(mime);
    stString part;
    parser->getHtmlText(part, true);
    html = part.text;
    return 1;
}

// ---- Drafts and sending ----------------------------------------------------------

int IMailSender::SaveAsDraftMail(int account, int id, std::string &message)
{
    CCMIStorage *store = Store();
    const unsigned mail = static_cast<unsigned>(id);
    MoveToDrafts(account, id);
    store->setRead(mail, true);
    store->setTime(mail, QDateTime::currentDateTime());
    store->writeDraft(mail, message);
    if (const auto refreshFolder = MailList().refreshFolder)
        refreshFolder(store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_DRAFTS));
    return 1;
}

int IMailSender::saveDraft(int account, int id, std::string &html)
{
    CCMIStorage *store = Store();
    const unsigned mail = static_cast<unsigned>(id);
    rememberPictureIds(id);
    SetTextBuffer(mail, html);
    MoveToDrafts(account, id);
    Send_MailInfo_Tag record;
    makeSendMailInfo(id, record);
    record.sHtml = html;
    MailAccount info;
    if (!GetAccountInfo(account, info))
        return -1;
    SetSendMailInfoByAccountInfo(record, info);
    std::string message, pcFlag;
    int result = -1;
    // A draft whose message cannot be built keeps its stored content.
    if (MakeMailPackage(id, record, message, pcFlag, false)) {
        result = store->writeDraft(mail, message);
        store->setSize(mail, static_cast<unsigned>(message.size()));
    }
    if (result == 0 && !record.bGroupSingle) {
        // A mail that may have been delivered keeps saying so until it is sent again.
        if (store->sendStatus(mail) != kSendSending)
            store->SetMailSendStatus(mail, kSendUnsent);
        SaveMailToImap(id, static_cast<unsigned>(account), message, pcFlag, IMAP_EXECUTE_APPEND);
    }
    if (m_pNotify) {
        char success[] = "save draft success.";
        char failure[] = "save draft failed.";
        m_pNotify(32, &result, result == 0 ? success : failure);
    }
    return result;
}

int IMailSender::send(int account, int id, const QString &password, int)
{
    rememberPictureIds(id);
    Send_MailInfo_Tag record;
    makeSendMailInfo(id, record);
    record.iAccountID = account;
    record.sEncryptPwd = Utf8(password);
    engine()->createWork(account, record);
    MailAccount info;
    if (!GetAccountInfo(account, info))
        return -1;
    SetSendMailInfoByAccountInfo(record, info);
    std::string message, pcFlag;
    if (MakeMailPackage(id, record, message, pcFlag, false)) {
        SaveAsDraftMail(account, id, message);
        Store()->SetMailSendStatus(static_cast<unsigned>(id), kSendUnsent);
        // The draft now holds its pictures and attachments in its own message: the files
        // it took them from leave the work folder with the send. A text kept for showing
        // the mail that names pictures there is forgotten.
        const bool moved = TakeWorkFolderFiles(record);
        if (RemoveShownPictures(record, takePictureIds(id)) || moved)
            CMailTextCache::instance()->forget(id);
    } else {
        // The draft keeps its content, in the drafts folder, where a send
        // that fails leaves it; its HTML names its pictures where they are.
        MoveToDrafts(account, id);
    }
    Store()->setSize(static_cast<unsigned>(id), static_cast<unsigned>(message.size()));
    return SendMail(info, record) ? 0 : -1;
}

void IMailSender::rememberPictureIds(int id)
{
    std::string content;
    Store()->readMailContent(static_cast<unsigned>(id), content);
    std::set<std::string> ids = PictureIdsOf(content);
    if (ids.empty())
        return;
    std::lock_guard<std::mutex> lock(m_pictureIdsMutex);
    m_pictureIds[id].merge(ids);
}

std::set<std::string> IMailSender::takePictureIds(int id)
{
    std::lock_guard<std::mutex> lock(m_pictureIdsMutex);
    const auto found = m_pictureIds.find(id);
    if (found == m_pictureIds.end())
        return {};
    std::set<std::string> ids = std::move(found->second);
    m_pictureIds.erase(found);
    return ids;
}

int IMailSender::continueSend(int account, int id, bool encrypted)
{
    std::string password;
    if (encrypted)
        Store()->getEncryptedPwd(static_cast<unsigned>(id), password);
    return send(account, id, CTrans::StdString2QString(password), 0);
}

int IMailSender::continueSend_u(int account, int id, bool encrypted)
{
    std::string password;
    if (encrypted)
        Store()->getEncryptedPwd(static_cast<unsigned>(id), password);
    Send_MailInfo_Tag record;
    makeSendMailInfo(id, record);
    record.iAccountID = account;
    record.sEncryptPwd = password;
    engine()->createWork(account, record);
    MailAccount info;
    if (!GetAccountInfo(account, info))
        return -1;
    SetSendMailInfoByAccountInfo(record, info);
    std::string content;
    Store()->readMailContent(static_cast<unsigned>(id), content);
    if (content.empty())
        return 0;
    getHtmlText(content, record.sHtml);
    Store()->setSize(static_cast<unsigned>(id), static_cast<unsigned>(content.size()));
    return SendMail(info, record) ? 0 : -1;
}

bool IMailSender::stopCurrentSend(int workId)
{
    engine()->stopCurrent(workId);
    return true;
}

void IMailSender::shutdown()
{
    if (m_pEngine)
        m_pEngine->shutdown();
}

// ---- Building blocks -----------------------------------------------------------

void IMailSender::makeSendMailInfo(int id, Send_MailInfo_Tag &record)
{
    CCMIStorage *store = Store();
    const unsigned mail = static_cast<unsigned>(id);
    record.iMailID = id;
    record.sFrom = store->getSender(mail);
    store->getRecipients(mail, record.vecTo);
    store->getCcRecipients(mail, record.vecCc);
    store->getBccRecipients(mail, record.vecBcc);
    store->getSubject(mail, record.sSubject);
    // Sending a saved draft sends what was composed: the HTML of its stored message (its
    // inline pictures written out again to be packed), never the stored message as the HTML.
    store->getAttachmentName(mail, record.vecAttach);
    store->readMailContent(mail, record.sHtml);
    if (IsBuiltMessage(record.sHtml)) {
        // A saved reply keeps what it answers in its own message.
        record.sInReplyTo = HeaderField(record.sHtml, "In-Reply-To");
        record.sReferences = HeaderField(record.sHtml, "References");
        record.sHtml = ComposedHtml(record.sHtml, id, record.pictures, record.vecAttach);
    }
    {
        std::lock_guard<std::mutex> lock(m_repliesMutex);
        const auto reply = m_replies.find(id);
        if (reply != m_replies.end()) {
            record.sInReplyTo = reply->second.first;
            record.sReferences = reply->second.second;
        }
    }
    record.bGroupSingle = store->isGroupSingleSend(mail);
    record.bEncrypt = store->isEncryptedSend(mail);
    store->getEncryptedPwd(mail, record.sEncryptPwd);
}

bool IMailSender::GetAccountInfo(int account, MailAccount &out)
{
    SendServices *services = SendServices::instance();
    services->refreshPublicAccount(account);
    return services->account(account, out);
}

void IMailSender::SetSendMailInfoByAccountInfo(Send_MailInfo_Tag &record, const MailAccount &account)
{
    if (account.bPublic) {
        record.sSenderHeader = account.sPriMailAddr;
        record.bSenderHeader = true;
    }
    record.iAccountID = account.iID;
}

bool IMailSender::SendMail(const MailAccount &, const Send_MailInfo_Tag &record)
{
    engine()->setVerbose(true);
    return engine()->addTask(record);
}

bool IMailSender::MakeMailPackage(int id, const Send_MailInfo_Tag &record, std::string &message, std::string &pcFlag,
                                  bool forWire)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The composer would send an empty part for a file it cannot read.
    for (const std::string &path : record.vecAttach) {
        const QFileInfo file(QString::fromStdString(path));
        if (!file.isFile() || !file.isReadable()) {
            mail_storage_log.error("attachment of mail %d cannot be read", id);
            return false;
        }
    }
    std::unique_ptr<IMimePackage, PackageFree> package(createMimePackage());
    if (!package)
        return false;
    package->addHeader("MIME-Version", "1.0");
    if (record.bSenderHeader)
        package->addHeader("sender", record.sSenderHeader);
    const std::string flag = GernerateImapPCFlag(id, record.iAccountID);
    package->addHeader("x-PcFlag", flag);
    if (!forWire)
        package->addHeader("X-ExtendFlag",
                           CTrans::QString2StdString(GenerateExtendMimeFlag(record.bEncrypt, record.bGroupSingle)));
    package->addHeader("X-Mailer", "pc_ombrel 1.0");
    package->addHeader("Date", now.toString(Qt::RFC2822Date).toUtf8().toStdString());
    if (!record.sInReplyTo.empty()) {
        package->addHeader("In-Reply-To", record.sInReplyTo);
        package->addHeader("References", record.sReferences);
    }
    package->setFrom(record.sFrom, "utf-8");
    package->setTo(record.vecTo, "utf-8");
    package->setCc(record.vecCc, "utf-8");
    // Blind copies stay blind: the message on the wire names none of them
    // (they are in the envelope only); drafts and server copies keep them.
    if (!forWire)
        package->setBcc(record.vecBcc, "utf-8");
    package->setSubject(record.sSubject, "utf-8");
    package->setAttachments(record.vecAttach);
    package->setHtmlText(record.sHtml, "utf-8", "quoted-printable");
    package->build();
    package->writeMessage(message, "");
    pcFlag = flag;
    return true;
}

std::string IMailSender::GernerateImapPCFlag(int id, int account)
{
    CCMIStorage *store = Store();
    const unsigned mail = static_cast<unsigned>(id);
    std::string flag;
    const int rc = store->getPCFlag(mail, flag);
    if (rc != 0 || flag.empty()) {
        flag = GeneratePCFlag(account, id);
        if (rc == -2)
            store->addMailEx(mail, "", flag);
        else
            store->setPCFlag(mail, flag);
    }
    return flag;
}

void IMailSender::SaveMailToImap(int id, unsigned account, std::string, std::string pcFlag,
                                 IMAP_MAIL_EXECUTE_TYPE type)
{
    if (!AccountMgr::Instance()->IsImap(static_cast<int>(account)))
        return;
    MAIL_IMAP_COMMAND command;
    command.uType = static_cast<uint16_t>(type);
    command.uAccountID = account;
    command.sText = pcFlag;
    Store()->updateImapCommand({static_cast<unsigned>(id)}, command);
}

std::string IMailSender::GernerateImapServerPath(const std::string &localPath, const std::string &accountName)
{
    std::string path = localPath;
    const std::string prefix = accountName + "/";
    const size_t at = path.find(prefix);
    if (at != std::string::npos)
        path.erase(at, prefix.size());
    std::string out;
    for (const std::string &part : CTrans::StringSplit(path, "/")) {
        if (part.empty())
            continue;
        if (!out.empty())
            out += "/";
        out += part == "收件箱" ? std::string("INBOX")
                               : textcodec::EncodeImapUtf7(QString::fromUtf8(part.c_str()).toStdU16String());
    }
    return out;
}
