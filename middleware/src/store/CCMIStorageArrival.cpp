// CCMIStorage: mails entering the store from outside (received, fetched
// bodies, imports, opened .eml files), all through one parser step.

#include "kelvane/CCMIStorage.h"

#include "kelvane/NotifyCodes.h"
#include "kelvane/NotifyFolderMail.h"
#include "store/ArrivalSteps.h"
#include "store/CTamsin.h"
#include "store/FileUtil.h"
#include "store/MailContentFile.h"
#include "store/MailSchema.h"
#include "store/StoreUpstairs.h"
#include "util/ParallelRanges.h"

#include "base/CTrans.h"
#include "base/Notify.h"

#include "quarlen/IMimeParse.h"
#include "textcodec/AddressList.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

namespace {

// Most threads that parse one batch.
constexpr size_t kParseThreads = 4;

struct ArrivalParserDeleter {
    void operator()(IMimeParse *parser) const { destroyIMimeParse(parser); }
};

// The account of each folder of a batch, asked once per folder.
using AccountOfFolder = std::map<int, int>;

// Completes a parsed record with what the descriptor says of it.
void applyDesc(CMailInfo &mail, const MailDesc &desc, CCMIStorage &store, AccountOfFolder &accounts)
{
    auto account = accounts.find(desc.iFolderID);
    if (account == accounts.end())
        account = accounts.emplace(desc.iFolderID, store.folderAccount(desc.iFolderID)).first;
    mail.uFolderID = static_cast<uint32_t>(desc.iFolderID);
    mail.uLastFolderID = static_cast<uint32_t>(desc.iFolderID);
    mail.uAccountFolderID = static_cast<uint32_t>(account->second);
    mail.sMailUid = desc.sUID;
    mail.uMailSize = static_cast<uint32_t>(desc.iSize);
}

void applyExt(CMailInfo &mail, const MailDescExt *ext)
{
    if (!ext)
        return;
    mail.uMailStar = ext->bStar;
    mail.iMailStatus = ext->bSeen ? 1 : 0;
}

std::vector<MailArrival> batchOfOne(const std::string &text, const MailDesc &desc, const MailDescExt *ext)
{
    std::vector<MailArrival> one(1);
    one[0].text = text;
    one[0].desc = desc;
    one[0].hasExt = ext != nullptr;
    if (ext)
        one[0].ext = *ext;
    return one;
}

ArrivalStepHook g_arrivalStepHook = nullptr;

} // namespace

void SetArrivalStepHook(ArrivalStepHook hook)
{
    g_arrivalStepHook = hook;
}

void ArrivalStepReached(ArrivalStep step, size_t n)
{
    if (g_arrivalStepHook)
        g_arrivalStepHook(step, n);
}

std::string CCMIStorage::formatAddressName(const stAddress &address, std::string &out)
{
    // A name that holds a bracket, a separator or a quote is written quoted,
    // so the stored "name<address>" and a list joined with ';' read back as
    // they were read (a '<' in a name names no address); any other name is
    // stored as it reads, "(...)", '.' and '@' included.
    out = address.address.empty() ? address.name : textcodec::NameAddressText(address.name, address.address);
    return out;
}

std::string CCMIStorage::MIMEString2DbString(const stString &text)
{
    if (text.charset.empty())
        return text.text;
    return CTrans::QString2StdString(QString::fromUtf8(text.text.data(), static_cast<int>(text.text.size())));
}

