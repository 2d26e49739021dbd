// The arrival path under failure: content files that cannot be written, a
// batch rolled back, a process killed inside a batch, temporary files left
// by a kill, and the index that keeps the look-up of each arrival one seek.

#include "StorageFixture.h"
#include "base/NotifyCodes.h"

#include "store/ArrivalSteps.h"
#include "store/ArrivalStream.h"
#include "store/MailContentFile.h"
#include "store/MailSchema.h"

#include <sqlstore/Database.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string arrivalMessage(const std::string &subject)
{
    return "From: Ann <ann@x.com>\r\nTo: bob@x.com\r\nSubject: " + subject
        + "\r\nDate: Mon, 6 Mar 2023 10:00:00 +0000\r\n\r\nThe text of " + subject + ".\r\n";
}

MailArrival arrival(int kind, unsigned folder, const std::string &uid, const std::string &subject)
{
    MailArrival a;
    a.text = kind == 1 ? arrivalMessage(subject) : arrivalMessage(subject).substr(0, arrivalMessage(subject).find("\r\n\r\n") + 4);
    a.desc.iKind = kind;
    a.desc.iFolderID = static_cast<int>(folder);
    a.desc.iMode = kind == 1 ? 1 : 2;
    a.desc.iSize = static_cast<int>(a.text.size());
    a.desc.sUID = uid;
    return a;
}

bool exists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Files below `dir`, at any depth.
int countFiles(const std::string &dir)
{
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        n += it->is_regular_file() ? 1 : 0;
    return n;
}

// The step a forked child kills itself at.
ArrivalStep g_killStep = ArrivalStep::Staged;
size_t g_killAt = 0;

void killAtStep(ArrivalStep step, size_t n)
{
    if (step == g_killStep && n == g_killAt)
        ::raise(SIGKILL);
}

} // namespace

class ArrivalSafety : public StorageFixture {
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        account = addAccount("a@x.com", PROTOCOL_POP3);
        inbox = systemFolder(account, FOLDER_TYPE_INBOX);
    }

    // The mail of the inbox with that UID, 0 when there is none.
    unsigned idOf(const std::string &uid)
    {
        int id = 0;
        return store->getTamsinid(inbox, uid, id) == 0 ? static_cast<unsigned>(id) : 0u;
    }

    std::string textOf(unsigned id)
    {
        std::string text;
        store->readMailContent(id, text);
        return text;
    }

    std::vector<unsigned> headersOnly()
    {
        std::vector<unsigned> ids;
        store->getOnlyDownLoadHead(account, ids);
        return ids;
    }

    std::string storage() { return m_dir.path() + "/storage"; }

    unsigned account = 0, inbox = 0;
    NotifyRecorder notes{{15}};
};

// With no storage folder to write in (a file in its place), nothing is
// reported stored and no row is left that a receive pass would take for a
// stored mail; a header, which has no content file, is still stored.
TEST_F(ArrivalSafety, AContentFileThatCannotBeWrittenStoresNothing)
{
    const MailArrival known = arrival(2, inbox, "7", "Known");
    MailDesc knownBody = known.desc;
    ASSERT_GT(store->addNewMail(known.text, &known.desc), 0);
    notes.events.clear();
    std::filesystem::remove_all(storage());
    std::ofstream(storage()).put('x');

    const MailArrival whole = arrival(1, inbox, "1", "Lost");
    EXPECT_EQ(store->addNewMail(whole.text, &whole.desc), CCMIStorage::ARRIVAL_CONTENT_NOT_WRITTEN);
    EXPECT_EQ(idOf("1"), 0u);
    EXPECT_EQ(store->MailImport(whole.text, &whole.desc, nullptr, false), CCMIStorage::ARRIVAL_CONTENT_NOT_WRITTEN);
    // The body of a known header: the mail stays as it was.
    knownBody.iKind = 1;
    EXPECT_EQ(store->addNewMail(arrivalMessage("Known"), &knownBody), CCMIStorage::ARRIVAL_CONTENT_NOT_WRITTEN);
    EXPECT_EQ(headersOnly(), (std::vector<unsigned>{idOf("7")}));

    std::vector<MailArrival> batch{arrival(1, inbox, "2", "Lost too"), arrival(2, inbox, "3", "Header")};
    EXPECT_EQ(store->addNewMails(batch), 1);
    EXPECT_EQ(batch[0].result, CCMIStorage::ARRIVAL_CONTENT_NOT_WRITTEN);
    EXPECT_EQ(idOf("2"), 0u);
    EXPECT_GT(batch[1].result, 0);
    EXPECT_EQ(static_cast<unsigned>(batch[1].result), idOf("3"));
    ASSERT_EQ(notes.events.size(), 1u);
    EXPECT_EQ(notes.events[0].mail.mailId, idOf("3"));

    std::list<CMailInfo> all;
    db->getAllMails(all);
    EXPECT_EQ(all.size(), 2u);  // the two headers only
}

