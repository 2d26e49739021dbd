// Where the program keeps its files, whoever starts it from wherever: both
// editions, started by exec from a working folder that is not their own and
// with a home of their own (its XDG folders elsewhere), make their program
// folder their working folder and create and open the mail database and the
// address book there, beside "storage", writing nothing into the home; a
// program folder an earlier build left with mail in it opens with its mail.
// The file choosers start in the home all the same.
#include "BenchSupport.h"
#include "ProgramProcessSuite.h"
#include "StoreCount.h"

#include "kelvane/CCMIStorage.h"
#include "mail/imaillist/CDBMailList.h"
#include "store/CTamsin.h"

#include "basewidgets/FileChooser.h"

#include "testsupport/TempDir.h"

#include "testsupport/XKeyboard.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Every file and folder below `folder`, hidden ones too.
QStringList everythingIn(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// The folder the process `pid` works in.
QString workingFolderOf(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
}

class ProgramFolderFiles : public ProgramProcessSuite<::testing::TestWithParam<const char *>> {
protected:
    void SetUp() override
    {
        const QString root = QString::fromStdString(m_root.path());
        m_program = root + "/program folder";
        m_home = root + "/home";
        m_elsewhere = root + "/started from here";
        for (const QString &folder : {m_program, m_home, m_elsewhere})
            ASSERT_TRUE(QDir().mkpath(folder));
        if (!setUpPrograms(m_program, {QStringLiteral(ORVANA_BIN_DIR "/") + GetParam()},
                           ProgramPlaces{m_home, root + "/xdg", m_elsewhere}, false))
            return;
        // The edition logs in by itself on a computer it remembers (its
        // program folder lies on no removable disk: "0").
        ASSERT_TRUE(RememberComputer(root + "/xdg", "0"));
        m_keys = std::make_unique<XKeyboard>(XvfbServer::display().toLatin1().constData());
        ASSERT_NE(m_keys->display(), nullptr);
    }

    void TearDown() override
    {
        ProgramProcessSuite::TearDown();
        m_keys.reset();
    }

    QString program() const { return QString::fromLatin1(GetParam()); }
    QString log() const { return m_runs->log(program()); }

    // The program started and its main window up (the edition's automatic
    // login answered with Return, as a person would).
    QProcess *startToTheWindow()
    {
        return ProgramProcessSuite::startToTheWindow(program(), [this] { m_keys->press(XK_Return); });
    }

    // Both databases opened or created ("opened", "created") in the program
    // folder, as the log says and the folder shows.
    void expectDatabasesInTheProgramFolder(const char *mails, const char *addresses)
    {
        const std::pair<const char *, const char *> lines[] = {{"mail database %1: %2/tamsin.fdb", mails},
                                                               {"address book %1: %2/mailABDb.fdb", addresses}};
        for (const auto &[line, how] : lines) {
            const QString expected = QString::fromLatin1(line).arg(QLatin1String(how), m_program);
            EXPECT_TRUE(m_runs->waitForLog(program(), expected)) << expected.toStdString() << "\n"
                                                                  << log().toStdString();
        }
        EXPECT_TRUE(QFileInfo(m_program + "/tamsin.fdb").isFile());
        EXPECT_TRUE(QFileInfo(m_program + "/mailABDb.fdb").isFile());
    }

    testsupport::TempDir m_root;
    QString m_program;
    QString m_home;
    QString m_elsewhere;
    std::unique_ptr<XKeyboard> m_keys;
};

} // namespace

TEST_P(ProgramFolderFiles, StartedFromElsewhereItKeepsItsFilesInItsOwnFolder)
{
    ASSERT_TRUE(SeedUnreachableAccount(m_program));
    QProcess *run = startToTheWindow();
    ASSERT_EQ(run->state(), QProcess::Running);

    EXPECT_EQ(workingFolderOf(run->processId()), m_program);
    expectDatabasesInTheProgramFolder("created", "created");
    EXPECT_EQ(everythingIn(m_home), QStringList()) << "written into the home";
    EXPECT_EQ(everythingIn(m_elsewhere), QStringList()) << "written into the folder it was started from";

    // A mail file named relative to the folder a second start was started
    // from is found there by the first.
    QFile mail(m_elsewhere + "/a mail.eml");
    ASSERT_TRUE(mail.open(QIODevice::WriteOnly));
    mail.write("From: a@example.com\r\nSubject: handed over\r\n\r\ntext\r\n");
    mail.close();
    QProcess *second = m_runs->start(program(), {QStringLiteral("a mail.eml")});
    ASSERT_TRUE(second->waitForFinished(testsupport::kHangLimitMs));
    EXPECT_TRUE(m_runs->waitForLog(program(), "a second start hands over " + mail.fileName())) << log().toStdString();
    EXPECT_FALSE(log().contains("does not exist")) << log().toStdString();
}