int CCMIStorage::parseMime(const std::string &text, CMailInfo &mail, CMailExtendInfo &ext,
                           std::list<CAttachmentInfo> &attachments, bool *looksLikeMail)
{
    std::unique_ptr<IMimeParse, ArrivalParserDeleter> parser(createIMimeParse());
    if (!parser)
        return -11;
    // A text the parser cannot read still gives a record, with empty fields.
    parser->loadText(text);

    stString subject;
    parser->getSubject(subject);
    mail.sSubject = MIMEString2DbString(subject);
    stAddress from;
    parser->getFrom(from);
    formatAddressName(from, mail.sSender);
    auto joinAddresses = [this](const std::list<stAddress> &list) {
        std::string joined, one;
        for (const stAddress &address : list)
            joined += formatAddressName(address, one) + ";";
        return joined;
    };
    std::list<stAddress> cc, bcc, to;
    parser->getCc(cc);
    mail.sCcReceiver = joinAddresses(cc);
    parser->getBcc(bcc);
    mail.sBccReceiver = joinAddresses(bcc);
    parser->getTo(to);
    mail.sReceiver = joinAddresses(to);

    int date[6] = {0, 0, 0, 0, 0, 0};
    parser->getDate(date);
    if (date[0] > 0) {
        const sqlstore::DateTime time =
            sqlstore::DateTime::fromLocal(date[0], date[1], date[2], date[3], date[4], date[5]);
        if (time.isValid())
            mail.cMailTime = time;
    }

    stString plain;
    parser->getPlainText(plain);
    mail.sPlainText = MIMEString2DbString(plain);

    std::list<stMimePart> parts;
    parser->getAttachments(parts);
    mail.sAttachName.clear();
    for (const stMimePart &part : parts) {
        mail.sAttachName += MIMEString2DbString(stString{part.name, part.charset}) + "|";
        CAttachmentInfo attachment;
        attachment.sAttachmentName = part.name;
        attachment.uAttachmentSize = part.size > 0 ? static_cast<uint32_t>(part.size) : 0;
        attachments.push_back(attachment);
    }

    parser->getPcFlag(ext.sPCFlag);
    mail.uMailGroup = parser->getExtendFlag2();
    mail.uEncrypt = parser->getExtendFlag1();
    bool hasAttachment = false;
    parser->hasAttachment(hasAttachment);
    mail.uHaveAttach = !parts.empty() || hasAttachment;

    if (looksLikeMail) {
        // The parser names a message without subject with a text of its
        // own; whether the file had one is told by the header itself.
        std::string rawSubject;
        parser->getHeaderField("Subject", rawSubject);
        *looksLikeMail = !rawSubject.empty() || !mail.sSender.empty() || !mail.sReceiver.empty()
            || !mail.sPlainText.empty() || !mail.sAttachName.empty();
    }
    parser->release();
    return 0;
}

int CCMIStorage::MIME2MailInfo(const std::string &text, CMailInfo &mail, CMailExtendInfo &ext,
                               std::list<CAttachmentInfo> &attachments)
{
    return parseMime(text, mail, ext, attachments, nullptr);
}

int CCMIStorage::addNewMail(const std::string &text, const MailDesc *desc, const MailDescExt *ext)
{
    if (!desc)
        return -20;
    std::vector<MailArrival> one = batchOfOne(text, *desc, ext);
    storeBatch(one, false, false);
    return one[0].result;
}

int CCMIStorage::addNewMails(std::vector<MailArrival> &batch)
{
    return storeBatch(batch, false, false);
}

