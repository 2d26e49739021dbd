// The rule editor's contact pick over the real address book: contacts give
// "Name<address>" entries, groups are expanded once each.

#include "settings/ADRuleNewDialog.h"

#include "ShellFakes.h"

#include "kelvane/IContactInfo.h"

#include "addressbook/WSelectContactDialog.h"
#include "basewidgets/TextUtil.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Adds a person to the shared address book and returns the id the tests pick by. The row is
// created first because both setters need its id.
int contact(const QString &name, const QString &address)
{
    IContactInfo *contacts = IContactInfo::instance();
    const int id = static_cast<int>(contacts->newContact());
    contacts->setContactName(id, name);
    contacts->setEmail1(id, address);
    return id;
}

// A group gets its id and name from the same address book as a person does, so its id can stand
// for a contact's, both in the picker and as a member in join().
int group(const QString &name)
{
    IContactInfo *contacts = IContactInfo::instance();
    const int id = static_cast<int>(contacts->newContactGroup());
    contacts->setContactName(id, name);
    return id;
}

// The group comes first, the member second. The member may itself be a group, which is how a cycle
// is built below.
void join(int groupId, int memberId)
{
    unsigned g = static_cast<unsigned>(groupId);
    unsigned m = static_cast<unsigned>(memberId);
    IContactInfo::instance()->addContactToGroup(g, m);
}

// Picks the ids in the picker when it opens.
void pickWith(ADRuleNewDialog &editor, QPushButton *button, const QList<int> &ids)
{
    SetSelectContactProvider([ids](const QString &) {
        QList<SelectContactRow> rows;
        for (int id : ids) {
            SelectContactRow row;
            row.id = id;
            row.name = QStringLiteral("entry %1").arg(id);
            rows << row;
        }
        return rows;
    });
    // The answers must be in place before the click, because the picker is opened and answered
    // while click() runs. A dialog of another class is rejected, and the check of the seen names
    // then reports it.
    DialogAnswers answers([ids](QDialog *d) {
        auto *picker = qobject_cast<WSelectContactDialog *>(d);
        if (!picker)
            return int(QDialog::Rejected);
        for (int id : ids)
            EXPECT_TRUE(picker->selectContact(id, 0));
        return int(QDialog::Accepted);
    });
    button->click();
    EXPECT_EQ(answers.seen, QStringList{"WSelectContactDialog"});
    // The provider outlives this call, so an empty one is put back; otherwise the next picker
    // would still list these ids.
    SetSelectContactProvider(SelectContactProvider());
    (void)editor;
}

} // namespace

TEST(RuleContactPick, AContactBecomesANameAndAddressEntry)
{
    RecordingServices services;
    const int ann = contact("Ann", "ann@example.test");
    ADRuleNewDialog editor;
    editor.senderEdit()->setText("abc");
    pickWith(editor, editor.senderPickButton(), {ann});
    EXPECT_EQ(editor.senderEdit()->text(), "abc;Ann<ann@example.test>;");
}

TEST(RuleContactPick, GroupsAreExpandedOnceEvenWhenTheyContainThemselves)
{
    RecordingServices services;
    const int bob = contact("Bob", "bob@example.test");
    const int cid = contact("Cid", "cid@example.test");
    const int outer = group("Outer");
    const int inner = group("Inner");
    join(outer, bob);
    join(outer, inner);
    join(inner, cid);
    join(inner, outer); // a cycle through another group
    join(inner, inner); // and the group itself
    // The three direct members are Cid, Outer and Inner itself. Without this check the test could
    // pass merely because the book had refused the cyclic joins.
    ASSERT_EQ(IContactInfo::instance()->getContactCountByGroupID(static_cast<unsigned>(inner), true), 3)
        << "the cycle is in the book";
    ADRuleNewDialog editor;
    pickWith(editor, editor.recipientPickButton(), {outer});
    const QString text = editor.recipientEdit()->text();
    // Bob is reached directly from Outer, Cid through Inner. Inner leads back to Outer and to
    // itself, so a count of one means that the expansion ended and visited neither group's people
    // twice.
    EXPECT_EQ(text.count("Bob<bob@example.test>;"), 1) << text.toStdString();
    EXPECT_EQ(text.count("Cid<cid@example.test>;"), 1) << text.toStdString();
}

TEST(RuleContactPick, ACancelledPickOnlyEndsTheTextWithASemicolon)
{
    RecordingServices services;
    ADRuleNewDialog editor;
    editor.senderEdit()->setText("abc");
    // The pick is rejected before anything is chosen, so the added semicolon comes from the editor
    // and not from an entry.
    DialogAnswers answers([](QDialog *) { return int(QDialog::Rejected); });
    editor.senderPickButton()->click();
    EXPECT_EQ(editor.senderEdit()->text(), "abc;");
}

// Contacts whose names carry a '<', a '>' or a ';': each entry of the rule
// editor is read back to the contact's own address and whole name, and the
// entries split where the editor joined them.
TEST(NamesWithBracketsRules, AContactsEntryNamesItsOwnAddress)
{
    RecordingServices services;
    const QStringList names{QStringLiteral("Boss <b@x.example>"), QString::fromUtf8("张三 <zhang"),
                            QStringLiteral("Smith; John"), QStringLiteral("x> <y")};
    const QStringList addresses{"own@rule.example", "a@rule.example", "john@rule.example", "z@rule.example"};
    QList<int> ids;
    for (int i = 0; i < names.size(); ++i)
        ids << contact(names[i], addresses[i]);
    ADRuleNewDialog editor;
    pickWith(editor, editor.senderPickButton(), ids);
    const QStringList entries = SplitAddressText(editor.senderEdit()->text(), 100);
    // The loop below indexes names and addresses by entry, so the counts must agree first. A plain
    // split at every ';' would cut "Smith; John" in two and give five entries for four contacts.
    ASSERT_EQ(entries.size(), names.size()) << editor.senderEdit()->text().toStdString();
    for (int i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(MailAddress(entries[i]), addresses[i]) << entries[i].toStdString();
        EXPECT_EQ(MailAddressName(entries[i]), names[i]) << entries[i].toStdString();
    }
}
