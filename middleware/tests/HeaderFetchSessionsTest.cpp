// Headers of many new mails fetched over two sessions at once, a small block
// first: every header is stored once and reaches the store newest first,
// whichever session answered it, and a session that cannot open, fails or is
// dropped, or a stop, leaves no header out, none stored twice and no thread
// behind.

#include "ImapReceiveFixture.h"

#include "transport/imap/ImapHeaderSync.h"
#include "util/WorkerStop.h"

#include <algorithm>
#include <functional>
#include <mutex>

namespace {

// Five blocks: more than a second session is opened for.
constexpr unsigned kCount = 4500;

} // namespace

class HeaderFetchSessions : public ImapReceiveFixture {
protected:
    // An account whose server inbox holds kCount new mails, with a first
    // session selected on it.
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
        opened = 0;
        order.clear();
        told.clear();
        notStored = 0;
        blocks = 0;
    }

    // A second session on the inbox; `then` is done to it once it is selected.
    SessionOpener opener(std::function<void(CcxSocketImap &)> then = {})
    {
        return [this, then](CcxSocketImap &session) {
            ++opened;
            if (!session.Connect(servers.host(), servers.imapPort()) || !session.Login(who.login, who.password)
                || !session.SelectMailbox("INBOX"))
                return false;
            if (then)
                then(session);
            return true;
        };
    }

    // Every block is told on the storing thread, in the order the store saw it.
    int fetch(const SessionOpener &another, WorkerStop *stop = nullptr,
              const std::function<void()> &afterFirst = {})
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
            stop, nullptr, another);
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
    int opened = 0;
    std::vector<uint64_t> order;
    std::vector<size_t> told; // headers per block, in order
    size_t notStored = 0;
    int blocks = 0;

private:
    std::mutex m_mutex;
};

TEST_F(HeaderFetchSessions, TwoSessionsStoreEveryHeaderOnceNewestFirst)
{
    ASSERT_NO_FATAL_FAILURE(prepare("sessions"));
    ASSERT_EQ(fetch(opener()), 0) << imap->lastErrorText();
    EXPECT_EQ(opened, 1);
    expectNewestStoredInOrder(kCount);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), kFirstHeaderBlock) << "a small first block is stored first";
    EXPECT_TRUE(imap->Noop()) << "the first session is still usable";
}

TEST_F(HeaderFetchSessions, ASecondSessionThatCannotOpenOrFailsLeavesItsBlocksToTheFirst)
{
    const struct {
        const char *name;
        bool opens;
    } cases[] = {{"sessionsnoopen", false}, {"sessionsfail", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(prepare(c.name));
        // Aborted once selected, it fails the first fetch it asks.
        const SessionOpener another = c.opens ? opener([](CcxSocketImap &session) { session.Abort(); })
                                              : SessionOpener([this](CcxSocketImap &) {
                                                    ++opened;
                                                    return false;
                                                });
        ASSERT_EQ(fetch(another), 0) << imap->lastErrorText();
        EXPECT_EQ(opened, 1);
        expectNewestStoredInOrder(kCount);
    }
}

// A server may drop the older session when the second logs in.
TEST_F(HeaderFetchSessions, AFirstSessionDroppedOnceTheSecondIsOpenLeavesItsBlocksToTheSecond)
{
    ASSERT_NO_FATAL_FAILURE(prepare("sessionsdrop"));
    ASSERT_EQ(fetch(opener([this](CcxSocketImap &) { imap->Abort(); })), 0);
    EXPECT_EQ(opened, 1);
    expectNewestStoredInOrder(kCount);
}

TEST_F(HeaderFetchSessions, AStopEndsBothSessionsWithTheNewestStoredInOrder)
{
    // Asked before the fetch: nothing is fetched and the second session
    // does not stay open.
    ASSERT_NO_FATAL_FAILURE(prepare("sessionsstop"));
    WorkerStop before;
    before.stop();
    EXPECT_EQ(fetch(opener(), &before), -1);
    expectNewestStoredInOrder(0);

    // Asked once the first block is stored: whatever was stored is the
    // newest headers, in order, and the fetch says whether it was all.
    ASSERT_NO_FATAL_FAILURE(prepare("sessionsstopped"));
    WorkerStop during;
    const int rc = fetch(opener(), &during, [&during] { during.stop(); });
    EXPECT_EQ(rc == 0, order.size() == kCount) << rc;
    expectNewestStoredInOrder(order.size());
}
