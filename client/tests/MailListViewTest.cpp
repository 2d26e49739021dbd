// The mail list view over a seeded store with real facades: the enabling
// of the shared actions, the context menu, the read and star toggles, the
// commands and where they leave the selection, per-folder states, the first
// mail, the sort anchor, opening mails, and new mail from a worker thread.
// Menus are opened by a right-click through the X server, as a person opens
// them.
#include "MailListTestFixture.h"
#include "ShellFakes.h"

#include "browse/FileDialog.h"
#include "browse/IdSelectionModel.h"
#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "browse/MailReaderWindow.h"
#include "compose/MailWriterWindow.h"
#include "settings/ADRuleNewDialog.h"
#include "shell/PageWiring.h"

#include "kelvane/IFilterRule.h"
#include "kelvane/IMail.h"

#include "basewidgets/Action.h"
#include "basewidgets/FileChooser.h"
#include "testsupport/PersonMenu.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <thread>

namespace {

using Model = MailListModel;

// Records what the view asks of the facade beyond the list.
class CommandRecordingList : public TestMailList {
public:
    using TestMailList::TestMailList;
    void exportTo(const QVector<int> &ids, const QString &directory) override
    {
        exports.push_back({ids, directory});
    }
    std::vector<std::pair<QVector<int>, QString>> exports;
};

class MailListViewTest : public SeededMailList {
protected:
    void SetUp() override
    {
        // The rule dialog reaches the list as it does in the program.
        WirePages();
        SeededMailList::SetUp();
        list.reset();
        auto recording = std::make_unique<CommandRecordingList>(engine.get(), kInterval);
        commands = recording.get();
        list = std::move(recording);
        seed();
        show(96);
        view = std::make_unique<MailListView>();
        view->resize(1000, 620);
        view->show();
        settle();
    }
    void TearDown() override
    {
        SetFileChooserHook({});
        view.reset();
        MailWriterWindow::closeAll();
        MailReaderWindow::closeAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SeededMailList::TearDown();
    }


    QPoint at(int id, int x = 200)
    {
        const QRect row = view->visualRect(Model::instance()->indexOfId(id, Model::SubjectSection));
        EXPECT_TRUE(row.isValid()) << id;
        return QPoint(x, row.center().y());
    }
    void click(int id, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int x = 200)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, at(id, x));
    }
    QSet<int> selected() { return view->selectedIds(); }
    QStringList texts(const QMenu &menu)
    {
        QStringList out;
        for (QAction *action : menu.actions())
            out << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return out;
    }
    int folderOf(int mailId) { return IMail::instance()->Folder(mailId); }

    CommandRecordingList *commands = nullptr;
    std::unique_ptr<MailListView> view;
};

// Order of the first rows (newest first): today 3, 2, 1 (Sealed), 0;
// yesterday 6, 5, 4; Monday 9, 8, 7.

TEST_F(MailListViewTest, SharedActionsFollowTheSelection)
{
    const int common[] = {3, 4, 5, 6, 7, 8, 9, 18};
    const int single[] = {0, 1, 2, 20};
    view->setSelectedIds({});
    for (int a : common)
        EXPECT_FALSE(Action(a)->isEnabled()) << a;
    for (int a : single)
        EXPECT_FALSE(Action(a)->isEnabled()) << a;

    click(seeded[3]);
    EXPECT_EQ(selected(), QSet<int>{seeded[3]});
    for (int a : common)
        EXPECT_TRUE(Action(a)->isEnabled()) << a;
    for (int a : single)
        EXPECT_TRUE(Action(a)->isEnabled()) << a;
    EXPECT_EQ(Action(ActionSpam)->text(), "     Spam");

    click(seeded[2], Qt::ControlModifier);
    for (int a : common)
        EXPECT_TRUE(Action(a)->isEnabled()) << a;
    for (int a : single)
        EXPECT_FALSE(Action(a)->isEnabled()) << "several selected: " << a;

    // The deleted folder: no delete; the spam folder: "Non Spam".
    const int trash = folder(pop, FOLDER_TYPE_DELETED);
    ASSERT_NE(store->moveMail(static_cast<unsigned>(seeded[7]), static_cast<unsigned>(trash)), -1);
    showFolder(trash);
    click(seeded[7]);
    EXPECT_FALSE(Action(ActionDeleteMails)->isEnabled());
    EXPECT_TRUE(Action(ActionCompletelyDelete)->isEnabled());
    const int spam = folder(pop, FOLDER_TYPE_SPAM);
    ASSERT_NE(store->moveMail(static_cast<unsigned>(seeded[8]), static_cast<unsigned>(spam)), -1);
    showFolder(spam);
    click(seeded[8]);
    EXPECT_EQ(Action(ActionSpam)->text(), "     Non Spam");
    EXPECT_TRUE(Action(ActionDeleteMails)->isEnabled());
}

