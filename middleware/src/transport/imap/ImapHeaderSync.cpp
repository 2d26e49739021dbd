// Connections, header blocks and removed mails, shared by the IMAP passes.

#include "transport/imap/ImapHeaderSync.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/MailAccount.h"
#include "kelvane/MailDesc.h"
#include "kelvane/NotifyCodes.h"
#include "transport/MailListCalls.h"
#include "util/WorkerStop.h"

#include "base/Notify.h"
#include "imap/CcxSocketImap.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>

int OpenImapSession(CcxSocketImap &imap, const MailAccount &account, ImapOpening *reached)
{
    ImapOpening ignored;
    ImapOpening &step = reached ? *reached : ignored;
    step = ImapOpening::Connect;
    if (account.bRecSSL)
        imap.setSsl(true);
    if (!imap.Connect(account.sRecServer, account.iRecPort))
        return imap.GetError() ? imap.GetError() : CcxImapConnectionLost;
    step = ImapOpening::Login;
    if (!imap.Login(account.sAccount, account.sPassword))
        return imap.GetError() ? imap.GetError() : CcxImapConnectionLost;
    step = ImapOpening::Open;
    return 0;
}

uint64_t ParseServerUid(const std::string &text)
{
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
    return n <= 0xFFFFFFFFull ? n : 0;
}

std::vector<uint64_t> QueuedCommandUids(CCMIStorage *store, unsigned accountId, IMAP_MAIL_EXECUTE_TYPE type,
                                        unsigned folderId, bool byDestination)
{
    std::vector<CImapCommand> commands;
    store->getImapCommandByAccountID(accountId, type, commands);
    std::vector<uint64_t> uids;
    for (const CImapCommand &command : commands) {
        const uint32_t folder = byDestination ? command.uDesFolderID : command.uSrcFolderID;
        const uint64_t uid = ParseServerUid(command.sMailUid);
        if (folder == folderId && uid)
            uids.push_back(uid);
    }
    return uids;
}

void PostSyncChange(int operation, unsigned folderId, unsigned mailId)
{
    SyncChangeData change;
    change.operation = operation;
    change.mails.push_back({static_cast<int>(folderId), static_cast<int>(mailId)});
    ExecNotify(kNotifySync, kSyncChanged, &change);
}

namespace {

struct FetchedBlock {
    std::vector<MailArrival> arrivals;   // newest first
    std::vector<uint64_t> uids;          // of the arrivals
    std::vector<uint64_t> missing;
    // The arrivals' parse, begun as soon as the block is fetched.
    std::future<std::shared_ptr<CCMIStorage::ParsedArrivals>> parsed;
};

// The block's mails, newest first, only those asked for.
FetchedBlock TakeBlock(CcxEmailBundle &bundle, unsigned folderId, const std::vector<uint64_t> &wanted)
{
    const std::unordered_set<uint64_t> asked(wanted.begin(), wanted.end());
    std::vector<CcxEmail *> mails;
    std::set<uint64_t> seen;
    for (int i = 0; i < bundle.get_MessageCount(); ++i) {
        CcxEmail *mail = bundle.GetEmail(i);
        if (mail && asked.count(mail->getUID()) && seen.insert(mail->getUID()).second)
            mails.push_back(mail);
    }
    std::sort(mails.begin(), mails.end(), [](CcxEmail *a, CcxEmail *b) { return a->getUID() > b->getUID(); });
    FetchedBlock block;
    for (CcxEmail *mail : mails) {
        MailArrival arrival;
        arrival.text = mail->getHeader();
        arrival.desc.iKind = 2;
        arrival.desc.iFolderID = static_cast<int>(folderId);
        arrival.desc.iMode = 2;
        arrival.desc.iSize = static_cast<int>(static_cast<uint32_t>(mail->getSizeOfMime()));
        arrival.desc.sUID = std::to_string(mail->getUID());
        arrival.hasExt = true;
        arrival.ext.bSeen = mail->getSeen();
        arrival.ext.bStar = mail->getStar();
        block.arrivals.push_back(std::move(arrival));
        block.uids.push_back(mail->getUID());
    }
    for (uint64_t uid : wanted)
        if (!seen.count(uid))
            block.missing.push_back(uid);
    std::sort(block.missing.rbegin(), block.missing.rend());
    return block;
}

} // namespace

namespace {

// Stores the fetched blocks one after another on one thread of its own, the
// next block being fetched meanwhile. One thread for the whole list keeps the
// store's connection, and the statements prepared on it, from block to block.
class BlockStoring {
public:
    BlockStoring(CCMIStorage *store, const StoredBlockFunction &afterBlock) : m_store(store), m_afterBlock(afterBlock)
    {
    }
    ~BlockStoring()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    BlockStoring(const BlockStoring &) = delete;
    BlockStoring &operator=(const BlockStoring &) = delete;

