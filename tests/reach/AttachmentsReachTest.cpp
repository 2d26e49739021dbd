// The attachment manager as a person reaches it from the main tool bar: the
// real attachments of the shown folder's mails with their names and sizes,
// found by name, saved all into a folder with their bytes (two files of one
// name stay two), and a script that asks before it opens.
#include "PersonReachFixture.h"

#include "browse/AttachmentManageWindow.h"

#include "basewidgets/SearchEdit.h"

#include <QByteArray>
#include <QDirIterator>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QToolTip>

#include <algorithm>
#include <utility>
#include <vector>

namespace personreach {

namespace {

// One attachment as the test makes it, with its bytes before encoding; the sizes and contents
// expected later are taken from here too.
struct Part {
    std::string name;
    std::string bytes;
};

// Cuts the base64 text into lines of 76 characters, the longest MIME allows. 5000 bytes give 6668
// characters, so 87 full lines and one of 56; empty bytes give no line at all.
std::string base64Lines(const std::string &bytes)
{
    const QByteArray encoded = QByteArray::fromStdString(bytes).toBase64();
    std::string lines;
    for (int at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76).toStdString() + "\r\n";
    return lines;
}

// Builds the whole message by hand: a short text part, then one part for each attachment, each
// opened by the boundary, and the closing boundary last. Base64 has no hyphen, so the boundary
// cannot turn up inside an attachment. Names go between quotes unescaped and must hold no quote
// themselves.
std::string mailWith(const std::string &to, const std::string &subject, int day, const std::vector<Part> &parts)
{
    std::string m = "From: Erin Files <erin@example.org>\r\nTo: " + to + "\r\nSubject: " + subject +
                    "\r\nDate: " + std::to_string(day) +
                    " Jun 2025 10:00:00 +0000\r\nMessage-ID: <" + subject.substr(0, 4) + std::to_string(day) +
                    "@example.org>\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                    "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nSee the attached files.\r\n";
    for (const Part &p : parts)
        m += "--b1\r\nContent-Type: application/octet-stream; name=\"" + p.name +
             "\"\r\nContent-Disposition: attachment; filename=\"" + p.name +
             "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(p.bytes);
    return m + "--b1--\r\n";
}

// Repeats 23 characters in a row from the seed, so 'a' runs from a to w and starts over. The same
// seed and size give the same bytes on every run.
std::string bytesOf(char seed, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes.push_back(char(seed + i % 23));
    return bytes;
}

} // namespace

class PersonReachAttachments : public PersonReach {};

TEST_P(PersonReachAttachments, TheShownFolderAttachmentsAreListedFoundSavedAndOpenedSafely)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("attach"));
    const std::vector<Part> minutes = {{"minutes.txt", "Minutes of the meeting.\n" + bytesOf('a', 3000)}};
    const std::vector<Part> script = {{"install.sh", "#!/bin/sh\necho installed\n"}};
    // One name, but different first bytes and sizes, so a file that overwrote the other or was
    // saved twice would show.
    const std::vector<Part> scans = {{"scan.bin", bytesOf('A', 5000)}, {"scan.bin", bytesOf('K', 7000)}};
    const std::pair<const char *, const std::vector<Part> *> mails[] = {
        {"Meeting minutes", &minutes}, {"Installer", &script}, {"Two scans", &scans}};
    // The mails are dated 10, 11 and 12 June in the order of the table, which makes "Two scans"
    // the newest.
    int day = 10;
    for (const auto &m : mails)
        servers.addMessage(account, "INBOX", mailWith(account.address, m.first, day++, *m.second));
    ASSERT_TRUE(receiveUntil([&] { return shownMail(QStringLiteral("Two scans")) != 0; }));
    const int inbox = IMailFolder::Instance()->inboxID(accountId());
    // The receive pass goes on to fetch the new mails' bodies.
    ASSERT_TRUE(waitUntil([&] { return IMail::instance()->folderAttachments(inbox).size() == 4; }))
        << IMail::instance()->folderAttachments(inbox).size() << " attachments stored";

    ASSERT_NO_FATAL_FAILURE(clickTool("m_attachmentManageButton"));
    AttachmentManageWindow *manager = window()->toolBar()->attachmentManageWindow();
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->isVisible());
    AttachmentTableModel *model = manager->tableModel();
    EXPECT_EQ(model->folder(), inbox) << "it opens on the shown folder";
    // The size is read as a number through its own role, not from the text shown to a person.
    std::vector<std::pair<QString, qint64>> listed;
    for (int row = 0; row < model->rowCount(); ++row)
        listed.emplace_back(model->index(row, AttachmentTableModel::NameColumn).data().toString(),
                            model->index(row, 0).data(AttachmentTableModel::SizeRole).toLongLong());
    // Sorted by name and then by size, so the two files of one name have a fixed order, 5000
    // before 7000, and the expected list is written in that order.
    std::sort(listed.begin(), listed.end());
    // These are the sizes after decoding: minutes.txt has 24 bytes of heading and 3000 of filling,
    // so 3024, where its base64 text would have 4032.
    const std::vector<std::pair<QString, qint64>> expected = {
        {"install.sh", qint64(script[0].bytes.size())}, {"minutes.txt", qint64(minutes[0].bytes.size())},
        {"scan.bin", qint64(scans[0].bytes.size())}, {"scan.bin", qint64(scans[1].bytes.size())}};
    EXPECT_EQ(listed, expected);
    // Asks the model itself, whose order the sorting of the copy above did not touch.
    EXPECT_EQ(model->index(0, AttachmentTableModel::SubjectColumn).data().toString(), QStringLiteral("Two scans"))
        << "the newest mail first";
    EXPECT_TRUE(model->index(0, AttachmentTableModel::SenderColumn).data().toString().contains("erin@example.org"));
    // The folder is named as the folder tree names it, in the program's language.
    EXPECT_TRUE(manager->findChild<QLabel *>(QStringLiteral("m_tableTitleLabel"))
                    ->text()
                    .startsWith(IMailFolder::Instance()->shownName(inbox)))
        << manager->findChild<QLabel *>(QStringLiteral("m_tableTitleLabel"))->text().toStdString();
    shoot(manager, "attachments-manager");

    // Found by name.
    auto *search = manager->findChild<SearchEdit *>(QStringLiteral("m_searchEdit"));
    QTest::keyClicks(search, QStringLiteral("scan"));
    // Counted without a wait, so the list has to be narrowed by the time the keys are delivered.
    EXPECT_EQ(model->rowCount(), 2);
    shoot(manager, "attachments-found");
    search->clear();
    // The save below works on the whole list, so the test stops here if clearing the field did not
    // bring all four back.
    ASSERT_EQ(model->rowCount(), 4);

    // Save with nothing selected: four files with the attachments' bytes.
    const QString target = QString::fromStdString(temp.path()) + QStringLiteral("/saved");
    ASSERT_TRUE(QDir().mkpath(target));
    {
        // Answers the file dialog with the target folder while this block lasts. One question is
        // expected for all four files, not one for each.
        FileChoices chooser({{target}});
        manager->tableView()->clearSelection();
        ASSERT_TRUE(testsupport::personClick(manager->findChild<QPushButton *>(QStringLiteral("m_saveButton"))));
        EXPECT_EQ(chooser.asked.size(), 1);
    }
    std::vector<std::string> saved;
    // Lists only the files directly in the folder. Their names are not compared, because two files
    // of one name cannot both keep it there; the contents tell them apart.
    for (QDirIterator it(target, QDir::Files); it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        saved.push_back(file.readAll().toStdString());
    }
    std::vector<std::string> wanted = {minutes[0].bytes, script[0].bytes, scans[0].bytes, scans[1].bytes};
    // The folder gives its files in no promised order, so both sides are sorted before they are
    // compared.
    std::sort(saved.begin(), saved.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(saved.size(), 4u);
    // Compared as one truth value, so a failure does not print thousands of bytes.
    EXPECT_TRUE(saved == wanted) << "the saved files differ from the attachments";

    // The script asks before it opens; refused, nothing runs.
    QString asked;
    // Has to be in place before Open is pressed, since the question comes up during that click.
    // The cast relies on the key being the dialog's class.
    handlers[QStringLiteral("Messagebox")] = [&](QDialog *dialog) {
        asked = static_cast<Messagebox *>(dialog)->text();
        dialog->done(QMessageBox::Cancel);
    };
    // The row is looked up by name, so the test does not depend on where the sorting puts the
    // script.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, AttachmentTableModel::NameColumn).data().toString() == QStringLiteral("install.sh"))
            manager->tableView()->selectRow(row);
    ASSERT_TRUE(testsupport::personClick(manager->findChild<QPushButton *>(QStringLiteral("m_openButton"))));
    // The text stays empty if no question came, so this also catches a script opened without
    // asking.
    EXPECT_TRUE(asked.contains(QStringLiteral("install.sh"))) << asked.toStdString();
    manager->close();
}

