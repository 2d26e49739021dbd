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

#include <QFileInfo>
#include <QListView>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include "testsupport/XKeyboard.h"

#include <cstdlib>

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
        if (edition && edition->state() != QProcess::NotRunning) {
            edition->kill();
            edition->waitForFinished(5000);
        }
        edition.reset();
        unsetenv("ORVANA_TEST_DRIVE_ROOT");
        PersonReach::TearDown();
    }

    QString editionLog() const
    {
        QFile file(stick + "/NimboYonder/log/OrvanaUDisk.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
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

    // The wizard's pages, answered as a person would.
    QStringList pages;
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
    QString status;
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
    EXPECT_EQ(pages, (QStringList{"agreement", "drive", "accounts", "copy"})) << boxTexts.join('|').toStdString();
    ASSERT_EQ(status, UDiskDloadCopyFile::tr("install finish"));
    ASSERT_TRUE(QFileInfo(stick + "/NimboYonder.sh").isFile());
    ASSERT_TRUE(QFileInfo(stick + "/NimboYonder/OrvanaUDisk").isFile());

    // The person quits the client and starts the edition from the disk.
    program.finish();
    XKeyboard keys;
    ASSERT_NE(keys.display(), nullptr) << "no X display";
    const QString home = QString::fromStdString(temp.path()) + QStringLiteral("/edition-home");
    for (const char *sub : {"runtime", "config", "data", "cache"})
        QDir().mkpath(home + "/" + sub);
    QFile::setPermissions(home + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    edition = std::make_unique<QProcess>();
    edition->setProcessEnvironment(env);
    edition->setProcessChannelMode(QProcess::ForwardedChannels);
    edition->start(QStringLiteral("sh"), {stick + "/NimboYonder.sh"});
    ASSERT_TRUE(edition->waitForStarted(10000));

    // Its road: the password of the disk's first account.
    const QString name = QString::fromStdString(account.address);
    ASSERT_TRUE(waitUntil([&] { return editionLog().contains("account name is " + name); }))
        << "the edition never asked for the password";
    bool loggedIn = false;
    for (int attempt = 0; attempt < 2 && !loggedIn && edition->state() == QProcess::Running; ++attempt) {
        testsupport::spin(1500); // the dialog maps and takes the keyboard
        typeInto(keys, kPassword);
        loggedIn = waitUntil([&] { return editionLog().contains("log module configure OK"); }, 20000);
    }
    EXPECT_TRUE(loggedIn) << "the edition did not log in; its log:\n" << editionLog().right(2000).toStdString();
    if (loggedIn) {
        testsupport::spin(1500);
        testsupport::saveShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), shotName("udisk-edition"));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PersonReachUDisk, ::testing::Values("zh_CN", "en"));

} // namespace personreach
