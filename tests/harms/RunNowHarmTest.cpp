// "Immediate Execution" in the rule manager over an IMAP inbox, as a person
// runs it with the mouse and keyboard: the rule written in the editor moves
// the matching mail into the deleted folder here and in the server's own,
// and opening the inbox again does not bring it back. A mail whose rule
// cannot move it is named to the person.
#include "PersonHarmsFixture.h"

#include "browse/FileDialog.h"
#include "browse/MailFolderView.h"
#include "browse/MailReader.h"
#include "settings/ADRuleManagerDialog.h"
#include "settings/ADRuleNewDialog.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/FilterRuleData.h"
#include "kelvane/IFilterRule.h"
#include "kelvane/StoreTypes.h"

#include "imap/CcxSocketImap.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QRegularExpression>

#include <memory>

namespace personharms {

namespace {

std::string mail(const testservers::Account &to, const std::string &subject, const std::string &id)
{
    return "From: Carol Jones <carol@example.org>\r\nTo: " + to.address + "\r\nSubject: " + subject +
        "\r\nDate: Mon, 2 Jun 2025 09:00:00 +0000\r\nMessage-ID: <" + id + "@example.org>\r\n\r\nText.\r\n";
}

} // namespace

class PersonHarmsRunNow : public PersonHarms {
protected:
    // Whether the server's `folder` (its name on the server) holds a mail
    // with this subject, read over IMAP as another client of the account
    // sees it.
    bool onServer(const std::string &folder, const std::string &subject) const
    {
        CcxSocketImap imap;
        EXPECT_TRUE(imap.Connect(servers.host(), servers.imapPort())) << imap.lastErrorText();
        EXPECT_TRUE(imap.Login(account.login, account.password)) << imap.lastErrorText();
        EXPECT_TRUE(imap.SelectMailbox(folder)) << folder << ": " << imap.lastErrorText();
        std::unique_ptr<CcxMessageSet> uids = imap.Search("ALL", true);
        EXPECT_TRUE(uids) << imap.lastErrorText();
        bool held = false;
        if (uids && !uids->getMessageSet().empty()) {
            const auto mails = imap.FetchUIDsAsMime(uids->getMessageSet());
            EXPECT_TRUE(mails) << imap.lastErrorText();
            const std::string line = "Subject: " + subject + "\r\n";
            for (const auto &[uid, mime] : mails.value_or(std::vector<std::pair<uint64_t, std::string>>()))
                held = held || mime.find(line) != std::string::npos;
        }
        imap.Logout();
        return held;
    }

    int systemFolder(int type) const
    {
        return IMailFolder::Instance()->GetAccountSystemFolderID(static_cast<unsigned>(accountId()), type);
    }

