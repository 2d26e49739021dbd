// Body downloads: the start-up fetch of missing IMAP bodies and the
// on-demand fetch of the mail being opened.

#include "transport/imap/CReadMailThreadMgr.h"

#include "kelvane/AccountMgr.h"
#include "kelvane/CCMIStorage.h"
#include "kelvane/MailAccount.h"
#include "kelvane/NotifyCodes.h"
#include "store/CMailTextCache.h"
#include "store/MailWorkFiles.h"
#include "transport/imap/ImapHeaderSync.h"
#include "transport/TransportWorkers.h"
#include "util/WorkerStop.h"
#include "util/CoreUtil.h"

#include "base/CTrans.h"
#include "base/Notify.h"
#include "imap/CcxWinSocketImap.h"
#include "quarlen/IMimeParse.h"

#include <log4cpp/Category.hh>

#include <list>

namespace {

// The account record of the mail's IMAP account; false for a mail of
// another kind of account or without one.
bool ImapAccountOf(CCMIStorage *store, unsigned mailId, unsigned &folder, MailAccount &account)
{
    unsigned accountId = 0;
    return store->getFolderId(mailId, folder) == 0 && store->getAccountId(folder, accountId) == 0 && accountId
           && AccountMgr::Instance()->Get(static_cast<int>(accountId), account) == 0 && account.IsImap();
}

// Fetches the mail's whole message over `imap` (logged in; `selected` the
// folder it has selected, 0 none) and stores it; false when the folder
// cannot be selected or the message does not come.
bool FetchAndStore(CcxSocketImap &imap, CCMIStorage *store, unsigned mailId, unsigned folder, unsigned &selected,
                   std::string &text)
{
    std::string uidText;
    if (store->getMailServerUid(mailId, uidText) != 0)
        return false;
    const uint64_t uid = ParseServerUid(uidText);
    if (!uid)
        return false;
    if (folder != selected) {
        selected = 0;
        const std::string name = store->getImapLocalPath(folder).toUtf8().toStdString();
        if (name.empty() || !imap.SelectMailbox(name))
            return false;
        selected = folder;
    }
    std::unique_ptr<QByteArray> bytes = imap.FetchUIDAsMime(uid);
    if (!bytes)
        return false;
    text.assign(bytes->constData(), static_cast<size_t>(bytes->size()));
    bytes.reset();
    if (store->writeMailContent(mailId, text) == 0)
        store->SaveImapBody(mailId, text);
    return true;
}

void PostBodyReady(unsigned mailId)
{
    unsigned id = mailId;
    ExecNotify(kNotifyMail, kMailBodyReady, &id);
}

} // namespace

// ---- On-demand fetch ------------------------------------------------------------------

void FetchMailBody(unsigned mailId, WorkerStop &stop)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    std::string text;
    store->readMailContent(mailId, text);
    if (text.empty()) {
        unsigned folder = 0;
        MailAccount account;
        if (ImapAccountOf(store, mailId, folder, account)) {
            KelvaneLog().debug("fetch ID = %u", mailId);
            CcxWinSocketImap imap;
            const StoppableSocket stoppable(stop, imap);
            bool fetched = false;
            if (OpenImapSession(imap, account) == 0) {
                const std::string name = store->getImapLocalPath(folder).toUtf8().toStdString();
                unsigned selected = !name.empty() && imap.SelectMailbox(name) ? folder : 0;
                fetched = selected && FetchAndStore(imap, store, mailId, folder, selected, text);
                imap.Logout();
            }
            if (!fetched) {
                // No body this time (the server has nothing for it, or the
                // connection, login or select failed): announced, not cached,
                // so that the mail is not shown empty from the cache once the
                // server can be reached again.
                PostBodyReady(mailId);
                return;
            }
        }
    }
    // The mail's pictures go into a folder of its own, kept while its text or
    // anything else names them (MailWorkFiles): never a file of another mail's.
    const MailWorkFiles::Showing showing(static_cast<int>(mailId));
    IMimeParse *parser = createIMimeParse();
    stString html;
    if (parser) {
        const std::string folder = MailWorkFiles::instance().showingFolder(static_cast<int>(mailId));
        if (!folder.empty())
            parser->setWorkPath(folder);
        parser->loadText(text);
        parser->getHtmlText(html, !folder.empty());
        destroyIMimeParse(parser);
    }
    CMailTextCache::instance()->put(static_cast<int>(mailId), CTrans::StdString2QString(html.charset),
                                    QByteArray(html.text.data(), static_cast<int>(html.text.size())));
    PostBodyReady(mailId);
}

CReadMailThreadMgr::~CReadMailThreadMgr()
{
    stopAll();
}

void CReadMailThreadMgr::stopAll()
{
    m_workers.stopAll();
}

int CReadMailThreadMgr::selectMail(unsigned mailId)
{
    KelvaneLog().debug("SelectMail ID = %u", mailId);
    if (mailId == m_currentMail)
        return 0;
    m_currentMail = mailId;
    startThread(mailId);
    return 0;
}

// A fetch still running keeps running; a finished one runs again.
void CReadMailThreadMgr::startThread(unsigned mailId)
{
    m_workers.startStoppable(static_cast<int>(mailId), [mailId] {
        return [mailId](WorkerStop &stop) { FetchMailBody(mailId, stop); };
    });
    KelvaneLog().debug("start ID = %u", mailId);
}

void CReadMailThreadMgr::releaseFinished(unsigned)
{
    m_workers.releaseFinished();
}

// ---- Start-up fetch -------------------------------------------------------------------

void StartBodyFetchThread()
{
    TransportWorkers::instance().start([](WorkerStop &stop) { BodyFetchThreadProc(stop); });
}

void BodyFetchThreadProc(WorkerStop &stop)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    std::vector<int> accounts;
    AccountMgr::Instance()->GetAllAccountIDBySeq(accounts);
    for (int accountId : accounts) {
        if (stop.stopped())
            return;
        MailAccount account;
        if (AccountMgr::Instance()->Get(accountId, account) != 0 || !account.IsImap())
            continue;
        std::vector<unsigned> missing;
        store->getOnlyDownLoadHead(static_cast<unsigned>(accountId), missing);
        if (missing.empty())
            continue;
        // One connection for the account; a refused login skips it for this run.
        CcxWinSocketImap imap;
        const StoppableSocket stoppable(stop, imap);
        if (OpenImapSession(imap, account) != 0)
            continue;
        unsigned selected = 0;
        for (unsigned mailId : missing) {
            if (stop.stopped())
                return;
            unsigned folder = 0;
            if (store->getFolderId(mailId, folder) != 0)
                continue;
            KelvaneLog().debug("fetch ID = %u", mailId);
            std::string text;
            FetchAndStore(imap, store, mailId, folder, selected, text);
            if (imap.GetError() == CcxImapConnectionLost)
                break;
        }
        imap.Logout();
    }
}
