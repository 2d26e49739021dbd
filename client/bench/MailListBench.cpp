// Figures of the mail list pane over one folder of many mails, shown
// offscreen at 1280 by 800 as the program shows it: the time from showing
// the folder until the list's first page is painted (engine load, model
// reset and expansion, painting), the resident memory then, scrolling to
// the end, regrouping by size, Ctrl+A until the context menu's entries are
// known, and how many mails had their fields read.
//
//   orvana_maillist_bench [count] [folder]
//
// count defaults to 100000 mails (dates over two years, many senders,
// Chinese subjects); folder (default: a new folder under /tmp) holds the
// database, and the home and XDG folders of the run, and is kept only when
// given.

#include "BenchSupport.h"

#include "browse/IdSelectionModel.h"
#include "browse/MailList.h"
#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "services/ShellServices.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailList.h"

#include "base/ProgramFolder.h"
#include "basewidgets/TextUtil.h"
#include "testsupport/PrivateHomes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = BenchClock;
// Runs the view's queued rebuild (what the bus's (3,1) scheduled).
void runQueuedReset()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const unsigned count = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 100000u;
    std::string dir = argc > 2 ? argv[2] : std::string();
    const bool keep = !dir.empty();
    if (!EnterBenchFolder(dir, "/tmp/orvana-maillist-XXXXXX"))
        return 1;
    testsupport::usePrivateHomes(QString::fromStdString(dir));
    QApplication app(argc, argv);
    InitShellResources();
    app.setStyleSheet(ReadAllText(QStringLiteral(":/qss/common.qss")));

    CCMIStorage *store = CCMIStorage::getInstance();
    const int account = store->addAccountFolder("bench@example.com", PROTOCOL_POP3);
    const int inbox = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_INBOX);
    const int sent = store->GetAccountSystemFolderID(static_cast<unsigned>(account), FOLDER_TYPE_SENT);
    if (inbox <= 0 || sent <= 0) {
        std::fprintf(stderr, "no inbox\n");
        return 1;
    }
    auto start = Clock::now();
    SeedBenchMails(static_cast<unsigned>(inbox), count, 1000);
    store->setFolderSortType(static_cast<unsigned>(inbox), 96);
    std::printf("seeded %u mails in %.0f ms\n", count, msSince(start));

    // Warm-up: the facade, the store's list index and the pane exist before
    // the folder is shown, as in the running program.
    IMailList *list = IMailList::instance();
    list->setCurrentMailFolder(sent);
    MailList pane;
    pane.resize(1280, 800);
    pane.show();
    app.processEvents();
    MailListView *view = pane.mailListView();
    view->initAfterShown();
    MailListModel *model = MailListModel::instance();
    std::printf("RSS before showing the folder: %ld KiB\n", rssKiB());

    start = Clock::now();
    list->setCurrentMailFolder(inbox);
    const double load = msSince(start);
    auto step = Clock::now();
    runQueuedReset();
    const double reset = msSince(step);
    step = Clock::now();
    pane.grab();
    const double paint = msSince(step);
    std::printf("first page: %.1f ms in all (goal <= 100): engine load %.1f, model reset and expansion %.1f, "
                "painting %.1f; %d mails in %d groups\n",
                load + reset + paint, load, reset, paint, list->totalMailNumber(), list->groupNumber());
    std::printf("RSS after the first page: %ld KiB (goal < 200 MB)\n", rssKiB());
    const int readsFirst = model->fieldReads();

    start = Clock::now();
    view->scrollToBottom();
    pane.grab();
    std::printf("scroll to the end and paint: %.1f ms (at %d of %d)\n", msSince(start),
                view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());

    start = Clock::now();
    model->sortByCode(7);  // size bands, code 112
    runQueuedReset();
    pane.grab();
    std::printf("regroup by size (code %d) and paint: %.1f ms; %d groups\n", list->sortingColumn() * 16,
                msSince(start), list->groupNumber());

    const QModelIndex first = model->index(0, 0, model->index(0, 0));
    start = Clock::now();
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(view, &ctrlA);
    std::unique_ptr<QMenu> menu = view->contextMenu(first);
    std::printf("Ctrl+A until the context menu's entries are known: %.1f ms; %d selected, %d entries\n",
                msSince(start), view->selectedIds().size(), menu->actions().size());

    start = Clock::now();
    int selected = 0;
    quint64 size = 0;
    model->selectionSummary(view->selectedIds(), selected, &size);
    std::printf("the summary of all %d selected (count and size, as the preview asks): %.1f ms\n", selected,
                msSince(start));

    std::printf("mails whose fields were read: %d for the first page, %d in all (of %u)\n", readsFirst,
                model->fieldReads(), count);
    std::printf("RSS at the end: %ld KiB\n", rssKiB());

    CTamsin::getInstance()->closeDataBase();
    if (!keep)
        std::filesystem::remove_all(dir);
    return 0;
}
