// The address-book page: the folder tree with counts, a group's members, the
// letter bar, the search, the card (add, edit, refused input), deleting,
// the group commands, "write mail", the corporate directory read-only, the
// page following the core's messages, and a picture of the page.
#include "AddressBookFixture.h"

#include "kelvane/IAddressBook.h"

#include "ribbonet/ribbonet.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/UiLanguage.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

using AddressBookPageTest = AddressBookFixture;

} // namespace

// Drives the address-book page over the contact and folder facades and compares what the page
// shows with what the book holds. Tests usually create groups and contacts first and then call
// makePage, because the page reads the book when it is built; a contact added later behind its
// back shows up only after a refresh. The ids returned on creation tie rows, tree entries and
// facade reads together. Dialogs open inside page calls, so their DialogAnswers must be in place
// beforehand. The tests on outside changes wait on the event loop where the page learns of the
// change by message.
TEST_F(AddressBookPageTest, TreeCountsAndAGroupsMembers)
{
    // The book may hold contacts already, so the total is checked as a difference from this count.
    // The lambda keeps the letter list, which the call needs but the test does not, out of the
    // way.
    const int before = [] {
        QList<QString> letters;
        return IContactInfo::instance()->getContactCountByFolderID(0, letters, false);
    }();
    const int friends = newGroup(QStringLiteral("Friends"));
    const int work = newGroup(QStringLiteral("Work"));
    // Zora is added before Adam, so the order checked below cannot come from the order of
    // creation.
    const int zora = newContact(QStringLiteral("Zora Tree"), QStringLiteral("zora@tree.test"), QString(), friends);
    const int adam = newContact(QStringLiteral("Adam Tree"), QStringLiteral("adam@tree.test"), QString(), friends);
    const int wen = newContact(QStringLiteral("Wen Tree"), QStringLiteral("wen@tree.test"), QString(), work);

    makePage();
    EXPECT_EQ(page->folderCount(friends), 2);
    EXPECT_EQ(page->folderCount(work), 1);
    // Two contacts in Friends and one in Work make the three.
    EXPECT_EQ(page->folderCount(AddressBookPage::kLocalBook), before + 3);
    EXPECT_EQ(treeText(friends), QStringLiteral("Friends (2)"));
    EXPECT_TRUE(treeText(AddressBookPage::kLocalBook).startsWith(QStringLiteral("Local address book")));

    page->selectFolder(friends);
    EXPECT_EQ(listed(), (QList<int>{adam, zora})) << "sorted by name";
    page->selectFolder(work);
    EXPECT_EQ(listed(), QList<int>{wen});
    EXPECT_EQ(page->contactModel()->index(0, ContactListModel::EmailColumn).data().toString(),
              QStringLiteral("wen@tree.test"));
}

