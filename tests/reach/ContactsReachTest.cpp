// The composer's contact picker as a person reaches it: a contact added on
// the Contacts page is listed by the writer's To button's picker, and
// picking it fills the To field.
#include "PersonReachFixture.h"

#include "ComposeTestSupport.h"

#include "compose/AddressBar.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"
#include "contacts/AddressBookPage.h"
#include "contacts/ContactCard.h"
#include "contacts/ContactFields.h"

#include "basewidgets/PageNavigation.h"

#include "addressbook/WSelectContactDialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>

namespace personreach {

// Drives one contact through three windows of the running program: typed into the card on the
// Contacts page, found again in the picker dialog, and read back from the writer's To field. Data
// passes between the windows only through the program itself; the test holds just the name, the
// address and the texts the picker listed. The picker is worked by a callback that has to be
// registered before the To button is pressed.
class PersonReachContacts : public PersonReach {};

TEST_P(PersonReachContacts, AContactOfTheContactsPageIsPickedForTo)
{
    // A fatal assertion inside a helper returns only from that helper, so the wrapper is what
    // stops the test here.
    ASSERT_NO_FATAL_FAILURE(startWithAccount("picker"));
    const QString name = QStringLiteral("Dora Picker");
    const QString address = QStringLiteral("dora.picker@example.org");

    // The Contacts page: a new contact on its card.
    ASSERT_TRUE(testsupport::personPress(
        window()->leftNavigation()->pageNavigation()->findChild<QAbstractButton *>(QStringLiteral("addressBookBtn"))));
    auto *page = window()->findChild<AddressBookPage *>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->isVisible());
    ASSERT_TRUE(testsupport::personPress(page->findChild<QPushButton *>(QStringLiteral("m_newContactBtn"))));
    ContactCard *card = page->card();
    ASSERT_TRUE(card->isNew());
    card->editor(ContactFields::Name)->setText(name);
    card->editor(ContactFields::Email1)->setText(address);
    ASSERT_TRUE(testsupport::personClick(card->saveButton()));
    // The saved contact is expected to be the page's one selected entry, which stands as the sign
    // that saving worked.
    ASSERT_EQ(page->selectedContacts().size(), 1) << "the contact was not stored";
    shoot(window(), "contacts-page");

    // Back to the mail; a new mail's To button.
    ASSERT_TRUE(
        testsupport::personPress(page->pageNavigation()->findChild<QAbstractButton *>(QStringLiteral("mailBtn"))));
    ASSERT_NO_FATAL_FAILURE(clickTool("m_writeMailButton"));
    MailWriterWindow *writer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (writer = shownTopLevel<MailWriterWindow>()) != nullptr; }));
    QStringList listed;
    // Captures locals by reference, so it may run only while this test body is active. Its
    // assertions leave the callback alone, not the test.
    handlers[QStringLiteral("WSelectContactDialog")] = [&](QDialog *dialog) {
        auto *entries = dialog->findChild<QListWidget *>(QStringLiteral("m_contactList"));
        ASSERT_TRUE(entries);
        for (int row = 0; row < entries->count(); ++row)
            listed << entries->item(row)->text();
        const QList<QListWidgetItem *> found = entries->findItems(name, Qt::MatchStartsWith);
        ASSERT_EQ(found.size(), 1) << listed.join(QLatin1Char('|')).toStdString();
        entries->setCurrentItem(found.first());
        ASSERT_TRUE(testsupport::personClick(dialog->findChild<QPushButton *>(QStringLiteral("m_addBtn0"))));
        shoot(dialog, "contacts-picker");
        ASSERT_TRUE(testsupport::personClick(static_cast<Dialog *>(dialog)->button(QMessageBox::Ok)));
    };
    ASSERT_TRUE(testsupport::personPress(writer->findChild<QPushButton *>(QStringLiteral("m_addresseeBtn"))));
    // Also fails if the callback never ran, since the list is then still empty.
    EXPECT_TRUE(listed.contains(name + QLatin1Char('<') + address + QLatin1Char('>')))
        << listed.join(QLatin1Char('|')).toStdString();
    auto *to = writer->findChild<AddressBar *>(QStringLiteral("m_addresseeEdit"));
    ASSERT_TRUE(to);
    EXPECT_EQ(Texts(*to), QStringList{name + QLatin1Char('<') + address + QLatin1Char('>')});
    shoot(writer, "contacts-writer-to");
    writer->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonReachContacts, ::testing::Values("zh_CN", "en"));

} // namespace personreach