namespace {

// One arrival of a batch on its way in: its parsed record, the bytes of its
// content file, the stored mail it turned out to be or the new one it
// became, and its file in the batch.
struct Arrival {
    MailArrival *in = nullptr;
    CMailInfo mail;
    CMailExtendInfo ext;
    std::list<CAttachmentInfo> attachments;
    std::string content;
    bool hasContent = false;
    std::string staged; // the content file written ahead under a temporary name
    unsigned known = 0;
    int file = -1;
    bool inserted = false;
};

// The server UIDs that the folders of a batch hold, asked once for the whole
// batch: an arrival whose UID is not among them is new without a look-up of
// its own. Without an answer every arrival is looked up.
class HeldUids {
public:
    void ask(sqlstore::Transaction &tx, const std::vector<Arrival> &work)
    {
        std::map<int, std::vector<std::string>> asked;
        for (const Arrival &arrival : work)
            if (arrival.in->result >= 0 && !arrival.in->desc.sUID.empty())
                asked[arrival.in->desc.iFolderID].push_back(arrival.in->desc.sUID);
        for (const auto &[folder, uids] : asked)
            if (!CTamsin::heldServerUids(tx, folder, uids, m_held[folder]))
                return;
        m_known = true;
    }
    // False only when the folder surely holds no mail of the UID.
    bool mayHold(int folder, const std::string &uid) const
    {
        if (!m_known || uid.empty())
            return true;
        const auto held = m_held.find(folder);
        return held != m_held.end() && held->second.count(uid);
    }
    void add(int folder, const std::string &uid)
    {
        if (m_known)
            m_held[folder].insert(uid);
    }

private:
    std::map<int, std::unordered_set<std::string>> m_held;
    bool m_known = false;
};

// The stored mail an arriving one is: by its folder and UID, or a mail this
// client sent, seen again on the server, by its PC flag in the same folder.
// 0 with `known` read, -2 none, or the look-up's failure.
int findKnown(CTamsin *db, sqlstore::Transaction &tx, const Arrival &arrival, const HeldUids &held,
              CMailInfo &known)
{
    // The stored record is read without its plain text: a known mail takes
    // only the fields below, or the whole parsed record.
    const MailDesc &desc = arrival.in->desc;
    int found = held.mayHold(desc.iFolderID, desc.sUID) ? CTamsin::findMailHead(tx, desc.sUID, desc.iFolderID, known)
                                                        : -2;
    if (found != 0 && found != -3 && !arrival.ext.sPCFlag.empty()) {
        CMailExtendInfo row;
        found = db->getMailExByPCFlag(arrival.ext.sPCFlag, row);
        if (found == 0)
            found = db->getMailHead(row.uDbMailUid, known) && known.uFolderID == arrival.mail.uFolderID ? 0 : -2;
    }
    return found;
}

// A known mail takes what the arrival hands over; its content file, when the
// arrival has one, is put in place first. The id, -22 or -24.
int updateKnown(CTamsin *db, Arrival &arrival, MailContentBatch &files)
{
    const unsigned id = arrival.known;
    const MailDesc &desc = arrival.in->desc;
    const CMailInfo &parsed = arrival.mail;
    if (arrival.file >= 0 && files.place(arrival.file, id) != MAILFILE_OK) {
        files.discard(arrival.file);
        return CCMIStorage::ARRIVAL_CONTENT_NOT_WRITTEN;
    }
    bool ok = false;
    if (desc.iMode == 2 && desc.iKind == 1) {
        ok = db->setMailAttachState(id, desc.sUID, parsed.uHaveAttach, parsed.sAttachName);
    } else if (desc.iMode == 2 && desc.iKind == 2) {
        ok = db->setMailServerState(id, desc.sUID, parsed.uMailStar, parsed.iMailStatus);
    } else {
        CMailInfo replaced = parsed;
        replaced.uDbMailUid = id;
        ok = db->setMail(id, replaced);
    }
    if (!ok && arrival.file >= 0)
        files.discard(arrival.file);
    return ok ? static_cast<int>(id) : -22;
}

// What the rows of one batch share on its transaction: the UIDs its folders
// hold and the statement that inserts its new mails.
struct BatchRows {
    explicit BatchRows(sqlstore::Transaction &tx) : inserts(tx) {}
    HeldUids held;
    CTamsin::MailInserts inserts;
};

// The row of one parsed arrival on the batch's transaction (an import is
// always a new mail): a new mail's id, 0 for a stored mail (`known` set), or
// a negative code. No savepoint: a new mail whose file fails is deleted
// again, and a statement that fails fails the whole batch at its commit.
int writeRow(CTamsin *db, sqlstore::Transaction &tx, Arrival &arrival, bool import, bool checkDuplicate,
             BatchRows &batch)
{
    CMailInfo &parsed = arrival.mail;
    if (import) {
        if (checkDuplicate && db->isDuplicate(parsed))
            return -23;
    } else {
        CMailInfo known;
        const int found = findKnown(db, tx, arrival, batch.held, known);
        if (found == 0) {
            arrival.known = known.uDbMailUid;
            return 0;
        }
        if (found != -2)
            return found;
    }
    if (!batch.inserts.insert(parsed))
        return -21;
    if (!arrival.attachments.empty())
        CTamsin::insertAttachments(tx, parsed, arrival.attachments);
    arrival.inserted = true;
    batch.held.add(arrival.in->desc.iFolderID, arrival.in->desc.sUID);
    return static_cast<int>(parsed.uDbMailUid);
}

// A new mail that cannot keep its content file leaves the batch again.
void dropNewMail(sqlstore::Transaction &tx, Arrival &arrival, MailContentBatch &files)
{
    if (arrival.file >= 0)
        files.discard(arrival.file);
    arrival.file = -1;
    CTamsin::removeNewMail(tx, arrival.mail.uDbMailUid);
    arrival.inserted = false;
    arrival.in->result = CCMIStorage::ARRIVAL_CONTENT_NOT_WRITTEN;
}

// The content files of the batch: a new mail's under its own name, a
// stored mail's text staged to be put in place after the sync. A new mail
// without text has whatever file its id holds removed: an id is given again
// whenever the transaction that first gave it rolls back, and that may be a
// caller's transaction around this batch, ended after this batch's own
// commit, with the files of its mails left under their ids.
void writeContentFiles(sqlstore::Transaction &tx, std::vector<Arrival> &work, MailContentBatch &files)
{
    std::vector<MailContentBatch::NewFile> written;
    std::vector<Arrival *> owners;
    std::vector<MailContentBatch::Placing> placed;
    std::vector<Arrival *> placedOwners;
    for (Arrival &arrival : work) {
        if (arrival.in->result < 0)
            continue;
        if (arrival.inserted && !arrival.staged.empty()) {
            // Written ahead: renamed to the new id's path.
            arrival.file = files.adopt(std::move(arrival.staged));
            arrival.staged.clear();
            MailContentBatch::Placing placing;
            placing.index = arrival.file;
            placing.mailId = arrival.mail.uDbMailUid;
            placed.push_back(placing);
            placedOwners.push_back(&arrival);
        } else if (arrival.inserted) {
            MailContentBatch::NewFile file;
            file.mailId = arrival.mail.uDbMailUid;
            file.content = arrival.hasContent ? &arrival.content : nullptr;
            written.push_back(file);
            owners.push_back(&arrival);
        } else if (arrival.known && !arrival.staged.empty()) {
            arrival.file = files.adopt(std::move(arrival.staged));
            arrival.staged.clear();
        } else if (arrival.known && arrival.hasContent) {
            arrival.file = files.stage(arrival.in->text);
            if (arrival.file < 0)
                arrival.in->result = CCMIStorage::ARRIVAL_CONTENT_NOT_WRITTEN;
        }
    }
    files.placeAll(placed);
    for (size_t i = 0; i < placed.size(); ++i)
        if (placed[i].result != MAILFILE_OK)
            dropNewMail(tx, *placedOwners[i], files);
    files.writeNew(written);
    for (size_t i = 0; i < written.size(); ++i) {
        owners[i]->file = written[i].index;
        if (written[i].result != MAILFILE_OK)
            dropNewMail(tx, *owners[i], files);
    }
    for (size_t i = 0; i < files.size(); ++i)
        ArrivalStepReached(ArrivalStep::Staged, i);
}

// Parses the batch's messages into their records (-20 for no text or folder
// 0, or the parser's code) and makes the content files' bytes, with
// `writeFiles` written under temporary names too (a file that cannot be
// written ahead is written when the batch is stored). The parser is most of
// the work an arrival costs and the records are independent, so a large
// batch is parsed on a few threads.
void parseArrivals(CCMIStorage &store, std::vector<MailArrival> &batch, std::vector<Arrival> &work, bool import,
                   bool writeFiles)
{
    auto parseRange = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            MailArrival &in = batch[i];
            Arrival &arrival = work[i];
            arrival.in = &in;
            in.result = in.text.empty() || in.desc.iFolderID == 0
                ? -20
                : store.MIME2MailInfo(in.text, arrival.mail, arrival.ext, arrival.attachments);
            arrival.hasContent = in.result >= 0 && (import || in.desc.iKind == 1);
            if (arrival.hasContent)
                arrival.content = MailFileContent(in.text);
            if (arrival.hasContent && writeFiles) {
                if (StageMailFile(arrival.content, arrival.staged) == MAILFILE_OK)
                    std::string().swap(arrival.content);
                else
                    arrival.staged.clear();
            }
        }
    };
    constexpr size_t kPerThread = 128;
    ForEachRange(batch.size(), kParseThreads, kPerThread, parseRange);
}

