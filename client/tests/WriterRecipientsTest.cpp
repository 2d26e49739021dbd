// The writer's recipients over the real contacts facade and a temporary
// address book: picks through the contact picker with group expansion, the
// Bcc row, mass-single mode moving recipients, whether the fields allow
// sending, and the tool bar's toggles reaching the writer.
#include "ComposeTestSupport.h"
#include "ContactsCoreFixture.h"

#include "compose/AddressBar.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterToolBar.h"

#include "addressbook/WSelectContactDialog.h"
#include "basewidgets/TextUtil.h"

#include <QPushButton>
#include <QSignalSpy>

#include <functional>

namespace {

// Drives a MailWriter as a user would, through the contact picker, by contact id, by plain address
// and through the mass-single switch, and reads the result back as the texts of its address bars.
// contact() and group() write to the fixture's address book and also append to `entries`, the list
// the picker's provider reads, so a contact has to be made before the pick that selects it. pick()
// opens the writer's own picker and answers it. The writer is made after the provider is set and
// destroyed before it is taken away.
class WriterRecipients : public ContactsCoreFixture {
protected:
    void SetUp() override
    {
        ContactsCoreFixture::SetUp();
        // The picker offers the whole book, as the program's provider does.
        SetSelectContactProvider([this](const QString &) {
            // Built anew at each call, so contacts a test adds after SetUp are offered too. The
            // argument is ignored: whatever is passed, all of `entries` comes back.
            QList<SelectContactRow> rows;
            for (const Entry &entry : entries)
                rows << SelectContactRow{entry.id, entry.name, entry.address, entry.group};
            return rows;
        });
        writer = std::make_unique<MailWriter>(0, 0);
        writer->show();
    }
    void TearDown() override
    {
        // The writer goes while the provider and the contacts are still in place. The provider
        // lambda holds `this`, so it is replaced by an empty one before the fixture ends; left
        // set, it would point at a destroyed object.
        writer.reset();
        SetSelectContactProvider({});
        ContactsCoreFixture::TearDown();
    }

    int contact(const QString &name, const QString &address)
    {
        const int id = addContact(name, address);
        entries << Entry{id, name, address, false};
        return id;
    }
    // `members` may hold ids of groups as well as of contacts, which is how a nested group is
    // built. The group's row in `entries` has no address and is marked as a group.
    int group(const QString &name, const QList<int> &members)
    {
        unsigned id = contacts.newContactGroup();
        contacts.setContactName(static_cast<int>(id), name);
        for (int member : members) {
            unsigned m = static_cast<unsigned>(member);
            contacts.addContactToGroup(id, m);
        }
        entries << Entry{static_cast<int>(id), name, QString(), true};
        return static_cast<int>(id);
    }

    // Runs the writer's picker; `pick` chooses in the dialog before OK.
    void pick(const std::function<void(WSelectContactDialog *)> &choose, bool accept = true)
    {
        // The callback runs while the slot below has the dialog open, so `answers` must exist
        // before that call. 1 and 0 are the values of QDialog::Accepted and QDialog::Rejected; a
        // dialog of another type gets the same answer without `choose` being run.
        DialogAnswers answers([&](QDialog *dialog) {
            if (auto *picker = qobject_cast<WSelectContactDialog *>(dialog))
                choose(picker);
            return accept ? 1 : 0;
        });
        writer->slotShowSelectContactDlg();
    }

    // Null when the writer has no address bar of that object name; the tests dereference the
    // result unchecked, so a renamed widget crashes them instead of failing an expectation.
    AddressBar *bar(const char *name) { return writer->findChild<AddressBar *>(QString::fromLatin1(name)); }

    struct Entry {
        int id;
        QString name;
        QString address;
        bool group;
    };
    QList<Entry> entries;
    std::unique_ptr<MailWriter> writer;
};

} // namespace

