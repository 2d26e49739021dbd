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

#include "base/CTrans.h"
#include "base/Notify.h"

#include "quarlen/IMimeParse.h"

#include <map>
#include <memory>

namespace {

struct ParserDeleter {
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

// Parses an arriving message into a record completed from its descriptor:
// 0, -20 for no text, no descriptor or folder 0, or the parser's code.
int readArrival(CCMIStorage &store, const std::string &text, const MailDesc *desc, CMailInfo &mail,
                CMailExtendInfo &ext, std::list<CAttachmentInfo> &attachments, AccountOfFolder &accounts)
{
    if (text.empty() || !desc || desc->iFolderID == 0)
        return -20;
    const int rc = store.MIME2MailInfo(text, mail, ext, attachments);
    if (rc < 0)
        return rc;
    applyDesc(mail, *desc, store, accounts);
    return 0;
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
    out = address.address.empty() ? address.name : address.name + "<" + address.address + ">";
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
    std::unique_ptr<IMimeParse, ParserDeleter> parser(createIMimeParse());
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

// One arrival of a batch on its way in: its parsed record, its staged
// content file and whether it became a new mail.
struct CCMIStorage::Arrival {
    MailArrival *in = nullptr;
    CMailInfo mail;
    CMailExtendInfo ext;
    std::list<CAttachmentInfo> attachments;
    int staged = -1;
    bool inserted = false;
};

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

int CCMIStorage::storeRows(Arrival &arrival, bool import, bool checkDuplicate)
{
    const MailDesc &desc = arrival.in->desc;
    CMailInfo &parsed = arrival.mail;
    if (import) {
        if (checkDuplicate && m_pDb->isDuplicate(parsed))
            return -23;
    } else {
        // The stored record is read without its plain text: a known mail
        // takes only the fields below, or the whole parsed record.
        CMailInfo known;
        int found = m_pDb->getMailHeadByServerUid(desc.sUID, desc.iFolderID, known);
        if (found != 0 && found != -3 && !arrival.ext.sPCFlag.empty()) {
            // A mail this client sent, seen again on the server: matched to
            // the stored copy of the same folder by its PC flag.
            CMailExtendInfo row;
            found = m_pDb->getMailExByPCFlag(arrival.ext.sPCFlag, row);
            if (found == 0)
                found = m_pDb->getMailHead(row.uDbMailUid, known) && known.uFolderID == parsed.uFolderID ? 0 : -2;
        }
        if (found == 0) {
            const unsigned id = known.uDbMailUid;
            bool ok = false;
            if (desc.iMode == 2 && desc.iKind == 1) {
                ok = m_pDb->setMailAttachState(id, desc.sUID, parsed.uHaveAttach, parsed.sAttachName);
            } else if (desc.iMode == 2 && desc.iKind == 2) {
                ok = m_pDb->setMailServerState(id, desc.sUID, parsed.uMailStar, parsed.iMailStatus);
            } else {
                CMailInfo replaced = parsed;
                replaced.uDbMailUid = id;
                ok = m_pDb->setMail(id, replaced);
            }
            return ok ? static_cast<int>(id) : -22;
        }
        if (found != -2)
            return found;
    }
    parsed.uDbMailUid = 0;
    if (!m_pDb->addMail2Folder(parsed.uFolderID, parsed))
        return -21;
    if (!arrival.attachments.empty())
        m_pDb->addAttach2Mail(parsed, arrival.attachments);
    arrival.inserted = true;
    return static_cast<int>(parsed.uDbMailUid);
}

// The order is what keeps every mail the store reports whole, whenever the
// process dies: content files written and made durable first (one sync for
// the batch), then each row written with its file renamed into place, then
// one commit, then the announcements. A kill before the commit leaves rows
// that never were and files under ids that a later insert is given again,
// which is why a new id's path is always replaced or cleared; a row that
// exists always has its file, or is a header whose body is still to come.
int CCMIStorage::storeBatch(std::vector<MailArrival> &batch, bool import, bool checkDuplicate)
{
    std::vector<Arrival> work(batch.size());
    MailContentBatch files;
    AccountOfFolder accounts;
    for (size_t i = 0; i < batch.size(); ++i) {
        MailArrival &in = batch[i];
        Arrival &arrival = work[i];
        arrival.in = &in;
        in.result = readArrival(*this, in.text, &in.desc, arrival.mail, arrival.ext, arrival.attachments,
                                accounts);
        if (in.result < 0)
            continue;
        if (in.hasExt)
            applyExt(arrival.mail, &in.ext);
        if (import || in.desc.iKind == 1) {
            arrival.staged = files.stage(in.text);
            if (arrival.staged < 0)
                in.result = ARRIVAL_CONTENT_NOT_WRITTEN;
            ArrivalStepReached(ArrivalStep::Staged, i);
        }
    }
    if (files.sync() != MAILFILE_OK) {
        for (Arrival &arrival : work)
            if (arrival.staged >= 0)
                arrival.in->result = ARRIVAL_CONTENT_NOT_WRITTEN;
    }
    ArrivalStepReached(ArrivalStep::Durable, files.size());

    {
        // The look-up and the insert are one step: two passes storing the
        // same message at once must not both insert it.
        std::lock_guard<std::mutex> lock(m_arrivalMutex);
        sqlstore::Transaction tx = GetDataBase()->write();
        for (size_t i = 0; i < work.size(); ++i) {
            Arrival &arrival = work[i];
            if (arrival.in->result < 0)
                continue;
            if (!tx.ok()) {
                // The store cannot be written now: the pass tries again later.
                arrival.in->result = import ? -21 : -3;
                continue;
            }
            // Each arrival is all or nothing within the batch.
            sqlstore::Transaction one = GetDataBase()->write();
            int rc = storeRows(arrival, import, checkDuplicate);
            if (rc >= 0) {
                const unsigned id = static_cast<unsigned>(rc);
                if (arrival.staged >= 0 ? files.place(arrival.staged, id) != MAILFILE_OK
                                        : arrival.inserted && !files.clear(id))
                    rc = ARRIVAL_CONTENT_NOT_WRITTEN;
                else if (!one.commit())
                    rc = arrival.inserted ? -21 : -22;
            }
            if (rc < 0) {
                one.rollback();
                if (arrival.staged >= 0)
                    files.discard(arrival.staged);
                arrival.inserted = false;
            }
            arrival.in->result = rc;
            ArrivalStepReached(ArrivalStep::Placed, i);
        }
        ArrivalStepReached(ArrivalStep::RowsWritten, work.size());
        if (!tx.commit()) {
            // Nothing of the batch is stored: no file of it stays under an
            // id that the next insert is given again.
            for (Arrival &arrival : work) {
                if (arrival.in->result < 0)
                    continue;
                if (arrival.inserted && arrival.staged >= 0)
                    files.discard(arrival.staged);
                arrival.in->result = arrival.inserted ? -21 : -22;
                arrival.inserted = false;
            }
        }
    }
    ArrivalStepReached(ArrivalStep::Committed, work.size());

    int stored = 0;
    std::map<int, int> typeOfFolder;
    const CCMIStorage::Upstairs upstairs = StoreUpstairs();
    for (Arrival &arrival : work) {
        if (arrival.in->result < 0)
            continue;
        ++stored;
        if (import || !arrival.inserted)
            continue;
        int folder = arrival.in->desc.iFolderID;
        if (arrival.in->desc.iMode == 1 && upstairs.filterNewMail)
            upstairs.filterNewMail(folder, arrival.mail);
        auto known = typeOfFolder.find(folder);
        if (known == typeOfFolder.end()) {
            int type = 0;
            if (!m_pDb->getFolderType(static_cast<unsigned>(folder), type))
                type = 0;
            known = typeOfFolder.emplace(folder, type).first;
        }
        const int type = known->second;
        NotifyFolderMail note;
        note.op = 1;
        note.folderId = static_cast<unsigned>(folder);
        note.mailId = arrival.mail.uDbMailUid;
        const bool unreadInView =
            (type == FOLDER_TYPE_INBOX || type == FOLDER_TYPE_USER) && arrival.mail.iMailStatus == 0;
        ExecNotify(kNotifyStored, unreadInView ? kStoredUnreadMail : kStoredMail, &note);
    }
    if (!import && upstairs.afterReceive)
        upstairs.afterReceive();
    return stored;
}

int CCMIStorage::SaveImapBody(unsigned mailId, const std::string &text)
{
    // The stored plain text is not read: the parser gives the new one.
    CMailInfo mail;
    if (!m_pDb->getMailHead(mailId, mail))
        return -1;
    mail.sSubject.clear();
    mail.sSender.clear();
    mail.sReceiver.clear();
    mail.sCcReceiver.clear();
    mail.sBccReceiver.clear();
    CMailExtendInfo ext;
    std::list<CAttachmentInfo> attachments;
    if (MIME2MailInfo(text, mail, ext, attachments) < 0)
        return -1;
    mail.uHaveAttach = !attachments.empty();
    if (!m_pDb->setMail(mailId, mail))
        return -1;
    if (!attachments.empty()) {
        std::list<CAttachmentInfo> existing;
        if (!m_pDb->getAttachsInMail(mailId, existing) && !m_pDb->addAttach2Mail(mail, attachments))
            return -1;
    }
    return 0;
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