    // Opens the rule manager from the setting page; `inside` runs while it
    // is shown, then its Ok closes it.
    void inRuleManager(const std::function<void(ADRuleManagerDialog &)> &inside)
    {
        bool shown = false;
        handlers[QStringLiteral("ADRuleManagerDialog")] = [&](QDialog *dialog) {
            shown = true;
            auto &manager = *static_cast<ADRuleManagerDialog *>(dialog);
            inside(manager);
            click(manager.button(QMessageBox::Ok));
        };
        ASSERT_NO_FATAL_FAILURE(click(window()->findChild<QAbstractButton *>(QStringLiteral("settingTab"))));
        ASSERT_NO_FATAL_FAILURE(click(toolButton("m_filterRuleButton")));
        ASSERT_TRUE(waitUntil([&] { return shown && !personreach::shownTopLevel<ADRuleManagerDialog>(); }))
            << "the rule manager never opened or never closed";
        ASSERT_NO_FATAL_FAILURE(click(window()->findChild<QAbstractButton *>(QStringLiteral("startTab"))));
    }
};

TEST_P(PersonHarmsRunNow, TheRulesMoveTheMailOnTheServerTooAndItStaysMoved)
{
    const std::string invoice = "Invoice for March";
    const std::string lunch = "Lunch on Friday";
    ASSERT_NO_FATAL_FAILURE(startWithAccount("runnow"));
    servers.addMessage(account, "INBOX", mail(account, invoice, "inv"));
    servers.addMessage(account, "INBOX", mail(account, lunch, "lunch"));
    ASSERT_TRUE(receiveUntil([&] {
        return shownMail(QString::fromStdString(invoice)) && shownMail(QString::fromStdString(lunch));
    })) << "the mails never showed";
    const int inbox = systemFolder(FOLDER_TYPE_INBOX);
    const int deleted = systemFolder(FOLDER_TYPE_DELETED);
    ASSERT_GT(deleted, 0);
    // The service's deleted folder, "已删除" on the server.
    const std::string trash = "&XfJSIJZk-";
    ASSERT_EQ(CCMIStorage::getInstance()->getImapLocalPath(static_cast<unsigned>(deleted)).toStdString(), trash);
    ASSERT_TRUE(onServer("INBOX", invoice)) << "the mail is not on the server";

    // The rule is written in the editor: subject "invoice", into the
    // deleted folder; then "Immediate Execution" over the inbox.
    handlers[QStringLiteral("FileDialog")] = [&](QDialog *dialog) {
        auto *folders = static_cast<FileDialog *>(dialog);
        clickRow(folders->folderView(), MailFolderModel::instance()->findFolder(deleted));
        EXPECT_EQ(folders->selectedFolderId(), deleted);
        click(folders->button(QMessageBox::Ok));
    };
    handlers[QStringLiteral("ADRuleNewDialog")] = [&](QDialog *dialog) {
        auto *editor = static_cast<ADRuleNewDialog *>(dialog);
        typeInto(editor->nameEdit(), "bills");
        click(editor->subjectBox());
        typeInto(editor->subjectEdit(), "invoice");
        if (!editor->moveButton()->isChecked())
            click(editor->moveButton());
        click(editor->toFolderButton());
        shoot(dialog, "runnow-editor");
        click(editor->button(QMessageBox::Ok));
    };
    ASSERT_NO_FATAL_FAILURE(inRuleManager([&](ADRuleManagerDialog &manager) {
        click(manager.newButton());
        ASSERT_TRUE(waitUntil([&] { return manager.shownRules().size() == 1; })) << "the rule was not added";
        EXPECT_EQ(manager.execFolder(), inbox);
        shoot(&manager, "runnow-manager");
        click(manager.execButton());
        EXPECT_TRUE(waitUntil([&] { return IMailFolder::Instance()->mailNumber(deleted) == 1; }))
            << "the rule moved nothing";
    }));
    EXPECT_TRUE(boxTexts.isEmpty()) << boxTexts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(waitUntil([&] { return shownMail(QString::fromStdString(invoice)) == 0; }))
        << "the mail stayed in the list";

    // The server follows with the next receive.
    EXPECT_TRUE(receiveUntil([&] { return onServer(trash, invoice); })) << "the server's deleted folder never got it";
    EXPECT_FALSE(onServer("INBOX", invoice)) << "the server kept it in INBOX";

    // The deleted folder shows it; the inbox opened again, and received
    // into, does not bring it back.
    ASSERT_NO_FATAL_FAILURE(openFolder(deleted));
    int moved = 0;
    ASSERT_TRUE(waitUntil([&] { return (moved = shownMail(QString::fromStdString(invoice))) != 0; }));
    EXPECT_EQ(IMailList::instance()->totalMailNumber(), 1);
    // It opens with its text: the server's copy, stored in the mail's place,
    // brings its body.
    ASSERT_NO_FATAL_FAILURE(clickMail(moved));
    MailReader *reader = window()->mailReader();
    EXPECT_TRUE(waitUntil([&] {
        return reader->mailId() == moved && reader->pending() == 0 && !reader->loadingLabel()->isVisible();
    })) << "the moved mail's body never came";
    shoot(window(), "runnow-deleted");
    ASSERT_NO_FATAL_FAILURE(openFolder(inbox));
    const std::string late = "Late news";
    servers.addMessage(account, "INBOX", mail(account, late, "late"));
    ASSERT_TRUE(receiveUntil([&] { return shownMail(QString::fromStdString(late)) != 0; }));
    EXPECT_EQ(shownMail(QString::fromStdString(invoice)), 0) << "the mail came back into the inbox";
    EXPECT_NE(shownMail(QString::fromStdString(lunch)), 0);
    EXPECT_EQ(IMailFolder::Instance()->mailNumber(deleted), 1);
    shoot(window(), "runnow-inbox-again");
}

// A rule whose folder was deleted after it was saved moves nothing: the
// person is told which mail stayed, by its subject, in the window's language.
TEST_P(PersonHarmsRunNow, AMailTheRulesCouldNotMoveIsNamed)
{
    const std::string invoice = "Invoice for April";
    ASSERT_NO_FATAL_FAILURE(startWithAccount("runnowstay"));
    servers.addMessage(account, "INBOX", mail(account, invoice, "inv"));
    ASSERT_TRUE(receiveUntil([&] { return shownMail(QString::fromStdString(invoice)) != 0; }));
    FilterRuleData rule;
    rule.accountId = accountId();
    rule.name = QStringLiteral("bills");
    rule.enableSubject = true;
    rule.subjectRule = QStringLiteral("invoice");
    rule.moveFolderId = 999999; // a folder deleted since
    ASSERT_EQ(IFilterRule::getInstance()->save(accountId(), {rule}), 0);

    handlers[QStringLiteral("Messagebox")] = [&](QDialog *dialog) {
        auto *box = static_cast<Messagebox *>(dialog);
        boxTexts << box->text();
        shoot(box, "runnow-stayed");
        click(box->button(QMessageBox::Ok));
    };
    ASSERT_NO_FATAL_FAILURE(inRuleManager([&](ADRuleManagerDialog &manager) {
        click(manager.execButton());
        EXPECT_TRUE(waitUntil([&] { return !boxTexts.isEmpty(); })) << "nothing was said";
    }));
    ASSERT_EQ(boxTexts.size(), 1);
    const QString said = boxTexts.front();
    EXPECT_TRUE(said.startsWith(ADRuleManagerDialog::tr("The rules could not move these mails; they stayed where they were:")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QString::fromStdString(invoice))) << said.toStdString();
    if (QLatin1String(GetParam()) == QLatin1String("zh_CN")) {
        EXPECT_TRUE(said.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")))) << said.toStdString();
    }
    EXPECT_NE(shownMail(QString::fromStdString(invoice)), 0) << "the mail stays where it was";
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonHarmsRunNow, ::testing::Values("zh_CN", "en"));

} // namespace personharms
