// Figures of the address-book page over a book of many contacts: the time
// to show the page's first screen (tree with counts, the list's first rows,
// the card) and to filter it by a letter of the letter bar and by a letter
// typed into the search field, each until the page has painted again.
//
//   orvana_addressbook_bench [count]
//
// count defaults to 20000; the book, and the home and XDG folders of the
// run, live in a new folder under /tmp, removed afterwards. Runs on Qt's offscreen platform unless a display is set.

#include "contacts/AddressBookPage.h"
#include "contacts/ContactListModel.h"

#include "base/ProgramFolder.h"
#include "ribbonet/ribbonet.h"
#include "testsupport/PrivateHomes.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string nameOf(int i)
{
    static const char *const given[] = {"Anna", "Bruno", "Chen", "Dora", "Emil", "Fang", "Gina", "Hugo", "Ivan",
                                        "Jun",  "Karl",  "Lena", "Ming", "Nora", "Otto", "Pia",  "Qing", "Rosa",
                                        "Sven", "Tao",   "Ute",  "Vera", "Wei",  "Xia",  "Yuki", "Zoe"};
    return std::string(given[(i * 7) % 26]) + " " + std::to_string(i);
}

// Lays out and paints the page as a screen would.
void paint(QWidget &page)
{
    QApplication::processEvents();
    page.grab();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvana_addressbook_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    testsupport::usePrivateHomes(QString::fromStdString(folder.string()));
    QApplication app(argc, argv);
    QDir::setCurrent(QString::fromStdString(folder.string()));
    SetProgramFolder(folder.string());

    CABdbOperator *ab = CExportClass::GetInit()->GetAB_DBOperator();
    auto start = Clock::now();
    std::list<CContactInfoTb> batch;
    for (int i = 0; i < count; ++i) {
        CContactInfoTb contact;
        contact.ContactName = nameOf(i);
        contact.ContactMailAddress = "user" + std::to_string((i * 7919) % count) + "@example.org";
        contact.ContactPhoneNum = "1" + std::to_string(3000000000LL + (i * 104729LL) % 1000000000LL);
        contact.companyName = "Company " + std::to_string(i % 97);
        batch.push_back(contact);
        if (batch.size() == 1000 || i + 1 == count) {
            if (!ab->AddLocalContact(batch)) {
                std::fprintf(stderr, "storing contacts failed\n");
                return 1;
            }
            batch.clear();
        }
    }
    std::printf("stored %d contacts in %.0f ms\n", count, msSince(start));

    {
        start = Clock::now();
        AddressBookPage page;
        page.resize(1100, 680);
        page.show();
        paint(page);
        std::printf("first screen: %.1f ms (%d contacts listed)\n", msSince(start), page.contactModel()->rowCount());

        start = Clock::now();
        page.showLetter(QStringLiteral("A"));
        paint(page);
        std::printf("letter bar \"A\": %.1f ms (%d contacts)\n", msSince(start), page.contactModel()->rowCount());

        page.showLetter(QStringLiteral("ALL"));
        paint(page);
        start = Clock::now();
        page.searchEdit()->setText(QStringLiteral("a"));
        paint(page);
        std::printf("typed \"a\" into the search: %.1f ms (%d contacts)\n", msSince(start),
                    page.contactModel()->rowCount());
    }

    CExportClass::deleteExportClass();
    std::filesystem::remove_all(folder);
    return 0;
}
