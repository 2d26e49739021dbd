// The mail facade: one mail's fields, body, attachments and .eml files.

#include "kelvane/IMail.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/CTagMail.h"
#include "kelvane/IMailList.h"
#include "mail/AttachmentPath.h"
#include "store/CMailTextCache.h"
#include "mail/EmlFileName.h"
#include "store/FileUtil.h"
#include "store/MailWorkFiles.h"
#include "transport/imap/CReadMailThreadMgr.h"

#include "base/CTrans.h"
#include "quarlen/IMimeParse.h"
#include "textcodec/AddressList.h"
#include "textcodec/TextHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <iterator>
#include <list>
#include <map>
#include <mutex>

namespace {

// Returns a parser through destroyIMimeParse, the counterpart of createIMimeParse, instead of a
// plain delete. unique_ptr skips the deleter for a null pointer, so the early returns after a
// failed creation need no cleanup.
struct ParserDeleter {
    void operator()(IMimeParse *parser) const { destroyIMimeParse(parser); }
};
using Parser = std::unique_ptr<IMimeParse, ParserDeleter>;

// The text after the last "/", else after the last "\"; the name itself
// when it has neither.
std::string BaseName(const std::string &name)
{
    // A "/" wins over a "\" wherever they stand: "C:\tmp\a.txt" gives "a.txt", but "x/c\d.txt"
    // gives "c\d.txt". A name that ends in its separator gives an empty string.
    size_t cut = name.rfind('/');
    if (cut == std::string::npos)
        cut = name.rfind('\\');
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// The key by which an attachment row is matched to a message part. Just the row's name goes
// through here; it is then compared with the part's name as the parser delivers it, so a change to
// this form can break the match in both GetAttachment methods.
std::string NormalisedBaseName(const std::string &name)
{
    std::string base = BaseName(name);
    IMail::ReplaceIllegalChar(base);
    return base;
}

// One attachment part written by WriteAllParts.
struct SavedPart {
    std::string path;
    std::string name;  // the part's own name
    // As the parser reports it; compared with the row's uAttachmentSize to tell parts of one name
    // apart.
    unsigned size = 0;
};

// Writes every attachment part of the message into the parser's work
// folder, each under a name of its own. The outcome of the last part tried;
// false when none was.
bool WriteAllParts(const std::string &text, std::vector<SavedPart> &saved)
{
    Parser parser(createIMimeParse());
    if (!parser)
        return false;
    std::string workFolder;
    parser->getWorkPath(workFolder);
    if (workFolder.empty())
        return false;
    parser->loadText(text);
    std::list<stMimePart> parts;
    parser->getAttachments(parts);
    bool result = false;
    std::map<std::string, int> copies;
    for (const stMimePart &part : parts) {
        // Skipped before the counter below moves, so an empty part uses up no copy number and
        // leaves the result of the part before it standing.
        if (part.content.empty())
            continue;
        // The counter starts at 0 for a new name, so the first "a.pdf" asks for copy 0 and the
        // second for copy 1. It advances even if the write then fails, so a later part does not
        // reuse that number.
        const std::string path = PathInWorkFolder(workFolder, part.name, copies[part.name]++);
        bool ok = false;
        // Without a path nothing is written and ok stays false, which counts the part as failed.
        if (!path.empty())
            parser->saveAttachment(part, stString{path, part.charset}, ok);
        if (ok)
            saved.push_back({path, part.name, static_cast<unsigned>(part.size)});
        result = ok;
    }
    return result;
}

} // namespace

IMail *IMail::m_pInstance = nullptr;

namespace {
// Guards m_pInstance for both instance() and stopBodyThreads(), which is why it stands outside
// either function.
std::mutex g_creation;
}

// Creates the facade on first use. The test and the creation share one lock, so two threads
// calling at once cannot build two facades.
IMail *IMail::instance()
{
    std::lock_guard<std::mutex> lock(g_creation);
    if (!m_pInstance)
        m_pInstance = new IMail(std::make_unique<CReadMailThreadMgr>());
    return m_pInstance;
}

// Reads the pointer directly instead of calling instance(), so stopping does not create a facade,
// with its thread manager, when none was in use.
void IMail::stopBodyThreads()
{
    IMail *mail = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_creation);
        // Copied under the lock but used after it is released: stopAll() then runs without holding
        // the mutex, and a thread that calls instance() in the meantime is not blocked by it.
        mail = m_pInstance;
    }
    if (mail)
        mail->m_readMgr->stopAll();
}

