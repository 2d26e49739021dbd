// Stores mail records with their content files and reads them back, printing
// records per second for each step and the size of the database; first, the
// arrival path as a receive pass drives it.
//
//   kelvane_store_bench [count] [folder]
//   kelvane_store_bench arrivals [count] [folder]   the arrival figures only
//
// count defaults to 100000; folder (default: a new folder under /tmp) holds
// the database and the content files and is left in place for inspection
// only when given.
//
// Arrivals: `count` mails of about 4 KiB in batches of 500 into one folder
// through an ArrivalStream, as a receive pass stores them, with the rate of
// the first and the last 10,000 (a look-up that grows with the folder shows
// as a falling rate), where the storing thread's time goes, and the peak
// resident size; then the same files written bare (write and rename, no
// sync, no database) as this disk's floor, and once more with one
// file-system sync a batch, as the store makes its batches durable (the
// floor a store that keeps its mail after a power cut can reach); then
// `count` headers (records without content files). The floors' messages are
// made before their clock starts; the arrivals' are made while the batches
// before are stored.

#include "kelvane/CCMIStorage.h"
#include "ArrivalClock.h"
#include "store/ArrivalStream.h"
#include "store/CTamsin.h"
#include "store/FileUtil.h"
#include "store/MailContentFile.h"

#include "base/ProgramFolder.h"
#include "store/MailSchema.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The header of arriving message `n`, with the blank line that ends it.
std::string arrivingHeader(unsigned n)
{
    return "From: Sender " + std::to_string(n % 97) + " <s@example.org>\r\nTo: me@example.org\r\n"
           "Subject: arrival " + std::to_string(n) + "\r\nMessage-ID: <" + std::to_string(n)
        + "@example.org>\r\nDate: Mon, 6 Mar 2023 10:00:00 +0000\r\n\r\n";
}

// An arriving message of about 4 KiB.
std::string arrivingMessage(unsigned n)
{
    std::string text = arrivingHeader(n);
    while (text.size() < 4096)
        text += "Line " + std::to_string(text.size()) + " of the text of arrival " + std::to_string(n) + ".\r\n";
    return text;
}

// `count` arrivals of kind 1 (whole messages) or 2 (headers) into `folder`,
// 500 a batch, handed to an ArrivalStream as a receive pass hands them (each
// batch parsed and its files written while the one before is stored); prints
// the rates and returns the overall one. The clock runs from the first batch
// handed to the last stored; each batch is made while the ones before are
// stored (the time that took is printed too).
double runArrivals(CCMIStorage *store, unsigned folder, int kind, unsigned count, const char *what)
{
    const unsigned kBatch = 500, kWindow = std::min(10000u, count);
    ArrivalClock::start();
    ArrivalClock &steps = ArrivalClock::running();
    const Clock::time_point start = Clock::now();
    double making = 0, firstWindow = 0, lastWindowStart = 0;
    unsigned stored = 0;
    bool failed = false;
    {
        ArrivalStream stream(store);
        for (unsigned n = 0; n < count;) {
            const Clock::time_point made = Clock::now();
            auto batch = std::make_shared<std::vector<MailArrival>>();
            for (unsigned end = std::min(count, n + kBatch); n < end; ++n) {
                MailArrival a;
                a.text = kind == 2 ? arrivingHeader(n) : arrivingMessage(n);
                a.desc.iKind = kind;
                a.desc.iFolderID = static_cast<int>(folder);
                a.desc.iMode = kind == 1 ? 1 : 2;
                a.desc.iSize = 4096;
                a.desc.sUID = std::to_string(n + 1);
                batch->push_back(std::move(a));
            }
            making += secondsSince(made);
            // On the storing thread, in order.
            stream.hand(*batch, [&, batch] {
                for (const MailArrival &a : *batch)
                    failed = failed || a.result <= 0;
                stored += static_cast<unsigned>(batch->size());
                if (stored == kWindow)
                    firstWindow = secondsSince(start);
                if (stored == count - kWindow)
                    lastWindowStart = secondsSince(start);
                return true;
            });
        }
    }
    const double took = secondsSince(start);
    ArrivalClock::stop();
    if (failed) {
        std::fprintf(stderr, "%s: not every arrival was stored\n", what);
        return 0;
    }
    std::printf("%-28s %8u in %8.2f s  %10.0f /s  (first %u: %.0f /s, last %u: %.0f /s; %.2f s of it making the "
                "messages)\n",
                what, count, took, count / took, kWindow, kWindow / firstWindow, kWindow,
                kWindow / (took - lastWindowStart), making);
    std::printf("%-28s storing thread: waiting %.2f s, look-up+rows %.2f s, files %.2f s, sync %.2f s, commit %.2f s "
                "(%d commits)\n",
                "", steps.parse, steps.rows, steps.files, steps.sync, steps.commit, steps.commits);
    std::fflush(stdout);
    return count / took;
}