// The batch's new received mails through the filter rules, all at once so
// that the rules are read once; in the order of `work`.
std::vector<ArrivedMail> filterReceived(std::vector<Arrival> &work, bool import, const CCMIStorage::Upstairs &upstairs)
{
    std::vector<ArrivedMail> received;
    for (Arrival &arrival : work)
        if (arrival.in->result >= 0 && !import && arrival.inserted && arrival.in->desc.iMode == 1)
            received.push_back({arrival.in->desc.iFolderID, &arrival.mail});
    if (!received.empty() && upstairs.filterNewMails)
        upstairs.filterNewMails(received);
    return received;
}

} // namespace

struct CCMIStorage::ParsedArrivals {
    std::vector<Arrival> work;
    bool import = false;

    ParsedArrivals() = default;
    ParsedArrivals(const ParsedArrivals &) = delete;
    ParsedArrivals &operator=(const ParsedArrivals &) = delete;
    // A file written ahead that no batch took is removed with the parse.
    ~ParsedArrivals()
    {
        for (const Arrival &arrival : work)
            if (!arrival.staged.empty())
                ::unlink(arrival.staged.c_str());
    }
};

std::shared_ptr<CCMIStorage::ParsedArrivals> CCMIStorage::parseNewMails(std::vector<MailArrival> &batch,
                                                                         bool writeFiles)
{
    return parseBatch(batch, false, writeFiles);
}

