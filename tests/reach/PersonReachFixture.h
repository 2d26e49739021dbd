#pragma once
// The program as a person starts it, for the tests of the roads to its
// windows: started as main starts it (StartUp::Program) in a temporary
// program folder with private XDG folders, its first account added through
// the first-start dialog against the loopback Dovecot and SMTP sink, in the
// language of the test's parameter. Each window a test reaches is answered
// through the dialog and file-chooser seams and leaves a picture
// personreach-<step>-<language>.png.

#include "PersonAtTheWindow.h"
#include "ShellFakes.h"
#include "WalkthroughMails.h"

#include "browse/LeftNavigation.h"
#include "browse/MailFolder.h"
#include "browse/MailFolderModel.h"
#include "browse/MailList.h"
#include "browse/MailListModel.h"
#include "browse/MailListView.h"
#include "settings/NewAccountDlg.h"
#include "shell/MainWindow.h"
#include "services/ShellServices.h"
#include "shell/StartUp.h"
#include "shell/ToolBar.h"

#include "kelvane/IMail.h"
#include "kelvane/IMailFolder.h"
#include "kelvane/IMailList.h"

#include "basewidgets/ComboBox.h"
#include "basewidgets/Messagebox.h"

#include "base/ProgramFolder.h"

#include "testservers/TestServers.h"
#include "testsupport/EventLoop.h"
#include "testsupport/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

namespace personreach {

using testsupport::waitUntil;

// A top-level widget of class T (or whose class is named `className`) that
// is shown; null when none is.
template <class T> T *shownTopLevel(const char *className = nullptr)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible())
            continue;
        if (className && qstrcmp(widget->metaObject()->className(), className) != 0)
            continue;
        if (auto *found = qobject_cast<T *>(widget))
            return found;
    }
    return nullptr;
}

// Writes `bytes` into `path`, making its folders.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Folders under `root` that a system tree of its own (ORVANA_TEST_DRIVE_ROOT,
// set here) names removable sticks mounted at root/media/<name>, one per
// name (sdb1, sdc1, ...); the mount points, in that order.
inline QStringList standInSticks(const QString &root, const QStringList &names)
{
    QStringList sticks;
    QByteArray mounts;
    char disk = 'b';
    for (const QString &name : names) {
        const QString stick = root + QStringLiteral("/media/") + name;
        const QString sd = QStringLiteral("sd") + QLatin1Char(disk);
        const QString uuid = QStringLiteral("ABCD-12%1").arg(int(disk - 'a'), 2, 10, QLatin1Char('0'));
        QDir().mkpath(stick);
        writeFile(root + "/sys/block/" + sd + "/removable", "1\n");
        QDir().mkpath(root + "/sys/block/" + sd + "/" + sd + "1");
        QDir().mkpath(root + "/dev/disk/by-uuid");
        QFile::link(QStringLiteral("../../") + sd + "1", root + "/dev/disk/by-uuid/" + uuid);
        QString escaped = stick;
        escaped.replace(QLatin1Char(' '), QStringLiteral("\\040"));
        mounts += QByteArray::number(30 + int(disk - 'b')) + " 1 8:" + QByteArray::number(17 + 16 * (disk - 'b')) +
                  " / " + escaped.toUtf8() + " rw,nosuid - vfat /dev/" + sd.toUtf8() + "1 rw\n";
        sticks << stick;
        ++disk;
    }
    writeFile(root + "/proc/self/mountinfo", mounts);
    setenv("ORVANA_TEST_DRIVE_ROOT", root.toUtf8().constData(), 1);
    return sticks;
}

// Clicks a row of a list or tree view on its text, as a person would.
inline void clickRow(QAbstractItemView *view, const QModelIndex &index, Qt::MouseButton button = Qt::LeftButton)
{
    // A row the model holds but the view has not laid out yet (a mail that
    // has just come in, before the list heard of it) has no place on the
    // screen: a click computed from it would land on another row.
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->visualRect(index).isValid(); }))
        << "the view never laid the row out";
    view->scrollTo(index);
    QApplication::processEvents();
    const QRect rect = view->visualRect(index);
    const QPoint at(qMin(rect.left() + 60, view->viewport()->width() - 20), rect.center().y());
    ASSERT_TRUE(testsupport::personClick(view->viewport(), button, at));
}