// The manager's strip from left to right ("|" a separator): deleting one
// attachment is in its place but off, and its tooltip says why.
class AttachmentStripOfTheManager : public PersonReach {};

TEST_P(AttachmentStripOfTheManager, OpenSaveForwardThenDeleteOffThenOpenMail)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("strip"));
    ASSERT_NO_FATAL_FAILURE(clickTool("m_attachmentManageButton"));
    AttachmentManageWindow *manager = window()->toolBar()->attachmentManageWindow();
    ASSERT_TRUE(manager);
    auto *strip = manager->findChild<QWidget *>(QStringLiteral("toolbarWidget"));
    ASSERT_TRUE(strip);
    // Follows the order of the layout and leaves out spacers, which have no widget, and hidden
    // widgets. A widget that is neither a button nor a separator is read as "?", which makes the
    // comparison fail at its place.
    QStringList read;
    for (int i = 0; i < strip->layout()->count(); ++i) {
        QWidget *widget = strip->layout()->itemAt(i)->widget();
        if (!widget || !widget->isVisible())
            continue;
        auto *button = qobject_cast<QPushButton *>(widget);
        read << (button ? button->text() : widget->objectName() == QLatin1String("Separator") ? "|" : "?");
    }
    const auto text = [](const char *source) { return QCoreApplication::translate("AttachmentManageWindow", source); };
    EXPECT_EQ(read, (QStringList{text("Open"), text("Save"), text("Forward"), "|", text("Delete Attachment"), "|",
                                 text("Open Mail")}));
    const bool chinese = QLatin1String(GetParam()) == QLatin1String("zh_CN");
    // A missing translation gives back the English source on both sides of the comparison above,
    // which would then pass in Chinese as well. Here the text must differ from the source in
    // Chinese and equal it in English.
    EXPECT_EQ(text("Delete Attachment") != QLatin1String("Delete Attachment"), chinese) << "translated in Chinese";

    auto *deleteButton = manager->findChild<QPushButton *>(QStringLiteral("m_deleteAttachmentButton"));
    EXPECT_FALSE(deleteButton->isEnabled());
    const QString why = deleteButton->toolTip();
    EXPECT_FALSE(why.isEmpty());
    // The range is that of the common Chinese characters: the tooltip must hold at least one in
    // Chinese and none in English.
    EXPECT_EQ(why.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))), chinese)
        << why.toStdString();
    // The person's pointer resting on the button shows it, although the button is off.
    const QPoint centre = deleteButton->rect().center();
    QTest::mouseMove(deleteButton, centre);
    // Sent straight to the button, so the test need not wait out the delay before a tip appears.
    // It carries the same point twice, in the button's own coordinates and in the screen's.
    QHelpEvent rest(QEvent::ToolTip, centre, deleteButton->mapToGlobal(centre));
    QApplication::sendEvent(deleteButton, &rest);
    ASSERT_TRUE(waitUntil([] { return QToolTip::isVisible(); }, 5000));
    // Qt shows one tip at a time for the whole program, so its text is compared to be sure that it
    // is this button's.
    EXPECT_EQ(QToolTip::text(), why);
    // The tip goes by its own timer: it is drawn at once, before the wait
    // that settles the manager's shot, and never looked at after it.
    for (QWidget *tip : QApplication::topLevelWidgets())
        if (tip->inherits("QTipLabel") && tip->isVisible())
            testsupport::saveShot(tip->grab().toImage(), shotName("attachment-strip-tooltip"));
    shoot(manager, "attachment-strip");
    // Taken down by hand, so that the tip does not outlive the manager closed next.
    QToolTip::hideText();
    manager->close();
}

// Runs the test once in each language; the parameter is also what the strip's test reads to know
// whether Chinese is expected.
INSTANTIATE_TEST_SUITE_P(Languages, PersonReachAttachments, ::testing::Values("zh_CN", "en"));
INSTANTIATE_TEST_SUITE_P(Languages, AttachmentStripOfTheManager, ::testing::Values("zh_CN", "en"));

} // namespace personreach