// A batch is stored whole before any of it is announced, in the order given;
// a UID that comes twice is one mail, and a refused arrival does not keep the
// others out.
TEST_F(ArrivalSafety, ABatchIsCommittedThenAnnounced)
{
    std::vector<MailArrival> batch{arrival(1, inbox, "a", "First"), arrival(1, inbox, "b", "Second"),
                                   arrival(1, 0, "c", "No folder"), arrival(1, inbox, "a", "First again")};
    bool committedAtNotice = true;
    struct Probe {
        CCMIStorage *store;
        unsigned inbox;
        bool *committed;
    } probe{store, inbox, &committedAtNotice};
    auto onStored = [](int, void *data, void *context) {
        auto *p = static_cast<Probe *>(context);
        const unsigned id = static_cast<NotifyFolderMail *>(data)->mailId;
        // Another thread reads only what is committed.
        std::thread reader([p, id] {
            std::string text;
            *p->committed = *p->committed && p->store->isLoadComplete(id) && p->store->readMailContent(id, text) == 0
                && !text.empty();
            int found = 0;
            *p->committed = *p->committed && p->store->getTamsinid(p->inbox, "b", found) == 0;
        });
        reader.join();
    };
    AddNotify(kNotifyStored, onStored, &probe);
    const int stored = store->addNewMails(batch);
    DeleteNotify(onStored, &probe);

    EXPECT_EQ(stored, 3);
    EXPECT_TRUE(committedAtNotice);
    EXPECT_EQ(batch[2].result, -20);
    EXPECT_EQ(batch[3].result, batch[0].result);
    EXPECT_EQ(textOf(idOf("a")), arrivalMessage("First again"));
    EXPECT_EQ(textOf(idOf("b")), arrivalMessage("Second"));
    ASSERT_EQ(notes.events.size(), 2u);
    EXPECT_EQ(notes.events[0].mail.mailId, static_cast<unsigned>(batch[0].result));
    EXPECT_EQ(notes.events[1].mail.mailId, static_cast<unsigned>(batch[1].result));
    ASSERT_EQ(rules.calls.size(), 2u);
}

// A batch whose commit fails is stored not at all: its content files go with
// it, and the ids it had are given to the next mails without its texts.
TEST_F(ArrivalSafety, ARolledBackBatchLeavesNoFile)
{
    // A reference checked only at the commit, broken by the second mail.
    poisonCommitsOf("poison");
    std::vector<MailArrival> batch{arrival(1, inbox, "1", "one"), arrival(1, inbox, "2", "poison"),
                                   arrival(1, inbox, "3", "three")};
    EXPECT_EQ(store->addNewMails(batch), 0);
    EXPECT_EQ(batch[0].result, -21);
    EXPECT_EQ(batch[1].result, -21);
    EXPECT_EQ(batch[2].result, -21);
    EXPECT_TRUE(notes.events.empty());
    EXPECT_TRUE(rules.calls.empty());
    EXPECT_EQ(countFiles(storage() + "/all"), 0);

    std::vector<MailArrival> headers{arrival(2, inbox, "4", "four"), arrival(2, inbox, "5", "five"),
                                     arrival(2, inbox, "6", "six")};
    EXPECT_EQ(store->addNewMails(headers), 3);
    for (const MailArrival &a : headers) {
        EXPECT_FALSE(store->isLoadComplete(static_cast<unsigned>(a.result))) << a.desc.sUID;
        EXPECT_EQ(textOf(static_cast<unsigned>(a.result)), "");
    }
    EXPECT_EQ(headersOnly().size(), 3u);
}

