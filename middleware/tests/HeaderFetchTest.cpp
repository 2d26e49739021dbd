// Headers of many new mails fetched over the pass's one session, several
// blocks asked in one write: every header is stored once and reaches the
// store newest first, in whole blocks from the top; a stop or a lost
// connection leaves the newest headers stored, in order, none twice.

#include "ImapReceiveFixture.h"

#include "transport/imap/ImapHeaderSync.h"
#include "util/WorkerStop.h"

#include <functional>
#include <mutex>

namespace {

// Five blocks: more than one write asks for.
constexpr unsigned kCount = 4500;

} // namespace

class HeaderFetch : public ImapReceiveFixture {
protected:
    // An account whose server inbox holds kCount new mails, with a session
    // selected on it.
    void prepare(const std::string &name)
    {
        who = servers.newAccount(name);
        accountWithInbox(who, kCount);
        inbox = folder(who, "/收件箱");
        ASSERT_GT(inbox, 0);
        imap = client(who);
        ASSERT_TRUE(imap->SelectMailbox("INBOX")) << imap->lastErrorText();
        all.clear();
        for (uint64_t uid = 1; uid <= kCount; ++uid)
            all.push_back(uid);
        order.clear();
        told.clear();
        notStored = 0;
        blocks = 0;
    }

    // Every block is told on the storing thread, in the order the store saw it.
    int fetch(WorkerStop *stop = nullptr, const std::function<void()> &afterFirst = {})
    {
        return StoreServerHeaders(
            *imap, static_cast<unsigned>(inbox), all,
            [this, afterFirst](const std::vector<StoredHeader> &stored, const std::vector<uint64_t> &,
                               const std::vector<uint64_t> &failed) {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const StoredHeader &header : stored)
                    order.push_back(header.uid);
                told.push_back(stored.size() + failed.size());
                notStored += failed.size();
                if (afterFirst && ++blocks == 1)
                    afterFirst();
                return true;
            },
            stop);
    }

    // The headers stored are the newest `count`, each once, newest first.
    void expectNewestStoredInOrder(size_t count)
    {
        ASSERT_EQ(order.size(), count);
        for (size_t i = 0; i < order.size(); ++i)
            ASSERT_EQ(order[i], kCount - i) << "at " << i;
        EXPECT_EQ(notStored, 0u);
        EXPECT_EQ(mails(inbox).size(), count);
    }

    testservers::Account who;
    int inbox = 0;
    std::unique_ptr<CcxSocketImap> imap;
    std::vector<uint64_t> all;
    std::vector<uint64_t> order;
    std::vector<size_t> told; // headers per block, in order
    size_t notStored = 0;
    int blocks = 0;

private:
    std::mutex m_mutex;
};

TEST_F(HeaderFetch, EveryHeaderStoredOnceNewestFirstInWholeBlocks)
{
    ASSERT_NO_FATAL_FAILURE(prepare("headerfetch"));
    ASSERT_EQ(fetch(), 0) << imap->lastErrorText();
    expectNewestStoredInOrder(kCount);
    const std::vector<size_t> whole{kHeaderBlock, kHeaderBlock, kHeaderBlock, kHeaderBlock, kCount % kHeaderBlock};
    EXPECT_EQ(told, whole) << "full blocks from the newest down, the rest last";
    EXPECT_TRUE(imap->Noop()) << "the session is still usable";
}

TEST_F(HeaderFetch, AStopOrALostConnectionLeavesTheNewestStoredInOrder)
{
    // Asked before the fetch: nothing is fetched.
    ASSERT_NO_FATAL_FAILURE(prepare("headerfetchstop"));
    WorkerStop before;
    before.stop();
    EXPECT_EQ(fetch(&before), -1);
    expectNewestStoredInOrder(0);

    // Once the first block is stored, a stop (which aborts the session) or a
    // connection lost: whatever was stored is the newest headers, in order,
    // and the fetch says whether it was all.
    const struct {
        const char *name;
        bool stop;
    } cases[] = {{"headerfetchstopped", true}, {"headerfetchlost", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(prepare(c.name));
        WorkerStop during;
        const StoppableSocket stoppable(during, *imap);
        const int rc = fetch(&during, [&] {
            if (c.stop)
                during.stop();
            else
                imap->Abort();
        });
        EXPECT_EQ(rc == 0, order.size() == kCount) << rc;
        expectNewestStoredInOrder(order.size());
    }
}
