// The replay of queued IMAP commands.

#include "transport/imap/ImapCommandReplay.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/MailAccount.h"
#include "kelvane/WorkDescription.h"
#include "transport/MailListCalls.h"
#include "transport/imap/ImapHeaderSync.h"
#include "util/CoreUtil.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"
#include "imap/CcxImapMailBox.h"
#include "imap/CcxSocketImap.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// The step's connection, opened on first use.
class StepSession {
public:
    explicit StepSession(const MailAccount &account) : m_account(account) {}

    // The logged-in connection, or null; refused() tells a refused login.
    CcxSocketImap *get()
    {
        if (!m_tried) {
            m_tried = true;
            m_imap = std::make_unique<CcxSocketImap>();
            const int rc = OpenImapSession(*m_imap, m_account);
            m_refused = rc == CcxImapLoginRefused;
            if (rc != 0)
                m_imap.reset();
        }
        return m_imap.get();
    }
    bool refused() const { return m_refused; }

    ~StepSession()
    {
        if (m_imap)
            m_imap->Logout();
    }

private:
    const MailAccount &m_account;
    std::unique_ptr<CcxSocketImap> m_imap;
    bool m_tried = false;
    bool m_refused = false;
};

std::string ServerName(CCMIStorage *store, uint32_t folderId)
{
    return store->getImapLocalPath(folderId).toUtf8().toStdString();
}

bool SelectFolder(CcxSocketImap &imap, CCMIStorage *store, uint32_t folderId)
{
    const std::string name = ServerName(store, folderId);
    return !name.empty() && imap.SelectMailbox(name);
}

// What became of the queued commands of one step that were not carried out:
// dropped (the mail is no longer on the server) or left for the next pass.
// Each is logged as it happens; the person is told once per step, by a
// failed work item of the account.
class ReplayProblems {
public:
    explicit ReplayProblems(unsigned accountId) : m_accountId(accountId) {}
    ~ReplayProblems()
    {
        tell(m_dropped, kWorkTextChangesDropped);
        tell(m_left, kWorkTextChangesLeft);
    }
    ReplayProblems(const ReplayProblems &) = delete;
    ReplayProblems &operator=(const ReplayProblems &) = delete;

    void dropped(const char *what, const CImapCommand &command)
    {
        ++m_dropped;
        KelvaneLog().warn("IMAP replay, account %u: the %s of UID %s in folder %u is dropped: the server no longer "
                          "holds the mail",
                          m_accountId, what, command.sMailUid.c_str(), command.uSrcFolderID);
    }
    void left(const char *what, const CImapCommand &command, const CcxSocketImap &imap)
    {
        left(what, command, imap.lastErrorText());
    }
    void left(const char *what, const CImapCommand &command, const std::string &why)
    {
        ++m_left;
        KelvaneLog().warn("IMAP replay, account %u: the %s of UID %s in folder %u failed and stays queued: %s",
                          m_accountId, what, command.sMailUid.c_str(), command.uSrcFolderID, why.c_str());
    }

private:
    void tell(int count, int code) const
    {
        if (count == 0)
            return;
        int id = NewWorkInfo(static_cast<int>(m_accountId), QString(), 0, 0);
        QSharedPointer<WorkInfo> item = WorkInfoAt(id);
        if (!item)
            return;
        SetWorkDescription(item, code, count, -1, kWorkFailed);
        ExecNotify(kNotifyWorkItem, kWorkCreated, &id);
    }

    unsigned m_accountId;
    int m_dropped = 0;
    int m_left = 0;
};

// Whether the selected folder holds the mail with that UID, asked by UID FETCH (some servers
// read a UID search as message numbers and find nothing for a UID above the count), and by
// message number where the server refuses that fetch: Gone only when the server showed it.
enum class Presence { Held, Gone, Unknown };
Presence MailPresence(CcxSocketImap &imap, uint64_t uid)
{
    if (imap.HoldsMessage(uid))
        return Presence::Held;
    return imap.GetError() == CcxImapNoSuchMessage ? Presence::Gone : Presence::Unknown;
}

// Whether the server's LIST names `target`; true when it cannot be asked, so
// nothing is made on a guess.
bool Listed(CcxSocketImap &imap, const std::string &target)
{
    std::unique_ptr<CcxImapMailBox> list = imap.ListMailboxes(std::string());
    if (!list)
        return true;
    for (int i = 0; i < list->get_Count(); ++i)
        if (list->getName(i) == target)
            return true;
    return false;
}