IMail::IMail(std::unique_ptr<CReadMailThreadMgr> readMgr) : m_readMgr(std::move(readMgr)) {}

// Defined here because unique_ptr needs the complete CReadMailThreadMgr to delete it, and this
// file includes its header.
IMail::~IMail() = default;

CCMIStorage *IMail::store() const
{
    return CCMIStorage::getInstance();
}

void IMail::ReplaceIllegalChar(std::string &name)
{
    textcodec::SanitizeFileName(name);
}

// ---- Fields and flags ---------------------------------------------------------

bool IMail::IsMailID(int id)
{
    // Zero and negative numbers are not mail ids; listFields and headerFields apply the same limit
    // before they ask the store.
    return id > 0;
}

bool IMail::isDraft(int id)
{
    return getMailFolderType(id) == FOLDER_TYPE_DRAFTS;
}

bool IMail::isSpam(int id)
{
    return getMailFolderType(id) == FOLDER_TYPE_SPAM;
}

// Goes from the mail to its folder and from the folder to its type; the second lookup runs only if
// the first succeeded. A failure of either gives 0, the value isDraft and isSpam then compare with
// their folder type.
int IMail::getMailFolderType(int id)
{
    unsigned folder = 0;
    int type = 0;
    if (store()->getFolderId(static_cast<unsigned>(id), folder) != 0 || store()->getFolderType(folder, type) != 0)
        return 0;
    return type;
}

int IMail::Folder(int id)
{
    unsigned folder = 0;
    return store()->getFolderId(static_cast<unsigned>(id), folder) == 0 ? static_cast<int>(folder) : 0;
}

QString IMail::Subject(int id)
{
    std::string subject;
    return store()->getSubject(static_cast<unsigned>(id), subject) == 0 ? CTrans::StdString2QString(subject)
                                                                         : QString();
}

QString IMail::Sender(int id)
{
    return CTrans::StdString2QString(store()->getSender(static_cast<unsigned>(id)));
}

QDateTime IMail::Time(int id)
{
    QDateTime time;
    // A failed read gives a default QDateTime, which is invalid, so a caller can test isValid()
    // rather than mistake it for a real time.
    return store()->getTime(static_cast<unsigned>(id), time) == 0 ? time : QDateTime();
}

int IMail::Size(int id)
{
    unsigned size = 0;
    return store()->getSize(static_cast<unsigned>(id), size) == 0 ? static_cast<int>(size) : 0;
}

namespace {

void AppendAll(const std::list<std::string> &pieces, QList<QString> &out)
{
    for (const std::string &piece : pieces)
        out.append(CTrans::StdString2QString(piece));
}

} // namespace

// Appends to the caller's list without clearing it, and leaves it as it was when the store reports
// a failure. The three list readers below behave the same way.
void IMail::Recipients(int id, QList<QString> &out)
{
    std::list<std::string> pieces;
    if (store()->getRecipients(static_cast<unsigned>(id), pieces) == 0)
        AppendAll(pieces, out);
}

void IMail::RecipientsName(int id, QList<QString> &out)
{
    std::list<std::string> pieces;
    if (store()->getRecipientsName(static_cast<unsigned>(id), pieces) == 0)
        AppendAll(pieces, out);
}

void IMail::CCRecipients(int id, QList<QString> &out)
{
    std::list<std::string> pieces;
    if (store()->getCcRecipients(static_cast<unsigned>(id), pieces) == 0)
        AppendAll(pieces, out);
}

void IMail::BccRecipients(int id, QList<QString> &out)
{
    std::list<std::string> pieces;
    if (store()->getBccRecipients(static_cast<unsigned>(id), pieces) == 0)
        AppendAll(pieces, out);
}

void IMail::GroupSingleSentList(int id, QString &out)
{
    std::string list;
    // The store call fills this map along with the text; just the text is passed on, and `out`
    // keeps its old value if the call fails.
    std::map<std::string, int> sent;
    if (store()->getGroupSingleSentList(static_cast<unsigned>(id), list, sent) == 0)
        out = CTrans::StdString2QString(list);
}

