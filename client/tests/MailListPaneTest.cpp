// The mail list pane: its title, the older-mail button (also when the count
// arrives from a worker thread), the search box emptied on a folder change,
// and a pane gone before a worker's post.
#include "MailListTestFixture.h"
#include "ShellFakes.h"

#include "browse/MailList.h"
#include "browse/MailListView.h"
#include "browse/MailSearchEdit.h"

#include "kelvane/IMailFolder.h"

#include "basewidgets/TextUtil.h"
#include "testsupport/HangLimit.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <thread>

namespace {

// Runs a real pane over the seeded inbox, with a services object whose count of older mails each
// test sets.
class MailListPane : public SeededMailList {
protected:
    void SetUp() override
    {
        SeededMailList::SetUp();
        seed();
        show(96);
        // Created after the inbox is filled and shown, so the pane starts on a full list. settle()
        // then runs the updates queued for it.
        pane = std::make_unique<MailList>();
        pane->resize(900, 500);
        pane->show();
        settle();
    }
    void TearDown() override
    {
        // The pane goes first, because the base class then takes down the store and posts one more
        // list change.
        pane.reset();
        SeededMailList::TearDown();
    }
    QString name(int folderId) { return IMailFolder::Instance()->shownName(folderId); }
    QString title() { return pane->titleLabel()->text(); }
    // Asks whether the button would show inside the pane, whatever the state of the window itself.
    bool buttonShown() { return pane->collectMailButton()->isVisibleTo(pane.get()); }