// A receive pass killed at any step of a batch: after the restart every mail
// of the batch is either not stored, or stored with its own text, or a header
// whose body the next pass fetches; no temporary file is left, and a mail
// given an id that the killed batch had used shows no text of that batch.
// The same when the batch's files were written ahead of its storing.
TEST_F(ArrivalSafety, AKilledBatchLeavesWholeMailsOrNone)
{
    struct Case {
        const char *name;
        ArrivalStep step;
        size_t at;
        bool committed;
    };
    const Case cases[] = {
        {"mid-write", ArrivalStep::Staged, 2, false},
        {"files durable", ArrivalStep::Durable, 4, false},
        {"rows half written", ArrivalStep::Placed, 2, false},
        {"before commit", ArrivalStep::RowsWritten, 5, false},
        {"before announcing", ArrivalStep::Committed, 5, true},
    };
    int round = 0;
    // Stored as the store parses it, and with its files written ahead.
    for (const bool ahead : {false, true})
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (ahead ? ", written ahead" : ""));
        const std::string tag = std::to_string(round++) + "-";
        std::vector<MailArrival> batch;
        for (int n = 0; n < 4; ++n)
            batch.push_back(arrival(1, inbox, tag + std::to_string(n), tag + "mail " + std::to_string(n)));
        batch.push_back(arrival(2, inbox, tag + "h", tag + "header"));

        db->closeDataBase();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            db->openDataBase();
            g_killStep = c.step;
            g_killAt = c.at;
            SetArrivalStepHook(killAtStep);
            if (ahead)
                store->addNewMails(batch, *store->parseNewMails(batch, true));
            else
                store->addNewMails(batch);
            ::_exit(3);  // the step was never reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_TRUE(db->openDataBase());
        reopenStore();

        const std::vector<unsigned> heads = headersOnly();
        for (const MailArrival &a : batch) {
            const unsigned id = idOf(a.desc.sUID);
            if (id == 0) {
                EXPECT_FALSE(c.committed) << a.desc.sUID;
                continue;
            }
            const bool listed = std::find(heads.begin(), heads.end(), id) != heads.end();
            if (a.desc.iKind == 2)
                EXPECT_TRUE(listed) << a.desc.sUID;
            else
                EXPECT_EQ(textOf(id), a.text) << a.desc.sUID;
        }
        std::vector<MailArrival> next{arrival(2, inbox, tag + "next", tag + "next"),
                                      arrival(2, inbox, tag + "next2", tag + "next2")};
        ASSERT_EQ(store->addNewMails(next), 2);
        for (const MailArrival &a : next)
            EXPECT_FALSE(store->isLoadComplete(static_cast<unsigned>(a.result)));
        EXPECT_EQ(SweepMailTemporaries(), 0);
    }
}

