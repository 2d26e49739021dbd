/*
 * Runs four writer threads and two reader threads against one store, all on folder 3. Threads
 * report trouble through an atomic counter, and the main thread asserts on it only after joining
 * them all. Since a message's text depends on nothing but its writer and number, the last loop can
 * rebuild what each content file must hold.
 */
#include "StoreFixture.h"

#include <atomic>
#include <set>
#include <thread>

namespace {

using MailStoreConcurrency = StoreFixture;

std::string messageText(unsigned thread, unsigned n)
{
    // The body is 200 to 249 copies of the writer's letter: thread 1 with n 57 gives 207 times
    // 'b'. A cut or mixed text therefore fails the comparison.
    return "Subject: t" + std::to_string(thread) + " n" + std::to_string(n) + "\r\n\r\n"
        + std::string(200 + n % 50, static_cast<char>('a' + thread));
}

} // namespace

// Writers store mails with their content files while readers list the folder
// and read back whatever is there: every mail is whole, ids are unique, the
// counts add up, and nothing deadlocks.
TEST_F(MailStoreConcurrency, StoringAndReadingFromSeveralThreads)
{
    const unsigned kWriters = 4;
    const unsigned kMails = 150;
    std::atomic<bool> writing{true};
    std::atomic<int> failures{0};
    // Sized before the threads start, and each writer pushes only to its own inner vector, so no
    // lock is needed.
    std::vector<std::vector<unsigned>> ids(kWriters);

    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kWriters; ++t) {
        threads.emplace_back([&, t] {
            for (unsigned n = 0; n < kMails; ++n) {
                CMailInfo mail;
                mail.uFolderID = 3;
                mail.uAccountFolderID = 2;
                // Writer 2's mail 5 gets "20005"; the ranges stay apart while kMails is at most
                // 10000.
                mail.sMailUid = std::to_string(t * 10000 + n);
                mail.sSubject = "t" + std::to_string(t) + " n" + std::to_string(n);
                const int id = db->addMail(mail);
                if (id <= 0 || SaveMailContent(static_cast<unsigned>(id), messageText(t, n)) != 0
                    || !db->setMail(static_cast<unsigned>(id), MAIL_FIELD_STATUS, 1u)) {
                    ++failures;
                    continue;
                }
                ids[t].push_back(static_cast<unsigned>(id));
            }
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            while (writing) {
                std::list<CMailInfo> mails;
                db->getMailsInFolder(3, mails);
                for (const CMailInfo &mail : mails) {
                    std::string text;
                    const int rc = LoadMailContent(mail.uDbMailUid, text);
                    // A mail may be listed before its content is written;
                    // once there, the content is whole.
                    if (rc == 0 && text.find("Subject: " + mail.sSubject + "\r\n") != 0)
                        ++failures;
                }
            }
        });
    }
    // Writers are joined first: the readers loop until the flag falls, so they keep reading
    // through all the storing.
    for (unsigned t = 0; t < kWriters; ++t)
        threads[t].join();
    writing = false;
    for (size_t t = kWriters; t < threads.size(); ++t)
        threads[t].join();

    EXPECT_EQ(failures, 0);
    std::set<unsigned> unique;
    for (unsigned t = 0; t < kWriters; ++t) {
        // Must stop the test on a mismatch, as the loop below indexes up to kMails.
        ASSERT_EQ(ids[t].size(), kMails);
        for (unsigned n = 0; n < kMails; ++n) {
            unique.insert(ids[t][n]);
            std::string text;
            ASSERT_EQ(LoadMailContent(ids[t][n], text), 0);
            EXPECT_EQ(text, messageText(t, n));
        }
    }
    EXPECT_EQ(unique.size(), kWriters * kMails);
    EXPECT_EQ(db->getFolderMailNum(3, false), kWriters * kMails);
    std::vector<unsigned> byAccount;
    EXPECT_EQ(db->getMailByAccountID(2, byAccount), 0);
    EXPECT_EQ(byAccount.size(), kWriters * kMails);
}
