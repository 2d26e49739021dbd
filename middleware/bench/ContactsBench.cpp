// Figures of the contacts core over a folder of many contacts: the first
// count of the folder (one query), row look-ups per second over the whole
// folder in each sort column (served from memory), and completion for a
// one-letter and a three-letter text.
//
//   kelvane_contacts_bench [count] [folder]
//
// count defaults to 20000; folder (default: a new folder under /tmp, removed
// afterwards) holds the address book.

#include "kelvane/IContactInfo.h"

#include "base/ProgramFolder.h"
#include "ribbonet/ribbonet.h"

#include <QDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds as a fraction, from a steady clock, so a change of the system time cannot distort a
// figure.
double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Names spread over the alphabet, a share of them Chinese.
std::string nameOf(int i)
{
    static const char *const given[] = {"Anna", "Bruno", "Chen", "Dora", "Emil", "Fang", "Gina", "Hugo",
                                        "Ivan", "Jun",   "Karl", "Lena", "Ming", "Nora", "Otto", "Pia",
                                        "Qing", "Rosa", "Sven", "Tao",  "Ute",  "Vera", "Wei",  "Xia",
                                        "Yuki", "Zoe"};
    static const char *const chinese[] = {"张", "王", "李", "赵", "刘"};
    if (i % 10 == 9)
        return std::string(chinese[i % 5]) + "三" + std::to_string(i);
    // 7 and 26 share no factor, so consecutive numbers jump through the whole table: 1 gives "Hugo
    // 1", 2 gives "Otto 2". The number at the end keeps every name different.
    return std::string(given[(i * 7) % 26]) + " " + std::to_string(i);
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    // A folder named on the command line is the caller's and stays; only the one made here is
    // removed at the end.
    const bool keep = argc > 2;
    const std::filesystem::path folder =
        keep ? std::filesystem::path(argv[2])
             : std::filesystem::temp_directory_path() / ("kelvane_contacts_bench_" + std::to_string(::getpid()));
    // The folder has to exist before it can become the current one, and both settings come before
    // the first use of the address book below.
    std::filesystem::create_directories(folder);
    QDir::setCurrent(QString::fromStdString(folder.string()));
    SetProgramFolder(folder.string());

    CABdbOperator *ab = CExportClass::GetInit()->GetAB_DBOperator();
    unsigned book = 0;
    // Fills in `book`, the id that every contact is stored under and that the look-ups below ask
    // for.
    if (!ab->CreateNewFloder(book)) {
        std::fprintf(stderr, "cannot make a folder in %s\n", folder.c_str());
        return 1;
    }

    auto start = Clock::now();
    std::list<CContactInfoTb> batch;
    for (int i = 0; i < count; ++i) {
        CContactInfoTb contact;
        contact.ContactName = nameOf(i);
        // Scatters the addresses so that their order differs from the order of storing: with 20000
        // contacts, 1 gets user7919, 2 gets user15838 and 3 gets user3757.
        contact.ContactMailAddress = "user" + std::to_string((i * 7919) % count) + "@example.org";
        // The LL constants keep the sum in 64 bits. The result has eleven digits starting with 13,
        // such as 13000104729 for contact 1.
        contact.ContactPhoneNum = "1" + std::to_string(3000000000LL + (i * 104729LL) % 1000000000LL);
        contact.dept_id = {static_cast<int>(book)};
        contact.folderRef = static_cast<int>(book);
        batch.push_back(contact);
        // Stores full batches of 1000 and whatever is left at the last contact: 2500 contacts go
        // in as 1000, 1000 and 500.
        if (batch.size() == 1000 || i + 1 == count) {
            if (!ab->AddLocalContact(batch)) {
                std::fprintf(stderr, "storing contacts failed\n");
                return 1;
            }
            batch.clear();
        }
    }
    std::printf("stored %d contacts in %.0f ms\n", count, msSince(start));

    IContactInfo *contacts = IContactInfo::instance();
    const ADDRESSBOOK_SORT_TYPE columns[] = {eSortName, eSortEmail, eSortPhone, eSortFolder};
    const char *const columnNames[] = {"name", "e-mail", "phone", "folder"};
    for (int c = 0; c < 4; ++c) {
        // The name column is measured in the order the list starts with. For the others the sort
        // request stays outside the timing, and any work it puts off falls into the first count.
        if (c > 0)
            contacts->sortByColumn(columns[c]);
        QList<QString> letters;
        start = Clock::now();
        const int rows = contacts->getContactCountByFolderID(static_cast<int>(book), letters, false);
        const double firstCount = msSince(start);

        constexpr int passes = 20;
        // The sum is printed as the check value, so the compiler cannot drop the look-ups as
        // unused.
        unsigned long long sum = 0;
        start = Clock::now();
        for (int pass = 0; pass < passes; ++pass)
            for (int row = 0; row < rows; ++row)
                sum += contacts->getContactIdByFolderID(book, row);
        const double lookupMs = msSince(start);
        // Look-ups per millisecond divided by 1000 are millions per second: 20 passes over 20000
        // rows in 40 ms are 10000 per ms, printed as 10.0.
        std::printf("%-7s column: first count %d rows in %.1f ms; %.1f million row look-ups per second (check %llu)\n",
                    columnNames[c], rows, firstCount, passes * rows / lookupMs / 1000.0, sum % 1000);
    }

    for (const char *text : {"a", "Ann"}) {
        start = Clock::now();
        const unsigned hits = contacts->getAllContact(QString::fromUtf8(text), 0);
        std::printf("completion \"%s\": %u hits in %.1f ms\n", text, hits, msSince(start));
    }

    // Comes before the folder is removed, so the address book object is not left working on
    // deleted files.
    CExportClass::deleteExportClass();
    if (!keep)
        std::filesystem::remove_all(folder);
    return 0;
}