// A stream stores its batches in the order handed, each with its files
// written ahead and put in place (a known header's body too). Once a batch's
// `stored` asks for no more, no batch that is not told is stored, and no
// file written ahead for one is left. The stream's `committed` follows each
// commit's batches, the first batch's alone.
TEST_F(ArrivalSafety, AStreamStoresBatchesInOrderUntilNoMoreAreWanted)
{
    std::vector<std::vector<MailArrival>> batches(6);
    for (size_t b = 0; b < batches.size(); ++b) {
        const std::string tag = std::to_string(b) + "-";
        for (int n = 0; n < 3; ++n)
            batches[b].push_back(arrival(1, inbox, tag + std::to_string(n), tag + "mail " + std::to_string(n)));
    }
    batches[0].push_back(arrival(2, inbox, "known", "known"));
    batches[1].push_back(arrival(1, inbox, "known", "known"));
    std::vector<size_t> told;
    std::vector<size_t> commits; // how many batches were told before each commit's end
    {
        ArrivalStream stream(store, [&] { commits.push_back(told.size()); });
        for (size_t b = 0; b < batches.size(); ++b)
            stream.hand(batches[b], [&told, b] {
                told.push_back(b);
                return b != 2;
            });
        stream.finish();
        EXPECT_FALSE(stream.hand(batches[5], [] { return true; }));
    }
    // Batches stored in the same commit as the one that asks for no more
    // are told too.
    ASSERT_GE(told.size(), 3u);
    for (size_t i = 0; i < told.size(); ++i)
        EXPECT_EQ(told[i], i);
    ASSERT_GE(commits.size(), 2u);
    EXPECT_EQ(commits.front(), 1u);
    EXPECT_EQ(commits.back(), told.size());
    EXPECT_TRUE(std::is_sorted(commits.begin(), commits.end()));
    EXPECT_EQ(std::adjacent_find(commits.begin(), commits.end()), commits.end());
    for (size_t b = 0; b < batches.size(); ++b)
        for (const MailArrival &a : batches[b]) {
            SCOPED_TRACE(a.desc.sUID);
            if (b >= told.size()) {
                EXPECT_EQ(idOf(a.desc.sUID), 0u);
                continue;
            }
            ASSERT_GT(a.result, 0);
            if (a.desc.iKind == 1) {
                EXPECT_EQ(textOf(static_cast<unsigned>(a.result)), a.text);
            }
        }
    EXPECT_EQ(batches[1].back().result, batches[0].back().result);
    EXPECT_TRUE(headersOnly().empty());
    EXPECT_EQ(SweepMailTemporaries(), 0);
}

// What a caller keeps per batch is written in the batches' own commit: each
// batch's `storing`, then the stream's `committing`, run inside the
// transaction, with the results set and the rows not yet seen by another
// connection; what `committing` writes is committed with them, and
// `committed` follows.
TEST_F(ArrivalSafety, AStreamTellsItsBatchesInsideTheirCommit)
{
    std::vector<std::vector<MailArrival>> batches(4);
    for (size_t b = 0; b < batches.size(); ++b)
        for (int n = 0; n < 3; ++n)
            batches[b].push_back(arrival(b % 2 ? 1 : 2, inbox, std::to_string(b * 10 + n), "mail"));
    // Seen from another thread, which reads on a connection of its own.
    const auto seenElsewhere = [this](const std::string &uid) {
        return std::async(std::launch::async, [this, uid] { return idOf(uid); }).get();
    };
    std::vector<std::string> events;
    {
        ArrivalStream stream(
            store, [&] { events.push_back("committed"); },
            [&] {
                events.push_back("committing");
                EXPECT_EQ(store->setImapPassRange(inbox, 1, static_cast<uint32_t>(events.size())), 0);
            });
        for (size_t b = 0; b < batches.size(); ++b)
            stream.hand(
                batches[b],
                [&events, b] {
                    events.push_back("stored " + std::to_string(b));
                    return true;
                },
                [&, b] {
                    events.push_back("storing " + std::to_string(b));
                    for (const MailArrival &a : batches[b]) {
                        EXPECT_GT(a.result, 0) << a.desc.sUID;
                        EXPECT_EQ(seenElsewhere(a.desc.sUID), 0u) << a.desc.sUID;
                    }
                });
        stream.finish();
    }
    // Per commit: its batches' storing in order, committing, their stored in
    // order, committed; every batch once, in the order handed.
    std::vector<std::string> storing, stored;
    size_t lastCommitting = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const std::string &e = events[i];
        if (e.rfind("storing ", 0) == 0) {
            storing.push_back(e.substr(8));
            ASSERT_TRUE(i == 0 || events[i - 1] == "committed" || events[i - 1].rfind("storing ", 0) == 0) << i;
        } else if (e.rfind("stored ", 0) == 0) {
            stored.push_back(e.substr(7));
            ASSERT_TRUE(events[i - 1] == "committing" || events[i - 1].rfind("stored ", 0) == 0) << i;
        } else if (e == "committing") {
            lastCommitting = i;
            ASSERT_TRUE(i > 0 && events[i - 1].rfind("storing ", 0) == 0) << i;
        } else {
            ASSERT_TRUE(events[i - 1].rfind("stored ", 0) == 0) << i;
        }
    }
    EXPECT_EQ(storing, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(stored, storing);
    ASSERT_EQ(events.back(), "committed");
    for (const auto &batch : batches)
        for (const MailArrival &a : batch)
            EXPECT_EQ(idOf(a.desc.sUID), static_cast<unsigned>(a.result));
    // The last commit's write is the one kept.
    uint32_t low = 0, high = 0;
    ASSERT_EQ(store->getImapPassRange(inbox, low, high), 0);
    EXPECT_EQ(high, static_cast<uint32_t>(lastCommitting + 1));
}