TEST_F(WriterRecipients, AGroupPickedTwiceForCcGivesItsMembersOnce)
{
    const int a = contact(QStringLiteral("Ann"), QStringLiteral("ann@grp.example"));
    const int b = contact(QStringLiteral("Bob"), QStringLiteral("bob@grp.example"));
    const int c = contact(QStringLiteral("Cy"), QStringLiteral("cy@grp.example"));
    const int team = group(QStringLiteral("Team"), {a, b, c});
    const QStringList expected{"Ann<ann@grp.example>", "Bob<bob@grp.example>", "Cy<cy@grp.example>"};
    // The second argument picks the recipient field: 0 is To, 1 is Cc, 2 is Bcc.
    pick([&](WSelectContactDialog *p) { p->selectContact(team, 1); });
    EXPECT_EQ(Texts(*bar("m_carbonCopyEdit")), expected);
    pick([&](WSelectContactDialog *p) { p->selectContact(team, 1); });
    EXPECT_EQ(Texts(*bar("m_carbonCopyEdit")), expected) << "the same addresses replace the old entries";
}

TEST_F(WriterRecipients, SubGroupsAndSelfContainingGroupsExpandOnce)
{
    const int a = contact(QStringLiteral("Al"), QStringLiteral("al@sub.example"));
    const int b = contact(QString(), QStringLiteral("Bea@Sub.example"));
    const int inner = group(QStringLiteral("Inner"), {b});
    const int outer = group(QStringLiteral("Outer"), {a, inner});
    unsigned in = static_cast<unsigned>(inner);
    unsigned out = static_cast<unsigned>(outer);
    contacts.addContactToGroup(in, out);  // Inner holds Outer again
    writer->addRecipientContacts({outer});
    EXPECT_EQ(Texts(*bar("m_addresseeEdit")), (QStringList{"Al<al@sub.example>", "bea@sub.example"}));
}

TEST_F(WriterRecipients, TheCacheComparesWholeAddresses)
{
    const int joann = contact(QStringLiteral("Jo Ann"), QStringLiteral("joann@x.example"));
    const int ann = contact(QStringLiteral("Ann"), QStringLiteral("ann@x.example"));
    writer->addRecipientContacts({joann, ann});
    EXPECT_EQ(Texts(*bar("m_addresseeEdit")),
              (QStringList{"Jo Ann<joann@x.example>", "Ann<ann@x.example>"}))
        << "adding ann@x.example keeps joann@x.example";
    writer->addRecipientAddress(QStringLiteral("Carl <carl@x.example>"));
    EXPECT_TRUE(Texts(*bar("m_addresseeEdit")).contains(QStringLiteral("Carl<carl@x.example>")));
}

TEST_F(WriterRecipients, BccPicksShowTheRowAndAnEmptyPickEmptiesIt)
{
    const int a = contact(QStringLiteral("Hid"), QStringLiteral("hid@bcc.example"));
    MailWriterToolBar toolBar;
    // The tool bar stands apart from the writer here, so this signal is the only way its Bcc
    // button can become checked.
    QObject::connect(writer.get(), &MailWriter::sigSetBCCBtnState, &toolBar, &MailWriterToolBar::slotSetBCCBtnState);
    EXPECT_FALSE(bar("m_blindCarbonCopyEdit")->isVisible());
    pick([&](WSelectContactDialog *p) { p->selectContact(a, 2); });
    EXPECT_TRUE(bar("m_blindCarbonCopyEdit")->isVisible());
    EXPECT_TRUE(toolBar.findChild<QPushButton *>(QStringLiteral("m_addBCCToolbarBtn"))->isChecked());
    EXPECT_EQ(Texts(*bar("m_blindCarbonCopyEdit")), QStringList{"Hid<hid@bcc.example>"});

    // Relies on the picker opening with the earlier Bcc pick already listed, since first() needs
    // an item. That item leads to its list widget, which is emptied before OK.
    pick([&](WSelectContactDialog *p) { p->getSelectContactItems(2).first()->listWidget()->clear(); });
    EXPECT_TRUE(Texts(*bar("m_blindCarbonCopyEdit")).isEmpty());

    bar("m_addresseeEdit")->addAddressList({QStringLiteral("keep@x.example")});
    pick([&](WSelectContactDialog *p) { p->selectContact(a, 0); }, false);
    EXPECT_EQ(Texts(*bar("m_addresseeEdit")), QStringList{"keep@x.example"}) << "a rejected picker changes nothing";
}

