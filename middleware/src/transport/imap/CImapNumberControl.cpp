// The first numbering of an account's server folders.

#include "transport/imap/CImapNumberControl.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/NotifyCodes.h"
#include "kelvane/WorkDescription.h"
#include "kelvane/NotifyIdList.h"
#include "kelvane/UnsyncCountData.h"
#include "transport/imap/ImapAgentCallback.h"
#include "transport/imap/ImapHeaderSync.h"

#include "base/Notify.h"
#include "imap/CcxWinSocketImap.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>

// Numbers an account's folders on a thread of its own. run() repeats attempt() until one
// completes, the login is refused or m_stop is set; the same m_stop cuts short the pause and the
// connection. Each attempt starts afresh with a new connection, so numbers written before a
// failure are simply written again by the next one. The account's own number, its total and the
// m_numbered call come only after the loop has passed every folder.
std::chrono::milliseconds CImapNumberControl::s_firstPause = std::chrono::seconds(1);

CImapNumberControl::CImapNumberControl(const MailAccount &account, int workId, Numbered numbered)
    : m_account(account), m_workId(workId), m_numbered(std::move(numbered))
{
}

CImapNumberControl::~CImapNumberControl()
{
    // The stop must come first, or wait() could sit through a pause of minutes. The wait is needed
    // because the thread uses this object's members.
    stop();
    wait();
}

void CImapNumberControl::run()
{
    std::chrono::milliseconds pause = s_firstPause;
    while (!m_stop.stopped()) {
        ++m_attempts;
        const Attempt result = attempt();
        if (result != Attempt::Incomplete)
            return;
        if (!m_stop.pause(pause))
            return;
        // From a first pause of 1 s the waits run 1, 2, 4 and so on to 256 s, then stay at 300 s,
        // the cap.
        pause = std::min<std::chrono::milliseconds>(pause * 2, kMaxPause);
    }
}

CImapNumberControl::Attempt CImapNumberControl::attempt()
{
    CcxWinSocketImap imap;
    imap.setTimeout(60);
    // Declared after the socket and so destroyed before it: m_stop never keeps hold of a socket
    // that is gone.
    const StoppableSocket stoppable(m_stop, imap);

    ImapOpening reached = ImapOpening::Open;
    if (OpenImapSession(imap, m_account, &reached) != 0) {
        // Only a refusal at the login step ends the retries; any other failure to open is tried
        // again.
        if (reached != ImapOpening::Login || imap.GetError() != CcxImapLoginRefused)
            return Attempt::Incomplete;
        int accountId = m_account.iID;
        int code = CcxImapLoginRefused;
        NotifyImapLoginError(accountId, code);
        return Attempt::Refused;
    }
    std::unique_ptr<CcxImapMailBox> list = imap.ListMailboxes();
    if (!list)
        return Attempt::Incomplete;

    // Must come before the loop below, which gives up the attempt when a server folder has no
    // local id.
    MapServerFolderList(m_account, *list);
    {
        NotifyIdList ids;
        ids.operation = kIdsReload;
        ids.ids.push_back(m_account.iID);
        ExecNotify(kNotifyFolderTree, kFolderTreeChanged, &ids);
    }

    CCMIStorage *store = CCMIStorage::getInstance();
    int64_t total = 0;
    // An empty account's number is 0, not 1: the receive pass starts above
    // it, and the account's first mail (UID 1) is new mail like the others.
    uint64_t highest = 0;
    for (int i = 0; i < list->get_Count(); ++i) {
        if (m_stop.stopped())
            return Attempt::Incomplete;
        const std::string name = list->getName(i);
        const std::optional<uint64_t> status = imap.StatusOfMailbox(name);
        if (!status)
            return Attempt::Incomplete;
        const int folderId = store->isLocalPathExist(m_account.sAccount + store->serverPath2LocalPath(name),
                                                     PROTOCOL_IMAP);
        if (folderId == -1)
            return Attempt::Incomplete;
        // A server's count is bounded before it builds a range or a count.
        const uint64_t count = std::min<uint64_t>(*status, UINT32_MAX);
        // An empty folder gets no number of its own, only a posted count of 0.
        if (count > 0) {
            if (!imap.SelectMailbox(name))
                return Attempt::Incomplete;
            // The range is in message positions: with 12 mails "12:*" asks for the last one. Mail
            // that arrives in between is matched too, hence back() below.
            std::unique_ptr<CcxMessageSet> uids = imap.Search(std::to_string(count) + ":*", true);
            if (!uids)
                return Attempt::Incomplete;
            if (!uids->getMessageSet().empty()) {
                const uint64_t newest = uids->getMessageSet().back();
                store->SetImapNumControl(static_cast<unsigned>(folderId), static_cast<unsigned>(newest & 0xFFFFFFFFu));
                highest = std::max(highest, newest);
            }
        }
        UnsyncCountData data;
        data.accountId = m_account.iID;
        data.folderId = folderId;
        data.count = static_cast<int>(std::min<uint64_t>(count, INT_MAX));
        ExecNotify(kNotifyUnsync, kUnsyncCountChanged, &data);
        // Capped at every step, so the sum cannot overflow and the cast to int below loses
        // nothing.
        total = std::min<int64_t>(total + static_cast<int64_t>(count), INT_MAX);
    }

    // The account's id takes the place of a folder id, here and in the total posted next.
    store->SetImapNumControl(static_cast<unsigned>(m_account.iID), static_cast<unsigned>(highest & 0xFFFFFFFFu));
    UnsyncCountData data;
    data.accountId = m_account.iID;
    data.folderId = m_account.iID;
    data.count = static_cast<int>(total);
    ExecNotify(kNotifyUnsync, kUnsyncCountChanged, &data);
    QSharedPointer<WorkInfo> work = WorkInfoAt(m_workId);
    SetWorkDescription(work, kWorkTextNone, -1, -1, kWorkDone);
    int workId = m_workId;
    ExecNotify(kNotifyWorkItem, kWorkChanged, &workId);
    imap.Logout();
    // Runs on this thread, once the numbers are stored and the counts posted.
    if (m_numbered)
        m_numbered(m_account);
    return Attempt::Complete;
}