TEST_F(ArrivalSafety, TemporaryFilesLeftByAKillAreRemovedWhenTheStoreOpens)
{
    const MailArrival a = arrival(1, inbox, "1", "kept");
    const int id = store->addNewMail(a.text, &a.desc);
    ASSERT_GT(id, 0);
    std::string path;
    ASSERT_TRUE(store->getMailSavaPath(static_cast<unsigned>(id), path));
    const std::string single = path + ".Ab3xYz";
    const std::string staged = storage() + "/all/staged.q1W2e3";
    std::ofstream(single).put('x');
    std::ofstream(staged).put('x');
    // The file of an id no row was ever given, as a batch killed before its
    // commit leaves it: a header stored under that id later must show no text.
    const unsigned never = static_cast<unsigned>(id) + 3;
    ASSERT_EQ(CreateMailFileDir(storage(), "all", never), 0);
    std::ofstream(MakeMailFilePath(storage() + "/all", never)).put('x');

    reopenStore();
    EXPECT_FALSE(exists(single));
    EXPECT_FALSE(exists(staged));
    EXPECT_FALSE(exists(MakeMailFilePath(storage() + "/all", never)));
    EXPECT_EQ(textOf(static_cast<unsigned>(id)), a.text);
    std::vector<MailArrival> headers{arrival(2, inbox, "h1", "h1"), arrival(2, inbox, "h2", "h2"),
                                     arrival(2, inbox, "h3", "h3")};
    ASSERT_EQ(store->addNewMails(headers), 3);
    ASSERT_EQ(static_cast<unsigned>(headers[2].result), never);
    EXPECT_FALSE(store->isLoadComplete(never));
}

// The look-up of every arrival, and the batch's question which of its UIDs a
// folder holds, are served by the (folder, UID) index, also in a store made
// before the index existed.
TEST_F(ArrivalSafety, TheArrivalLookUpIsOneIndexSeek)
{
    auto planOf = [](const std::string &sql, const auto &...args) {
        std::string detail;
        auto tx = GetDataBase()->read();
        auto st = tx.query("EXPLAIN QUERY PLAN " + sql, args...);
        std::string line;
        while (st.next()) {
            st.get(3, line);
            detail += line + "\n";
        }
        return detail;
    };
    auto plan = [&planOf] {
        return planOf(MailSelectWithoutText() + " WHERE uFolderID=? AND sMailUid=? ORDER BY uDbMailUid LIMIT 1", 3,
                      std::string("42"));
    };
    for (int n = 0; n < 50; ++n)
        storeMail(inbox, std::to_string(n));
    EXPECT_NE(plan().find("USING INDEX CMailInfo_uFolderID_sMailUid (uFolderID=? AND sMailUid=?)"),
              std::string::npos)
        << plan();
    EXPECT_EQ(plan().find("TEMP B-TREE"), std::string::npos) << plan();
    const std::string held = planOf("SELECT sMailUid FROM CMailInfo WHERE uFolderID=? AND sMailUid IN (?,?)", 3,
                                     std::string("42"), std::string("43"));
    EXPECT_NE(held.find("USING COVERING INDEX CMailInfo_uFolderID_sMailUid (uFolderID=? AND sMailUid=?)"),
              std::string::npos)
        << held;

    db->closeDataBase();
    runSql({"DROP INDEX CMailInfo_uFolderID_sMailUid"});
    ASSERT_TRUE(db->openDataBase());
    EXPECT_NE(plan().find("CMailInfo_uFolderID_sMailUid"), std::string::npos) << plan();
}

