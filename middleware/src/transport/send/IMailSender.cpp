// The send facade: draft setters, saving and sending drafts, building the
// message texts and the IMAP copy commands.

#include "kelvane/IMailSender.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "store/CMailTextCache.h"
#include "store/MailWorkFiles.h"
#include "transport/MailListCalls.h"
#include "transport/send/CSendMail.h"
#include "transport/send/SendServices.h"

#include "base/CTrans.h"
#include "base/LogInit.h"
#include "base/MailFlags.h"
#include "quarlen/IMimePackage.h"
#include "quarlen/IMimeParse.h"
#include "quarlen/MimeRecords.h"
#include "textcodec/ByteCodecs.h"
#include "textcodec/FileUrls.h"
#include "textcodec/ImapUtf7.h"
#include "textcodec/TextHelpers.h"

#include <QCoreApplication>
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

// A folder of its own below the send's own folder, for one file the send carries under its
// own name (two files of one name from two folders each keep it); "" when none can be made.
QString NewSlot(const QTemporaryDir &folder, int &taken)
{
    const QString path = folder.filePath(QString::number(++taken));
    return QDir().mkpath(path) ? path : QString();
}

// The number of slots a send's folder holds already.
int SlotsIn(const std::shared_ptr<const QTemporaryDir> &folder)
{
    return folder ? QDir(folder->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() : 0;
}

// Points every file URL of `html` that names a file of `renamed` at the file it maps to.
std::string RenameFileUrls(const std::string &html, const std::map<QString, QString> &renamed)
{
    std::string out;
    size_t copied = 0;
    for (const textcodec::FileUrlAt &url : textcodec::FileUrlsIn(html)) {
        const auto found = renamed.find(QDir::cleanPath(QString::fromStdString(url.path)));
        if (found == renamed.end())
            continue;
        out.append(html, copied, url.start - copied);
        out += textcodec::FileUrlOfPath(found->second.toStdString());
        copied = url.end;
    }
    if (copied == 0)
        return html;
    out.append(html, copied, std::string::npos);
    return out;
}

// The HTML of a draft's built message, its inline pictures written out under their own names
// into a new folder of the send's own (`folder`), from where the send packs them again; with
// `pictures` false only the HTML, its pictures left as they are named. An attachment whose
// file is gone (a copy written out for the writer and removed since) is written there again
// from the message's part of its name.
std::string ComposedHtml(const std::string &message, int mailId, bool pictures,
                         std::shared_ptr<const QTemporaryDir> &folder, std::list<std::string> &attachments)
{
    std::unique_ptr<IMimeParse, ParserFree> parser(createIMimeParse());
    if (!parser)
        return std::string();
    const bool attachmentGone = std::any_of(attachments.begin(), attachments.end(), [](const std::string &path) {
        return !QFileInfo(QString::fromStdString(path)).isFile();
    });
    if ((pictures || attachmentGone) && !folder)
        folder = MailWorkFiles::instance().newSendFolder(mailId);
    int taken = SlotsIn(folder);
    // An empty work folder: the parts keep their own names, and what the parser writes goes with the send.
    QString into;
    if (folder && !(into = NewSlot(*folder, taken)).isEmpty())
        parser->setWorkPath(into.toStdString());
    parser->loadText(message);
    stString part;
    parser->getHtmlText(part, pictures && !into.isEmpty());
    if (!folder || !attachmentGone)
        return part.text;
    std::list<stMimePart> parts;
    parser->getAttachments(parts);
    for (std::string &attachment : attachments) {
        if (QFileInfo(QString::fromStdString(attachment)).isFile())
            continue;
        const std::string name = textcodec::SafeFileName(attachment.substr(attachment.find_last_of('/') + 1), "attachment");
        const auto found = std::find_if(parts.begin(), parts.end(), [&](const stMimePart &p) { return p.name == name; });
        QString slot;
        if (found == parts.end() || (slot = NewSlot(*folder, taken)).isEmpty())
            continue;
        const std::string path = (slot + QLatin1Char('/')).toStdString() + name;
        bool saved = false;
        parser->saveAttachment(*found, stString{path, found->charset}, saved);
        if (saved)
            attachment = path;
        parts.erase(found); // two rows of one name take two parts
    }
    return part.text;
}

// Copies into the send's own folder (made when needed) the files of the parser's work folder
// and the pictures pasted into writers that the send of `record` carries, the pictures its
// HTML names and its attachment copies,
// and points the record at the copies. The reader's showings, the writer's copies, other
// drafts, kept texts and windows may name the same files: a send takes none of them away,
// and what it carries stays its own until it ends, whatever is removed meanwhile. The
// person's own files elsewhere are read where they are. False when a copy cannot be made.
bool CopyWorkFilesAlong(Send_MailInfo_Tag &record)
{
    const QString work = MailWorkFiles::workFolder();
    if (work.isEmpty())
        return true;
    const QString below = work + QLatin1Char('/'), pasted = MailWorkFiles::pastedRoot() + QLatin1Char('/');
    const QString own = record.pictures ? QDir::cleanPath(record.pictures->path()) + QLatin1Char('/') : QString();
    int taken = SlotsIn(record.pictures);
    std::map<QString, QString> copies; // a work file -> its copy
    bool failed = false;
    // The copy of `source` when it is a work file to carry, else `source`.
    const auto carried = [&](const QString &source) {
        const QString path = QDir::cleanPath(source);
        if (failed || !(path.startsWith(below) || path.startsWith(pasted)) || (!own.isEmpty() && path.startsWith(own))
            || !QFileInfo(path).isFile())
            return path;
        const auto found = copies.find(path);
        if (found != copies.end())
            return found->second;
        QString slot;
        if ((!record.pictures && !(record.pictures = MailWorkFiles::instance().newSendFolder(record.iMailID)))
            || (slot = NewSlot(*record.pictures, taken)).isEmpty()) {
            failed = true;
            return path;
        }
        const QString copy = slot + QLatin1Char('/') + QFileInfo(path).fileName();
        if (!QFile::copy(path, copy)) {
            failed = true;
            return path;
        }
        return copies.emplace(path, copy).first->second;
    };
    for (std::string &attachment : record.vecAttach)
        attachment = carried(QString::fromStdString(attachment)).toStdString();
    for (const textcodec::FileUrlAt &url : textcodec::FileUrlsIn(record.sHtml))
        carried(QString::fromStdString(url.path));
    if (failed)
        return false;
    record.sHtml = RenameFileUrls(record.sHtml, copies);
    return true;
}

// Writes again, from the draft's stored message `stored`, the pictures whose files its HTML
// names but that are gone (`missing`), into the send's own folder, and points the HTML at
// them: a picture of the stored message that bears the file's name, where all of that name
// are the same picture. The paths none took the place of, in order.
std::list<std::string> RetakePictures(const std::string &stored, const std::list<std::string> &missing,
                                      Send_MailInfo_Tag &record)
{
    if (missing.empty() || !IsBuiltMessage(stored))
        return missing;
    std::unique_ptr<IMimeParse, ParserFree> parser(createIMimeParse());
    if (!parser || (!record.pictures && !(record.pictures = MailWorkFiles::instance().newSendFolder(record.iMailID))))
        return missing;
    int taken = SlotsIn(record.pictures);
    // An empty work folder: the parts keep their own names.
    const QString empty = NewSlot(*record.pictures, taken);
    if (empty.isEmpty())
        return missing;
    parser->setWorkPath(empty.toStdString());
    parser->loadText(stored);
    std::list<stMimePart> parts;
    parser->getInlineParts(parts);
    std::list<std::string> left;
    std::map<QString, QString> retaken;
    for (const std::string &path : missing) {
        const std::string name = textcodec::SafeFileName(path.substr(path.find_last_of('/') + 1), "image");
        const stMimePart *picture = nullptr;
        bool several = false;
        for (const stMimePart &part : parts)
            if (part.name == name) {
                several = several || (picture && part.content != picture->content);
                picture = &part;
            }
        QString slot;
        bool saved = false;
        if (picture && !several && !(slot = NewSlot(*record.pictures, taken)).isEmpty()) {
            const std::string copy = (slot + QLatin1Char('/')).toStdString() + name;
            parser->saveAttachment(*picture, stString{copy, picture->charset}, saved);
            if (saved)
                retaken.emplace(QDir::cleanPath(QString::fromStdString(path)), QString::fromStdString(copy));
        }
        if (!saved)
            left.push_back(path);
    }
    record.sHtml = RenameFileUrls(record.sHtml, retaken);
    return left;
}

// The file name a person knows a picture or attachment by.
QString FileNameOf(const std::string &path)
{
    return QFileInfo(QString::fromStdString(path)).fileName();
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
    std::lock_guard<std::mutex> lock(m_composedMutex);
    m_composed[id] = Utf8(html);
    return 0;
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
    takeComposedHtml(id); // the saved text takes the place of a text set for a send
    MoveToDrafts(account, id);
    Send_MailInfo_Tag record;
    fillSendMailInfo(id, record, &html);
    MailAccount info;
    if (!GetAccountInfo(account, info))
        return -1;
    SetSendMailInfoByAccountInfo(record, info);
    std::string message, pcFlag;
    int result = -1;
    // A picture whose file is gone is taken again from the draft's stored message; one the
    // message does not hold either stays a link, as the person's text names it.
    MissingFiles missing;
    bool built = MakeMailPackage(id, record, message, pcFlag, false, &missing);
    bool retaken = false;
    if (!built && missing.attachment.empty()) {
        std::string stored;
        store->readMailContent(mail, stored);
        retaken = RetakePictures(stored, missing.pictures, record).size() < missing.pictures.size();
        built = MakeMailPackage(id, record, message, pcFlag, false);
    }
    // The text kept for showing the draft names its pictures where they are; where one was
    // gone, the draft is shown from its message again.
    if (retaken)
        CMailTextCache::instance()->forget(id);
    else
        SetTextBuffer(mail, html);
    // A draft whose message cannot be built keeps its stored content.
    if (built) {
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

int IMailSender::send(int account, int id, const QString &password, int, QString *refusal)
{
    std::string composed;
    const bool given = takeComposedHtml(id, &composed);
    Send_MailInfo_Tag record;
    fillSendMailInfo(id, record, given ? &composed : nullptr);
    record.iAccountID = account;
    record.sEncryptPwd = Utf8(password);
    MailAccount info;
    if (!GetAccountInfo(account, info))
        return -1;
    SetSendMailInfoByAccountInfo(record, info);
    // What the send carries from the work folder is copied into its own folder, so nothing of
    // it goes when a window closes or a sweep removes what no text names any more.
    if (!CopyWorkFilesAlong(record)) {
        mail_storage_log.error("the files of mail %d could not be copied for its send", id);
        return -1;
    }
    std::string message, pcFlag;
    MissingFiles missing;
    bool retaken = false;
    if (!MakeMailPackage(id, record, message, pcFlag, false, &missing)) {
        // Never a message that names a picture by its file: a picture whose file is gone is
        // taken again from the draft's stored message, or the send stops and says which.
        std::list<std::string> left = missing.pictures;
        if (missing.attachment.empty()) {
            std::string stored;
            Store()->readMailContent(static_cast<unsigned>(id), stored);
            left = RetakePictures(stored, missing.pictures, record);
            retaken = left.size() < missing.pictures.size();
        }
        if (!left.empty() || !missing.attachment.empty() || !MakeMailPackage(id, record, message, pcFlag, false)) {
            // Nothing is stored: the draft keeps what it held, and the writer the person's text.
            if (refusal && !missing.attachment.empty())
                *refusal = QCoreApplication::translate(
                               "IMailSender", "The mail was not sent: its attachment \"%1\" cannot be read.")
                               .arg(FileNameOf(missing.attachment));
            else if (refusal && !left.empty())
                *refusal = QCoreApplication::translate("IMailSender",
                                                       "The mail was not sent: the picture \"%1\" in it cannot be "
                                                       "found. Insert the picture again or take it out, then send "
                                                       "the mail again.")
                               .arg(FileNameOf(left.front()));
            mail_storage_log.error("mail %d is not sent: its message cannot be built", id);
            return -1;
        }
    }
    engine()->createWork(account, record);
    SaveAsDraftMail(account, id, message);
    Store()->SetMailSendStatus(static_cast<unsigned>(id), kSendUnsent);
    Store()->setSize(static_cast<unsigned>(id), static_cast<unsigned>(message.size()));
    // The text set for the send is the one kept for showing the draft, where the files it
    // names are there; else the draft is shown from its message again.
    if (given && !retaken)
        SetTextBuffer(static_cast<unsigned>(id), composed);
    else if (given)
        CMailTextCache::instance()->forget(id);
    MailWorkFiles::instance().sweep();
    return SendMail(info, record) ? 0 : -1;
}

bool IMailSender::takeComposedHtml(int id, std::string *html)
{
    std::lock_guard<std::mutex> lock(m_composedMutex);
    const auto found = m_composed.find(id);
    if (found == m_composed.end())
        return false;
    if (html)
        *html = std::move(found->second);
    m_composed.erase(found);
    return true;
}

int IMailSender::continueSend(int account, int id, bool encrypted, QString *refusal)
{
    std::string password;
    if (encrypted)
        Store()->getEncryptedPwd(static_cast<unsigned>(id), password);
    return send(account, id, CTrans::StdString2QString(password), 0, refusal);
}

int IMailSender::continueSend_u(int account, int id, bool encrypted)
{
    std::string password;
    if (encrypted)
        Store()->getEncryptedPwd(static_cast<unsigned>(id), password);
    std::string content;
    Store()->readMailContent(static_cast<unsigned>(id), content);
    if (content.empty())
        return 0;
    // Its stored message's pictures are written out into the send's own folder.
    Send_MailInfo_Tag record;
    fillSendMailInfo(id, record, nullptr);
    record.iAccountID = account;
    record.sEncryptPwd = password;
    engine()->createWork(account, record);
    MailAccount info;
    if (!GetAccountInfo(account, info))
        return -1;
    SetSendMailInfoByAccountInfo(record, info);
    if (!CopyWorkFilesAlong(record))
        mail_storage_log.error("the files of mail %d could not be copied for its send", id);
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
    std::string composed;
    bool given = false;
    {
        std::lock_guard<std::mutex> lock(m_composedMutex);
        const auto found = m_composed.find(id);
        if ((given = found != m_composed.end()))
            composed = found->second;
    }
    fillSendMailInfo(id, record, given ? &composed : nullptr);
}

void IMailSender::fillSendMailInfo(int id, Send_MailInfo_Tag &record, const std::string *html)
{
    CCMIStorage *store = Store();
    const unsigned mail = static_cast<unsigned>(id);
    record.iMailID = id;
    record.sFrom = store->getSender(mail);
    store->getRecipients(mail, record.vecTo);
    store->getCcRecipients(mail, record.vecCc);
    store->getBccRecipients(mail, record.vecBcc);
    store->getSubject(mail, record.sSubject);
    // Sending a saved draft sends what was composed: the HTML given, else the HTML of its
    // stored message (its inline pictures written out again to be packed), never the stored
    // message as the HTML.
    store->getAttachmentName(mail, record.vecAttach);
    std::string stored;
    store->readMailContent(mail, stored);
    if (IsBuiltMessage(stored)) {
        // A saved reply keeps what it answers in its own message.
        record.sInReplyTo = HeaderField(stored, "In-Reply-To");
        record.sReferences = HeaderField(stored, "References");
        record.sHtml = ComposedHtml(stored, id, !html, record.pictures, record.vecAttach);
    } else {
        record.sHtml = std::move(stored);
    }
    if (html)
        record.sHtml = *html;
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
                                  bool forWire, MissingFiles *missing)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The composer would send an empty part for a file it cannot read.
    for (const std::string &path : record.vecAttach) {
        const QFileInfo file(QString::fromStdString(path));
        if (!file.isFile() || !file.isReadable()) {
            mail_storage_log.error("attachment of mail %d cannot be read", id);
            if (missing)
                missing->attachment = path;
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
    // What the reader wrote there for a mail goes as parts wherever the mail's text names it,
    // and no other address of a file of this computer goes out.
    package->setLocalFiles(MailWorkFiles::workFolder().toStdString(), forWire);
    package->setHtmlText(record.sHtml, "utf-8", "quoted-printable");
    // A picture the composer cannot read would stay a link to a file of this computer.
    if (forWire || missing) {
        std::list<std::string> unread;
        package->getUnreadPictures(unread);
        if (!unread.empty()) {
            mail_storage_log.error("a picture of mail %d cannot be read", id);
            if (missing)
                missing->pictures = std::move(unread);
            return false;
        }
    }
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