// Runs `put` (a COPY or APPEND into `target`); when the server answers that
// the target does not exist but could (TRYCREATE: a system folder under the
// name the account gave it, on a server that lacks it), creates it and runs
// `put` once more. Some servers put the code after the text ("NO APPEND
// [TRYCREATE] failed"), where it is none: any other refusal for a target
// that the server's LIST lacks counts the same.
template <typename Put>
bool IntoFolder(CcxSocketImap &imap, const std::string &target, Put put)
{
    if (put())
        return true;
    const int error = imap.GetError();
    const bool absent = error == CcxImapTryCreate
        || ((error == CcxImapRefused || error == CcxImapNoSuchMailbox) && !Listed(imap, target));
    if (!absent)
        return false;
    if (!imap.CreateMailbox(target) && imap.GetError() != CcxImapMailboxExists)
        return false;
    return put();
}

void ReloadShownList()
{
    if (const auto reloadShown = MailList().reloadShown)
        reloadShown();
}

// The stored message of a local mail; false when it cannot be read or is
// empty (the command and the mail are then kept: an empty APPEND would lose
// the mail).
// The stored message with the local read and star state, so that the copy on
// the server is as the user left it (a sent copy read, an imported mail as it
// was): the next refresh copies the server's flags back onto the store.
bool ReadStoredMail(CCMIStorage *store, uint32_t mailId, CcxEmail &mail)
{
    std::string text;
    if (store->readMailContent(mailId, text) != 0 || text.empty())
        return false;
    mail.setMime(std::move(text));
    mail.setSeen(store->isRead(mailId));
    mail.setStar(store->isStar(mailId));
    return true;
}

// A delete that a move or a replacement queues for the message it left in
// the source folder, marked \Deleted, where the expunge must wait (another
// client's \Deleted message shares the folder on a server without UIDPLUS):
// the passes do not bring the message back meanwhile, and a later replay
// removes it once it is alone. Its status says it is the remains of a change
// made, so it ends without a word when the message is gone by then (another
// client's expunge removes it too).
constexpr int16_t kRemainsOfAChange = 1;

void QueueRemains(CCMIStorage *store, unsigned accountId, uint32_t folderId, uint64_t uid)
{
    MAIL_IMAP_COMMAND remains;
    remains.uType = IMAP_EXECUTE_DELETE;
    remains.iValue = kRemainsOfAChange;
    remains.uFolderID = folderId;
    remains.uAccountID = accountId;
    remains.sText = std::to_string(uid);
    if (store->addImapCommand({remains}) != 0)
        KelvaneLog().warn("IMAP replay, account %u: UID %llu in folder %u stays marked deleted on the server",
                          accountId, static_cast<unsigned long long>(uid), folderId);
}

// Removes the message of `uid` from the selected folder `folderId` after it
// was put elsewhere (the source of a move, the older copy of a replacement).
void RemoveSource(CcxSocketImap &imap, CCMIStorage *store, unsigned accountId, uint32_t folderId, uint64_t uid)
{
    if (imap.SetFlag(uid, "DELETED", 1) && !imap.Expunge() && imap.GetError() == CcxImapExpungeWaits)
        QueueRemains(store, accountId, folderId, uid);
}

} // namespace

int ReplayImapFlagCommands(const MailAccount &account, CCMIStorage *store)
{
    std::vector<CImapCommand> starred, seen;
    const unsigned accountId = static_cast<unsigned>(account.iID);
    store->getImapCommandByAccountID(accountId, IMAP_EXECUTE_FLAGGED, starred);
    store->getImapCommandByAccountID(accountId, IMAP_EXECUTE_SEEN, seen);
    if (starred.empty() && seen.empty())
        return 0;
    StepSession session(account);
    CcxSocketImap *imap = session.get();
    if (!imap)
        return session.refused() ? 4 : 0;
    ReplayProblems problems(accountId);
    for (const auto &[commands, flag] : {std::make_pair(&starred, "FLAGGED"), std::make_pair(&seen, "SEEN")}) {
        const char *what = commands == &seen ? "read mark" : "star";
        for (const CImapCommand &command : *commands) {
            const uint64_t uid = ParseServerUid(command.sMailUid);
            if (!uid)
                continue;
            if (!SelectFolder(*imap, store, command.uSrcFolderID)) {
                problems.left(what, command, *imap);
                continue;
            }
            if (imap->SetFlag(uid, flag, command.iStatus ? 1 : 0)) {
                store->deleteImapCommand(command.uCommandID);
                continue;
            }
            // Some servers refuse a change of a mail they no longer hold
            // (imap4d answers BAD) where others answer OK.
            const std::string why = imap->lastErrorText();
            if (MailPresence(*imap, uid) == Presence::Gone) {
                store->deleteImapCommand(command.uCommandID);
                problems.dropped(what, command);
            } else {
                problems.left(what, command, why);
            }
        }
    }
    return 0;
}

