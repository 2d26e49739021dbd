// The contact picker: what it starts from, what it hands back, and that it
// ends with 1 when accepted.
#include "addressbook/WSelectContactDialog.h"

#include "basewidgets/TextUtil.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Installs three rows for the life of a test: a named contact, one without a name and a group
// without an address. The provider is shared by the whole process, so the destructor removes it
// for the tests that follow.
struct Provider {
    Provider()
    {
        SetSelectContactProvider([](const QString &filter) {
            const QList<SelectContactRow> all = {
                {7, QStringLiteral("Ann Lee"), QStringLiteral("ann@x.com"), false},
                {8, QString(), QStringLiteral("bob@x.com"), false},
                {9, QStringLiteral("Team"), QString(), true},
            };
            QList<SelectContactRow> rows;
            for (const SelectContactRow &row : all)
                if (filter.isEmpty() || row.name.contains(filter, Qt::CaseInsensitive)
                    || row.address.contains(filter, Qt::CaseInsensitive))
                    rows << row;
            return rows;
        });
    }
    ~Provider() { SetSelectContactProvider(SelectContactProvider()); }
};

} // namespace

TEST(SelectContactDialog, StartsFromTheFieldsAndHandsBackRoles)
{
    Provider provider;
    WSelectContactDialog dialog;
    dialog.setquickContacts(true);
    // The blank second text must be skipped, so Cc starts with one item.
    dialog.setAddressList({QStringLiteral("Joe<joe@y.com>"), QStringLiteral(" ")}, 1);
    ASSERT_TRUE(dialog.selectContact(7, 1));
    // Still true, because the entry exists, but nothing is added: the size of 2 checked below is
    // Joe plus one Ann.
    ASSERT_TRUE(dialog.selectContact(7, 1)) << "a second pick of the same entry";
    ASSERT_TRUE(dialog.selectContact(9, 2));
    EXPECT_FALSE(dialog.selectContact(99, 0));

    const QList<QListWidgetItem *> cc = dialog.getSelectContactItems(1);
    ASSERT_EQ(cc.size(), 2);
    // The roles are written as plain numbers on purpose of the contract: renumbering the enum in
    // the header makes these checks fail.
    EXPECT_EQ(cc[0]->data(256).toInt(), 0);
    EXPECT_EQ(cc[0]->data(258).toString(), QStringLiteral("joe@y.com"));
    EXPECT_FALSE(cc[0]->data(259).toBool());
    EXPECT_EQ(cc[0]->data(260).toString(), QStringLiteral("Joe<joe@y.com>"));
    EXPECT_EQ(cc[1]->data(256).toInt(), 7);
    EXPECT_EQ(cc[1]->data(257).toString(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(cc[1]->data(258).toString(), QStringLiteral("ann@x.com"));
    EXPECT_TRUE(cc[1]->data(259).toBool());
    EXPECT_EQ(cc[1]->data(260).toString(), QStringLiteral("Ann Lee<ann@x.com>"));
    // Joe came in as text with id 0 and is left out, so only Ann's 7 remains.
    EXPECT_EQ(dialog.getSelectContactId(1), QList<int>{7});
    EXPECT_EQ(dialog.getSelectContactId(2), QList<int>{9});
    EXPECT_TRUE(dialog.getSelectContactItems(0).isEmpty());
    EXPECT_TRUE(dialog.getSelectContactItems(5).isEmpty());

    auto *search = dialog.findChild<QLineEdit *>(QStringLiteral("m_searchEdit"));
    auto *entries = dialog.findChild<QListWidget *>(QStringLiteral("m_contactList"));
    ASSERT_TRUE(search && entries);
    // The constructor has already filled the list with all three rows.
    EXPECT_EQ(entries->count(), 3);
    // setText emits textChanged, which runs refill before it returns, so the list can be checked
    // at once. "bob" matches one address, and without a name the address alone is shown.
    search->setText(QStringLiteral("bob"));
    ASSERT_EQ(entries->count(), 1);
    EXPECT_EQ(entries->item(0)->text(), QStringLiteral("bob@x.com"));
}

TEST(SelectContactDialog, OkEndsWithOneAndMassModeShowsOneField)
{
    Provider provider;
    WSelectContactDialog dialog;
    dialog.setMassToSingle(true);
    // The hook plays the user: it picks an entry and clicks Ok on the dialog that exec() runs. A
    // failed ASSERT inside it leaves only the lambda, not the test.
    SetDialogHook([](QDialog *shown) {
        auto *picker = qobject_cast<WSelectContactDialog *>(shown);
        ASSERT_NE(picker, nullptr);
        picker->selectContact(8, 0);
        picker->findChild<QPushButton *>(QStringLiteral("okBtn"))->click();
    });
    const int result = dialog.exec();
    // An empty hook replaces this one, so it does not act on dialogs run later.
    SetDialogHook(DialogHook());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.getSelectContactId(0), QList<int>{8});
    // isVisibleTo tells whether the list would show if the dialog did, which still works after
    // exec() has closed it. It also takes hidden parents into account, and setMassToSingle hides
    // the box around the list, not the list itself.
    EXPECT_TRUE(dialog.findChild<QListWidget *>(QStringLiteral("m_field0"))->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.findChild<QListWidget *>(QStringLiteral("m_field1"))->isVisibleTo(&dialog));

    WSelectContactDialog cancelled;
    SetDialogHook([](QDialog *shown) { shown->findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click(); });
    EXPECT_NE(cancelled.exec(), 1);
    SetDialogHook(DialogHook());

    cancelled.selectContact(7, 0);
    cancelled.show();
    // Lets the pending show, layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QImage shot = cancelled.grab().toImage();
    // A corner and the centre must differ in colour, a cheap sign that the picture is not one
    // blank area.
    EXPECT_NE(shot.pixel(2, 2), shot.pixel(shot.width() / 2, shot.height() / 2));
    const QDir dir(QStringLiteral(ORVANA_SCREENSHOT_DIR));
    // Saving an image does not create folders, so the path is made first; mkpath also succeeds
    // when it exists.
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    EXPECT_TRUE(shot.save(dir.filePath(QStringLiteral("select-contacts.png"))));
}

// A contact whose name carries a '<': its entry and what the picker hands
// back are addressed to the contact's own address, the name kept whole.
TEST(NamesWithBracketsPicker, AnEntryIsAddressedToTheContactsOwnAddress)
{
    // Three kinds of misleading names: one holding a complete bracketed address, one with a '<'
    // that is never closed, and one with a '>' before its '<'.
    const QList<SelectContactRow> all = {
        {21, QStringLiteral("Boss <b@x.example>"), QStringLiteral("own@x.example"), false},
        {22, QString::fromUtf8("张三 <zhang"), QStringLiteral("a@x.example"), false},
        {23, QStringLiteral("x> <y"), QStringLiteral("z@x.example"), false},
    };
    // The lambda holds its own copy of the rows and ignores the filter.
    SetSelectContactProvider([all](const QString &) { return all; });
    WSelectContactDialog dialog;
    auto *entries = dialog.findChild<QListWidget *>(QStringLiteral("m_contactList"));
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->count(), all.size());
    for (int i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name.toStdString());
        // Reads the shown text back: both the address and the unchanged name must come out of the
        // one string.
        EXPECT_EQ(MailAddress(entries->item(i)->text()), all[i].address);
        EXPECT_EQ(MailAddressName(entries->item(i)->text()), all[i].name);
        ASSERT_TRUE(dialog.selectContact(all[i].id, 0));
    }
    const QList<QListWidgetItem *> picked = dialog.getSelectContactItems(0);
    ASSERT_EQ(picked.size(), all.size());
    // Picks are appended in the order they were made, so item i belongs to row i.
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(picked[i]->data(257).toString(), all[i].name);
        EXPECT_EQ(MailAddress(picked[i]->data(260).toString()), all[i].address);
    }
    SetSelectContactProvider(SelectContactProvider());
}
