// What the person is told, from the main window, in Chinese and in English (on Xvfb, for
// the writer's web view): a draft whose sending was cut off after its transfer began says
// in the list that it may have been sent, and sending it again asks first; a delete that
// finds no deleted folder leaves the mail where it was and says so.
#include "ShellFakes.h"
#include "ShownAccountFixture.h"

#include "browse/MailFolder.h"
#include "browse/MailFolderModel.h"
#include "browse/MailList.h"
#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "compose/MailWriter.h"
#include "compose/MailWriterWindow.h"
#include "shell/MainWindow.h"
#include "shell/ToolBar.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/CMailInfo.h"
#include "kelvane/IMailList.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/UiLanguage.h"

#include "testsupport/EventLoop.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Both tests store their mail once and then loop over these rows. Each pass installs one language,
// builds a fresh main window over the same store, answers the dialog that a click brings up, and
// compares the shown text with the row's pieces. Since the store outlives a pass, no pass may
// change the mail: the question is answered with Cancel, and the delete has to leave the mail in
// its folder, or the next language would start from a different state.
struct Language {
    UiLanguage language;
    // Goes into the failure trace and the picture names, so the pictures of one language do not
    // replace those of the other.
    const char *suffix;
    const char *mark;     // the list's mark of a mail that may have been sent
    const char *question; // a piece of the question before sending it again
    const char *stayed;   // a piece of the notice of a delete that moved nothing
};

const Language kLanguages[] = {
    {UiLanguage::Chinese, "zh", "[可能已发出]", "可能已经送达", "封仍留在原处"},
    {UiLanguage::English, "en", "[May have been sent]", "may already have been delivered", "stayed where they were"},
};

class MailNoticeScreens : public ShownAccountFixture {
protected:
    void SetUp() override
    {
        // The writer's work folder lies in the test's folder.
        ::setenv("XDG_DATA_HOME", (m_dir.path() + "/data").c_str(), 1);
        // Runs after the variable is set, so whatever the base starts already sees the test's data
        // folder.
        ShownAccountFixture::SetUp();
        // A fatal assertion only leaves the function it stands in; the wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(startWithAccount("wang.fang@example.com"));
    }

    void TearDown() override
    {
        // The base is taken down while the variable still points into the test's folder, the
        // reverse of the order in SetUp.
        ShownAccountFixture::TearDown();
        ::unsetenv("XDG_DATA_HOME");
    }

    int folder(FOLDER_TYPE type) { return store->GetAccountSystemFolderID(static_cast<unsigned>(account), type); }

    // Header lines must be ASCII, so the subject travels as a base64 encoded word, while the body
    // carries it as plain UTF-8. "季度计划 Plan" is 17 bytes, giving 24 base64 characters and a word
    // of 36. Encoded words may not exceed 75 characters, so keep subjects within 45 bytes.
    int importHtmlMail(const std::string &subject, int folderId)
    {
        const std::string text = "From: wang.fang@example.com\r\nTo: li.lei@example.com\r\nSubject: =?UTF-8?B?" +
                                 QByteArray::fromStdString(subject).toBase64().toStdString() +
                                 "?=\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                 "<p>" + subject + "</p>\r\n";
        return importMail(text, folderId);
    }

    // The main window shown, and the folder clicked in its folder tree.
    void showFolder(MainWindow &window, int folderId)
    {
        window.resize(1100, 760);
        window.show();
        QApplication::processEvents();
        auto *tree = window.findChild<MailFolder *>();
        ASSERT_NE(tree, nullptr);
        // A row under a collapsed parent has no visual rectangle, and the click below needs one.
        tree->expandAll();
        // The search starts at the first top-level row and descends into children. It stops at the
        // first hit, so a size of 1 means found, not unique.
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), MailFolderModel::FolderIdRole,
                                                           folderId, 1, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(found[0]).center());
        // Callers look up rows right after this returns, so the list must have changed to the
        // folder first.
        ASSERT_TRUE(testsupport::waitUntil([&] { return IMailList::instance()->currentMailFolder() == folderId; }));
        QApplication::processEvents();
    }

};

using SendAtMostOnceScreens = MailNoticeScreens;
using MarkedFolderCommandsScreens = MailNoticeScreens;

} // namespace

