// Filter rules as a person reaches them: "Filter rules" on the setting page
// opens the rule manager; "Create rule from this mail" in the mail list's
// menu opens the editor filled from the mail; the rule saved there moves a
// matching mail of the next receive into its folder. The account is a POP3
// one: the store runs the rules on POP3 arrivals (an IMAP account's mail
// stays where its server keeps it).
#include "PersonReachFixture.h"

#include "browse/FileDialog.h"
#include "browse/MailFolderView.h"
#include "browse/MailReader.h"
#include "settings/ADRuleManagerDialog.h"
#include "settings/ADRuleNewDialog.h"

#include "kelvane/IFilterRule.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>

namespace personreach {

class PersonReachRules : public PersonReach {
protected:
    // The account's folder of this name; 0 when there is none.
    int folderNamed(const QString &name) const
    {
        IMailFolder *folders = IMailFolder::Instance();
        for (int i = 0; i < folders->ChildNumber(accountId()); ++i) {
            const int id = folders->ChildAt(accountId(), i);
            if (folders->GetName(id) == name)
                return id;
        }
        return 0;
    }
};

TEST_P(PersonReachRules, SettingPageAndMailMenuLeadToRulesThatMoveTheNextMail)
{
    const std::string sender = "Carol Jones <carol@example.org>";
    const QString firstSubject = QStringLiteral("Quarterly report");
    const QString secondSubject = QStringLiteral("Quarterly figures, second quarter");
    ASSERT_NO_FATAL_FAILURE(startWithAccount("rules", true));
    ASSERT_EQ(IMailFolder::Instance()->Add(accountId(), QStringLiteral("Reports")), 0);
    int reports = 0;
    ASSERT_TRUE(waitUntil([&] { return (reports = folderNamed(QStringLiteral("Reports"))) > 0; })) << [&] {
        std::string names;
        IMailFolder *folders = IMailFolder::Instance();
        for (int i = 0; i < folders->ChildNumber(accountId()); ++i)
            names += folders->GetName(folders->ChildAt(accountId(), i)).toStdString() + "|";
        for (int row = 0; row < ShellServices::instance()->workTotal(); ++row)
            names += " work: " + ShellServices::instance()->workDescription(row).toStdString() + " "
                + std::to_string(ShellServices::instance()->workStatus(row));
        return names;
    }();
    servers.addMessage(account, "INBOX",
                       "From: " + sender + "\r\nTo: " + account.address + "\r\nSubject: " + firstSubject.toStdString() +
                           "\r\nDate: Mon, 2 Jun 2025 09:00:00 +0000\r\nMessage-ID: <q1@example.org>\r\n\r\nNumbers.\r\n");
    ASSERT_TRUE(receiveUntil([&] { return shownMail(firstSubject) != 0; })) << "the first mail never showed";

    // "Filter rules" beside the account and system settings.
    bool managerShown = false;
    handlers[QStringLiteral("ADRuleManagerDialog")] = [&](QDialog *dialog) {
        managerShown = true;
        shoot(dialog, "rules-manager");
        dialog->done(QMessageBox::Ok);
    };
    ASSERT_NO_FATAL_FAILURE(clickTab("settingTab"));
    auto *filterRules = toolButton("m_filterRuleButton");
    ASSERT_TRUE(filterRules);
    shoot(window(), "rules-setting-page");
    ASSERT_TRUE(testsupport::personPress(filterRules));
    EXPECT_TRUE(managerShown);
    ASSERT_NO_FATAL_FAILURE(clickTab("startTab"));

    // The mail's menu: "Create rule from this mail", the editor filled from it.
    QString filledSender;
    QString filledSubject;
    int chosenFolder = 0;
    handlers[QStringLiteral("FileDialog")] = [&](QDialog *dialog) {
        auto *folders = static_cast<FileDialog *>(dialog);
        clickRow(folders->folderView(), MailFolderModel::instance()->findFolder(reports));
        chosenFolder = folders->selectedFolderId();
        ASSERT_TRUE(testsupport::personClick(folders->button(QMessageBox::Ok)));
    };
    handlers[QStringLiteral("ADRuleNewDialog")] = [&](QDialog *dialog) {
        auto *editor = static_cast<ADRuleNewDialog *>(dialog);
        filledSender = editor->senderBox()->isChecked() ? editor->senderEdit()->text() : QString();
        filledSubject = editor->subjectBox()->isChecked() ? editor->subjectEdit()->text() : QString();
        ASSERT_TRUE(testsupport::personClick(editor->toFolderButton()));
        shoot(dialog, "rules-editor-from-mail");
        ASSERT_TRUE(testsupport::personClick(editor->button(QMessageBox::Ok)));
    };
    const QModelIndex row = MailListModel::instance()->indexOfId(shownMail(firstSubject), 0);
    ASSERT_TRUE(row.isValid());
    clickRow(listView(), row);
    const QRect rect = listView()->visualRect(row);
    const QPoint at(rect.left() + 60, rect.center().y());
    ASSERT_TRUE(testsupport::personChoose(listView()->viewport(), MailListView::tr("Create rule from this mail"),
                                          Qt::RightButton, at));
    EXPECT_TRUE(filledSender.contains(QStringLiteral("carol@example.org"))) << filledSender.toStdString();
    EXPECT_EQ(filledSubject, firstSubject);
    EXPECT_EQ(chosenFolder, reports);
    QList<FilterRuleData> rules;
    IFilterRule::getInstance()->all(accountId(), rules);
    ASSERT_EQ(rules.size(), 1) << "the rule was not saved";
    EXPECT_EQ(rules[0].moveFolderId, reports);
    EXPECT_TRUE(boxTexts.isEmpty()) << boxTexts.join(QLatin1Char('|')).toStdString();

    // The next mail from the same sender goes into "Reports" as it arrives.
    servers.addMessage(account, "INBOX",
                       "From: " + sender + "\r\nTo: " + account.address + "\r\nSubject: " +
                           secondSubject.toStdString() +
                           "\r\nDate: Tue, 3 Jun 2025 09:00:00 +0000\r\nMessage-ID: <q2@example.org>\r\n\r\nMore.\r\n");
    ASSERT_TRUE(receiveUntil([&] { return IMailFolder::Instance()->mailNumber(reports) > 0; }))
        << "the rule moved nothing";
    EXPECT_EQ(shownMail(secondSubject), 0) << "the matching mail stayed in the inbox";
    selectFolder(reports);
    EXPECT_TRUE(waitUntil([&] { return shownMail(secondSubject) != 0; }));
    // Moved whole: the mail keeps its own text.
    EXPECT_TRUE(IMail::instance()->message(shownMail(secondSubject)).contains(QStringLiteral("More.")))
        << IMail::instance()->message(shownMail(secondSubject)).toStdString();
    MailReader *reader = window()->mailReader();
    QSignalSpy shown(reader, &MailReader::sigBodyShown);
    clickRow(listView(), MailListModel::instance()->indexOfId(shownMail(secondSubject), 0));
    EXPECT_TRUE(waitUntil([&] { return reader->mailId() == shownMail(secondSubject) && shown.count() > 0; }));
    shoot(window(), "rules-moved");
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonReachRules, ::testing::Values("zh_CN", "en"));

} // namespace personreach