TEST_F(MailListViewTest, ContextMenus)
{
    const QModelIndex group = Model::instance()->index(0, 0);
    for (const QSet<int> &ids : {QSet<int>{}, QSet<int>{seeded[6]}}) {
        view->setSelectedIds(ids);
        EXPECT_TRUE(view->contextMenu(group)->actions().isEmpty()) << ids.size() << " selected";
    }

    const QStringList tail = {"-", "     move to", "-", "     Spam", "     Export mail", "     delete",
                              "     completely delete"};
    // Several: no reply entries; seeded[3] is unread, seeded[6] read, neither
    // starred.
    view->setSelectedIds({seeded[3], seeded[6]});
    std::unique_ptr<QMenu> several = view->contextMenu(group);
    EXPECT_EQ(texts(*several), QStringList({"     Mark Readed", "     Mark Star"}) + tail);
    EXPECT_EQ(Action(ActionMarkRead)->data(), QVariant(true));
    EXPECT_EQ(Action(ActionStar)->data(), QVariant(true));
    QMenu *moveTo = several->actions()[3]->menu();
    ASSERT_NE(moveTo, nullptr);
    EXPECT_EQ(texts(*moveTo), QStringList({"     move to folder", "     copy to folder"}));

    // One read, starred mail: the replies, then "Mark UnReaded" and "Cancel Star".
    view->setSelectedIds({seeded[4]});
    std::unique_ptr<QMenu> one = view->contextMenu(Model::instance()->indexOfId(seeded[4], 2));
    EXPECT_EQ(texts(*one), QStringList({"     reply", "     reply all", "     forward", "     edit again", "-",
                                        "     Create rule from this mail", "-", "     Mark UnReaded",
                                        "     Cancel Star"})
                               + tail);
    EXPECT_EQ(Action(ActionMarkRead)->data(), QVariant(false));
    ASSERT_TRUE(testsupport::personChoose(view->viewport(), QStringLiteral("forward"), Qt::RightButton, at(seeded[4])));
    ASSERT_FALSE(MailWriterWindow::windows().isEmpty());
    EXPECT_EQ(MailWriterWindow::windows().last()->mailId(), seeded[4]);
    EXPECT_EQ(MailWriterWindow::windows().last()->writeType(), 3);
}

TEST_F(MailListViewTest, ARightPressSelectsAnUnselectedMailBeforeItsMenu)
{
    QStringList shown;
    click(seeded[3]);
    click(seeded[2], Qt::ControlModifier);
    ASSERT_TRUE(testsupport::personReadMenu(view->viewport(), &shown, Qt::RightButton, at(seeded[2])));
    EXPECT_EQ(selected(), (QSet<int>{seeded[3], seeded[2]})) << "a selected mail keeps the selection";
    EXPECT_FALSE(shown.contains("reply"));
    ASSERT_TRUE(testsupport::personReadMenu(view->viewport(), &shown, Qt::RightButton, at(seeded[6])));
    EXPECT_EQ(selected(), QSet<int>{seeded[6]});
    EXPECT_TRUE(shown.contains("reply"));
}

TEST_F(MailListViewTest, ClicksAtTheLeftEdgeToggleReadAndStar)
{
    IMail *mail = IMail::instance();
    ASSERT_FALSE(mail->isReaded(seeded[3]));
    ASSERT_FALSE(mail->isStar(seeded[3]));
    click(seeded[3], Qt::NoModifier, 15);
    EXPECT_TRUE(mail->isReaded(seeded[3]));
    settle();
    click(seeded[3], Qt::NoModifier, 30);
    EXPECT_TRUE(mail->isStar(seeded[3]));
    EXPECT_TRUE(selected().isEmpty()) << "the toggles leave the selection alone";
    settle();
    // A mail sent encrypted keeps its read state.
    ASSERT_TRUE(mail->isReaded(seeded[1]));
    click(seeded[1], Qt::NoModifier, 15);
    EXPECT_TRUE(mail->isReaded(seeded[1]));
    settle();
    click(seeded[1], Qt::NoModifier, 30);
    EXPECT_TRUE(mail->isStar(seeded[1]));
}

