// Figures of the mail list over one large folder: the time to open it
// grouped by date until the ids and fields of the first 50 rows are known,
// the time of searches over subject and sender, and the resident memory
// with the list loaded.
//
//   kelvane_maillist_bench [count] [folder]
//
// count defaults to 100000 mails (dates over two years, a few thousand
// senders, Chinese subjects, about 4 KB of plain text each); folder
// (default: a new folder under /tmp) holds the database and is kept only
// when given.

#include "BenchSupport.h"

#include "kelvane/CCMIStorage.h"
#include "mail/imaillist/CMailListEngine.h"
#include "store/CTamsin.h"

#include "base/ProgramFolder.h"

#include <sqlstore/Database.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <list>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = BenchClock;
// Opens the folder as the list does and reads the fields the first 50 rows
// show; the time from the open until they are known.
double openFirstRows(CMailListEngine &engine, unsigned folder, int &rows)
{
    const auto start = Clock::now();
    engine.showFolder(static_cast<int>(folder));
    rows = 0;
    CCMIStorage *store = CCMIStorage::getInstance();
    for (int g = 0; g < engine.groupNumber() && rows < 50; ++g) {
        const int group = engine.groupAt(g);
        ++rows;  // the group's own row
        for (int i = 0; i < engine.mailNumber(group) && rows < 50; ++i, ++rows) {
            std::string subject;
            store->getSubject(static_cast<unsigned>(engine.mailAt(group, i)), subject);
            store->getSender(static_cast<unsigned>(engine.mailAt(group, i)));
            unsigned size = 0;
            store->getSize(static_cast<unsigned>(engine.mailAt(group, i)), size);
        }
    }
    return msSince(start);
}

// CPU time of this process so far, in ms: on a busy machine it tells the
// work apart from the wait for a core.
double cpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// In a process started by exec: opens the database of `dir` and then either
// times the first open of the folder or, with the folder shown, the first
// search. Returns the exit code.
int freshProcess(const char *mode, std::string dir, unsigned folder)
{
    const auto opening = Clock::now();
    if (!EnterBenchFolder(dir, nullptr) || !CTamsin::getInstance()->openDataBase())
        return 1;
    std::printf("opening the database in a fresh process (exec):     %8.1f ms\n", msSince(opening));
    CMailListEngine engine;
    int shown = 0;
    if (std::strcmp(mode, "--first-open") == 0) {
        const double cpu = cpuMs();
        const double ms = openFirstRows(engine, folder, shown);
        std::printf("first open by date in a fresh process (exec):       %8.1f ms  (goal <= 50)  %d rows, "
                    "cpu %.1f ms\n", ms, shown, cpuMs() - cpu);
        return 0;
    }
    openFirstRows(engine, folder, shown);
    const double cpu = cpuMs();
    const auto start = Clock::now();
    engine.setSearch({{"会议", SEARCH_SUBJECT}});
    std::printf("first search of a fresh process (exec), subject:    %8.1f ms  (goal <= 100)  %d mails, "
                "cpu %.1f ms\n", msSince(start), engine.totalMailNumber(), cpuMs() - cpu);
    return 0;
}

// Runs this program again by exec in `mode` over the database of `dir`.
void runFresh(const std::string &dir, int folder, const char *mode)
{
    std::fflush(stdout);
    const std::string id = std::to_string(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/proc/self/exe", "kelvane_maillist_bench", mode, dir.c_str(), id.c_str(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "the fresh process (%s) failed\n", mode);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && argv[1][0] == '-')
        return freshProcess(argv[1], argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
    const unsigned count = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 100000u;
    std::string dir = argc > 2 ? argv[2] : std::string();
    const bool keep = !dir.empty();
    if (!EnterBenchFolder(dir, "/tmp/kelvane-maillist-XXXXXX"))
        return 1;
    if (!CTamsin::getInstance()->openDataBase()) {
        std::fprintf(stderr, "cannot open the mail database in %s\n", dir.c_str());
        return 1;
    }
    CCMIStorage *store = CCMIStorage::getInstance();
    const int account = store->addAccountFolder("bench@example.com", PROTOCOL_IMAP);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
    if (inbox <= 0) {
        std::fprintf(stderr, "no inbox\n");
        return 1;
    }

    auto start = Clock::now();
    SeedBenchMails(static_cast<unsigned>(inbox), count);
    std::printf("seeded %u mails in %.0f ms; RSS %ld KiB\n", count, msSince(start), rssKiB());
    // What the program's start does in the background when the store lacks it.
    start = Clock::now();
    CDBMailList::PrepareListIndex();
    std::printf("the list's text index made in %.0f ms (once per store, in the background at the start)\n",
                msSince(start));
    std::fflush(stdout);

    // The first open of the folder and the first search in a fresh process
    // started by exec, as after a start of the program.
    CTamsin::getInstance()->closeDataBase();
    runFresh(dir, inbox, "--first-open");
    runFresh(dir, inbox, "--first-search");
    CTamsin::getInstance()->openDataBase();

    CMailListEngine engine;
    int rows = 0;
    const double first = openFirstRows(engine, static_cast<unsigned>(inbox), rows);
    std::printf("first open by date in this process (code %d):     %8.1f ms\n", engine.sortCode(), first);
    for (int i = 0; i < 3; ++i) {
        const double ms = openFirstRows(engine, static_cast<unsigned>(inbox), rows);
        std::printf("open by date until %d rows are known:             %8.1f ms  (goal <= 50)  %d mails, %d groups\n",
                    rows, ms, engine.totalMailNumber(), engine.groupNumber());
    }
    std::printf("RSS with the list loaded: %ld KiB  (aim <= 150 MB)\n", rssKiB());

    const struct {
        const char *what;
        SearchList search;
    } searches[] = {
        {"subject \"会议\"", {{"会议", SEARCH_SUBJECT}}},
        {"sender \"王伟\"", {{"王伟", SEARCH_SENDER}}},
        {"sender \"USER12\" and subject \"REVIEW\"", {{"USER12", SEARCH_SENDER}, {"REVIEW", SEARCH_SUBJECT}}},
        {"subject \"no such text\"", {{"NO SUCH TEXT", SEARCH_SUBJECT}}},
    };
    for (const auto &s : searches) {
        for (int i = 0; i < 2; ++i) {
            start = Clock::now();
            engine.setSearch(s.search);
            std::printf("search %-40s %8.1f ms  (goal <= 50)  %d mails\n", s.what, msSince(start),
                        engine.totalMailNumber());
        }
    }
    engine.clearSearch();
    std::printf("RSS at the end: %ld KiB\n", rssKiB());

    CTamsin::getInstance()->closeDataBase();
    if (!keep)
        std::filesystem::remove_all(dir);
    return 0;
}
