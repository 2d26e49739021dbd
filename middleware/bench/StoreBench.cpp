// Stores mail records with their content files and reads them back, printing
// records per second for each step and the size of the database.
//
//   kelvane_store_bench [count] [folder]
//
// count defaults to 100000; folder (default: a new folder under /tmp) holds
// the database and the content files and is left in place for inspection
// only when given.

#include "store/CTamsin.h"
#include "store/MailContentFile.h"

#include "base/ProgramFolder.h"
#include "store/MailSchema.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

long long fileSize(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

void report(const char *step, unsigned count, Clock::time_point start)
{
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-28s %8u in %8.2f s  %10.0f /s\n", step, count, seconds, count / (seconds > 0 ? seconds : 1e-9));
    std::fflush(stdout);
}

std::string message(unsigned n)
{
    std::string text = "From: Sender " + std::to_string(n % 97) + " <s@example.org>\r\nTo: me@example.org\r\n"
                       "Subject: benchmark mail " + std::to_string(n) + "\r\n\r\n";
    text.append(2048 + n % 4096, static_cast<char>('a' + n % 26));
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const unsigned count = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 100000u;
    std::string dir = argc > 2 ? argv[2] : std::string();
    const bool keep = !dir.empty();
    if (dir.empty()) {
        char name[] = "/tmp/kelvane-bench-XXXXXX";
        if (!::mkdtemp(name)) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = name;
    }
    if (::chdir(dir.c_str()) != 0) {
        std::perror("chdir");
        return 1;
    }
    SetProgramFolder(dir);
    CTamsin *db = CTamsin::getInstance();
    if (!db->isDbOpen()) {
        std::fprintf(stderr, "cannot open the store in %s\n", dir.c_str());
        return 1;
    }
    std::printf("%u mails in %s\n", count, dir.c_str());

    std::vector<unsigned> ids;
    ids.reserve(count);
    auto start = Clock::now();
    for (unsigned n = 0; n < count; ++n) {
        CMailInfo mail;
        mail.uFolderID = 3 + n % 5;
        mail.uAccountFolderID = 2;
        mail.sMailUid = std::to_string(n + 1);
        mail.sSubject = "benchmark mail " + std::to_string(n);
        mail.sSender = "Sender <s@example.org>";
        mail.sReceiver = "me@example.org;";
        mail.uMailSize = 4096;
        mail.cMailTime = sqlstore::DateTime(1600000000 + static_cast<int32_t>(n));
        const int id = db->addMail(mail);
        if (id <= 0) {
            std::fprintf(stderr, "insert %u failed\n", n);
            return 1;
        }
        ids.push_back(static_cast<unsigned>(id));
    }
    report("insert records", count, start);

    // The same again with 500 inserts to a caller's transaction, as a receive
    // pass can store a batch of headers: one sync per batch instead of one per row.
    start = Clock::now();
    for (unsigned n = 0; n < count;) {
        sqlstore::Transaction batch = GetDataBase()->write();
        for (unsigned end = std::min(count, n + 500); n < end; ++n) {
            CMailInfo mail;
            mail.uFolderID = 8;
            mail.uAccountFolderID = 3;
            mail.sMailUid = std::to_string(n + 1);
            mail.sSubject = "batched mail " + std::to_string(n);
            mail.cMailTime = sqlstore::DateTime(1600000000 + static_cast<int32_t>(n));
            if (db->addMail(mail) <= 0) {
                std::fprintf(stderr, "batched insert %u failed\n", n);
                return 1;
            }
        }
        if (!batch.commit()) {
            std::fprintf(stderr, "batch commit failed\n");
            return 1;
        }
    }
    report("insert records, 500 a batch", count, start);

    start = Clock::now();
    for (unsigned n = 0; n < count; ++n) {
        if (SaveMailContent(ids[n], message(n)) != 0) {
            std::fprintf(stderr, "content %u failed\n", n);
            return 1;
        }
    }
    report("write content files", count, start);

    start = Clock::now();
    for (unsigned id : ids) {
        CMailInfo mail;
        if (!db->getMail(id, mail)) {
            std::fprintf(stderr, "read %u failed\n", id);
            return 1;
        }
    }
    report("read records by id", count, start);

    start = Clock::now();
    unsigned listed = 0;
    for (unsigned folder = 3; folder < 8; ++folder) {
        std::vector<int> inFolder;
        db->getMailsInFolder(folder, inFolder);
        listed += static_cast<unsigned>(inFolder.size());
    }
    report("list folders (ids)", listed, start);

    start = Clock::now();
    for (unsigned n = 0; n < count; ++n) {
        std::string text;
        if (LoadMailContent(ids[n], text) != 0 || text.size() != message(n).size()) {
            std::fprintf(stderr, "content %u unreadable\n", ids[n]);
            return 1;
        }
    }
    report("read content files", count, start);

    std::printf("database %.1f MiB (file %lld bytes, wal %lld bytes)\n",
                (fileSize(dir + "/tamsin.fdb") + fileSize(dir + "/tamsin.fdb-wal")) / 1048576.0,
                fileSize(dir + "/tamsin.fdb"), fileSize(dir + "/tamsin.fdb-wal"));
    db->closeDataBase();
    if (!keep) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return 0;
}