class RolledBackArrivals : public ArrivalSafety {};

// A batch rolled back in the running store, its ids given again to the next arrival: a mail
// that comes with its header only is not complete and shows no text until its own body
// arrives, whether the rolled-back batch held whole mails, a header with its body, or files
// written ahead of its storing; and whether the batch's own commit failed or a caller's write
// transaction around the batch was rolled back after the batch had committed inside it.
TEST_F(RolledBackArrivals, AHeaderGivenARolledBackIdHasNoTextUntilItsBody)
{
    const struct {
        const char *name;
        std::vector<std::pair<int, std::string>> batch; // kind, UID
        bool ahead;
    } cases[] = {
        {"whole mails", {{1, "w1"}, {1, "w2"}}, false},
        {"a header and its body", {{2, "hb"}, {1, "hb"}}, false},
        {"written ahead", {{1, "a1"}, {1, "a2"}}, true},
    };
    enum class Rollback { OwnCommit, CallersTransaction };
    for (const Rollback way : {Rollback::OwnCommit, Rollback::CallersTransaction}) {
        for (const auto &c : cases) {
            const bool ownCommit = way == Rollback::OwnCommit;
            const std::string name = std::string(ownCommit ? "own commit fails, " : "caller rolls back, ") + c.name;
            SCOPED_TRACE(name);
            const int64_t highest = db->highestMailId();
            std::vector<MailArrival> batch;
            for (const auto &[kind, uid] : c.batch)
                batch.push_back(arrival(kind, inbox, name + uid, "poison"));
            auto arrive = [&] {
                return c.ahead ? store->addNewMails(batch, *store->parseNewMails(batch, true))
                               : store->addNewMails(batch);
            };
            if (ownCommit) {
                poisonCommitsOf("poison");
                EXPECT_EQ(arrive(), 0);
                unpoisonCommits();
            } else {
                sqlstore::Transaction caller = GetDataBase()->write();
                ASSERT_TRUE(caller.ok());
                EXPECT_EQ(arrive(), static_cast<int>(batch.size()));
                const unsigned given = static_cast<unsigned>(batch.front().result);
                ASSERT_GT(given, 0u);
                EXPECT_EQ(textOf(given), arrivalMessage("poison")) << "stored inside the caller's transaction";
                caller.rollback();
            }

            const std::string uid = "after-" + name;
            std::vector<MailArrival> header{arrival(2, inbox, uid, "later")};
            ASSERT_EQ(store->addNewMails(header), 1);
            const unsigned id = static_cast<unsigned>(header[0].result);
            EXPECT_EQ(int64_t(id), highest + 1) << "the rolled-back id is given again";
            EXPECT_FALSE(store->isLoadComplete(id));
            EXPECT_EQ(textOf(id), "");
            std::vector<unsigned> incomplete = headersOnly();
            EXPECT_NE(std::find(incomplete.begin(), incomplete.end(), id), incomplete.end());

            std::vector<MailArrival> body{arrival(1, inbox, uid, "later")};
            body[0].desc.iMode = 2;
            ASSERT_EQ(store->addNewMails(body), 1);
            EXPECT_EQ(static_cast<unsigned>(body[0].result), id);
            EXPECT_TRUE(store->isLoadComplete(id));
            EXPECT_EQ(textOf(id), arrivalMessage("later"));
        }
    }
}