TEST_F(MailListViewTest, DeleteSpamAndMoveSelectTheNextMailFirst)
{
    const int trash = folder(pop, FOLDER_TYPE_DELETED);
    const int spam = folder(pop, FOLDER_TYPE_SPAM);
    const int work = userFolder(pop, "Work");

    click(seeded[2]);
    click(seeded[1], Qt::ControlModifier);
    Action(ActionDeleteMails)->trigger();
    EXPECT_EQ(selected(), QSet<int>{seeded[0]});
    EXPECT_EQ(folderOf(seeded[2]), trash);
    EXPECT_EQ(folderOf(seeded[1]), trash);
    settle();

    click(seeded[0]);
    Action(ActionSpam)->trigger();
    EXPECT_EQ(selected(), QSet<int>{seeded[6]}) << "the next mail is in the next group";
    EXPECT_EQ(folderOf(seeded[0]), spam);
    settle();

    DialogAnswers answers([&](QDialog *dialog) {
        static_cast<FileDialog *>(dialog)->setCurrentFolder(work);
        return int(QMessageBox::Ok);
    });
    Action(ActionMoveMails)->trigger();
    EXPECT_EQ(selected(), QSet<int>{seeded[5]});
    EXPECT_EQ(folderOf(seeded[6]), work);
    settle();
    Action(ActionCopyMails)->trigger();
    EXPECT_EQ(selected(), QSet<int>{seeded[5]}) << "a copy leaves the selection";
    EXPECT_EQ(folderOf(seeded[5]), inbox);
    EXPECT_EQ(answers.seen, QStringList({"FileDialog", "FileDialog"}));
}

// What the view shows right after a command that takes mails out of the
// list, before any queued event ran (a repaint or a grab can come first):
// the rows the view lays out are the list's own, each group once and in
// order, and the selection is already the neighbour. One case leaves its
// groups in place, one empties a group so the later ones move up.
TEST_F(MailListViewTest, RowsFollowTheListAtOnceAfterADelete)
{
    const auto shownRows = [&] {
        QStringList rows;
        for (QModelIndex row = view->model()->index(0, 0); row.isValid(); row = view->indexBelow(row))
            rows << (row.parent().isValid() ? QString::number(row.data(Model::MailIdRole).toInt())
                                            : row.data().toString());
        return rows.join(QStringLiteral(" | ")).toStdString();
    };
    const auto listRows = [&] {
        QStringList rows;
        for (int g = 0; g < list->groupNumber(); ++g) {
            const int group = list->groupAt(g);
            rows << list->groupName(group);
            for (int i = 0; i < list->mailNumber(group); ++i)
                rows << QString::number(list->mailAt(group, i));
        }
        return rows.join(QStringLiteral(" | ")).toStdString();
    };
    const struct {
        const char *what;
        std::vector<int> gone;  // positions in seed()
    } cases[] = {
        {"some of a group", {8, 14}},
        {"all of yesterday", {6, 5, 4}},
    };
    for (const auto &c : cases) {
        click(seeded[c.gone[0]]);
        for (std::size_t i = 1; i < c.gone.size(); ++i)
            click(seeded[c.gone[i]], Qt::ControlModifier);
        ASSERT_EQ(selected().size(), int(c.gone.size())) << c.what;
        const int before = list->totalMailNumber();
        Action(ActionDeleteMails)->trigger();
        EXPECT_EQ(list->totalMailNumber(), before - int(c.gone.size())) << c.what;
        EXPECT_EQ(shownRows(), listRows()) << c.what;
        EXPECT_EQ(selected().size(), 1) << c.what;
        view->grab();
        settle();
        EXPECT_EQ(shownRows(), listRows()) << c.what << ", settled";
    }
    EXPECT_EQ(list->groupName(list->groupAt(1)), QStringLiteral("Monday"));
}