std::shared_ptr<CCMIStorage::ParsedArrivals> CCMIStorage::parseBatch(std::vector<MailArrival> &batch, bool import,
                                                                     bool writeFiles)
{
    auto parsed = std::make_shared<ParsedArrivals>();
    parsed->import = import;
    parsed->work.resize(batch.size());
    parseArrivals(*this, batch, parsed->work, import, writeFiles);
    AccountOfFolder accounts;
    for (Arrival &arrival : parsed->work) {
        if (arrival.in->result < 0)
            continue;
        applyDesc(arrival.mail, arrival.in->desc, *this, accounts);
        if (arrival.in->hasExt)
            applyExt(arrival.mail, &arrival.in->ext);
    }
    return parsed;
}

namespace {

// Whether `parsed` is the parse of this very batch for a new-mail arrival
// (a parse of another batch, or of an import, is not trusted).
bool isParseOf(const CCMIStorage::ParsedArrivals &parsed, const std::vector<MailArrival> &batch)
{
    return parsed.work.size() == batch.size() && !parsed.import
           && (batch.empty() || parsed.work.front().in == &batch.front());
}

} // namespace

int CCMIStorage::addNewMails(std::vector<MailArrival> &batch, ParsedArrivals &parsed)
{
    if (!isParseOf(parsed, batch))
        return addNewMails(batch);
    return storeParsed(parsed, false);
}

int CCMIStorage::addNewMails(const std::vector<std::pair<std::vector<MailArrival> *, ParsedArrivals *>> &batches,
                             const std::function<void()> &beforeCommit)
{
    ParsedArrivals all;
    for (const auto &[batch, parsed] : batches) {
        std::shared_ptr<ParsedArrivals> own;
        ParsedArrivals *use = parsed;
        if (!use || !isParseOf(*use, *batch)) {
            own = parseBatch(*batch, false);
            use = own.get();
        }
        // Each arrival keeps pointing at its own batch's entry.
        std::move(use->work.begin(), use->work.end(), std::back_inserter(all.work));
        use->work.clear();
    }
    return storeParsed(all, false, beforeCommit);
}

int CCMIStorage::storeBatch(std::vector<MailArrival> &batch, bool import, bool checkDuplicate)
{
    const std::shared_ptr<ParsedArrivals> parsed = parseBatch(batch, import);
    return storeParsed(*parsed, checkDuplicate);
}