// The same files as the arrivals, written and renamed into the same kind of
// tree with nothing else: no database and, unless `durable`, no sync; a
// durable floor syncs the file system once a batch, as the arrivals do. As
// for the arrivals, only the writing is timed.
double runFloor(const std::string &dir, unsigned count, bool durable)
{
    const std::string root = dir + (durable ? "/floor-synced" : "/floor");
    ::mkdir(root.c_str(), 0700);
    for (unsigned level = 0; level < 1024; ++level)
        CreateMailFileDir(root, "all", level);
    double total = 0;
    for (unsigned n = 0; n < count;) {
        std::vector<std::string> texts;
        for (unsigned end = std::min(count, n + 500); n + texts.size() < end;)
            texts.push_back(GetMailFileHeader() + arrivingMessage(n + static_cast<unsigned>(texts.size())));
        const Clock::time_point start = Clock::now();
        for (const std::string &text : texts) {
            std::string temp = root + "/all/staged.XXXXXX";
            if (!WriteTemporaryFile(temp, text.data(), text.size())
                || std::rename(temp.c_str(), MakeMailFilePath(root + "/all", n + 1).c_str()) != 0) {
                std::fprintf(stderr, "floor file %u failed\n", n);
                return 0;
            }
            ++n;
        }
        if (durable)
            SyncFileSystemOf(root);
        total += secondsSince(start);
    }
    std::printf("%-28s %8u in %8.2f s  %10.0f /s\n", durable ? "durable floor (+sync a batch)" : "disk floor (write+rename)",
                count, total, count / total);
    return count / total;
}

// The arrival figures; the rate of arrivals with content files over the
// disk's floor, 0 when unknown.
double benchArrivals(const std::string &dir, unsigned count)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    const int account = store->addAccountFolder("bench@example.org", PROTOCOL_POP3);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
    const int user = store->addMailFolder(static_cast<unsigned>(account), "Headers", PROTOCOL_POP3, 10, 97);
    if (account <= 0 || inbox <= 0 || user <= 0) {
        std::fprintf(stderr, "no folders for the arrivals\n");
        return 0;
    }
    // One sync of the whole file system per batch, timed alone.
    Clock::time_point t = Clock::now();
    SyncFileSystemOf(dir);
    std::printf("%-28s %.1f ms\n", "one file-system sync (idle)", secondsSince(t) * 1000);
    const double arrivals = runArrivals(store, static_cast<unsigned>(inbox), 1, count, "arrivals with content");
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%-28s %ld MiB\n", "peak resident size", usage.ru_maxrss / 1024);
    const double floor = runFloor(dir, count, false);
    if (floor > 0)
        std::printf("%-28s %.2f of the floor\n", "arrivals", arrivals / floor);
    const double durableFloor = runFloor(dir, count, true);
    if (durableFloor > 0)
        std::printf("%-28s %.2f of the durable floor\n", "arrivals", arrivals / durableFloor);
    runArrivals(store, static_cast<unsigned>(user), 2, count, "arrivals, headers only");
    ArrivalClock::stop();
    std::fflush(stdout);
    return floor > 0 ? arrivals / floor : 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool arrivalsOnly = argc > 1 && std::string(argv[1]) == "arrivals";
    if (arrivalsOnly) {
        --argc;
        ++argv;
    }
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
    const double ratio = benchArrivals(dir, count);
    if (arrivalsOnly) {
        db->closeDataBase();
        if (!keep) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
        std::printf("ratio: %.2f\n", ratio);
        return 0;
    }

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