    // Declared before the pane, so it is destroyed after it.
    RecordingServices services;
    std::unique_ptr<MailList> pane;
};

TEST_F(MailListPane, Titles)
{
    EXPECT_EQ(title(), name(inbox) + "(total30package)");
    // All seeded mails are in the inbox, so this folder is empty.
    const int sent = folder(pop, FOLDER_TYPE_SENT);
    showFolder(sent);
    EXPECT_EQ(title(), name(sent) + "(total0package)") << "an empty folder counts 0";
    showFolder(pop);
    EXPECT_EQ(title(), name(pop)) << "an empty account root: the name alone";
    EXPECT_FALSE(name(pop).isEmpty());
    MailListModel::instance()->search({{QStringLiteral("nothing like it"), SEARCH_ALL}});
    settle();
    EXPECT_EQ(title(), name(pop) + "(total0package)") << "during a search the count shows";
    showFolder(inbox);
    MailListModel::instance()->search({{QStringLiteral("report"), SEARCH_SUBJECT}});
    settle();
    // Every fifth subject from index 1 is a "Quarterly report": 1, 6, 11, 16, 21 and 26. Index 1
    // was renamed "Sealed", which leaves five.
    EXPECT_EQ(title(), name(inbox) + "(total5package)") << "the result's count";
    MailListModel::instance()->clearSearch();
    settle();
    // A delete on the GUI thread counts down at once, before any queued
    // event ran.
    list->del({seeded[0], seeded[1]});
    EXPECT_EQ(title(), name(inbox) + "(total28package)");
}

TEST_F(MailListPane, TheOlderMailButton)
{
    QSignalSpy collect(pane.get(), &MailList::sigCollectOldMail);
    struct Case {
        const char *name;
        int count;
        bool searching;
        bool accountRoot;
        bool shown;
    };
    // Only a positive count, outside a search and in a real folder, shows the button. 0 and -1
    // both hide it.
    const Case cases[] = {
        {"a count", 12, false, false, true},
        {"none", 0, false, false, false},
        {"not counted yet", -1, false, false, false},
        {"during a search", 12, true, false, false},
        {"on the account root", 12, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the folder is shown, so an update caused by the folder change already sees
        // this case's count.
        services.oldNumber = c.count;
        showFolder(c.accountRoot ? pop : inbox);
        if (c.searching)
            MailListModel::instance()->search({{QStringLiteral("report"), SEARCH_ALL}});
        settle();
        // Changing the number in the services object notifies nobody, so the pane is told to look
        // again.
        pane->updateCollectButton();
        EXPECT_EQ(buttonShown(), c.shown);
        if (c.shown) {
            EXPECT_EQ(pane->collectMailButton()->text(), "12Mails are not collect");
            QTest::mouseClick(pane->collectMailButton(), Qt::LeftButton);
            // Holds because just one case shows the button, and so clicks it; a second such case
            // would need the spy cleared.
            ASSERT_EQ(collect.count(), 1);
            EXPECT_EQ(collect[0][0].toInt(), inbox);
        }
        if (c.searching) {
            MailListModel::instance()->clearSearch();
            settle();
            // The button returns through the end of the search alone, without another
            // updateCollectButton().
            EXPECT_TRUE(buttonShown()) << "back when the search ends";
        }
    }
}

TEST_F(MailListPane, ACountReadyOnAWorkerThreadShowsTheButton)
{
    services.oldNumber = -1;
    pane->updateCollectButton();
    ASSERT_FALSE(buttonShown());
    QSignalSpy known(pane.get(), &MailList::sigOldMailCountKnown);
    // Changed before the thread starts, so the worker and the GUI thread never use it at the same
    // time.
    services.oldNumber = 7;
    std::thread worker([this] {
        // This variable is gone once the worker ends, before the GUI thread handles the notice.
        // The id must therefore be copied while the post is being made.
        int folderId = inbox;
        ExecNotify(kNotifyMailList, kUnsyncCountShown, &folderId);
    });
    worker.join();
    EXPECT_FALSE(buttonShown()) << "nothing is touched on the worker thread";
    // Waiting runs the event loop, which delivers the queued update; the join above ran no events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return buttonShown(); }, testsupport::kHangLimitMs));
    ASSERT_EQ(known.count(), 1);
    EXPECT_EQ(known[0][0].toInt(), inbox);
    EXPECT_EQ(pane->collectMailButton()->text(), "7Mails are not collect");
}

TEST_F(MailListPane, ChangingFoldersEmptiesTheSearchBox)
{
    QTest::keyClicks(pane->searchEdit(), "report");
    QTest::keyClick(pane->searchEdit(), Qt::Key_Return);
    // Shows that Return really started a search; otherwise the checks after the reset would prove
    // nothing.
    ASSERT_FALSE(MailListModel::instance()->isKeysEmpty());
    pane->resetSearchEdit();
    EXPECT_TRUE(pane->searchEdit()->text().isEmpty());
    EXPECT_TRUE(MailListModel::instance()->isKeysEmpty());
    // All thirty mails are listed again, so the filter is gone from the list and not just from the
    // box.
    EXPECT_EQ(list->totalMailNumber(), 30);
}

// A pane that is gone takes its bus registration with it: a worker's later
// post queues nothing on it.
TEST_F(MailListPane, APaneThatIsGoneHearsNothing)
{
    pane.reset();
    std::thread worker([this] {
        int folderId = inbox;
        ExecNotify(kNotifyMailList, kUnsyncCountShown, &folderId);
        NotifyIdList changed;
        ExecNotify(kNotifyMailList, kMailListChanged, &changed);
    });
    worker.join();
    // Runs whatever was queued. A call still aimed at the destroyed pane would surface here.
    settle();
    // There is no state left to compare: reaching this point without a crash is the result.
    SUCCEED();
}

TEST_F(MailListPane, Screenshot)
{
    qApp->setStyleSheet(ReadAllText(QStringLiteral(":/qss/common.qss")));  // the program's font
    services.oldNumber = 12;
    pane->updateCollectButton();
    pane->mailListView()->setSelectedIds({seeded[2]});
    testsupport::shoot(pane.get(), QStringLiteral("mail-list-pane"));
    // The style sheet belongs to the whole application, so it is cleared for the tests that run
    // afterwards in this process.
    qApp->setStyleSheet(QString());
}

} // namespace