// The order is what keeps every mail the store reports whole, whenever the
// process dies: the rows are written in one transaction, the content files
// written, all made durable with one sync, and only then is the transaction
// committed, then the new mails announced. A new mail's file is written
// under its id's name before the sync, which is safe because no committed
// row has that id yet; a stored mail's new text is renamed into place only
// after the sync. A kill before the commit, or a caller's transaction around
// the batch rolled back after it, leaves rows that never were and files
// under ids that a later insert is given again, which is why a new id's file
// is always replaced or removed; a row that exists always has its file, or
// is a header whose body is still to come.
int CCMIStorage::storeParsed(ParsedArrivals &parsed, bool checkDuplicate, const std::function<void()> &beforeCommit)
{
    const bool import = parsed.import;
    std::vector<Arrival> &work = parsed.work;
    MailContentBatch files;
    {
        // The look-up and the insert are one step: two passes storing the
        // same message at once must not both insert it.
        std::lock_guard<std::mutex> lock(m_arrivalMutex);
        sqlstore::Transaction tx = GetDataBase()->write();
        BatchRows rows(tx);
        if (!import && tx.ok())
            rows.held.ask(tx, work);
        // The ids the batch gives to new mails: a rollback gives them again.
        std::vector<unsigned> given;
        for (size_t i = 0; i < work.size(); ++i) {
            Arrival &arrival = work[i];
            if (arrival.in->result < 0)
                continue;
            // The store cannot be written now: the pass tries again later.
            arrival.in->result =
                tx.ok() ? writeRow(m_pDb, tx, arrival, import, checkDuplicate, rows) : import ? -21 : -3;
            if (arrival.inserted)
                given.push_back(arrival.mail.uDbMailUid);
            ArrivalStepReached(ArrivalStep::Placed, i);
        }
        if (tx.ok())
            writeContentFiles(tx, work, files);
        // The rows' pages go out to the database's log before the files'
        // sync, which makes them durable too where the store and the files
        // share a file system: the commit then writes and syncs little.
        if (files.size() > 0 && tx.ok())
            tx.writeOut();
        const bool durable = files.sync() == MAILFILE_OK;
        ArrivalStepReached(ArrivalStep::Durable, files.size());
        for (Arrival &arrival : work) {
            if (arrival.in->result < 0 || arrival.file < 0 || durable)
                continue;
            if (arrival.inserted)
                dropNewMail(tx, arrival, files);
            else
                files.discard(arrival.file);
            arrival.in->result = ARRIVAL_CONTENT_NOT_WRITTEN;
        }
        for (Arrival &arrival : work)
            if (arrival.in->result >= 0 && arrival.known)
                arrival.in->result = updateKnown(m_pDb, arrival, files);
        ArrivalStepReached(ArrivalStep::RowsWritten, work.size());
        if (beforeCommit && tx.ok())
            beforeCommit();
        if (!tx.commit()) {
            // Nothing of the batch is stored: no file of it stays under an
            // id that the next insert is given again, whichever arrival put
            // it there (a body that came in the batch of its own header is
            // placed under the id the header was given), so a mail that
            // comes with its header only never shows this batch's text.
            for (Arrival &arrival : work) {
                if (arrival.in->result < 0)
                    continue;
                if (arrival.inserted && arrival.file >= 0)
                    files.discard(arrival.file);
                arrival.in->result = arrival.inserted ? -21 : -22;
                arrival.inserted = false;
            }
            for (unsigned id : given)
                files.clear(id);
        }
    }
    ArrivalStepReached(ArrivalStep::Committed, work.size());

    int stored = 0;
    std::map<int, int> typeOfFolder;
    const CCMIStorage::Upstairs upstairs = StoreUpstairs();
    std::vector<ArrivedMail> received = filterReceived(work, import, upstairs);
    auto nextReceived = received.begin();
    for (Arrival &arrival : work) {
        if (arrival.in->result < 0)
            continue;
        ++stored;
        if (import || !arrival.inserted)
            continue;
        int folder = arrival.in->desc.iFolderID;
        if (nextReceived != received.end() && nextReceived->mail == &arrival.mail)
            folder = (nextReceived++)->folderId;
        auto known = typeOfFolder.find(folder);
        if (known == typeOfFolder.end()) {
            int type = 0;
            if (!m_pDb->getFolderType(static_cast<unsigned>(folder), type))
                type = 0;
            known = typeOfFolder.emplace(folder, type).first;
        }
        const int type = known->second;
        NotifyFolderMail note;
        note.op = kIdsAdded;
        note.folderId = static_cast<unsigned>(folder);
        note.mailId = arrival.mail.uDbMailUid;
        const bool unreadInView = (type == FOLDER_TYPE_INBOX || type == FOLDER_TYPE_USER)
            && arrival.mail.iMailStatus == 0 && !arrival.in->older;
        ExecNotify(kNotifyStored, unreadInView ? kStoredUnreadMail : kStoredMail, &note);
    }
    if (!import && upstairs.afterReceive)
        upstairs.afterReceive();
    return stored;
}