TEST_F(SendAtMostOnceScreens, AMailThatMayHaveBeenSentSaysSoAndAsksBeforeItGoesAgain)
{
    const int draft = importHtmlMail("季度计划 Plan", folder(FOLDER_TYPE_DRAFTS));
    // Puts the draft straight into the state of an interrupted sending, without any transfer.
    ASSERT_TRUE(store->SetMailSendStatus(static_cast<unsigned>(draft), kSendSending));
    for (const Language &l : kLanguages) {
        SCOPED_TRACE(l.suffix);
        // Declared before the window, so it is in place while the window is built and is destroyed
        // after it.
        const UiTranslation translation(l.language);
        ASSERT_TRUE(translation.problem().isEmpty()) << translation.problem().toStdString();
        MainWindow window;
        ASSERT_NO_FATAL_FAILURE(showFolder(window, folder(FOLDER_TYPE_DRAFTS)));
        MailListView *view = window.mailList()->mailListView();
        const QModelIndex row = MailListModel::instance()->indexOfId(draft, MailListModel::SubjectSection);
        ASSERT_TRUE(row.isValid());
        EXPECT_TRUE(row.data().toString().startsWith(QString::fromUtf8(l.mark))) << row.data().toString().toStdString();
        view->setSelectedIds({draft});
        QTest::qWait(100);
        testsupport::shoot(&window, QStringLiteral("may-have-been-sent-list-%1").arg(QLatin1String(l.suffix)));

        // Opened as a person opens a draft, and sent.
        view->doubleClick(row);
        // 5 is the write type with which the list opens a draft.
        MailWriterWindow *writerWindow = MailWriterWindow::findOrCreateWindow(draft, 5);
        ASSERT_NE(writerWindow, nullptr);
        auto *writer = writerWindow->findChild<MailWriter *>();
        ASSERT_NE(writer, nullptr);
        // The body loads asynchronously; Send is pressed only once it is there.
        ASSERT_TRUE(testsupport::waitUntil([&] { return writer->isBodyLoaded(); }));
        QStringList texts;
        // Must exist before the click, because the dialog is answered while the click is still
        // being handled. Only a Messagebox adds its text, so another kind of dialog would fail the
        // count below.
        DialogAnswers answers([&](QDialog *dialog) {
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                texts << box->text();
            testsupport::shoot(dialog, QStringLiteral("may-have-been-sent-question-%1").arg(QLatin1String(l.suffix)));
            return int(QMessageBox::Cancel);
        });
        auto *send = writer->findChild<QPushButton *>(QStringLiteral("m_sendBtn"));
        ASSERT_NE(send, nullptr);
        QTest::mouseClick(send, Qt::LeftButton);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(l.question))) << texts[0].toStdString();
        // The unchanged status also lets the next language meet the same mark and question.
        EXPECT_EQ(store->sendStatus(static_cast<unsigned>(draft)), kSendSending) << "Cancel sends nothing";
        writerWindow->close();
        // Carries out deletions still queued after the close, so they do not reach into the next
        // pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(MarkedFolderCommandsScreens, ADeleteThatFindsNoDeletedFolderSaysTheMailStayed)
{
    const int inbox = folder(FOLDER_TYPE_INBOX);
    const int mail = importHtmlMail("会议纪要 Minutes", inbox);
    // Done before any window exists, so the folder tree is built without the deleted folder from
    // the start.
    ASSERT_EQ(store->deleteMailFolderTree(static_cast<unsigned>(folder(FOLDER_TYPE_DELETED))), 0);
    for (const Language &l : kLanguages) {
        SCOPED_TRACE(l.suffix);
        const UiTranslation translation(l.language);
        MainWindow window;
        ASSERT_NO_FATAL_FAILURE(showFolder(window, inbox));
        window.mailList()->mailListView()->setSelectedIds({mail});
        QTest::qWait(100);
        QStringList texts;
        DialogAnswers answers([&](QDialog *dialog) {
            if (auto *box = qobject_cast<Messagebox *>(dialog))
                texts << box->text();
            testsupport::shoot(dialog, QStringLiteral("delete-stayed-%1").arg(QLatin1String(l.suffix)));
            return int(QMessageBox::Ok);
        });
        auto *remove = window.toolBar()->findChild<QPushButton *>(QStringLiteral("m_deleteButton"));
        ASSERT_NE(remove, nullptr);
        QTest::mouseClick(remove, Qt::LeftButton);
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(l.stayed))) << texts[0].toStdString();
        // The store is asked rather than the list, since a row still shown would not prove where
        // the mail lies.
        unsigned where = 0;
        ASSERT_EQ(store->getFolderId(static_cast<unsigned>(mail), where), 0);
        EXPECT_EQ(static_cast<int>(where), inbox);
    }
}