TEST_F(WriterRecipients, MassSingleModeMovesRecipientsAndDecidesSending)
{
    AddressBar *to = bar("m_addresseeEdit");
    AddressBar *cc = bar("m_carbonCopyEdit");
    AddressBar *mass = bar("m_massSingleEdit");
    to->addAddressList({QStringLiteral("a@x.example")});
    cc->addAddressList({QStringLiteral("A@X.example"), QStringLiteral("b@x.example")});
    writer->slotMassToolbarBtnClicked(true);
    EXPECT_EQ(Texts(*mass), (QStringList{"a@x.example", "b@x.example"}));
    EXPECT_FALSE(to->isVisible());
    EXPECT_TRUE(mass->isVisible());

    mass->addAddressList({QStringLiteral("c@x.example")});
    writer->slotMassToolbarBtnClicked(false);
    // The mass field held a, b and c. b is still in Cc, so only a and c go back to To.
    EXPECT_EQ(Texts(*to), (QStringList{"a@x.example", "c@x.example"}));
    EXPECT_EQ(Texts(*cc), (QStringList{"A@X.example", "b@x.example"})) << "Cc stays as it was";
    EXPECT_FALSE(mass->isVisible());

    // Sending: a field with text allows it; in mass mode only the mass field counts.
    DialogAnswers answers([](QDialog *) { return int(QMessageBox::Cancel); });
    to->clear();
    cc->clear();
    to->setAdjustSize();
    cc->setAdjustSize();
    writer->slotMassToolbarBtnClicked(true);
    mass->clear();
    mass->setAdjustSize();
    // Added after the switch, so the address stays in the hidden To field and does not move to the
    // mass field. To now has text, yet sending must still be refused.
    to->addAddressList({QStringLiteral("z@x.example")});
    writer->slotSendLetter();
    EXPECT_EQ(answers.seen, QStringList{"Messagebox"}) << "an empty mass field refuses sending";
}

// Contacts whose names carry a '<', picked into the writer (through the
// picker, and added by id as the address book's "write to" does): each chip
// goes to the contact's own address under its whole name.
class NamesWithBracketsRecipients : public WriterRecipients {};

TEST_F(NamesWithBracketsRecipients, PickedContactsGoToTheirOwnAddress)
{
    const int boss = contact(QStringLiteral("Boss <b@x.example>"), QStringLiteral("own@pick.example"));
    const int zhang = contact(QString::fromUtf8("张三 <zhang"), QStringLiteral("a@pick.example"));
    const int angle = contact(QStringLiteral("x> <y"), QStringLiteral("z@pick.example"));
    const QStringList names{QStringLiteral("Boss <b@x.example>"), QString::fromUtf8("张三 <zhang"),
                            QStringLiteral("x> <y")};
    const QStringList keys{"own@pick.example", "a@pick.example", "z@pick.example"};
    const auto expectChips = [&](const char *name) {
        const QStringList chips = Texts(*bar(name));
        // Guards the indexing below. A failed ASSERT leaves only this lambda, so the test itself
        // carries on with the next field. Chips are compared by position, so they must keep the
        // order of picking.
        ASSERT_EQ(chips.size(), keys.size()) << chips.join('|').toStdString();
        for (int i = 0; i < chips.size(); ++i) {
            EXPECT_EQ(AddressBar::recipientKey(chips[i]), keys[i]) << chips[i].toStdString();
            EXPECT_EQ(MailAddressName(chips[i]), names[i]) << chips[i].toStdString();
        }
    };
    pick([&](WSelectContactDialog *p) {
        for (int id : {boss, zhang, angle})
            p->selectContact(id, 1);
    });
    expectChips("m_carbonCopyEdit");
    writer->addRecipientContacts({boss, zhang, angle});
    expectChips("m_addresseeEdit");
}