namespace {

// A fetched body on its way in: the fields its parser gave, its attachments
// and its staged content file.
struct ParsedBody {
    CMailInfo fields;
    std::list<CAttachmentInfo> attachments;
    bool parsed = false;
    int staged = -1;
};

// The fields of a stored header that its body gives.
void takeBodyFields(CMailInfo &row, const ParsedBody &body)
{
    const CMailInfo &parsed = body.fields;
    row.sSubject = parsed.sSubject;
    row.sSender = parsed.sSender;
    row.sReceiver = parsed.sReceiver;
    row.sCcReceiver = parsed.sCcReceiver;
    row.sBccReceiver = parsed.sBccReceiver;
    if (parsed.cMailTime.isValid())
        row.cMailTime = parsed.cMailTime;
    row.sPlainText = parsed.sPlainText;
    row.sAttachName = parsed.sAttachName;
    row.uMailGroup = parsed.uMailGroup;
    row.uEncrypt = parsed.uEncrypt;
    row.uHaveAttach = !body.attachments.empty();
}

// One body's row inside the caller's write transaction: the fields from the parse,
// and its attachments when the mail has none yet. False for a mail no longer
// stored.
bool writeBodyRow(CTamsin *db, unsigned mailId, const ParsedBody &body)
{
    CMailInfo row;
    if (!db->getMailHead(mailId, row))
        return false;
    if (!body.parsed)
        return true;
    takeBodyFields(row, body);
    if (!db->setMail(mailId, row) || body.attachments.empty())
        return true;
    std::list<CAttachmentInfo> existing;
    if (!db->getAttachsInMail(mailId, existing))
        db->addAttach2Mail(row, body.attachments);
    return true;
}

} // namespace

// The body's fields are written on a fresh read of the row in the same
// transaction, so what the mail has then (read, star, folder, UID) stays: a
// row read before the parse and written back whole after it undid a change
// made meanwhile, such as the reader marking the mail read or a move.
int CCMIStorage::SaveImapBody(unsigned mailId, const std::string &text)
{
    ParsedBody body;
    CMailExtendInfo ext;
    if (MIME2MailInfo(text, body.fields, ext, body.attachments) < 0)
        return -1;
    body.parsed = true;
    sqlstore::Transaction tx = GetDataBase()->write();
    if (!tx.ok() || !writeBodyRow(m_pDb, mailId, body))
        return -1;
    return tx.commit() ? 0 : -1;
}

// Every file of the batch is written and made durable with one sync, then
// the rows are updated in one transaction, and only after its commit are the
// files put in place. A mail counts as having its body when its content file
// is there (getOnlyDownLoadHead): a kill before the commit leaves the headers
// as they were, a kill after it leaves rows whose body is fetched again, and
// a body in place always has its row and attachments. Attachment rows are
// written only for a mail that has none, so a body stored twice adds none.
int CCMIStorage::storeBodies(std::vector<BodyArrival> &batch)
{
    std::vector<ParsedBody> work(batch.size());
    MailContentBatch files;
    for (size_t i = 0; i < batch.size(); ++i) {
        BodyArrival &in = batch[i];
        in.result = -1;
        if (in.mailId == 0 || in.text.empty())
            continue;
        CMailExtendInfo ext;
        work[i].parsed = MIME2MailInfo(in.text, work[i].fields, ext, work[i].attachments) >= 0;
        work[i].staged = files.stage(in.text);
        if (work[i].staged < 0)
            in.result = ARRIVAL_CONTENT_NOT_WRITTEN;
        ArrivalStepReached(ArrivalStep::Staged, i);
    }
    const bool durable = files.sync() == MAILFILE_OK;
    ArrivalStepReached(ArrivalStep::Durable, files.size());

    std::vector<size_t> written;
    sqlstore::Transaction tx = GetDataBase()->write();
    for (size_t i = 0; i < batch.size(); ++i) {
        if (work[i].staged < 0)
            continue;
        if (!durable)
            batch[i].result = ARRIVAL_CONTENT_NOT_WRITTEN;
        else if (!tx.ok())
            batch[i].result = -3;
        else if (writeBodyRow(m_pDb, batch[i].mailId, work[i]))
            written.push_back(i);
    }
    ArrivalStepReached(ArrivalStep::RowsWritten, written.size());
    if (!tx.commit()) {
        for (size_t i : written)
            batch[i].result = -3;
        written.clear();
    }
    ArrivalStepReached(ArrivalStep::Committed, written.size());
    int stored = 0;
    for (size_t i : written) {
        const bool placed = files.place(work[i].staged, batch[i].mailId) == MAILFILE_OK;
        batch[i].result = placed ? 0 : ARRIVAL_CONTENT_NOT_WRITTEN;
        stored += placed ? 1 : 0;
        ArrivalStepReached(ArrivalStep::Placed, i);
    }
    return stored;
}