int ReplayImapServerCommands(const MailAccount &account, CCMIStorage *store)
{
    std::vector<CImapCommand> moves, copies, deletes;
    const unsigned accountId = static_cast<unsigned>(account.iID);
    store->getImapCommandByAccountID(accountId, IMAP_EXECUTE_MOVE, moves);
    store->getImapCommandByAccountID(accountId, IMAP_EXECUTE_COPY, copies);
    store->getImapCommandByAccountID(accountId, IMAP_EXECUTE_DELETE, deletes);
    if (moves.empty() && copies.empty() && deletes.empty())
        return 0;
    StepSession session(account);
    CcxSocketImap *imap = session.get();
    if (!imap)
        return session.refused() ? 4 : 0;

    ReplayProblems problems(accountId);
    // A folder is selected once for the commands of it that follow one
    // another: a selection again would forget which of its messages this
    // connection marked deleted (see the deletes below).
    uint32_t selected = 0;
    // The mail of a command in its source folder on the server: false when
    // the command is not carried out now (dropped or left, and told).
    auto present = [&](const CImapCommand &command, const char *what) {
        const uint64_t uid = ParseServerUid(command.sMailUid);
        if (uid && selected != command.uSrcFolderID) {
            selected = 0;
            if (SelectFolder(*imap, store, command.uSrcFolderID))
                selected = command.uSrcFolderID;
        }
        if (!uid || !selected) {
            problems.left(what, command, *imap);
            return false;
        }
        switch (MailPresence(*imap, uid)) {
        case Presence::Held:
            return true;
        case Presence::Gone:
            store->deleteImapCommand(command.uCommandID);
            if (command.iType == IMAP_EXECUTE_DELETE && command.iStatus == kRemainsOfAChange)
                KelvaneLog().info("IMAP replay, account %u: UID %s in folder %u, left marked deleted, is gone",
                                  accountId, command.sMailUid.c_str(), command.uSrcFolderID);
            else
                problems.dropped(what, command);
            return false;
        case Presence::Unknown:
            break;
        }
        problems.left(what, command, *imap);
        return false;
    };

    // A move is a copy whose source message is then removed.
    auto copyOut = [&](const CImapCommand &command, bool move) {
        const char *what = move ? "move" : "copy";
        const uint64_t uid = ParseServerUid(command.sMailUid);
        const std::string target = ServerName(store, command.uDesFolderID);
        if (target.empty()) {
            problems.left(what, command, *imap);
            return;
        }
        if (!present(command, what))
            return;
        if (!IntoFolder(*imap, target, [&] { return imap->Copy(uid, target); })) {
            problems.left(what, command, *imap);
            return;
        }
        // The receive pass stores the server's copy under its new UID.
        store->deleteMail(command.uDbMailUid);
        PostSyncChange(kIdsRemoved, command.uDesFolderID, command.uDbMailUid);
        ReloadShownList();
        store->deleteImapCommand(command.uCommandID);
        if (move)
            RemoveSource(*imap, store, accountId, command.uSrcFolderID, uid);
    };
    for (const CImapCommand &command : moves)
        copyOut(command, true);
    for (const CImapCommand &command : copies)
        copyOut(command, false);
    // The deletes of a folder are marked one by one and go with one expunge,
    // so that on a server without UIDPLUS the marks of this pass never make
    // each other wait (an expunge there goes only while every message marked
    // deleted in the folder is one this connection marked).
    std::map<uint32_t, std::vector<const CImapCommand *>> deletesOf;
    for (const CImapCommand &command : deletes)
        deletesOf[command.uSrcFolderID].push_back(&command);
    for (const auto &[folder, commands] : deletesOf) {
        std::vector<const CImapCommand *> marked;
        for (const CImapCommand *command : commands) {
            if (!present(*command, "delete"))
                continue;
            if (imap->SetFlag(ParseServerUid(command->sMailUid), "DELETED", 1))
                marked.push_back(command);
            else
                problems.left("delete", *command, *imap);
        }
        if (marked.empty())
            continue;
        if (imap->Expunge()) {
            for (const CImapCommand *command : marked)
                store->deleteImapCommand(command->uCommandID);
        } else if (imap->GetError() == CcxImapExpungeWaits) {
            // Marked, hidden here, and removed by a later pass once no other
            // client's \Deleted message shares the folder: nothing failed.
            KelvaneLog().info("IMAP replay, account %u: %zu deletes in folder %u wait: %s", accountId, marked.size(),
                              folder, imap->lastErrorText().c_str());
        } else {
            for (const CImapCommand *command : marked)
                problems.left("delete", *command, *imap);
        }
    }
    return 0;
}