bool IMail::isGroupSingleSend(int id)
{
    return store()->isGroupSingleSend(static_cast<unsigned>(id));
}

bool IMail::isEncryptedSend(int id)
{
    return store()->isEncryptedSend(static_cast<unsigned>(id));
}

bool IMail::mayHaveBeenSent(int id)
{
    // Only the worker of a running send can tell a send in progress from one that the end
    // of the program cut off; at this level both may have been delivered.
    return store()->sendStatus(static_cast<unsigned>(id)) == kSendSending;
}

bool IMail::isStar(int id)
{
    return store()->isStar(static_cast<unsigned>(id));
}

bool IMail::isReaded(int id)
{
    return store()->isRead(static_cast<unsigned>(id));
}

// Hands the change to CTagMail as a request instead of writing to the store here; 0 stands for
// setting the mark and 1 for clearing it. SetReaded uses the same two values.
void IMail::SetStar(int id, bool star)
{
    if (CTagMail *marker = CTagMail::instance())
        marker->addTagRequest(CTagMail::Star, star ? 0 : 1, {static_cast<unsigned>(id)});
}

void IMail::SetReaded(int id, bool read)
{
    if (CTagMail *marker = CTagMail::instance())
        marker->addTagRequest(CTagMail::Read, read ? 0 : 1, {static_cast<unsigned>(id)});
}

bool IMail::Delete(int id)
{
    return IMailList::instance()->del(QVector<int>{id}) == 0;
}

bool IMail::CompleteDelete(int id)
{
    IMailList::instance()->completelyDelete(QVector<int>{id});
    return true;
}

// ---- Body -----------------------------------------------------------------

int IMail::Text(int id, QByteArray &html, QString &charset)
{
    CMailTextCache::Slot slot;
    if (CMailTextCache::instance()->get(id, slot)) {
        html = slot.html;
        charset = slot.charset;
        m_readMgr->releaseFinished(static_cast<unsigned>(id));
        return 0;
    }
    m_readMgr->selectMail(static_cast<unsigned>(id));
    return 1;
}

int IMail::holdShownFiles(const QByteArray &html)
{
    return MailWorkFiles::instance().hold(html);
}

// The token is the one holdShownFiles returned. It is released before the optional sweep, so the
// sweep already sees this hold as given up.
void IMail::releaseShownFiles(int token, bool sweep)
{
    MailWorkFiles::instance().release(token);
    if (sweep)
        MailWorkFiles::instance().sweep();
}

QString IMail::pastedPictureFolder()
{
    return MailWorkFiles::instance().pastedFolder();
}

QString IMail::message(int id)
{
    std::string text;
    if (store()->readMailContent(static_cast<unsigned>(id), text) != 0)
        return QString();
    return CTrans::StdString2QString(text);
}

// ---- Attachments ------------------------------------------------------------

int IMail::AttachmentNumber(int id)
{
    return store()->getAttachmentNum(static_cast<unsigned>(id));
}