int CCMIStorage::writeMailContent(unsigned folderId, const std::string &uid, const std::string &text)
{
    CMailInfo mail;
    if (uid.empty() || m_pDb->getMailHeadByServerUid(uid, static_cast<int>(folderId), mail) != 0)
        return -1;
    SaveImapBody(mail.uDbMailUid, text);
    return SaveMailContent(mail.uDbMailUid, text);
}

int CCMIStorage::MailImport(const std::string &text, const MailDesc *desc, const MailDescExt *ext,
                            bool checkDuplicate)
{
    if (!desc)
        return -20;
    std::vector<MailArrival> one = batchOfOne(text, *desc, ext);
    storeBatch(one, true, checkDuplicate);
    return one[0].result;
}

int CCMIStorage::addMail2Db(const std::string &text, ST_MAIL *desc)
{
    if (!desc)
        return -20;
    CMailInfo known;
    if (!desc->sUID.empty()
        && m_pDb->getMailHeadByServerUid(desc->sUID, static_cast<int>(desc->uFolderID), known) == 0) {
        m_pDb->setMail(known.uDbMailUid, MAIL_FIELD_STAR, desc->cStar);
        m_pDb->setMail(known.uDbMailUid, MAIL_FIELD_STATUS, desc->cStatus);
        return static_cast<int>(known.uDbMailUid);
    }
    CMailInfo mail;
    mail.sMailUid = desc->sUID;
    mail.uMailStar = desc->cStar != 0;
    mail.uMailSize = desc->uSize;
    mail.iMailStatus = desc->cStatus;
    mail.uFolderID = desc->uFolderID;
    mail.uLastFolderID = desc->uFolderID;
    CMailExtendInfo ext;
    std::list<CAttachmentInfo> attachments;
    const int rc = MIME2MailInfo(text, mail, ext, attachments);
    if (rc < 0)
        return rc;
    const int id = m_pDb->addMail(mail);
    if (id <= 0)
        return -21;
    ClearMailContent(static_cast<unsigned>(id));
    return id;
}

int CCMIStorage::openEmlFile(const std::string &path)
{
    std::string text;
    int64_t length = -1;
    // A file that cannot be read, or holds nothing, is no mail.
    if (ReadFileRegion(path, text, 0, length) == 0 || text.empty())
        return -1;
    CMailInfo scratch;
    CMailExtendInfo ext;
    std::list<CAttachmentInfo> attachments;
    bool looksLikeMail = false;
    if (parseMime(text, scratch, ext, attachments, &looksLikeMail) < 0 || !looksLikeMail)
        return -1;

    const int id = aEmptyMail();
    if (id <= 0)
        return -1;
    const unsigned mailId = static_cast<unsigned>(id);
    // The reader reads the message from its content file like any other.
    if (SaveImapBody(mailId, text) != 0 || SaveMailContent(mailId, text) != MAILFILE_OK) {
        deleteMail(mailId);
        return -1;
    }
    completeDeleteMail(mailId);
    SetMailType(mailId, 3);
    return id;
}

bool CCMIStorage::isTempOpen(unsigned mailId)
{
    CMailInfo mail;
    return m_pDb->getMailHead(mailId, mail) && mail.iMailType == 3;
}

bool CCMIStorage::isDuplicate(const CMailInfo &mail)
{
    return m_pDb->isDuplicate(mail);
}