TEST_P(ProgramFolderFiles, AFolderOfAnEarlierBuildOpensWithItsMail)
{
    // The program folder as an earlier build left it: its store with an
    // IMAP account of 120 mails, and the account in its configuration.
    const unsigned kMails = 120;
    {
        const QString before = QDir::currentPath();
        std::string dir = m_program.toStdString();
        ASSERT_TRUE(EnterBenchFolder(dir, nullptr));
        ASSERT_TRUE(CTamsin::getInstance()->openDataBase());
        const std::string address = "earlier@example.com";
        const int account = CCMIStorage::getInstance()->addAccountFolder(address, PROTOCOL_IMAP);
        const int inbox = CCMIStorage::getInstance()->GetAccountSystemFolderID(static_cast<unsigned>(account),
                                                                              FOLDER_TYPE_INBOX);
        ASSERT_GT(inbox, 0);
        SeedBenchMails(static_cast<unsigned>(inbox), kMails, 200);
        CDBMailList::PrepareListIndex();
        CTamsin::getInstance()->closeDataBase();
        SetProgramFolder(std::string());
        QDir::setCurrent(before);

        ASSERT_TRUE(SeedUnreachableAccount(m_program, address, "IMAP", account));
    }

    QProcess *run = startToTheWindow();
    ASSERT_EQ(run->state(), QProcess::Running);
    // (That build's folder has no address book yet.)
    expectDatabasesInTheProgramFolder("opened", "created");
    // The mail list paints its first rows: the inbox of the earlier store
    // (an empty store has none to paint).
    EXPECT_TRUE(m_runs->waitForLog(program(), " list ")) << log().toStdString();
    EXPECT_EQ(everythingIn(m_home), QStringList()) << "written into the home";

    // Its mail is all there while it runs (another reader of the store).
    EXPECT_EQ(CountInStore(m_program + "/tamsin.fdb", "SELECT COUNT(*) FROM CMailInfo"),
              static_cast<std::int64_t>(kMails));
}

INSTANTIATE_TEST_SUITE_P(Editions, ProgramFolderFiles, ::testing::Values("Orvana", "OrvanaUDisk"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

// A chooser given no folder, or only a file name, starts in the home folder,
// whatever the working folder is (the program's own folder): the real file
// dialog, and what a test seam is asked.
TEST(ProgramFolderFilesChoosers, AChooserGivenNoFolderStartsInTheHome)
{
    testsupport::TempDir root;
    const QString home = QString::fromStdString(root.path()) + "/home";
    const QString program = QString::fromStdString(root.path()) + "/program";
    QDir().mkpath(home);
    QDir().mkpath(program);
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldFolder = QDir::currentPath();
    qputenv("HOME", home.toUtf8());
    QDir::setCurrent(program);

    // The dialog itself, as a person gets it.
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (dialog && dialog->isVisible()) {
                shown = dialog->directory().absolutePath();
                dialog->reject();
            }
        }
    });
    poll.start(20);
    EXPECT_TRUE(ChooseSaveFileName(nullptr, QStringLiteral("Save")).isEmpty());
    poll.stop();
    EXPECT_EQ(shown, home);

    // What each chooser asks with.
    const struct {
        QString given;
        QString asked;
    } cases[] = {
        {QString(), home},
        {QStringLiteral("notes.txt"), home + "/notes.txt"},
        {QStringLiteral("Downloads/"), home + "/Downloads"},
        {program + "/kept.txt", program + "/kept.txt"},
    };
    QStringList asked;
    SetFileChooserHook([&](const FileChooserRequest &request) {
        asked << request.path;
        return QStringList();
    });
    for (const auto &c : cases) {
        asked.clear();
        ChooseSaveFileName(nullptr, QString(), c.given);
        ChooseOpenFileName(nullptr, QString(), c.given);
        ChooseOpenFileNames(nullptr, QString(), c.given);
        ChooseDirectory(nullptr, QString(), c.given);
        EXPECT_EQ(asked, (QStringList{c.asked, c.asked, c.asked, c.asked})) << c.given.toStdString();
    }
    SetFileChooserHook(FileChooserHook());

    QDir::setCurrent(oldFolder);
    qputenv("HOME", oldHome);
}
