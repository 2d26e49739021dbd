// The mail list's item model over a seeded store: columns, roles, header,
// search keys, sorting, look-ups by id, selection summaries, the model
// contract, and how few mails a long list reads.
#include "MailListTestFixture.h"
#include "base/NotifyCodes.h"

#include "browse/MailListModel.h"

#include "kelvane/CMailInfo.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeView>

#include <list>

namespace {

using Model = MailListModel;

// The tests put mails into the seeded store, choose a sort code with show() and read the result
// back through the model. Model::instance() is shared by the whole process, so searches and
// connections left on it would reach later tests.
class MailListModelTest : public SeededMailList {
protected:
    Model *model = Model::instance();

    // Top-level rows are the groups. Mails are found by id instead, so a test does not depend on
    // the group in which a mail ends up.
    QModelIndex groupRow(int row) { return model->index(row, 0); }
    QModelIndex mailRow(int mailId, int column = 0) { return model->indexOfId(mailId, column); }
};

TEST_F(MailListModelTest, ColumnsShowTheMailsFieldsAndTheHeaderTheirNames)
{
    Spec s;
    s.sender = "Alice Smith <alice@example.org>";
    // The empty entry between the two semicolons and the one after the last are dropped, so the
    // Recipients cell holds two addresses.
    s.receiver = "bob@example.com;;carol@example.com;";
    // The leading blanks and the line break must come through unchanged: the display role gives
    // the stored subject.
    s.subject = "  Quarterly report\nsecond line";
    s.time = LocalStamp(2024, 3, 6, 9, 30);
    s.size = 2048;
    s.read = false;
    s.star = true;
    // The names are separated by bars and the leading bar adds no name, so AttachmentRole gives 2.
    s.attachName = "|a.pdf|b.txt";
    const int id = add(s);
    show(96);

    ASSERT_EQ(model->columnCount(), 6);
    const QStringList headers{"Sender", "Recipients", "Subject", "Time", "Size", "folder"};
    const QVariantList values{QString::fromStdString(s.sender),
                              QStringList{"bob@example.com", "carol@example.com"},
                              QString::fromStdString(s.subject),
                              QDateTime::fromSecsSinceEpoch(s.time),
                              2048,
                              inbox};
    for (int section = 0; section < 6; ++section) {
        SCOPED_TRACE(section);
        EXPECT_EQ(model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString(), headers[section]);
        EXPECT_EQ(model->data(mailRow(id, section), Qt::DisplayRole), values[section]);
        EXPECT_EQ(model->data(mailRow(id, section), Model::MailIdRole).toInt(), id);
    }
    // Only the horizontal header carries the names.
    EXPECT_FALSE(model->headerData(0, Qt::Vertical, Qt::DisplayRole).toString() == "Sender");

    // Roles of a mail row and of a group row.
    const QModelIndex mail = mailRow(id, 2);
    EXPECT_EQ(model->data(mail, Model::ReadRole), QVariant(false));
    EXPECT_EQ(model->data(mail, Model::StarRole), QVariant(true));
    EXPECT_EQ(model->data(mail, Model::AttachmentRole), QVariant(2));
    EXPECT_EQ(model->data(mail, Model::EncryptedSendRole), QVariant(false));
    EXPECT_EQ(model->data(mail, Model::KeysRole), QVariant(QStringList()));
    EXPECT_FALSE(model->data(mail, Qt::ToolTipRole).isValid());
    const QModelIndex group = mail.parent();
    ASSERT_TRUE(group.isValid());
    EXPECT_EQ(model->data(group, Qt::DisplayRole).toString(), QStringLiteral("Today"));
    // Groups have negative ids counted down from -10, so the first group is -10 and the third -12.
    // They cannot collide with the ids of mails.
    EXPECT_EQ(model->data(group, Model::MailIdRole).toInt(), -10);
    // These roles describe a mail, so a group row answers with an invalid value and not with false
    // or an empty list.
    for (int role : {int(Model::ReadRole), int(Model::StarRole), int(Model::AttachmentRole),
                     int(Model::KeysRole), int(Model::AllFieldKeysRole), int(Model::AttachmentKeysRole),
                     int(Model::EncryptedSendRole)})
        EXPECT_FALSE(model->data(group, role).isValid()) << role;
}

// A mail whose sending the end of the program cut off after its transfer began says so in
// its subject; the others show theirs as they are.
TEST_F(MailListModelTest, AMailThatMayHaveBeenSentSaysSoInItsSubject)
{
    Spec s;
    s.subject = "Plan";
    s.time = LocalStamp(2024, 3, 6, 9);
    const int unsure = add(s);
    const int plain = add(s);
    // Only the status kSendSending leaves the outcome open and brings the prefix. A mail with
    // kSendFailed is known to have failed and keeps its plain subject.
    ASSERT_TRUE(store->SetMailSendStatus(static_cast<unsigned>(unsure), kSendSending));
    ASSERT_TRUE(store->SetMailSendStatus(static_cast<unsigned>(plain), kSendFailed));
    show(96);
    EXPECT_EQ(model->data(mailRow(unsure, Model::SubjectSection)).toString(), QStringLiteral("[May have been sent] Plan"));
    EXPECT_EQ(model->data(mailRow(plain, Model::SubjectSection)).toString(), QStringLiteral("Plan"));
}

TEST_F(MailListModelTest, SizeAndTimeTexts)
{
    // Sizes are divided by 1024 and rounded down, but never below 1: 2047 gives 1KB and 0 also
    // gives 1KB. There is no larger unit, so 5 << 20 bytes, 5242880, become 5120KB.
    const std::pair<int, const char *> sizes[] = {
        {0, "1KB"}, {1000, "1KB"}, {1024, "1KB"}, {1025, "1KB"}, {2047, "1KB"}, {2048, "2KB"}, {5 << 20, "5120KB"}};
    for (const auto &size : sizes)
        EXPECT_EQ(Model::sizeText(size.first), size.second) << size.first;
    const QDateTime wednesday = QDateTime::fromSecsSinceEpoch(LocalStamp(2024, 3, 6, 9, 5));
    EXPECT_EQ(Model::timeText(wednesday), QString::fromUtf8("2024/03/06(星期三)09:05"));
    // The name of the weekday comes from the default locale at the time of the call, so the same
    // date reads differently after this line.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Model::timeText(wednesday), "2024/03/06(Wednesday)09:05");
}

TEST_F(MailListModelTest, TheTreeFollowsTheFacadesGroups)
{
    seed();
    show(96);
    const QStringList bands = QStringLiteral("Today|Yesterday|Monday|Last week|Last month|Earlier").split('|');
    // The counts add up to the 30 seeded mails, so no mail is missing or listed twice.
    const int counts[] = {4, 3, 3, 6, 6, 8};
    ASSERT_EQ(model->rowCount(), bands.size());
    for (int g = 0; g < bands.size(); ++g) {
        const QModelIndex group = groupRow(g);
        EXPECT_EQ(group.data().toString(), bands[g]);
        EXPECT_FALSE(model->parent(group).isValid());
        ASSERT_EQ(model->rowCount(group), counts[g]) << g;
        EXPECT_EQ(model->rowCount(group.sibling(g, 1)), 0) << "only column 0 has children";
        for (int i = 0; i < counts[g]; ++i) {
            // Column 3 is used on purpose: the parent of a mail must be the group's index in
            // column 0, whatever the mail's own column.
            const QModelIndex mail = model->index(i, 3, group);
            EXPECT_EQ(model->parent(mail), group);
            EXPECT_EQ(model->rowCount(mail), 0);
            // Looking up the id must lead back to an equal index, with the same row, column and
            // parent.
            EXPECT_EQ(model->indexOfId(mail.data(Model::MailIdRole).toInt(), 3), mail);
        }
    }
    // Newest band first, newest mail first.
    EXPECT_EQ(model->index(0, 0, groupRow(0)).data(Model::MailIdRole).toInt(), seeded[3]);
    // -12 is the third group, so the look-up gives row 2 in the column asked for.
    EXPECT_EQ(model->indexOfId(-12, 4), model->index(2, 4));
    EXPECT_FALSE(model->indexOfId(424242, 0).isValid());
    EXPECT_FALSE(model->indexOfId(-16, 0).isValid()) << "six groups: -10 to -15";
    EXPECT_FALSE(model->index(0, 0, model->index(0, 0, groupRow(0))).isValid()) << "mails have no children";
    EXPECT_FALSE(model->index(6, 0).isValid());
    EXPECT_EQ(model->headerIndex(4).column(), 4);
    EXPECT_EQ(model->headerIndex(4).row(), 0);
    // The header's index is told from others by its column alone; its row and internal id are 0.
    EXPECT_EQ(model->headerIndex(4).internalId(), 0u);
}

TEST_F(MailListModelTest, PassesTheItemModelTesterOverAGroupedFolder)
{
    seed();
    show(96);
    // The tester stays attached while the list is sorted anew, so it checks the resets and their
    // signals too. In Fatal mode a broken rule ends the program at once.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    show(48);
    model->sortByCode(7);
    EXPECT_GT(model->rowCount(), 1);
}

TEST_F(MailListModelTest, AFacadeThatListsNothingGivesNoRows)
{
    seed();
    show(96);
    {
        // The fixed list stands in for the facade only inside this block. When it goes, the model
        // must show the six seeded groups again.
        FixedMailList empty({});
        EXPECT_EQ(model->rowCount(), 0);
        EXPECT_FALSE(model->index(0, 0).isValid());
        // Code 96 would show an arrow on section 3, but an empty list shows none.
        EXPECT_EQ(model->headerData(3, Qt::Horizontal, Model::SortIndicatorRole).toInt(), 0);
    }
    EXPECT_EQ(model->rowCount(), 6);
}

// A worker may take a mail out of the store between the view's count and its
// read: the cells come out empty.
TEST_F(MailListModelTest, AMailGoneFromTheStoreGivesEmptyCells)
{
    seed();
    show(96);
    const int gone = seeded[29];  // the only mail of 2022, the list's last row
    // The index is taken while the mail exists and used after its deletion, just as a view may
    // still hold it.
    const QModelIndex row = mailRow(gone, 2);
    ASSERT_TRUE(row.isValid());
    ASSERT_TRUE(db->deleteMail(static_cast<unsigned>(gone)));
    // The fields may have been read already, so the model has to be told of the change before the
    // cells are read.
    PostListChanged();
    // Each cell keeps the type of its column when it is empty: a string, the number 0, a list, or
    // an invalid date. Callers can convert the value without a special case.
    EXPECT_EQ(model->data(row, Qt::DisplayRole), QVariant(QString()));
    EXPECT_EQ(model->data(row.sibling(row.row(), 4), Qt::DisplayRole), QVariant(0));
    EXPECT_EQ(model->data(row.sibling(row.row(), 1), Qt::DisplayRole), QVariant(QStringList()));
    EXPECT_FALSE(model->data(row.sibling(row.row(), 3), Qt::DisplayRole).toDateTime().isValid());
    EXPECT_EQ(model->data(row, Model::ReadRole), QVariant(false));
}

// Cells are re-read after the list or a mark changed.
TEST_F(MailListModelTest, CachedFieldsAreDroppedWhenMarksChange)
{
    seed();
    show(96);
    const QModelIndex row = mailRow(seeded[0], 0);
    // This read also puts the mail's fields into the cache. Without it the last check would pass
    // even if the notification dropped nothing.
    ASSERT_EQ(row.data(Model::StarRole), QVariant(true));
    ASSERT_TRUE(db->setMail(std::vector<unsigned>{static_cast<unsigned>(seeded[0])}, MAIL_FIELD_STAR, 0u));
    // The store was changed behind the model's back; the notification is what makes it read the
    // star again.
    ExecNotify(kNotifyMail, kReadStarChanged, nullptr);
    EXPECT_EQ(row.data(Model::StarRole), QVariant(false));
}

TEST_F(MailListModelTest, HighlightKeysBySection)
{
    // The keys are the model's: a fixed list keeps the row whatever the
    // search finds.
    FixedMailList fixed(std::vector<std::vector<int>>{{1}});
    const QModelIndex mail = model->index(0, 0, groupRow(0));
    ASSERT_TRUE(mail.isValid());
    auto keys = [&](int section) { return mail.sibling(mail.row(), section).data(Model::KeysRole).toStringList(); };

    struct Case {
        // cells are the keys each column highlights. The attachment role holds only words searched
        // in attachment names, while attachmentKeys() adds the all-field words after them: with
        // "x" for all fields and "pdf" for attachments, the role gives pdf and the method pdf, x.
        const char *name;
        Model::Conditions conditions;
        QList<QStringList> cells;  // sections 0 to 5
        QStringList allFields;
        QStringList attachmentRole;
        QStringList attachments;   // attachmentKeys()
    };
    const QStringList none;
    // A cell lists the words of its own field in the order given, then the all-field words. With a
    // and d for the subject and b for all fields, the subject cell gets a, d, b. Time, Size and
    // folder never get keys.
    const Case cases[] = {
        {"all fields reach sender, recipients and subject",
         {{"report", SEARCH_ALL}},
         {{"report"}, {"report"}, {"report"}, none, none, none},
         {"report"},
         none,
         {"report"}},
        {"a sender word only in the sender cell",
         {{"wang", SEARCH_SENDER}},
         {{"wang"}, none, none, none, none, none},
         none,
         none,
         none},
        {"each field's own words first",
         {{"a", SEARCH_SUBJECT}, {"b", SEARCH_ALL}, {"c", SEARCH_RECEIVER}, {"d", SEARCH_SUBJECT}},
         {{"b"}, {"c", "b"}, {"a", "d", "b"}, none, none, none},
         {"b"},
         none,
         {"b"}},
        {"attachment names alone mark no cell",
         {{"pdf", SEARCH_ATTACHMENT}},
         {none, none, none, none, none, none},
         none,
         {"pdf"},
         {"pdf"}},
        {"attachment words before all-field words",
         {{"x", SEARCH_ALL}, {"pdf", SEARCH_ATTACHMENT}},
         {{"x"}, {"x"}, {"x"}, none, none, none},
         {"x"},
         {"pdf"},
         {"pdf", "x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The spy is new for each case, so its count is 1 after the search and 2 after the
        // clearing.
        QSignalSpy changed(model, &Model::sigKeysChanged);
        model->search(c.conditions);
        EXPECT_EQ(changed.count(), 1);
        // Holds for the attachment case too, where no cell is highlighted: the model still has
        // keys.
        EXPECT_FALSE(model->isKeysEmpty());
        for (int section = 0; section < 6; ++section)
            EXPECT_EQ(keys(section), c.cells[section]) << section;
        EXPECT_EQ(mail.data(Model::AllFieldKeysRole).toStringList(), c.allFields);
        EXPECT_EQ(mail.data(Model::AttachmentKeysRole).toStringList(), c.attachmentRole);
        EXPECT_EQ(model->allFieldKeys(), c.allFields);
        EXPECT_EQ(model->attachmentKeys(), c.attachments);
        model->clearSearch();
        EXPECT_EQ(changed.count(), 2);
        EXPECT_TRUE(model->isKeysEmpty());
        EXPECT_EQ(keys(0), none);
    }
}

TEST_F(MailListModelTest, SearchAndClearSearchReachTheFacade)
{
    seed();
    show(96);
    // Created after show(), so it records only the changes that the search and its clearing cause.
    ListRecorder recorder;
    // Both conditions must hold for a mail to stay in the list, which leaves one of the 30.
    model->search({{QStringLiteral("quarterly"), SEARCH_SUBJECT}, {QStringLiteral("alice"), SEARCH_SENDER}});
    EXPECT_EQ(list->totalMailNumber(), 1) << "Alice's report 21 (1 is Sealed)";
    // Two conditions given together cause one reload, not one for each.
    ASSERT_EQ(recorder.changes().size(), 1u);
    EXPECT_EQ(recorder.changes()[0].operation, kIdsReload);
    model->clearSearch();
    EXPECT_EQ(list->totalMailNumber(), 30);
    EXPECT_EQ(recorder.changes().size(), 2u);
}

TEST_F(MailListModelTest, SortIndicatorFollowsTheSortCode)
{
    seed();
    // (code, section that shows an arrow, the arrow); -1: none anywhere.
    const int cases[][3] = {{0, -1, 0}, {1, -1, 0}, {32, -1, 0}, {33, -1, 0},  {48, 0, 1},
                            {49, 0, 2}, {80, 2, 1}, {96, 3, 1},  {97, 3, 2},   {113, 4, 2}};
    for (const auto &c : cases) {
        show(c[0]);
        for (int section = 0; section < 6; ++section)
            EXPECT_EQ(model->headerData(section, Qt::Horizontal, Model::SortIndicatorRole).toInt(),
                      section == c[1] ? c[2] : 0)
                << "code " << c[0] << " section " << section;
    }
}

TEST_F(MailListModelTest, SortingSignalsFirstAndResetsTheModel)
{
    seed();
    show(96);
    std::vector<std::string> events;
    // The connections end with this object. It is declared after events and so destroyed before
    // it, which keeps the shared model from calling lambdas whose variables are gone.
    QObject listener;
    // The code noted here is still the old one, so a listener can save what belongs to the current
    // order before the reset.
    QObject::connect(model, &Model::sigBeAboutToSort, &listener, [&] {
        events.push_back("about to sort, code " + std::to_string(engine->sortCode()));
    });
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, &listener,
                     [&] { events.push_back("reset begins"); });
    QObject::connect(model, &QAbstractItemModel::modelReset, &listener, [&] {
        events.push_back("reset ends, code " + std::to_string(engine->sortCode()));
    });
    // The list is already sorted by 6 * 16 = 96, so asking for 6 again turns the direction and
    // gives 97. The next call changes the key and starts at 7 * 16 = 112.
    model->sortByCode(6);
    model->sortByCode(7);
    const std::vector<std::string> expected = {"about to sort, code 96", "reset begins", "reset ends, code 97",
                                               "about to sort, code 97", "reset begins", "reset ends, code 112"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(model->rowCount(), 2) << "sizes of 1 KB to 30 KB: two size bands";
}

TEST_F(MailListModelTest, SelectionSummaries)
{
    seed();
    show(96);
    // seeded[0] unread and starred; seeded[2] read, not starred; seeded[4]
    // read and starred.
    int count = -1;
    quint64 size = 7;
    int first = -5;
    bool unread = true;
    bool unstarred = true;
    EXPECT_EQ(model->selectionSummary({}, count, &size, &first, &unread, &unstarred), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(first, -5) << "an empty set leaves the first id alone";
    EXPECT_FALSE(unread);
    EXPECT_FALSE(unstarred);

    const QSet<int> three{seeded[0], seeded[2], seeded[4]};
    model->selectionSummary(three, count, &size, &first, &unread, &unstarred);
    EXPECT_EQ(count, 3);
    // The seeded mail i has a size of 1000 + i * 997, so the three add up to 1000 + 2994 + 4988 =
    // 8982.
    EXPECT_EQ(size, 1000u + 2 * 997 + 1000 + 4 * 997 + 1000);
    // A QSet has no insertion order, so the expected first id is taken from the same set and not
    // from the order in which it was written.
    EXPECT_EQ(first, *three.constBegin());
    // One unread mail is enough for unread, and one without a star for unstarred: seeded[0] causes
    // the first and seeded[2] the second.
    EXPECT_TRUE(unread);
    EXPECT_TRUE(unstarred);

    // Null pointers leave out the results that the caller does not want.
    model->selectionSummary({seeded[4]}, count, nullptr, nullptr, &unread, &unstarred);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(unread);
    EXPECT_FALSE(unstarred);

    // Sizes are added as signed 32-bit values.
    Spec big;
    big.size = 0x80000000u;
    const int huge = add(big);
    model->selectionSummary({huge, seeded[0]}, count, &size);
    // 0x80000000 counts as -2147483648, so the sum is -2147482648, which the unsigned result holds
    // as 18446744071562068968.
    EXPECT_EQ(size, quint64(1000) - quint64(0x80000000u));
}

// A long list reads the fields of the rows it paints, not of the whole
// folder: opened fully expanded and scrolled to its end, 20,000 mails cost a
// few hundred reads.
TEST_F(MailListModelTest, ALongListReadsOnlyTheRowsItPaints)
{
    std::list<CMailInfo> batch;
    for (int i = 0; i < 20000; ++i) {
        CMailInfo m;
        m.uFolderID = static_cast<unsigned>(inbox);
        m.uAccountFolderID = static_cast<unsigned>(pop);
        m.sSender = "sender" + std::to_string(i % 300) + "@example.com";
        m.sSubject = "subject " + std::to_string(i);
        // A step of 3000 seconds spreads the mails over about 694 days, so the list has both
        // recent and old groups.
        m.cMailTime = sqlstore::DateTime(static_cast<std::int32_t>(ListNow() - i * 3000));
        m.uMailSize = static_cast<std::uint32_t>(i * 100);
        batch.push_back(std::move(m));
    }
    db->addMail(batch);
    show(96);
    ASSERT_EQ(list->totalMailNumber(), 20000);

    QTreeView view;
    // With uniform heights the view measures one row and applies it to the rest. Otherwise it
    // would have to ask the model about every row to lay out the list.
    view.setUniformRowHeights(true);
    view.setModel(model);
    view.resize(900, 700);
    view.expandAll();
    view.show();
    // fieldReads is a running total on the shared model, so only differences from this point are
    // compared.
    const int before = model->fieldReads();
    QApplication::processEvents();
    // Painting into a picture forces the visible rows to be drawn now, whether or not the window
    // system has asked for it.
    view.grab();
    const int firstPage = model->fieldReads() - before;
    view.scrollToBottom();
    QApplication::processEvents();
    view.grab();
    const int total = model->fieldReads() - before;
    EXPECT_GT(firstPage, 0);
    // The limit covers the first page and the last together, and is far below the 20,000 reads of
    // a model that loads the whole folder.
    EXPECT_LE(total, 300) << "first page " << firstPage;
    // Proves that the view really reached the end, so that the low count does not come from a list
    // that never scrolled.
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

} // namespace