TEST_F(MailListViewTest, RemovedMailsLeaveEveryFoldersSelection)
{
    click(seeded[6]);
    const int sent = folder(pop, FOLDER_TYPE_SENT);
    showFolder(sent);
    // Deleted from elsewhere (a reader window) while another folder is shown.
    list->del({seeded[6]});
    settle();
    showFolder(inbox);
    EXPECT_TRUE(selected().isEmpty());
}

// A search that leaves the selected mail out of the list deselects it: no
// command acts on a mail out of sight, and the preview, which follows the
// view's signal, lets it go. A search that keeps it listed keeps it.
TEST_F(MailListViewTest, ASearchThatLeavesTheSelectedMailOutDeselectsIt)
{
    click(seeded[6]);  // "Quarterly report 6"
    Model::instance()->search({{"Quarterly", SEARCH_SUBJECT}});
    settle();
    EXPECT_EQ(selected(), QSet<int>{seeded[6]}) << "still listed";
    EXPECT_TRUE(Action(ActionDeleteMails)->isEnabled());

    QSignalSpy changed(view.get(), &MailListView::sigMailSelectionChanged);
    Model::instance()->search({{"会议纪要", SEARCH_SUBJECT}});
    settle();
    ASSERT_GT(list->totalMailNumber(), 0);
    EXPECT_FALSE(Model::instance()->indexOfId(seeded[6], 0).isValid());
    EXPECT_TRUE(selected().isEmpty());
    for (int action : {0, 3, 4, 20})
        EXPECT_FALSE(Action(action)->isEnabled()) << action;
    EXPECT_GT(changed.count(), 0);

    // The search ends: the mail is listed again, but not chosen again.
    Model::instance()->clearSearch();
    settle();
    EXPECT_TRUE(Model::instance()->indexOfId(seeded[6], 0).isValid());
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(MailListViewTest, CompletelyDeleteAsksFirst)
{
    click(seeded[4]);
    {
        DialogAnswers cancel([](QDialog *) { return int(QMessageBox::Cancel); });
        Action(ActionCompletelyDelete)->trigger();
        EXPECT_EQ(cancel.seen, QStringList{"Messagebox"});
    }
    EXPECT_EQ(folderOf(seeded[4]), inbox);
    EXPECT_EQ(selected(), QSet<int>{seeded[4]});
    {
        DialogAnswers ok([](QDialog *) { return int(QMessageBox::Ok); });
        Action(ActionCompletelyDelete)->trigger();
    }
    EXPECT_EQ(folderOf(seeded[4]), 0) << "gone from the store";
    EXPECT_EQ(selected(), QSet<int>{seeded[9]});
}

TEST_F(MailListViewTest, TheDeleteKeyDeletesOnlyWhereDeletingIsOn)
{
    click(seeded[5]);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    const int trash = folder(pop, FOLDER_TYPE_DELETED);
    EXPECT_EQ(folderOf(seeded[5]), trash);
    showFolder(trash);
    click(seeded[5]);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(folderOf(seeded[5]), trash);
}

TEST_F(MailListViewTest, ColumnsByFolder)
{
    QHeaderView *header = view->header();
    EXPECT_FALSE(header->isSectionHidden(Model::SenderSection));
    EXPECT_TRUE(header->isSectionHidden(Model::RecipientsSection));
    const int drafts = folder(pop, FOLDER_TYPE_DRAFTS);
    const int sent = folder(pop, FOLDER_TYPE_SENT);
    const int below = store->addMailFolder(static_cast<unsigned>(sent), "Archive", PROTOCOL_POP3, FOLDER_TYPE_USER, 96);
    for (int f : {drafts, sent, below}) {
        showFolder(f);
        EXPECT_TRUE(header->isSectionHidden(Model::SenderSection)) << f;
        EXPECT_FALSE(header->isSectionHidden(Model::RecipientsSection)) << f;
        EXPECT_TRUE(header->isSectionHidden(Model::FolderSection)) << f;
    }
    showFolder(inbox);
    EXPECT_FALSE(header->isSectionHidden(Model::SenderSection));
    EXPECT_TRUE(header->isSectionHidden(Model::FolderSection));
}

TEST_F(MailListViewTest, ReturningToAFolderRestoresItsState)
{
    click(seeded[5]);
    view->collapse(Model::instance()->index(2, 0));  // Monday
    view->header()->resizeSection(Model::SenderSection, 200);
    const int sent = folder(pop, FOLDER_TYPE_SENT);
    showFolder(sent);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(view->header()->sectionSize(Model::RecipientsSection), 240);
    showFolder(inbox);
    EXPECT_EQ(selected(), QSet<int>{seeded[5]});
    EXPECT_EQ(view->header()->sectionSize(Model::SenderSection), 200);
    for (int g = 0; g < 6; ++g)
        EXPECT_EQ(view->isExpanded(Model::instance()->index(g, 0)), g != 2) << g;
    // A group is known by its name: when today's group goes, Monday moves up
    // one place and stays closed.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(db->deleteMail(static_cast<unsigned>(seeded[i])));
    showFolder(inbox);
    ASSERT_EQ(Model::instance()->index(1, 0).data().toString(), QStringLiteral("Monday"));
    EXPECT_FALSE(view->isExpanded(Model::instance()->index(1, 0)));
    EXPECT_TRUE(view->isExpanded(Model::instance()->index(2, 0)));
}

TEST_F(MailListViewTest, TheFirstMailIsSelectedOncePerFolderAfterTheWindowIsShown)
{
    const int work = userFolder(pop, "Work");
    Spec s;
    s.time = ListNow() - 100;
    const int inWork = add(s, work);
    view.reset();
    view = std::make_unique<MailListView>();
    view->resize(1000, 620);
    view->show();
    showFolder(work);  // visited before the window is shown
    EXPECT_TRUE(selected().isEmpty());
    showFolder(inbox);
    EXPECT_TRUE(selected().isEmpty());
    view->initAfterShown();
    EXPECT_EQ(selected(), QSet<int>{seeded[3]});
    click(seeded[5]);
    showFolder(work);
    EXPECT_EQ(selected(), QSet<int>{inWork}) << "its next visit";
    showFolder(inbox);
    EXPECT_EQ(selected(), QSet<int>{seeded[5]}) << "only once";
}

TEST_F(MailListViewTest, AfterAHeaderSortTheSelectedMailIsCentred)
{
    // seeded[12] (Feb 28) is visible near the bottom; by size it stands in
    // the middle of a 32-row list, far below the first page.
    click(seeded[12]);
    Model::instance()->sortByCode(7);
    settle();
    const QRect row = view->visualRect(Model::instance()->indexOfId(seeded[12], 2));
    ASSERT_TRUE(row.isValid());
    EXPECT_NEAR(row.center().y(), view->viewport()->height() / 2, row.height());
    EXPECT_EQ(selected(), QSet<int>{seeded[12]});
}

TEST_F(MailListViewTest, OpeningMails)
{
    const int drafts = folder(pop, FOLDER_TYPE_DRAFTS);
    Spec s;
    s.time = ListNow() - 100;
    const int draft = add(s, drafts);
    CMailInfo marked;
    marked.uFolderID = static_cast<unsigned>(drafts);
    marked.cMailTime = sqlstore::DateTime(static_cast<std::int32_t>(ListNow() - 50));
    marked.uMailGroup = true;  // one copy per recipient
    const int single = db->addMail(marked);
    QSignalSpy groupSend(Action(ActionGroupSingleSend), &QAction::triggered);

    showFolder(drafts);
    click(draft);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at(draft));
    ASSERT_FALSE(MailWriterWindow::windows().isEmpty());
    EXPECT_EQ(MailWriterWindow::windows().last()->mailId(), draft);
    EXPECT_EQ(MailWriterWindow::windows().last()->writeType(), 5);
    EXPECT_EQ(groupSend.count(), 0);
    click(single);
    Action(ActionOpenMail)->trigger();
    EXPECT_EQ(MailWriterWindow::windows().last()->mailId(), single);
    ASSERT_EQ(groupSend.count(), 1);
    EXPECT_EQ(groupSend[0][0], QVariant(true));

    showFolder(inbox);
    click(seeded[6]);
    Action(ActionOpenMail)->trigger();
    EXPECT_NE(MailReaderWindow::findWindow(seeded[6]), nullptr);
}

