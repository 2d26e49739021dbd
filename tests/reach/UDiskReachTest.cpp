// The USB-disk road as a person walks it with the demo configuration: the
// program folder names the account's domain the service's own (as
// scripts/demo-servers.sh writes it), "export udisk" on the setting page
// runs the wizard onto a folder that a system tree of its own names a
// removable stick (ORVANA_TEST_DRIVE_ROOT, as the demo's stand-in disk), and
// the USB-disk edition started from the disk's launcher logs in with the
// account's password against the loopback Dovecot.
#include "PersonReachFixture.h"

#include "udisk/UDiskDloadCopyFile.h"
#include "udisk/UDiskDriverDelegate.h"
#include "udisk/UDiskSelectListModel.h"

#include "BackupWorker.h"
#include "StoreCount.h"

#include <QFileInfo>
#include <QListView>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include "testsupport/XKeyboard.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace personreach {

namespace {

const char kPassword[] = "udiskpass1";

// Presses the keys of `text` (lower-case letters and digits), Return after it.
void typeInto(XKeyboard &keys, const char *text)
{
    keys.press(XK_a, true); // what an earlier attempt left is replaced
    for (const char *c = text; *c; ++c)
        keys.press(XStringToKeysym(std::string(1, *c).c_str()));
    keys.press(XK_Return);
}

} // namespace

