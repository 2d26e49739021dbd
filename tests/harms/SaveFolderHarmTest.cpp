// Where the save and export dialogs open: in the person's home folder, not
// among the program's files. The program's working folder is its own folder;
// the choosers give a dialog that was given no folder of its own (or only a
// file name) the home folder as its start, explicitly.
#include "PersonHarmsFixture.h"

#include "browse/AttachmentList.h"
#include "browse/AttachmentManageWindow.h"
#include "browse/MailReader.h"

#include "basewidgets/FileChooser.h"

#include <QFileInfo>

namespace personharms {

namespace {

// The folder a file dialog opens in for `request`, which must be asked with
// a full path (a relative one would be read against the working folder).
QString startFolder(const FileChooserRequest &request)
{
    const QFileInfo path(request.path);
    if (!path.isAbsolute())
        return QStringLiteral("(relative) ") + request.path;
    return QDir::cleanPath(request.kind == FileChooserKind::SaveFile ? path.absolutePath() : path.absoluteFilePath());
}

bool within(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

class PersonHarmsSaveFolder : public PersonHarms {
protected:
    // The dialogs asked while `act` runs start in the home folder (or one of
    // its folders, such as Downloads), never among the program's files; the
    // chooser is answered with a cancel, so nothing is written.
    void expectHomeStart(const char *road, const std::function<void()> &act)
    {
        SCOPED_TRACE(road);
        FileChoices chooser({});
        act();
        ASSERT_TRUE(waitUntil([&] { return !chooser.asked.isEmpty(); })) << "no dialog was asked for";
        const QString program = QDir::cleanPath(QString::fromStdString(programFolder()));
        for (const FileChooserRequest &request : chooser.asked) {
            const QString start = startFolder(request);
            EXPECT_TRUE(within(start, QDir::homePath()) && !within(start, program))
                << "starts in " << start.toStdString() << ", asked with \"" << request.path.toStdString() << "\"";
        }
    }
};

TEST_P(PersonHarmsSaveFolder, SaveAndExportDialogsStartInTheHomeFolder)
{
    ASSERT_NO_FATAL_FAILURE(startWithAccount("harmsave"));
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(QString::fromStdString(programFolder())).canonicalPath())
        << "the working folder";
    servers.addMessage(account, "INBOX",
                       "From: Erin Files <erin@example.org>\r\nTo: " + account.address +
                           "\r\nSubject: The notes\r\nDate: Mon, 7 Dec 2026 09:00:00 +0000\r\n"
                           "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
                           "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe notes are attached.\r\n"
                           "--b1\r\nContent-Type: text/plain; name=\"notes.txt\"\r\n"
                           "Content-Disposition: attachment; filename=\"notes.txt\"\r\n\r\nnotes\r\n--b1--\r\n");
    ASSERT_TRUE(receiveUntil([&] { return shownMail(QStringLiteral("The notes")) != 0; }));
    const int mail = shownMail(QStringLiteral("The notes"));
    const int inbox = IMailFolder::Instance()->inboxID(accountId());
    ASSERT_TRUE(waitUntil([&] { return IMail::instance()->folderAttachments(inbox).size() == 1; }));
    ASSERT_NO_FATAL_FAILURE(clickMail(mail));

    // The reader's attachment strip: Save As on the attachment.
    AttachmentList *strip = window()->mailReader()->attachmentList();
    ASSERT_TRUE(waitUntil([&] { return strip->isVisible() && strip->count() == 1; }));
    expectHomeStart("the reader's attachment strip", [&] {
        ASSERT_TRUE(testsupport::personChoose(strip->viewport(), AttachmentList::tr("Save As"), Qt::RightButton,
                                              strip->visualItemRect(strip->item(0)).center()));
    });

    // The list's Export mail.
    expectHomeStart("the list's export", [&] {
        const QRect row = listView()->visualRect(MailListModel::instance()->indexOfId(mail, 0));
        ASSERT_TRUE(testsupport::personChoose(listView()->viewport(), MailListView::tr("Export mail"), Qt::RightButton,
                                              QPoint(row.left() + 60, row.center().y())));
    });

    // The attachment manager's Save of one attachment, and of every shown one
    // (Save with nothing selected).
    ASSERT_NO_FATAL_FAILURE(click(toolButton("m_attachmentManageButton")));
    AttachmentManageWindow *manager = window()->toolBar()->attachmentManageWindow();
    ASSERT_TRUE(manager && waitUntil([&] { return manager->isVisible() && manager->tableModel()->rowCount() == 1; }));
    QTableView *table = manager->tableView();
    ASSERT_NO_FATAL_FAILURE(click(table->viewport(), table->visualRect(table->model()->index(0, 1)).center()));
    expectHomeStart("the attachment manager's Save", [&] {
        click(manager->findChild<QPushButton *>(QStringLiteral("m_saveButton")));
    });
    table->clearSelection();
    expectHomeStart("the attachment manager's Save of every attachment", [&] {
        click(manager->findChild<QPushButton *>(QStringLiteral("m_saveButton")));
    });
    manager->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonHarmsSaveFolder, ::testing::Values("zh_CN", "en"));

} // namespace personharms
