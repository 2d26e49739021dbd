/*
 * Drives the target window and the progress window as a user would, with the scripted 7z and one
 * volume whose free space the test chooses. Pressing the start button opens a further dialog and
 * returns only when that is closed, so the hook that answers it must be set before the click. The
 * hook copies the texts it wants to check before it calls done(). Free space and the 7z script
 * have to be set before the window or backup that uses them.
 */
#include "HollinWindowFixture.h"

#include "RemovalFile.h"
#include "SelectPathDlg.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/UiLanguage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

using hollintest::HollinWindowTest;
using hollintest::readFile;
using hollintest::screenshot;

namespace {

TEST_F(HollinWindowTest, TargetWindowShowsNeedAndProposesTheRemovableVolume)
{
    SelectPathDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.findChild<QLabel *>("m_pTipLab")->text(),
              SelectPathDlg::tr("need capacity") + GetHumanSize(neededCapacity()));
    // The volume is proposed although the fixture leaves its free space at 0: lack of space
    // matters only when the backup is started.
    EXPECT_EQ(dlg.findChild<QLineEdit *>("m_pLineEdit")->text(), target);
    EXPECT_TRUE(dlg.findChild<QLineEdit *>("m_pLineEdit")->isReadOnly());
    EXPECT_FALSE(dlg.findChild<QWidget *>("bottomWidget")->isVisible());
    EXPECT_TRUE(screenshot(dlg, "SelectPathDlg"));
}

TEST_F(HollinWindowTest, TooLittleSpaceKeepsTheWindowOpen)
{
    // One byte short; together with the test of exactly enough space this fixes the limit: a
    // backup may start when free space equals the need.
    free = neededCapacity() - 1;  // the volume list is read when the window is made
    SelectPathDlg dlg;
    dlg.show();
    QString shown;
    // For another kind of dialog shown stays empty, so the comparison after the click fails;
    // done() is called in either case, or the click would not return.
    SetDialogHook([&](QDialog *d) {
        if (auto *box = qobject_cast<Messagebox *>(d))
            shown = box->text();
        d->done(QMessageBox::Ok);
    });
    QTest::mouseClick(dlg.findChild<QPushButton *>("m_pRemovalBtn"), Qt::LeftButton);
    EXPECT_EQ(shown, SelectPathDlg::tr("need larger"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(hollintest::readFile(calls).isEmpty());  // nothing packed
}

TEST_F(HollinWindowTest, EnoughSpaceRunsTheBackupAndStartsTheClient)
{
    free = neededCapacity();  // exactly enough
    SelectPathDlg dlg;
    dlg.show();
    QString finishText;
    SetDialogHook([&](QDialog *d) {
        auto *progress = qobject_cast<RemovalFile *>(d);
        // An unexpected dialog is recorded as a failure and closed, so that the test ends instead
        // of waiting inside it.
        if (!progress) {
            ADD_FAILURE() << "unexpected " << d->metaObject()->className();
            d->done(0);
            return;
        }
        // qWaitFor keeps the event loop running, which lets the progress reports reach the window
        // while the hook holds it.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return progress->findChild<QLabel *>("m_pProgressLab")->text() == "100%"; },
            testsupport::kHangLimitMs));
        // The Cancel button must read "finish" by the time 100% is shown, so its text is taken
        // before the dialog closes.
        finishText = progress->button(QMessageBox::Cancel)->text();
        d->done(QMessageBox::Cancel);
    });
    QTest::mouseClick(dlg.findChild<QPushButton *>("m_pRemovalBtn"), Qt::LeftButton);
    EXPECT_EQ(finishText, RemovalFile::tr("finish"));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(readFile(target + "/NimboMail_backup.run"), QByteArray("SFXxxxx"));
    EXPECT_TRUE(clientStarted());
}

TEST_F(HollinWindowTest, FailedBackupSaysSoAndStillStartsTheClient)
{
    fake7z(2);
    // More than enough space, so the failure comes from 7z and not from the space check.
    free = neededCapacity() + 1;
    SelectPathDlg dlg;
    dlg.show();
    QString status;
    QString percent;
    SetDialogHook([&](QDialog *d) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return d->findChild<QLabel *>("m_pGressLab")->text().startsWith(RemovalFile::tr("backup failed: ")); },
            testsupport::kHangLimitMs));
        status = d->findChild<QLabel *>("m_pGressLab")->text();
        percent = d->findChild<QLabel *>("m_pProgressLab")->text();
        d->done(QMessageBox::Cancel);
    });
    QTest::mouseClick(dlg.findChild<QPushButton *>("m_pRemovalBtn"), Qt::LeftButton);
    EXPECT_TRUE(status.startsWith(RemovalFile::tr("backup failed: "))) << status.toStdString();
    // The first 7z call already fails, so the progress stays at its first value and never reaches
    // 21.
    EXPECT_EQ(percent, "5%");
    EXPECT_TRUE(targetFiles().isEmpty());
    EXPECT_TRUE(clientStarted());
}

TEST_F(HollinWindowTest, ProgressWindowAtHalfWay)
{
    fake7z(0, "exec sleep 30\n");  // stays at the first folder until the window closes
    RemovalFile progress(target);
    progress.show();
    // Called by name through the meta-object. The window lives in this thread, so the slot runs at
    // once and its labels can be read on the next line.
    QMetaObject::invokeMethod(&progress, "slotNotify", Q_ARG(int, 53));
    EXPECT_EQ(progress.findChild<QLabel *>("m_pProgressLab")->text(), "53%");
    EXPECT_EQ(progress.findChild<QProgressBar *>("m_pProgressBar")->value(), 53);
    EXPECT_EQ(progress.findChild<QLabel *>("m_pGressLab")->text(), RemovalFile::tr("ready now:") + target);
    EXPECT_TRUE(screenshot(progress, "RemovalFile"));
}

// The program in its shipped language, as it starts (the choice itself is
// the client's and is tested there).
class TranslationsHollin : public HollinWindowTest {};

TEST_F(TranslationsHollin, ChineseWindowAsTheProgramShowsIt)
{
    initHollinTranslations();
    // tr() looks a text up when it is called, so the translation must be in place before the
    // window is built, and stay until the checks are done.
    const UiTranslation translation(UiLanguage::Chinese);
    ASSERT_TRUE(translation.problem().isEmpty()) << translation.problem().toStdString();
    SelectPathDlg dlg;
    dlg.show();
    // Compared with literal Chinese rather than tr(), which would also match if a translation were
    // missing.
    EXPECT_EQ(dlg.findChild<QPushButton *>("m_pSelectBtn")->text(), QString::fromUtf8("更改路径"));
    EXPECT_EQ(dlg.findChild<QPushButton *>("m_pRemovalBtn")->text(), QString::fromUtf8("开始迁移"));
    EXPECT_EQ(dlg.findChild<QLabel *>("m_pTipLab")->text(),
              QString::fromUtf8("所需空间：") + GetHumanSize(neededCapacity()));
    // Two or more Latin letters in a row are taken for untranslated text. m_pTipLab is left out,
    // since it ends with the output of GetHumanSize and was compared in full above.
    const QRegularExpression englishWord(QStringLiteral("[A-Za-z]{2,}"));
    for (const QLabel *label : dlg.findChildren<QLabel *>()) {
        if (label->isVisible() && label->objectName() != QLatin1String("m_pTipLab")) {
            EXPECT_FALSE(label->text().contains(englishWord)) << label->text().toStdString();
        }
    }
    EXPECT_TRUE(screenshot(dlg, "hollin-zh"));
}

} // namespace