// A cancelled directory chooser exports nothing (it would have written into
// "/"); a chosen one exports the selection there.
TEST_F(MailListViewTest, ACancelledExportExportsNothing)
{
    click(seeded[3]);
    QString chosen;
    SetFileChooserHook([&](const FileChooserRequest &request) {
        EXPECT_EQ(request.kind, FileChooserKind::Directory);
        EXPECT_EQ(request.caption, "Open Directory");
        EXPECT_EQ(request.options, QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    });
    Action(ActionExportMails)->trigger();
    EXPECT_TRUE(commands->exports.empty());
    chosen = QStringLiteral("/tmp/out");
    Action(ActionExportMails)->trigger();
    ASSERT_EQ(commands->exports.size(), 1u);
    EXPECT_EQ(commands->exports[0].first, QVector<int>{seeded[3]});
    EXPECT_EQ(commands->exports[0].second, chosen);
}

// The folder dialog closed with Ok but without a usable folder (here the
// account itself) moves nothing and keeps the selection.
TEST_F(MailListViewTest, AMoveWithoutAFolderIsACancel)
{
    click(seeded[3]);
    DialogAnswers ok([](QDialog *) { return int(QMessageBox::Ok); });
    Action(ActionMoveMails)->trigger();
    Action(ActionCopyMails)->trigger();
    EXPECT_EQ(ok.seen.size(), 2);
    EXPECT_EQ(folderOf(seeded[3]), inbox);
    EXPECT_EQ(selected(), QSet<int>{seeded[3]});
    EXPECT_EQ(list->totalMailNumber(), 30) << "no copy either";
}

// Opening and the rule dialog act on the one selected mail, also after
// keyboard moves (the view's current row follows mouse presses only).
TEST_F(MailListViewTest, OpenAndNewRuleActOnTheSelectedMailAfterKeyboardMoves)
{
    click(seeded[3]);
    QTest::keyClick(view.get(), Qt::Key_Down);
    QTest::keyClick(view.get(), Qt::Key_Down);
    ASSERT_EQ(selected(), QSet<int>{seeded[1]});
    Action(ActionOpenMail)->trigger();
    EXPECT_NE(MailReaderWindow::findWindow(seeded[1]), nullptr);
    EXPECT_EQ(MailReaderWindow::findWindow(seeded[3]), nullptr);

    QString ruleName;
    DialogAnswers ok([&](QDialog *dialog) {
        ruleName = static_cast<ADRuleNewDialog *>(dialog)->nameEdit()->text();
        return int(QMessageBox::Ok);
    });
    // Through the list's menu, as a person creates a rule from a mail.
    std::unique_ptr<QMenu> menu = view->contextMenu(Model::instance()->indexOfId(seeded[1], 2));
    QAction *fromMail = menu->findChild<QAction *>(QStringLiteral("createRuleFromMail"));
    ASSERT_NE(fromMail, nullptr);
    fromMail->trigger();
    EXPECT_TRUE(ruleName.contains("Alice Smith")) << ruleName.toStdString();  // seeded[1]'s sender
    QList<FilterRuleData> rules;
    IFilterRule::getInstance()->all(pop, rules);
    ASSERT_EQ(rules.size(), 1);
    EXPECT_TRUE(rules[0].senderRule.contains("alice@example.org")) << rules[0].senderRule.toStdString();
    EXPECT_EQ(rules[0].accountId, pop);
}

TEST_F(MailListViewTest, MailsStoredByAWorkerAppearWithTheSelectionKept)
{
    click(seeded[5]);
    std::vector<int> added;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            CMailInfo m;
            m.uFolderID = static_cast<unsigned>(inbox);
            m.uAccountFolderID = static_cast<unsigned>(pop);
            m.sSubject = "new " + std::to_string(i);
            m.cMailTime = sqlstore::DateTime(static_cast<std::int32_t>(ListNow() - 10 * i));
            const int id = db->addMail(m);
            added.push_back(id);
            NotifyFolderMail stored;
            stored.folderId = static_cast<unsigned>(inbox);
            stored.mailId = static_cast<unsigned>(id);
            ExecNotify(kNotifyStored, kStoredMail, &stored);
        }
    });
    worker.join();
    EXPECT_TRUE(waitFor([&] {
        QApplication::processEvents();
        return Model::instance()->rowCount(Model::instance()->index(0, 0)) == 7;
    })) << "today holds three more";
    for (int id : added)
        EXPECT_TRUE(Model::instance()->indexOfId(id, 0).isValid()) << id;
    EXPECT_EQ(selected(), QSet<int>{seeded[5]});
    EXPECT_TRUE(view->isRowSelected(Model::instance()->indexOfId(seeded[5], 0)));
}

} // namespace