// Reads the heads of many mails with one store call and returns one entry per requested id, in the
// same order. For {7, 0, 9} the store is asked for 7 and 9, and the result still has three
// entries, the middle one left at its defaults. An id given twice is filled in at both places.
std::vector<MailListFields> IMail::listFields(const std::vector<int> &ids, bool texts)
{
    std::vector<unsigned> wanted;
    wanted.reserve(ids.size());
    for (int id : ids)
        if (id > 0)
            wanted.push_back(static_cast<unsigned>(id));
    std::vector<CMailInfo> heads;
    // On failure whatever was read is dropped, so the entries all stay at their defaults instead
    // of being partly filled.
    if (!wanted.empty() && store()->getMailHeads(wanted, heads, texts) != 0)
        heads.clear();
    std::map<int, const CMailInfo *> byId;
    // Points into `heads`, which must not be changed or resized while the map is in use.
    for (const CMailInfo &head : heads)
        byId.emplace(static_cast<int>(head.uDbMailUid), &head);

    std::vector<MailListFields> out(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto found = byId.find(ids[i]);
        if (found == byId.end())
            continue;
        const CMailInfo &mail = *found->second;
        MailListFields &f = out[i];
        f.id = ids[i];
        f.folder = static_cast<int>(mail.uFolderID);
        // The same flag went to getMailHeads, so without it the subject, sender, recipients, time
        // and send state stay at their defaults.
        if (texts) {
            f.subject = CTrans::StdString2QString(mail.sSubject);
            f.sender = CTrans::StdString2QString(mail.sSender);
            for (const std::string &piece : textcodec::SplitAtSeparator(mail.sReceiver, ';', true))
                if (!piece.empty())
                    f.recipients.append(CTrans::StdString2QString(piece));
            f.time = QDateTime::fromSecsSinceEpoch(mail.cMailTime.stamp(), Qt::LocalTime);
            f.mayHaveBeenSent = mail.iSendStatus == kSendSending;
        }
        f.size = static_cast<int>(mail.uMailSize);
        // The lowest bit of the status is the read mark, whatever the other bits hold: 3 counts as
        // read, 2 as unread.
        f.read = (mail.iMailStatus & 1) != 0;
        f.star = mail.uMailStar;
        f.encryptedSend = mail.uEncrypt;
        f.attachments = CCMIStorage::attachmentCount(mail);
    }
    return out;
}

// Fills the header of one mail from a single head row. The id is set only once the row has been
// found, so on an invalid id or a failed read the caller gets a default record.
MailHeaderFields IMail::headerFields(int id)
{
    MailHeaderFields f;
    std::vector<CMailInfo> heads;
    if (id <= 0 || store()->getMailHeads({static_cast<unsigned>(id)}, heads) != 0 || heads.empty())
        return f;
    const CMailInfo &mail = heads.front();
    f.id = id;
    f.subject = CTrans::StdString2QString(mail.sSubject);
    f.sender = CTrans::StdString2QString(mail.sSender);
    // Recipients drops empty pieces, Cc and Bcc keep them.
    for (const std::string &piece : textcodec::SplitAtSeparator(mail.sReceiver, ';', true))
        if (!piece.empty())
            f.to.append(CTrans::StdString2QString(piece));
    for (const std::string &piece : textcodec::SplitAtSeparator(mail.sCcReceiver, ';', true))
        f.cc.append(CTrans::StdString2QString(piece));
    for (const std::string &piece : textcodec::SplitAtSeparator(mail.sBccReceiver, ';', true))
        f.bcc.append(CTrans::StdString2QString(piece));
    f.time = QDateTime::fromSecsSinceEpoch(mail.cMailTime.stamp(), Qt::LocalTime);
    f.star = mail.uMailStar;
    // A failed lookup gives 0, the same answer as getMailFolderType.
    if (store()->getFolderType(mail.uFolderID, f.folderType) != 0)
        f.folderType = 0;
    f.groupSingleSend = mail.uMailGroup;
    if (f.groupSingleSend)
        GroupSingleSentList(id, f.groupSingleSent);
    return f;
}

// Names and sizes are appended in step, so with two lists that start out empty, entry n of both
// belongs to row n. Nothing is appended when the store read fails.
void IMail::Attachment(int id, QList<QString> &names, QList<qint64> *sizes)
{
    std::list<CAttachmentInfo> rows;
    if (store()->getAttachmentByUid(static_cast<unsigned>(id), rows) != 0)
        return;
    for (const CAttachmentInfo &row : rows) {
        names.append(CTrans::StdString2QString(row.sAttachmentName));
        if (sizes)
            sizes->append(static_cast<qint64>(row.uAttachmentSize));
    }
}