class PersonReachUDisk : public PersonReach {
protected:
    void SetUp() override
    {
        PersonReach::SetUp();
        driveRoot = QString::fromStdString(temp.path()) + QStringLiteral("/drives");
        stick = standInSticks(driveRoot, {QStringLiteral("demo stick")}).value(0);

        // The demo configuration of the program folder, and what a build
        // puts in its "plug-in" folder for the disk.
        const QString program = QString::fromStdString(programFolder());
        writeFile(program + "/config/serverconfig.ini", "[General]\nservicedomain=example.test\n");
        for (const char *file : {"OrvanaUDisk", "NimboYonder.sh"}) {
            const QString target = program + "/plug-in/" + file;
            QDir().mkpath(program + "/plug-in");
            ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANA_BIN_DIR "/plug-in/") + file, target)) << file;
        }
    }

    void TearDown() override
    {
        stopEdition();
        unsetenv("ORVANA_TEST_DRIVE_ROOT");
        PersonReach::TearDown();
    }

    QString editionLog() const
    {
        QFile file(stick + "/NimboYonder/log/OrvanaUDisk.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // "export udisk" on the setting page, its pages answered as a person
    // would; the texts of the pages seen, in order, and the last status.
    void exportUDisk(QStringList &pages, QString &status)
    {
        handlers[QStringLiteral("UDiskInstallWget")] = [&](QDialog *page) {
            pages << QStringLiteral("agreement");
            shoot(page, "udisk-agreement");
            ASSERT_TRUE(testsupport::personClick(page->findChild<QPushButton *>(QStringLiteral("m_pNextStepBtn"))));
        };
        handlers[QStringLiteral("DetectionDevicesWget")] = [&](QDialog *page) {
            pages << QStringLiteral("drive");
            shoot(page, "udisk-drive");
            // The stand-in disk's tile ends its name with the stick's own folder;
            // a mount point too long for the tile is shortened in its middle.
            auto *list = page->findChild<QListView *>(QStringLiteral("m_pListView"));
            ASSERT_TRUE(list && list->model() && list->model()->rowCount() > 0);
            const QString name = list->model()->index(0, 0).data(UDiskSelectListModel::NameRole).toString();
            EXPECT_TRUE(name.endsWith(QStringLiteral("demo stick)"))) << name.toStdString();
            EXPECT_TRUE(UDiskDriverDelegate::nameLines(name).lines.value(1).endsWith(QStringLiteral("stick)")))
                << name.toStdString();
            auto *next = page->findChild<QPushButton *>(QStringLiteral("m_pNextStepBtn"));
            ASSERT_TRUE(next->isEnabled()) << "the stand-in disk is not listed";
            ASSERT_TRUE(testsupport::personClick(next));
        };
        handlers[QStringLiteral("UDiskSelectUserList")] = [&](QDialog *page) {
            pages << QStringLiteral("accounts");
            shoot(page, "udisk-accounts");
            ASSERT_TRUE(testsupport::personClick(page->findChild<QPushButton *>(QStringLiteral("m_pInstallBtn"))));
        };
        handlers[QStringLiteral("UDiskDloadCopyFile")] = [&](QDialog *page) {
            pages << QStringLiteral("copy");
            auto *label = page->findChild<QLabel *>(QStringLiteral("m_pGressLab"));
            const QString finished = UDiskDloadCopyFile::tr("install finish");
            waitUntil([&] { return label->text() == finished || label->text() == UDiskDloadCopyFile::tr("install failed"); },
                      120000);
            status = label->text();
            shoot(page, "udisk-copied");
            // Its last button reads "finish".
            ASSERT_TRUE(testsupport::personClick(static_cast<Dialog *>(page)->button(QMessageBox::Cancel)));
        };
        ASSERT_NO_FATAL_FAILURE(clickTab("settingTab"));
        ASSERT_NO_FATAL_FAILURE(clickTool("m_pExportUDisk"));
    }

    // A home of its own for the edition, its XDG folders inside it.
    QString newHome(const char *name) const
    {
        const QString home = QString::fromStdString(temp.path()) + QLatin1Char('/') + QLatin1String(name);
        for (const char *sub : {"runtime", "config", "data", "cache"})
            QDir().mkpath(home + "/" + sub);
        QFile::setPermissions(home + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return home;
    }

    // The edition started from the disk's launcher as a person starts it
    // (with `home` and its XDG folders, or the desktop's own when empty),
    // and logged in with the account's password; false when it did not get
    // to its window. The launcher itself must see to Chromium's sandbox
    // when it runs as root: the test's own setting is not handed on.
    bool startEdition(const QString &home)
    {
        XKeyboard keys;
        EXPECT_NE(keys.display(), nullptr) << "no X display";
        if (!keys.display())
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("QTWEBENGINE_DISABLE_SANDBOX");
        if (!home.isEmpty()) {
            env.insert("HOME", home);
            env.insert("XDG_RUNTIME_DIR", home + "/runtime");
            env.insert("XDG_CONFIG_HOME", home + "/config");
            env.insert("XDG_DATA_HOME", home + "/data");
            env.insert("XDG_CACHE_HOME", home + "/cache");
        }
        QFile::remove(stick + "/NimboYonder/log/OrvanaUDisk.log");
        edition = std::make_unique<QProcess>();
        edition->setProcessEnvironment(env);
        edition->setProcessChannelMode(QProcess::ForwardedChannels);
        edition->start(QStringLiteral("sh"), {stick + "/NimboYonder.sh"});
        EXPECT_TRUE(edition->waitForStarted(10000));

        // Its road: the password of the disk's first account.
        const QString name = QString::fromStdString(account.address);
        const bool asked = waitUntil([&] { return editionLog().contains("account name is " + name); });
        EXPECT_TRUE(asked) << "the edition never asked for the password; its log:\n"
                           << editionLog().right(2000).toStdString();
        bool loggedIn = false;
        for (int attempt = 0; asked && attempt < 2 && !loggedIn && edition->state() == QProcess::Running; ++attempt) {
            testsupport::spin(1500); // the dialog maps and takes the keyboard
            typeInto(keys, kPassword);
            loggedIn = waitUntil([&] { return editionLog().contains("log module configure OK"); }, 20000);
        }
        EXPECT_TRUE(loggedIn) << "the edition did not log in; its log:\n" << editionLog().right(2000).toStdString();
        return loggedIn;
    }

    // The X screen with the edition's window, once it draws something (its
    // window maps a while after its log line), saved as `step`.
    void shootScreen(const char *step)
    {
        testsupport::spin(1500);
        QImage screen;
        waitUntil([&] {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return !testsupport::holdsOneColour(screen);
        });
        testsupport::saveShot(screen, shotName(step));
    }

    void stopEdition()
    {
        if (edition && edition->state() != QProcess::NotRunning) {
            edition->kill();
            edition->waitForFinished(5000);
        }
        edition.reset();
    }

    QString stick;
    QString driveRoot;
    std::unique_ptr<QProcess> edition;
};

TEST_P(PersonReachUDisk, ExportUDiskInstallsOntoTheStandInDiskAndTheEditionLogsIn)
{
    account = servers.newAccount("udisk", kPassword, true);
    ASSERT_NO_FATAL_FAILURE(startWithAccount("udisk"));
    // Only an account with mail goes onto a disk.
    servers.addMessage(account, "INBOX",
                       "From: Frank <frank@example.org>\r\nTo: " + account.address +
                           "\r\nSubject: Take me along\r\nDate: Wed, 4 Jun 2025 08:00:00 +0000\r\n"
                           "Message-ID: <along@example.org>\r\n\r\nOn the stick too.\r\n");
    ASSERT_TRUE(receiveUntil([&] { return shownMail(QStringLiteral("Take me along")) != 0; }));

    QStringList pages;
    QString status;
    ASSERT_NO_FATAL_FAILURE(exportUDisk(pages, status));
    EXPECT_EQ(pages, (QStringList{"agreement", "drive", "accounts", "copy"})) << boxTexts.join('|').toStdString();
    ASSERT_EQ(status, UDiskDloadCopyFile::tr("install finish"));
    ASSERT_TRUE(QFileInfo(stick + "/NimboYonder.sh").isFile());
    ASSERT_TRUE(QFileInfo(stick + "/NimboYonder/OrvanaUDisk").isFile());

    // The person quits the client and starts the edition from the disk.
    program.finish();
    if (startEdition(newHome("edition-home")))
        shootScreen("udisk-edition");
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonReachUDisk, ::testing::Values("zh_CN", "en"));

// The mail goes along: an account of a few hundred mails exported onto the
// stand-in stick; the edition started from the stick shows the same mails,
// from the stick's own store, under another home (another computer) and
// under the desktop's own home (this computer), where the desktop's store
// keeps every mail it had; the backup file of the desktop's program folder
// holds both databases with the same mails.
class UDiskCarriesTheMail : public PersonReachUDisk {
protected:
    // The number `sql` counts in the store `file` ("-1" when unreadable).
    static std::int64_t count(const QString &file, const std::string &sql)
    {
        return CountInStore(file, sql.c_str());
    }

    // The database files in `folder` (a home that must hold none; the
    // test's program folder and stick lie in folders of the desktop's home).
    static QStringList databasesIn(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.fdb*")}, QDir::Files | QDir::Hidden);
    }
};

TEST_P(UDiskCarriesTheMail, TheStickShowsTheSameMailsAndTheDesktopKeepsEveryMail)
{
    const std::int64_t kMails = 300;
    const QString folder = QString::fromStdString(programFolder());
    const QString desktopStore = folder + "/tamsin.fdb";
    const QString stickStore = stick + "/NimboYonder/tamsin.fdb";

    account = servers.newAccount("carry", kPassword, true);
    ASSERT_NO_FATAL_FAILURE(startWithAccount("carry"));
    walkthrough::seed(servers, account, walkthrough::makeMailbox(9, std::time(nullptr), static_cast<int>(kMails)));
    const int inbox = IMailFolder::Instance()->inboxID(accountId());
    ASSERT_TRUE(receiveUntil([&] { return IMailList::instance()->totalMailNumber() == kMails; }))
        << IMailList::instance()->totalMailNumber() << " mails shown";
    const std::string inInbox = "SELECT COUNT(*) FROM CMailInfo WHERE uFolderID = " + std::to_string(inbox);
    const std::string all = "SELECT COUNT(*) FROM CMailInfo";
    // The desktop's store is in its program folder, the home holds none.
    const std::int64_t desktopMails = count(desktopStore, all);
    EXPECT_EQ(count(desktopStore, inInbox), kMails);
    EXPECT_GE(desktopMails, kMails);
    EXPECT_TRUE(QFileInfo(folder + "/mailABDb.fdb").isFile());
    EXPECT_EQ(databasesIn(QDir::homePath()), QStringList());

    QStringList pages;
    QString status;
    ASSERT_NO_FATAL_FAILURE(exportUDisk(pages, status));
    ASSERT_EQ(status, UDiskDloadCopyFile::tr("install finish")) << boxTexts.join('|').toStdString();
    // The stick carries both databases.
    EXPECT_TRUE(QFileInfo(stickStore).isFile());
    EXPECT_TRUE(QFileInfo(stick + "/NimboYonder/mailABDb.fdb").isFile());
    EXPECT_EQ(count(stickStore, inInbox), kMails);

    program.finish();
    EXPECT_EQ(count(desktopStore, all), desktopMails) << "after the desktop quit";

    // Another computer: the edition from the stick under another home.
    const QString otherHome = newHome("other-computer");
    ASSERT_TRUE(startEdition(otherHome));
    EXPECT_TRUE(editionLog().contains("mail database opened: " + stickStore)) << editionLog().toStdString();
    EXPECT_EQ(count(stickStore, inInbox), kMails) << "the edition on another computer";
    shootScreen("udisk-carried");
    stopEdition();
    EXPECT_EQ(count(stickStore, inInbox), kMails) << "after the edition on another computer";
    EXPECT_EQ(databasesIn(otherHome), QStringList());

    // This computer: the edition under the desktop's own home.
    ASSERT_TRUE(startEdition(QString()));
    EXPECT_TRUE(editionLog().contains("mail database opened: " + stickStore)) << editionLog().toStdString();
    EXPECT_EQ(count(stickStore, inInbox), kMails) << "the edition on this computer";
    EXPECT_EQ(count(desktopStore, all), desktopMails) << "while the edition runs";
    shootScreen("udisk-carried-here");
    stopEdition();
    EXPECT_EQ(count(stickStore, inInbox), kMails) << "after the edition on this computer";
    EXPECT_EQ(count(desktopStore, all), desktopMails) << "after the edition";
    EXPECT_EQ(count(desktopStore, inInbox), kMails);
    EXPECT_EQ(databasesIn(QDir::homePath()), QStringList());

    // The backup of the desktop's program folder, as the backup program
    // makes it once the client has quit (without the edition's copy for the
    // disk, which only makes it larger), restored into a folder of its own.
    const BackupTools tools;
    if (!QFile::exists(tools.sevenZip) || !QFile::exists(tools.sfxModule))
        GTEST_SKIP() << "p7zip-full is not installed";
    QFile::remove(folder + "/plug-in/OrvanaUDisk");
    const QString target = QString::fromStdString(temp.path()) + "/backup target";
    const QString restored = QString::fromStdString(temp.path()) + "/restored";
    QDir().mkpath(target);
    std::atomic_bool cancel{false};
    const BackupResult backup = runBackupWorker(tools, folder, target, cancel);
    ASSERT_TRUE(backup.ok) << backup.error.toStdString();
    QProcess extract;
    extract.start(target + "/" + QLatin1String(kBackupFileName), {"-o" + restored, "-y"});
    ASSERT_TRUE(extract.waitForFinished(testsupport::kHangLimitMs));
    ASSERT_EQ(extract.exitCode(), 0);
    EXPECT_EQ(count(restored + "/tamsin.fdb", all), desktopMails) << "in the backup";
    EXPECT_EQ(count(restored + "/tamsin.fdb", inInbox), kMails) << "in the backup";
    EXPECT_EQ(count(desktopStore, all), desktopMails) << "after the backup";
    // Nothing of the backup's own work in the program folder or the restored one.
    EXPECT_FALSE(QFileInfo::exists(folder + "/backup"));
    EXPECT_FALSE(QFileInfo::exists(restored + "/backup"));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{kBackupFileName});
    EXPECT_TRUE(QFileInfo(restored + "/mailABDb.fdb").isFile());
    EXPECT_GE(count(restored + "/mailABDb.fdb", "SELECT COUNT(*) FROM sqlite_master"), 1) << "an address book";
}

INSTANTIATE_TEST_SUITE_P(Languages, UDiskCarriesTheMail, ::testing::Values("zh_CN", "en"));

} // namespace personreach