class PersonReach : public ::testing::TestWithParam<const char *>, protected PersonAtTheWindow {
protected:
    void SetUp() override
    {
        UsePrivateFolders(temp.path());
        setenv("HOME", temp.path().c_str(), 1);
        setenv("ORVANA_EXTRA_CA_FILE", servers.caFile().c_str(), 1);
        setenv("ORVANA_LANG", GetParam(), 1);
        answerDialogs();
    }

    void TearDown() override
    {
        endProgram(program);
    }

    std::string programFolder() const { return temp.path() + "/program"; }

    // Starts the program with an account of the loopback servers (a new one
    // unless the test made `account` already), added through the first-start
    // dialog; the window then shows its inbox.
    void startWithAccount(const std::string &hint, bool pop3 = false)
    {
        m_pop3 = pop3;
        if (account.login.empty())
            account = servers.newAccount(hint, {}, true);
        walkthrough::createServiceFolders(servers, account);
        bool added = false;
        handlers[QStringLiteral("NewAccountDlg")] = [&](QDialog *d) {
            auto &dialog = *static_cast<NewAccountDlg *>(d);
            if (beforeFilling)
                beforeFilling(dialog);
            fillAccount(dialog);
            ASSERT_TRUE(testsupport::personClick(dialog.createButton()));
            added = waitUntil([&] { return dialog.resultCode() != -10; }, 30000);
            ASSERT_TRUE(testsupport::personClick(dialog.finishButton()));
        };
        ASSERT_TRUE(program.start({QStringLiteral("Orvana")}));
        handlers.erase(QStringLiteral("NewAccountDlg"));
        ASSERT_TRUE(added) << "the first account was not added";
        ASSERT_GT(accountId(), 0);
        if (!keepDefaultPlace)
            window()->setGeometry(0, 0, 1280, 860);
        const int inbox = IMailFolder::Instance()->inboxID(accountId());
        ASSERT_TRUE(waitUntil([&] { return IMailList::instance()->currentMailFolder() == inbox; }, 10000));
        // The offer of the new account's older mail waits for the server's
        // count; mail put on the server before that would count as older.
        ASSERT_TRUE(waitUntil([&] { return window()->pendingCollectFolders().isEmpty(); }, 30000))
            << "the older mail of the new account was never counted";
    }

    void fillAccount(NewAccountDlg &dialog)
    {
        dialog.addressEdit()->clear();
        dialog.passwordEdit()->clear();
        FillAccountByHand(dialog, {account.login, account.password,
                                   m_pop3 ? QStringLiteral("POP") : QStringLiteral("IMAP"), servers.host(),
                                   m_pop3 ? servers.pop3Port() : servers.imapPort(),
                                   outgoingPort ? outgoingPort : servers.smtpPort()});
    }

    void selectFolder(int folderId)
    {
        const QModelIndex row = MailFolderModel::instance()->folderIndex(folderId);
        ASSERT_TRUE(row.isValid()) << "folder " << folderId;
        clickRow(window()->leftNavigation()->mailFolder(), row);
        ASSERT_TRUE(waitUntil([&] { return IMailList::instance()->currentMailFolder() == folderId; }, 5000));
    }

    QString shotName(const char *step) const
    {
        return QStringLiteral("personreach-%1-%2").arg(QLatin1String(step), QLatin1String(GetParam()));
    }
    void shoot(QWidget *widget, const char *step)
    {
        testsupport::spin(200);
        testsupport::saveShot(widget->grab().toImage(), shotName(step));
    }

    testservers::TestServers &servers = testservers::TestServers::instance();
    testsupport::TempDir temp;
    testservers::Account account;
    StartUp::Program program;
    // What the test does in the first-start dialog before the account is
    // filled in there (the fields are emptied after it).
    std::function<void(NewAccountDlg &)> beforeFilling;
    // The window keeps the place the program chose for it (else the test
    // gives it 1280 by 860).
    bool keepDefaultPlace = false;
    // The outgoing port typed into the account (0: the SMTP sink's).
    int outgoingPort = 0;

private:
    bool m_pop3 = false;
};

} // namespace personreach