std::vector<FolderAttachment> IMail::folderAttachments(int folderId)
{
    std::vector<FolderAttachment> out;
    std::vector<int> ids;
    if (folderId <= 0 || !store()->getMailsInFolder(static_cast<unsigned>(folderId), ids) || ids.empty())
        return out;
    std::vector<MailListFields> mails = listFields(ids);
    // Newest mail first. The sort is stable, so mails with equal times keep the order in which the
    // store listed them.
    std::stable_sort(mails.begin(), mails.end(),
                     [](const MailListFields &a, const MailListFields &b) { return a.time > b.time; });
    for (const MailListFields &mail : mails) {
        // Passes over ids whose head was not found, and spares a store read for mails that have no
        // attachments.
        if (mail.id <= 0 || mail.attachments <= 0)
            continue;
        std::list<CAttachmentInfo> rows;
        if (store()->getAttachmentByUid(static_cast<unsigned>(mail.id), rows) != 0)
            continue;
        // The row's position in the mail's attachment list, which is what GetAttachment(id, index)
        // expects. Both take the rows from getAttachmentByUid, so the count must advance for each
        // row and restart with each mail.
        int index = 0;
        for (const CAttachmentInfo &row : rows) {
            FolderAttachment entry;
            entry.mailId = mail.id;
            entry.index = index++;
            entry.name = CTrans::StdString2QString(row.sAttachmentName);
            entry.size = static_cast<qint64>(row.uAttachmentSize);
            entry.subject = mail.subject;
            entry.sender = mail.sender;
            entry.time = mail.time;
            out.push_back(std::move(entry));
        }
    }
    return out;
}

// Writes one attachment into the parser's work folder and returns its path, or a null string on
// failure. The row at `index` supplies name and size, and these select the part in the stored
// message.
QString IMail::GetAttachment(int id, int index)
{
    std::list<CAttachmentInfo> rows;
    if (store()->getAttachmentByUid(static_cast<unsigned>(id), rows) != 0)
        return QString();
    // Must come before std::next below, since advancing a list iterator past the end is undefined.
    if (index < 0 || static_cast<size_t>(index) >= rows.size())
        return QString();
    const CAttachmentInfo &row = *std::next(rows.begin(), index);
    if (row.sAttachmentName.empty())
        return QString();
    const std::string key = NormalisedBaseName(row.sAttachmentName);
    // Rows before this one of the same name (and of the same size): the
    // n-th such row is served by the n-th such part, under a file name of
    // its own, so two attachments of one name never share a file.
    int sameName = 0;
    // With rows "a.pdf" of 100, 200 and 100 bytes, index 2 gives sameName 2 and sameNameAndSize 1.
    // The second 100-byte part is then taken and saved as copy 2, while indexes 0 and 1 use copies
    // 0 and 1.
    int sameNameAndSize = 0;
    for (auto it = rows.begin(); it != std::next(rows.begin(), index); ++it)
        if (NormalisedBaseName(it->sAttachmentName) == key) {
            ++sameName;
            if (it->uAttachmentSize == row.uAttachmentSize)
                ++sameNameAndSize;
        }

    std::string text;
    if (store()->readMailContent(static_cast<unsigned>(id), text) != 0 || text.empty())
        return QString();
    Parser parser(createIMimeParse());
    if (!parser)
        return QString();
    parser->loadText(text);
    std::list<stMimePart> parts;
    parser->getAttachments(parts);
    // Two attachments of one name are told apart by their size, and those
    // of one name and size by their order.
    const stMimePart *match = nullptr;
    // Counted down only by parts whose name and size both match, because && stops before the
    // decrement otherwise. With 1 the first such part is passed over and the second is taken.
    int skip = sameNameAndSize;
    for (const stMimePart &part : parts)
        if (part.name == key && static_cast<unsigned>(part.size) == row.uAttachmentSize && skip-- == 0) {
            match = &part;
            break;
        }
    if (!match || match->content.empty())
        return QString();
    std::string workFolder;
    parser->getWorkPath(workFolder);
    const std::string path = PathInWorkFolder(workFolder, match->name, sameName);
    if (path.empty())
        return QString();
    bool ok = false;
    parser->saveAttachment(*match, stString{path, match->charset}, ok);
    return ok ? CTrans::StdString2QString(path) : QString();
}

// `paths` receives the parts that were written, whatever the return value, which is the outcome
// WriteAllParts reports.
bool IMail::GetAttachListFromMime(int id, std::vector<std::string> &paths)
{
    std::string text;
    if (store()->readMailContent(static_cast<unsigned>(id), text) != 0 || text.empty())
        return false;
    std::vector<SavedPart> saved;
    const bool result = WriteAllParts(text, saved);
    for (const SavedPart &part : saved)
        paths.push_back(part.path);
    return result;
}