TEST_F(AddressBookPageTest, LetterBarAndSearch)
{
    const int group = newGroup(QStringLiteral("Letters"));
    // The names cover the cases of the letter bar: a lower-case "alma" belongs under A, and "9
    // Nine", which starts with no letter, under the last key.
    const int bo = newContact(QStringLiteral("Bo Search"), QStringLiteral("bo@search.test"), QStringLiteral("13912345678"), group);
    const int al = newContact(QStringLiteral("alma Search"), QStringLiteral("alma@other.test"), QStringLiteral("13800001111"), group);
    const int li = newContact(QStringLiteral("Li Si"), QStringLiteral("li@search.test"), QString(), group);
    const int nine = newContact(QStringLiteral("9 Nine"), QStringLiteral("nine@search.test"), QString(), group);

    makePage();
    page->selectFolder(group);
    // Only letters that some contact in the group uses are offered, so there is no C or D between
    // B and L.
    EXPECT_EQ(page->letters(), (QStringList{"ALL", "A", "B", "L", QString::fromUtf8("其他")})) << "the facade's keys";

    page->showLetter(QStringLiteral("A"));
    EXPECT_EQ(listed(), QList<int>{al});
    page->showLetter(QString::fromUtf8("其他"));
    EXPECT_EQ(listed(), QList<int>{nine});
    page->showLetter(QStringLiteral("ALL"));
    EXPECT_EQ(listed().size(), 4);

    struct Row {
        const char *typed;
        QList<int> found;
    };
    // Three of the four addresses end in search.test; alma's is at other.test and must stay out,
    // although her name contains "Search". "13912" fits 13912345678 but not 13800001111.
    const Row rows[] = {
        {"alm", {al}},               // part of a name, any case
        {"SEARCH.TEST", {bo, li, nine}}, // part of an e-mail address
        {"13912", {bo}},             // the start of a phone number
        {"nobody-here", {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.typed);
        // The list is read right after this call, so the search has to take effect without a turn
        // of the event loop.
        page->searchEdit()->setText(QString::fromUtf8(r.typed));
        QList<int> got = listed();
        // The rows are sorted by name and the ids follow creation, so both sides are put in id
        // order before comparing.
        std::sort(got.begin(), got.end());
        QList<int> want = r.found;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    page->searchEdit()->clear();
    EXPECT_EQ(listed().size(), 4);
}

TEST_F(AddressBookPageTest, CardAddsEditsAndRefusesAnAddressWithoutAt)
{
    const int group = newGroup(QStringLiteral("Cards"));
    makePage();
    page->selectFolder(group);
    // Starting from an empty group lets the row count alone tell whether a save stored anything.
    ASSERT_EQ(page->contactModel()->rowCount(), 0);

    page->newContact();
    ContactCard *card = page->card();
    ASSERT_TRUE(card->isNew());
    card->editor(ContactFields::Name)->setText(QStringLiteral("Carla Card"));
    card->editor(ContactFields::Email1)->setText(QStringLiteral("carla.example.com"));
    // A refused save leaves the card open for correction: the name is not typed again before the
    // next attempt.
    EXPECT_FALSE(card->save());
    EXPECT_TRUE(card->errorText().contains("@")) << card->errorText().toStdString();
    EXPECT_EQ(page->contactModel()->rowCount(), 0) << "nothing stored";

    card->editor(ContactFields::Email1)->setText(QStringLiteral("carla@example.com"));
    card->editor(ContactFields::Company)->setText(QStringLiteral("Acme"));
    card->remarkEditor()->setPlainText(QStringLiteral("first line\nsecond line"));
    // Saves through the button this time, so its connection to the card's save is covered too.
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    // Fatal on failure, because the id is read from row 0 next.
    ASSERT_EQ(page->contactModel()->rowCount(), 1) << "listed at once, in the shown group";
    const int carla = page->contactModel()->contactId(0);
    EXPECT_EQ(page->folderCount(group), 1);
    EXPECT_EQ(contacts()->getRemark(carla), QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(page->selectedContacts(), QList<int>{carla});

    // Edit: the card shows the selected contact; a save updates the list.
    EXPECT_EQ(card->contactId(), carla);
    card->editor(ContactFields::Name)->setText(QStringLiteral("Carla Renamed"));
    // The card now holds an existing id, so this save changes that contact instead of adding a
    // second one.
    ASSERT_TRUE(card->save());
    EXPECT_EQ(page->contactModel()->index(0, 0).data().toString(), QStringLiteral("Carla Renamed"));
    // The company was not touched in this edit and must survive the save.
    EXPECT_EQ(contacts()->getCompanyName(carla), QStringLiteral("Acme"));
}

TEST_F(AddressBookPageTest, DeleteAsksFirst)
{
    const int group = newGroup(QStringLiteral("Deletes"));
    const int dora = newContact(QStringLiteral("Dora Delete"), QStringLiteral("dora@delete.test"), QString(), group);
    makePage();
    page->selectFolder(group);
    // Selected once for both rounds: Cancel has to leave the selection alone, since the second
    // round deletes without selecting again.
    selectRows({dora});

    struct Row {
        int answer;
        int rowsAfter;
    };
    // Cancel comes first because it must leave the contact there for the Ok round to delete.
    for (const Row &r : {Row{QMessageBox::Cancel, 1}, Row{QMessageBox::Ok, 0}}) {
        QStringList asked;
        DialogAnswers answers([&](QDialog *dialog) {
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                asked << box->text();
            return r.answer;
        });
        page->deleteSelected();
        EXPECT_EQ(asked.size(), 1);
        EXPECT_EQ(page->contactModel()->rowCount(), r.rowsAfter) << r.answer;
    }
    EXPECT_EQ(page->folderCount(group), 0);
    // An empty group would also result from merely taking the contact out of it; the empty name
    // shows that the contact itself is gone.
    EXPECT_TRUE(contacts()->getContactName(dora).isEmpty()) << "gone from the book";
}

TEST_F(AddressBookPageTest, GroupsAreRenamedAndDeletedWithTheirContactsKept)
{
    const int group = newGroup(QStringLiteral("Old name"));
    const int kept = newContact(QStringLiteral("Kai Kept"), QStringLiteral("kai@kept.test"), QString(), group);
    makePage();
    EXPECT_EQ(MenuTexts(*page->groupMenu(group)), (QStringList{"New group", "Rename group", "Delete group"}));
    // The local book is the root of the groups and can be neither renamed nor deleted, so its menu
    // offers only the new group.
    EXPECT_EQ(MenuTexts(*page->groupMenu(AddressBookPage::kLocalBook)), QStringList{"New group"});

    DialogAnswers rename([](QDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>("m_groupNameEdit");
        // Without the name field the dialog is cancelled, so a rename cannot go through with the
        // old text and the checks below fail plainly.
        if (!edit)
            return int(QMessageBox::Cancel);
        edit->setText(QStringLiteral("New name"));
        return int(QMessageBox::Ok);
    });
    page->renameGroup(group);
    // The tree and the facade are checked separately: one shows that the page was refreshed, the
    // other that the name was stored.
    EXPECT_EQ(treeText(group), QStringLiteral("New name (1)"));
    EXPECT_EQ(folders()->getGroupFolderName(static_cast<unsigned>(group)), QStringLiteral("New name"));

    // The rename answer is still alive and would cancel a confirmation, which has no name field;
    // the test relies on the newer answer taking over.
    DialogAnswers yes([](QDialog *) { return int(QMessageBox::Ok); });
    // The group is on show when it is deleted, which forces the page to fall back to the local
    // book.
    page->selectFolder(group);
    page->deleteGroup(group);
    EXPECT_TRUE(treeText(group).isEmpty());
    EXPECT_EQ(page->currentFolder(), AddressBookPage::kLocalBook);
    EXPECT_EQ(contacts()->getContactName(kept), QStringLiteral("Kai Kept"));
    EXPECT_TRUE(listed().contains(kept)) << "still in the address book";

    // A new group from the page.
    DialogAnswers name([](QDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>("m_groupNameEdit");
        if (edit)
            edit->setText(QStringLiteral("Made here"));
        return int(QMessageBox::Ok);
    });
    page->newGroup();
    // The page moves to the group it has just made, so the current folder is the new one; the
    // count behind the name is left out of the comparison.
    EXPECT_TRUE(treeText(page->currentFolder()).startsWith("Made here")) << treeText(page->currentFolder()).toStdString();
}

TEST_F(AddressBookPageTest, MoveAndCopyBetweenGroups)
{
    const int from = newGroup(QStringLiteral("From"));
    const int to = newGroup(QStringLiteral("To"));
    const int mia = newContact(QStringLiteral("Mia Move"), QStringLiteral("mia@move.test"), QString(), from);
    const int cai = newContact(QStringLiteral("Cai Copy"), QStringLiteral("cai@copy.test"), QString(), from);
    makePage();
    page->selectFolder(from);
    selectRows({cai});
    // A copy adds a membership, leaving From at 2 and To at 1. The move that follows takes Mia out
    // of From, giving 1 and 2, so Cai ends up in both groups and Mia only in To.
    page->copySelectedTo(to);
    EXPECT_EQ(page->folderCount(from), 2);
    EXPECT_EQ(page->folderCount(to), 1);
    selectRows({mia});
    page->moveSelectedTo(to);
    EXPECT_EQ(page->folderCount(from), 1);
    EXPECT_EQ(page->folderCount(to), 2);
    page->selectFolder(to);
    QList<int> got = listed();
    std::sort(got.begin(), got.end());
    QList<int> want{mia, cai};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST_F(AddressBookPageTest, WriteMailToTheSelectionAndFromTheCard)
{
    const int group = newGroup(QStringLiteral("Writers"));
    const int one = newContact(QStringLiteral("Wanda One"), QStringLiteral("one@write.test"), QString(), group);
    const int two = newContact(QStringLiteral("Wanda Two"), QStringLiteral("two@write.test"), QString(), group);
    makePage();
    page->selectFolder(group);
    // The page has one signal for a selection, carrying contact ids, and another for a single
    // address, carrying its text. Both spies are attached before the first click.
    QSignalSpy many(page.get(), &AddressBookPage::sigClickedSendMail);
    QSignalSpy single(page.get(), &AddressBookPage::sigClickedSendOneMail);

    selectRows({one, two});
    QTest::mouseClick(page->findChild<QPushButton *>("m_writeMailBtn"), Qt::LeftButton);
    ASSERT_EQ(many.size(), 1);
    // The ids come in the order of the selection, which need not be that of creation, so they are
    // sorted first.
    QList<int> ids = many.at(0).at(0).value<QList<int>>();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int>{one, two}));

    selectRows({two});
    // The card names its write buttons by field number, so this finds the one beside the first
    // e-mail address.
    auto *write = page->card()->findChild<QPushButton *>(QStringLiteral("m_writeBtn%1").arg(ContactFields::Email1));
    ASSERT_NE(write, nullptr);
    // A click on a disabled button emits nothing, so this separates a disabled button from a
    // missing signal.
    ASSERT_TRUE(write->isEnabled());
    QTest::mouseClick(write, Qt::LeftButton);
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single.at(0).at(0).toString(), QStringLiteral("two@write.test"));
}

TEST_F(AddressBookPageTest, HostileTextShowsAsPlainTextOnOneLine)
{
    // Shown in English, as an English desktop shows it.
    InitShellResources();
    const UiTranslation english(UiLanguage::English);
    const int group = newGroup(QStringLiteral("Hostile"));
    const QString longName = QString(10000, QLatin1Char('x'));
    // Two contacts, one with a name of 10000 characters and one with markup and a line break, are
    // stored as they are; only their display may differ.
    const int huge = newContact(longName, QStringLiteral("huge@hostile.test"), QString(), group);
    const int markup = newContact(QStringLiteral("<b>bold</b>\nsecond <img src=x>"), QStringLiteral("mk@hostile.test"),
                                  QString(), group);
    makePage();
    page->selectFolder(group);
    for (int r = 0; r < page->contactModel()->rowCount(); ++r) {
        const QString shown = page->contactModel()->index(r, 0).data().toString();
        // The list flattens the line break for display, while the card below still gives back the
        // stored text, break and tags included.
        EXPECT_FALSE(shown.contains('\n'));
    }
    selectRows({markup});
    EXPECT_EQ(page->card()->editor(ContactFields::Name)->text(), QStringLiteral("<b>bold</b>\nsecond <img src=x>"));
    selectRows({huge});
    // QLineEdit cuts text at 32767 characters by default, so the whole name fits and its full
    // length is expected.
    EXPECT_EQ(page->card()->editor(ContactFields::Name)->text().size(), 10000);
    testsupport::shoot(page.get(), QStringLiteral("address-book-hostile"));
}

TEST_F(AddressBookPageTest, DirectoryUsersAreReadOnly)
{
    CABdbOperator *ab = CExportClass::GetInit()->GetAB_DBOperator();
    CCompanyABdbOperator *corp = CExportClass::GetInit()->GetCorp_DBOperator();
    int root = 0;
    int exists = 0;
    // Fills in root, which then serves as the user's department and account and as the folder to
    // select in the page.
    ASSERT_TRUE(ab->addAccountInfo("corp@directory.test", 77, root, exists));
    std::vector<CUserTb *> users{new CUserTb};
    users[0]->id = 501;
    // Places the user directly under the root, so selecting the root lists exactly this one row.
    users[0]->dept_id = {root};
    users[0]->accountid = root;
    users[0]->name = "Dirk Directory";
    users[0]->email = "dirk@directory.test";
    users[0]->nameFirst = "D";
    users[0]->nameFirstChar = "D";
    users[0]->nameFullChar = "DIRKDIRECTORY";
    users[0]->telephone = "555";
    ASSERT_TRUE(corp->UpdateCorpUser_info(users, root));
    folders()->handleCorpListMsg(34, nullptr, nullptr); // the root's children are asked again

    makePage();
    ASSERT_TRUE(page->isDirectoryFolder(root)) << "the directory is in the tree";
    page->selectFolder(root);
    ASSERT_EQ(page->contactModel()->rowCount(), 1);
    EXPECT_EQ(page->contactModel()->index(0, 0).data().toString(), QStringLiteral("Dirk Directory"));
    selectRows({page->contactModel()->contactId(0)});
    // Read-only has to hold wherever a change could start: in the card, on the new and delete
    // buttons, and in both context menus, where only writing mail remains.
    EXPECT_TRUE(page->card()->isReadOnly());
    EXPECT_FALSE(page->findChild<QPushButton *>("m_deleteContactBtn")->isEnabled());
    EXPECT_FALSE(page->findChild<QPushButton *>("m_newContactBtn")->isEnabled());
    EXPECT_EQ(MenuTexts(*page->contactMenu()), QStringList{"Write mail"});
    EXPECT_TRUE(MenuTexts(*page->groupMenu(root)).isEmpty());
}

TEST_F(AddressBookPageTest, FollowsAnImportMadeElsewhere)
{
    const int group = newGroup(QStringLiteral("Elsewhere"));
    makePage();
    // The group is already on show, so its rows can change only if the page follows the import by
    // itself.
    page->selectFolder(group);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("name,mail\nElse One,else1@where.test\nElse Two,else2@where.test\n");
    // Closing flushes the buffered rows before the import opens the same path.
    file.close();
    // The labels are taken from the facade, so the mapping uses the same words it expects in
    // whatever language is set.
    const QVector<QString> labels = IAddressBook::instance()->importableFields();
    IAddressBook::instance()->import(path, {{"name", labels[0]}, {"mail", labels[1]}}, group,
                                     static_cast<eImportRosterType>(0));
    // The page hears of the import by message, so the test lets the event loop run until both rows
    // are there.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->contactModel()->rowCount() == 2; }));
    EXPECT_EQ(page->folderCount(group), 2);
}

TEST_F(AddressBookPageTest, Screenshot)
{
    // As a user sees it: in the shipped language (each test runs in a
    // process of its own, so the field labels are read in Chinese here).
    InitShellResources();
    const UiTranslation chinese(UiLanguage::Chinese);
    // Checked before anything is drawn, so a picture with labels in the wrong language cannot pass
    // unnoticed.
    EXPECT_EQ(ContactFields::labels().value(0), QString::fromUtf8("姓名"));
    const int group = newGroup(QString::fromUtf8("同事"));
    newContact(QString::fromUtf8("张三"), QStringLiteral("zhang@colleague.test"), QStringLiteral("13900000001"), group);
    const int shown = newContact(QStringLiteral("Anna Colleague"), QStringLiteral("anna@colleague.test"),
                                 QStringLiteral("13900000002"), group);
    contacts()->setCompanyName(shown, QString::fromUtf8("示例公司"));
    makePage();
    page->selectFolder(group);
    selectRows({shown});
    testsupport::shoot(page.get(), QStringLiteral("address-book"));
    // Narrow and tall: every label stands beside its field, none above it,
    // and the page bar's words stay apart.
    page->resize(620, 860);
    // Lets the layout settle at the new size; the picture and the positions measured below depend
    // on it.
    QApplication::processEvents();
    testsupport::shoot(page.get(), QStringLiteral("address-book-narrow"));
    ContactCard *card = page->card();
    int beside = 0;
    for (QLineEdit *edit : card->findChildren<QLineEdit *>()) {
        // A layout is a child object of the widget it is set on, so for a plain field the form is
        // found at its parent. For an address field the parent is only the row, so the search goes
        // one level up and the row becomes the field the form knows.
        auto *form = edit->parentWidget() ? edit->parentWidget()->findChild<QFormLayout *>() : nullptr;
        QWidget *field = edit;
        if (!form) // an address field sits in a row with its button
            field = edit->parentWidget(), form = field->parentWidget()->findChild<QFormLayout *>();
        ASSERT_NE(form, nullptr);
        auto *label = qobject_cast<QLabel *>(form->labelForField(field));
        ASSERT_NE(label, nullptr) << edit->objectName().toStdString();
        // Label and field may have different parents, so both are mapped to the card. With a field
        // at 100 and 24 high, the box runs from 100 to 123: a label centred at 112 stands beside
        // it, one centred at 88 sits above it and fails.
        const int centre = label->mapTo(card, label->rect().center()).y();
        const QRect box(edit->mapTo(card, QPoint(0, 0)), edit->size());
        EXPECT_TRUE(centre >= box.top() && centre <= box.bottom())
            << label->text().toStdString() << " at " << centre << ", its field " << box.top() << "-" << box.bottom();
        ++beside;
    }
    // Keeps the loop from passing because it found few fields or none.
    EXPECT_GE(beside, 15);
    // The page goes while the translation is still installed; the local translation object ends
    // before the fixture would release the page.
    page.reset();
}

TEST_F(AddressBookPageTest, FollowsChangesTheCoreDoesNotAnnounceAndDirectorySyncs)
{
    const int group = newGroup(QStringLiteral("Quiet changes"));
    makePage();
    // The page has to be visible first, or the hide and show below would not be a real change of
    // visibility.
    page->show();
    page->selectFolder(group);
    ASSERT_EQ(page->contactModel()->rowCount(), 0);

    // The writer raises often-used contacts without a message: the page reads
    // the book again when it is shown again.
    newContact(QStringLiteral("Otto Often"), QStringLiteral("otto@often.test"), QString(), group);
    page->hide();
    page->show();
    EXPECT_EQ(page->contactModel()->rowCount(), 1);

    // The directory sync tells the group-folder facade's listener on its own
    // thread; the page reads again on the GUI thread.
    newContact(QStringLiteral("Sync Later"), QStringLiteral("sync@later.test"), QString(), group);
    // Joined at once, so the call has finished before the checks and any update still to come must
    // be waiting in the GUI thread's queue.
    std::thread sync([] { IGroupFolderInfo::instance()->handleCorpListMsg(34, nullptr, nullptr); });
    sync.join();
    // No events have run since the join, so a count of 2 here would mean the model was changed
    // from the other thread. The wait below runs the loop, and only then may the second row
    // appear.
    EXPECT_EQ(page->contactModel()->rowCount(), 1) << "nothing read on the sync thread";
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->contactModel()->rowCount() == 2; }));
    EXPECT_EQ(page->folderCount(group), 2);
}