    // Waits until the block handed before is stored; false when its
    // afterBlock asked for no further blocks.
    bool finishPrevious()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_block; });
        return m_wanted;
    }
    void hand(std::shared_ptr<FetchedBlock> block)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_block = std::move(block);
        }
        m_changed.notify_all();
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_block || m_closing; });
            if (!m_block)
                return;
            const std::shared_ptr<FetchedBlock> block = m_block;
            lock.unlock();
            const bool wanted = store(*block);
            lock.lock();
            m_wanted = m_wanted && wanted;
            m_block.reset();
            m_changed.notify_all();
        }
    }

    bool store(FetchedBlock &block)
    {
        const std::shared_ptr<CCMIStorage::ParsedArrivals> parsed =
            block.parsed.valid() ? block.parsed.get() : nullptr;
        if (parsed)
            m_store->addNewMails(block.arrivals, *parsed);
        else if (!block.arrivals.empty())
            m_store->addNewMails(block.arrivals);
        std::vector<StoredHeader> stored;
        for (size_t i = 0; i < block.arrivals.size(); ++i)
            if (block.arrivals[i].result >= 0)
                stored.push_back({static_cast<unsigned>(block.arrivals[i].result), block.uids[i]});
        return m_afterBlock ? m_afterBlock(stored, block.missing) : true;
    }

    CCMIStorage *const m_store;
    const StoredBlockFunction &m_afterBlock;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::shared_ptr<FetchedBlock> m_block; // handed and not yet stored
    bool m_wanted = true;
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace

int StoreServerHeaders(CcxSocketImap &imap, unsigned folderId, const std::vector<uint64_t> &uids,
                       const StoredBlockFunction &afterBlock, WorkerStop *stop)
{
    std::vector<uint64_t> sorted;
    sorted.reserve(uids.size());
    for (uint64_t uid : uids)
        if (uid > 0 && uid <= 0xFFFFFFFFull)
            sorted.push_back(uid);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    CCMIStorage *const store = CCMIStorage::getInstance();
    BlockStoring storing(store, afterBlock);
    int result = 0;
    size_t end = sorted.size();
    while (end > 0) {
        const size_t begin = end > kHeaderBlock ? end - kHeaderBlock : 0;
        const std::vector<uint64_t> wantedUids(sorted.begin() + static_cast<long>(begin),
                                               sorted.begin() + static_cast<long>(end));
        end = begin;
        if (stop && stop->stopped()) {
            result = -1;
            break;
        }
        imap.Noop();
        std::unique_ptr<CcxEmailBundle> bundle =
            wantedUids.size() == 1 ? imap.FetchHeaders(wantedUids.front())
                                   : imap.FetchHeaders(wantedUids.front(), wantedUids.back());
        if (!bundle && !(wantedUids.size() == 1 && imap.GetError() == CcxImapNoSuchMessage)) {
            result = -1;
            break;
        }
        auto block = std::make_shared<FetchedBlock>();
        if (bundle)
            *block = TakeBlock(*bundle, folderId, wantedUids);
        else
            block->missing = wantedUids;
        bundle.reset();
        // Parsed while the block before is written and the next one fetched.
        if (!block->arrivals.empty()) {
            std::vector<MailArrival> *arrivals = &block->arrivals;
            block->parsed = std::async(std::launch::async, [store, arrivals] { return store->parseNewMails(*arrivals); });
        }
        if (!storing.finishPrevious())
            break;
        storing.hand(std::move(block));
    }
    storing.finishPrevious();
    return result;
}

void ReconcileRemovedMails(std::unique_ptr<CcxMessageSet> answer, const std::vector<uint32_t> &local,
                           CCMIStorage *store, unsigned accountId, unsigned folderId)
{
    if (!answer || !store)
        return;
    std::vector<uint32_t> candidates = local;
    for (IMAP_MAIL_EXECUTE_TYPE type : {IMAP_EXECUTE_MOVE, IMAP_EXECUTE_COPY, IMAP_EXECUTE_REPLACE})
        RemoveFirstEqual(candidates, QueuedCommandUids(store, accountId, type, folderId, true));
    const std::vector<uint64_t> &server = answer->getMessageSet();
    const std::unordered_set<uint64_t> held(server.begin(), server.end());
    for (uint32_t uid : candidates) {
        if (held.count(uid))
            continue;
        // Only the mail of this folder: the same UID elsewhere is another mail.
        int mailId = 0;
        if (store->getTamsinid(folderId, std::to_string(uid), mailId) != 0 || mailId < 0)
            mailId = 0;
        if (mailId > 0)
            store->deleteMail(static_cast<unsigned>(mailId));
        PostSyncChange(3, folderId, static_cast<unsigned>(mailId));
        if (const auto reloadShown = MailList().reloadShown)
            reloadShown();
    }
}
