// "Immediate Execution" in the rule manager over an IMAP inbox, as a person
// runs it with the mouse and keyboard: a mail whose rule cannot move it is
// named to the person.
#include "PersonHarmsFixture.h"

#include "browse/FileDialog.h"
#include "browse/MailFolderView.h"
#include "settings/ADRuleManagerDialog.h"
#include "settings/ADRuleNewDialog.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/FilterRuleData.h"
#include "kelvane/IFilterRule.h"
#include "kelvane/StoreTypes.h"

#include <QCheckBox>
#include <QRadioButton>

namespace personreach {

namespace {

std::string mail(const testservers::Account &to, const std::string &subject, const std::string &id)
{
    return "From: Carol Jones <carol@example.org>\r\nTo: " + to.address + "\r\nSubject: " + subject +
        "\r\nDate: Mon, 2 Jun 2025 09:00:00 +0000\r\nMessage-ID: <" + id + "@example.org>\r\n\r\nText.\r\n";
}

} // namespace

class PersonHarmsRunNow : public PersonHarms {
protected:
    std::vector<std::string> serverSubjects(const std::string &folder) const
    {
        std::vector<std::string> out;
        for (const testservers::StoredMessage &m : servers.messages(account, folder)) {
            const size_t at = m.data.find("Subject: ");
            if (at != std::string::npos)
                out.push_back(m.data.substr(at + 9, m.data.find("\r\n", at) - at - 9));
        }
        return out;
    }
    bool onServer(const std::string &folder, const std::string &subject) const
    {
        const std::vector<std::string> subjects = serverSubjects(folder);
        return std::find(subjects.begin(), subjects.end(), subject) != subjects.end();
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
            xClick(manager.button(QMessageBox::Ok));
        };
        ASSERT_NO_FATAL_FAILURE(xTab("settingTab"));
        ASSERT_NO_FATAL_FAILURE(xClick(toolButton("m_filterRuleButton")));
        ASSERT_TRUE(shown) << "the rule manager never opened";
        ASSERT_NO_FATAL_FAILURE(xTab("startTab"));
    }
};

// A rule whose folder was deleted after it was saved moves nothing: the
// person is told which mail stayed, by its subject, in the window's language.
TEST_P(PersonHarmsRunNow, AMailTheRulesCouldNotMoveIsNamed)
{
    const std::string invoice = "Invoice for April";
    ASSERT_NO_FATAL_FAILURE(startWithAccount("runnowstay"));
    servers.addMessage(account, "INBOX", mail(account, invoice, "inv"));
    ASSERT_TRUE(xReceiveUntil([&] { return shownMail(QString::fromStdString(invoice)) != 0; }));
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
        xClick(box->button(QMessageBox::Ok));
    };
    ASSERT_NO_FATAL_FAILURE(inRuleManager([&](ADRuleManagerDialog &manager) {
        xClick(manager.execButton());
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

} // namespace personreach