void IMail::GetAttachment(int id, QList<QString> &paths, QList<QString> *copies)
{
    std::list<CAttachmentInfo> rows;
    if (store()->getAttachmentByUid(static_cast<unsigned>(id), rows) != 0)
        return;
    // A local file is attached only for a mail the user composed, whose rows
    // hold the full paths of the files they attached. A received mail's
    // names come from its sender: a name that happens to match a local file
    // ("tamsin.fdb" beside the program) must never pick that file up.
    const int folderType = getMailFolderType(id);
    const bool composed = folderType == FOLDER_TYPE_DRAFTS || folderType == FOLDER_TYPE_SENT;

    // The message is read and its parts written at most once, and only when a row needs it: a
    // composed mail whose attached files are still in place does not get that far. The flag is set
    // before the attempt, so a failed read is not repeated for later rows.
    bool written = false;
    std::vector<SavedPart> saved;
    std::vector<bool> used;
    std::string text;
    for (const CAttachmentInfo &row : rows) {
        const std::string &name = row.sAttachmentName;
        // Only an absolute path to an existing file is taken directly; a bare name, or a file that
        // has since gone, is looked for among the message's parts.
        if (composed && !name.empty() && name[0] == '/' && QFileInfo(CTrans::StdString2QString(name)).isFile()) {
            paths.append(CTrans::StdString2QString(name));
            continue;
        }
        if (!written) {
            written = true;
            if (store()->readMailContent(static_cast<unsigned>(id), text) == 0 && !text.empty())
                WriteAllParts(text, saved);
            used.assign(saved.size(), false);
        }
        // Each written part serves one row: the first unused one of that name
        // and size, else of that name.
        const std::string key = NormalisedBaseName(name);
        // saved.size() stands for "none yet" and also ends both loops, so the second search runs
        // only if the first found nothing. With parts "a.txt" of 10 and 20 bytes, a row of 20
        // takes the second by size; a row of 15 then falls back to the first by name.
        size_t pick = saved.size();
        for (size_t i = 0; i < saved.size() && pick == saved.size(); ++i)
            if (!used[i] && saved[i].name == key && saved[i].size == row.uAttachmentSize)
                pick = i;
        for (size_t i = 0; i < saved.size() && pick == saved.size(); ++i)
            if (!used[i] && saved[i].name == key)
                pick = i;
        // A row without a part adds no path, so positions in `paths` need not equal row numbers.
        if (pick == saved.size())
            continue;
        used[pick] = true;
        paths.append(CTrans::StdString2QString(saved[pick].path));
        // Lists just the files written by this call, which lets the caller tell them from the
        // user's own files in `paths`.
        if (copies)
            copies->append(paths.back());
    }
    // A part written for no row (its row names a file of the person's that is there) is
    // nobody's copy: it goes again.
    for (size_t i = 0; i < saved.size(); ++i)
        if (!used[i] && !paths.contains(CTrans::StdString2QString(saved[i].path)))
            QFile::remove(CTrans::StdString2QString(saved[i].path));
}

// ---- .eml files ---------------------------------------------------------------

int IMail::openEmlFile(const QString path)
{
    if (path.isEmpty())
        return -1;
    return store()->openEmlFile(CTrans::QString2StdString(path));
}

bool IMail::isTempMail(int id)
{
    return store()->isTempOpen(static_cast<unsigned>(id));
}

// Returns 1 when the file was written and -1 otherwise, including for an empty directory and for a
// message that is empty or cannot be read.
int IMail::Export(int id, const QString dir)
{
    std::string text;
    if (dir.isEmpty() || store()->readMailContent(static_cast<unsigned>(id), text) != 0 || text.empty())
        return -1;
    std::string subject;
    // The result is not checked, because a missing subject does not stop the export: the file name
    // is then formed from an empty one.
    store()->getSubject(static_cast<unsigned>(id), subject);
    const std::string name = EmlFileStem(CTrans::QString2StdString_local(CTrans::StdString2QString(subject)));
    const std::string path = CTrans::QString2StdString(dir) + "/" + name + ".eml";
    // Through a temporary file renamed into place: a failed write reports
    // -1 and leaves a file already there as it was.
    return WriteFileAtomic(path, text.data(), text.size()) ? 1 : -1;
}
