// What a discarded new mail leaves: nothing. A person opens new mails from
// the tool bar, types a subject, closes each writer and answers Discard; the
// store then holds no record of them (each writer asked the store for a
// record of its own, which earlier builds left behind, empty, one per writer,
// and which went onto the USB stick and into the backup).
#include "PersonHarmsFixture.h"

#include "compose/CustomTextEdit.h"
#include "compose/MailWriterWindow.h"

#include "basewidgets/Messagebox.h"
#include "kelvane/CCMIStorage.h"

#include <QMessageBox>

namespace personharms {

namespace {

// The mail records in no folder: what a writer asked for and nothing filled.
std::vector<int> RecordsInNoFolder()
{
    std::vector<int> ids;
    CCMIStorage::getInstance()->getMailsInFolder(0, ids);
    return ids;
}

} // namespace

class NothingLeftBehindPerson : public PersonHarms {};

TEST_P(NothingLeftBehindPerson, DiscardedNewMailsLeaveNoRecord)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("harmdiscard"));
    ASSERT_EQ(RecordsInNoFolder(), std::vector<int>());
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(clickTool("m_writeMailButton"));
        MailWriterWindow *writer = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (writer = personreach::shownTopLevel<MailWriterWindow>()) != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return writer->mailWriter()->isBodyLoaded(); }));
        EXPECT_EQ(RecordsInNoFolder().size(), 1u) << "the open writer's own record";
        auto *subject = writer->findChild<CustomTextEdit *>(QStringLiteral("m_subjectEdit"));
        ASSERT_TRUE(subject);
        ASSERT_NO_FATAL_FAILURE(click(subject));
        ASSERT_TRUE(waitUntil([&] { return subject->hasFocus(); }));
        type("Never mind");
        ASSERT_TRUE(waitUntil([&] { return subject->toPlainText().contains(QStringLiteral("Never mind")); }));
        bool asked = false;
        handlers[QStringLiteral("Messagebox")] = [&](QDialog *box) {
            asked = true;
            box->done(QMessageBox::Discard);
        };
        writer->close();
        handlers.erase(QStringLiteral("Messagebox"));
        EXPECT_TRUE(asked) << "the writer closed without asking";
        ASSERT_TRUE(waitUntil([] { return personreach::shownTopLevel<MailWriterWindow>() == nullptr; }));
        EXPECT_EQ(RecordsInNoFolder(), std::vector<int>());
    }
    const int drafts =
        CCMIStorage::getInstance()->GetAccountSystemFolderID(static_cast<unsigned>(accountId()), FOLDER_TYPE_DRAFTS);
    ASSERT_GT(drafts, 0);
    std::vector<int> saved;
    CCMIStorage::getInstance()->getMailsInFolder(static_cast<unsigned>(drafts), saved);
    EXPECT_TRUE(saved.empty()) << "a discarded mail was saved";
}

INSTANTIATE_TEST_SUITE_P(Languages, NothingLeftBehindPerson, ::testing::Values("en"));

} // namespace personharms