int ReplayImapAppendCommands(const MailAccount &account, CCMIStorage *store)
{
    std::vector<CImapCommand> saves, replaces;
    const unsigned accountId = static_cast<unsigned>(account.iID);
    store->getImapCommandByAccountID(accountId, IMAP_EXECUTE_APPEND, saves);
    store->getImapCommandByAccountID(accountId, IMAP_EXECUTE_REPLACE, replaces);
    // A mail saved and then replaced needs only the replacement.
    std::set<uint32_t> replaced;
    for (const CImapCommand &command : replaces)
        replaced.insert(command.uDbMailUid);
    saves.erase(std::remove_if(saves.begin(), saves.end(),
                               [&](const CImapCommand &command) {
                                   if (!replaced.count(command.uDbMailUid))
                                       return false;
                                   store->deleteImapCommand(command.uCommandID);
                                   return true;
                               }),
                saves.end());
    if (saves.empty() && replaces.empty())
        return 0;
    StepSession session(account);
    CcxSocketImap *imap = session.get();
    if (!imap)
        return session.refused() ? 4 : 0;

    auto append = [&](const CImapCommand &command, uint32_t folderId) {
        const std::string target = ServerName(store, folderId);
        CcxEmail mail;
        if (target.empty() || !ReadStoredMail(store, command.uDbMailUid, mail))
            return false;
        return IntoFolder(*imap, target, [&] { return imap->AppendMail(target, mail); });
    };
    for (const CImapCommand &command : saves) {
        if (!append(command, command.uSrcFolderID))
            continue;
        store->deleteImapCommand(command.uCommandID);
        store->deleteMail(command.uDbMailUid);
    }
    for (const CImapCommand &command : replaces) {
        if (!append(command, command.uDesFolderID))
            continue;
        // The older copy goes over a connection of its own.
        CcxSocketImap second;
        const int rc = OpenImapSession(second, account);
        if (rc == CcxImapLoginRefused)
            return 4;
        const uint64_t uid = ParseServerUid(command.sMailUid);
        if (rc == 0 && uid && SelectFolder(second, store, command.uSrcFolderID))
            RemoveSource(second, store, accountId, command.uSrcFolderID, uid);
        if (rc == 0)
            second.Logout();
        store->deleteImapCommand(command.uCommandID);
        store->deleteMail(command.uDbMailUid);
    }
    return 0;
}

int ReplayImapUploadCommands(const MailAccount &account, CCMIStorage *store, int workId)
{
    std::vector<CImapCommand> uploads;
    store->getImapCommandByAccountID(static_cast<unsigned>(account.iID), IMAP_EXECUTE_UPLOAD_IMPORTED, uploads);
    if (uploads.empty())
        return 0;
    QSharedPointer<WorkInfo> work = WorkInfoAt(workId);
    if (work)
        work->total = static_cast<int>(uploads.size());
    StepSession session(account);
    CcxSocketImap *imap = session.get();
    if (!imap) {
        if (work)
            work->total = 0;
        return session.refused() ? 4 : 0;
    }
    std::vector<uint32_t> uploaded;
    for (const CImapCommand &command : uploads) {
        const std::string target = ServerName(store, command.uSrcFolderID);
        CcxEmail mail;
        if (target.empty() || !ReadStoredMail(store, command.uDbMailUid, mail))
            continue;
        if (!IntoFolder(*imap, target, [&] { return imap->AppendMail(target, mail); }))
            continue;
        store->deleteImapCommand(command.uCommandID);
        uploaded.push_back(command.uDbMailUid);
        if (work)
            ++work->done;
        int id = workId;
        ExecNotify(kNotifyWorkItem, kWorkChanged, &id);
    }
    if (work)
        work->total = 0;
    for (uint32_t mailId : uploaded)
        store->deleteMail(mailId);
    return 0;
}
