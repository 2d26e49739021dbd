// The USB-disk edition as a process on an Xvfb of the suite's own, its
// program folder on a volume that a fake system tree (mount table, sysfs,
// /dev/disk; ORVANA_TEST_DRIVE_ROOT) names a removable stick: when the stick
// leaves the mount table, the program closes its open writer without a
// question and ends with 0.
#include "ProgramProcessSuite.h"
#include "UDiskFakeTree.h"

#include <QFile>
#include <QProcess>

#include "testsupport/XKeyboard.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class UDiskEditionEndToEnd : public ProgramProcessSuite<> {
protected:
    void SetUp() override
    {
        m_folder = QString::fromStdString(m_tree.stick);
        if (!setUpPrograms(m_folder, {QStringLiteral(ORVANA_BIN_DIR "/OrvanaUDisk")}))
            return;
        // This computer is remembered for the stick, whose volume UUID
        // "ABCD-1234" gives the serial number 0xABCD1234.
        ASSERT_TRUE(RememberComputer(m_folder, "2882343476"));
        m_keys = std::make_unique<XKeyboard>(XvfbServer::display().toLatin1().constData());
        ASSERT_NE(m_keys->display(), nullptr);
    }

    void TearDown() override
    {
        ProgramProcessSuite::TearDown();
        m_keys.reset();
    }

    QString log() const { return m_runs->log(QStringLiteral("OrvanaUDisk")); }

    FakeTree m_tree;
    QString m_folder;
    std::unique_ptr<XKeyboard> m_keys;
};

} // namespace

TEST_F(UDiskEditionEndToEnd, RemovingTheProgramsDiskEndsItWithZeroWhileAWriterIsOpen)
{
    // An empty file is no mail: a new mail opens, carrying it.
    const QString notes = m_folder + "/notes.txt";
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The writer's body is a WebEngine view: software rendering, and no
    // Chromium sandbox as root (Chromium refuses that).
    const struct {
        const char *name;
        QByteArray value;
    } environment[] = {{"ORVANA_TEST_DRIVE_ROOT", QByteArray::fromStdString(m_tree.root.path())},
                       {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"},
                       {"QTWEBENGINE_DISABLE_SANDBOX", geteuid() == 0 ? "1" : ""}};
    for (const auto &e : environment)
        qputenv(e.name, e.value);
    QProcess *edition =
        startToTheWindow(QStringLiteral("OrvanaUDisk"), [this] { m_keys->press(XK_Return); }, {notes});
    for (const auto &e : environment)
        qunsetenv(e.name);
    ASSERT_EQ(edition->state(), QProcess::Running) << log().toStdString();
    ASSERT_TRUE(m_runs->waitForLog(QStringLiteral("OrvanaUDisk"), QStringLiteral("is no mail: a new mail carries it")))
        << log().toStdString();
    EXPECT_FALSE(edition->waitForFinished(1500)) << "it runs while its disk is there";

    m_tree.drop("sdb1");
    ASSERT_TRUE(edition->waitForFinished(testsupport::kHangLimitMs)) << log().toStdString();
    EXPECT_EQ(edition->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(edition->exitCode(), 0);
}
