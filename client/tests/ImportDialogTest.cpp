// The old-mail import dialog: Start and Stop, progress texts, the end of a
// run with its result box, over scripted import threads that post as the
// core's does, and one run of the core's own thread over a small profile.

#include "AccountDialogFixture.h"

#include "settings/ImportDialog.h"

#include "kelvane/ImportOldVersionMailThread.h"
#include "kelvane/NotifyCodes.h"

#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTranslator>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// An import thread whose run is the test's script.
class ScriptedImport : public ImportOldVersionMailThread {
public:
    // The script is taken by value and moved in, so each thread keeps its own copy. Whatever the
    // script captures by reference must outlive the run.
    explicit ScriptedImport(std::function<void()> script) : m_script(std::move(script)) {}

protected:
    // Runs on the import thread, so a script talks to the dialog only through notifications and
    // never touches its widgets.
    void run() override { m_script(); }

private:
    std::function<void()> m_script;
};

void post(int code, const QString &text)
{
    // The parameter is const, while ExecNotify is given the address of a modifiable QString. That
    // address is good only until post returns.
    QString copy = text;
    ExecNotify(kNotifyMail, code, &copy);
}

class ImportDialogTest : public AccountDialogFixture {
protected:
    void TearDown() override
    {
        // The factory is static and would otherwise carry over into the next test, along with
        // whatever its script captured.
        ImportDialog::setThreadFactory(nullptr);
        AccountDialogFixture::TearDown();
    }

    // Every thread the dialog makes runs `script`.
    void scripted(std::function<void()> script)
    {
        // Captured by value because the factory is called later, at Start, when this function's
        // parameter is gone.
        ImportDialog::setThreadFactory([script] { return new ScriptedImport(script); });
    }

    // Answers every box, recording "title|text".
    struct Boxes {
        Boxes()
            : answers([this](QDialog *d) {
                  // Dialogs of other types are answered with Ok too, but leave no entry in texts.
                  if (auto *box = qobject_cast<Messagebox *>(d))
                      texts << box->windowTitle() + "|" + box->text();
                  return int(QMessageBox::Ok);
              })
        {
        }
        // Declared before answers, whose callback writes to it, so it is built first and destroyed
        // last.
        QStringList texts;
        DialogAnswers answers;
    };
};

} // namespace

TEST_F(ImportDialogTest, StopBeforeAnyProgressEndsWithZeroAndNoBox)
{
    // Posts nothing and merely keeps the run going while Stop is clicked.
    scripted([] { QThread::msleep(200); });
    Boxes boxes;
    ImportDialog dialog;
    dialog.show();
    EXPECT_TRUE(dialog.startButton()->isEnabled());
    EXPECT_FALSE(dialog.stopButton()->isEnabled());
    dialog.startButton()->click();
    EXPECT_FALSE(dialog.startButton()->isEnabled());
    EXPECT_TRUE(dialog.stopButton()->isEnabled());
    dialog.stopButton()->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.importThread(), nullptr) << "the ended thread is released";
    EXPECT_TRUE(dialog.startButton()->isEnabled());
    // Runs the event loop for a moment, so that a box still queued would show up and be recorded.
    QTest::qWait(50);
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(ImportDialogTest, ProgressReplacesTheLabelAndTheEndShowsTheResult)
{
    // The two semaphores keep script and test in step: done tells that a text was posted, step
    // lets the script go on once the label was checked.
    QSemaphore step, done;
    scripted([&] {
        post(kImportProgress, "first");
        done.release();
        step.acquire();
        int mail = 3;
        // This payload is an int where progress carries a QString, so the dialog must look at the
        // code before it reads the pointer.
        ExecNotify(kNotifyMail, kMailBodyReady, &mail);
        ExecNotify(kNotifyMail, kImportProgress, nullptr);
        post(kImportProgress, "second");
        done.release();
        step.acquire();
        post(kImportFinished, "all done");
    });
    struct {
        QStringList texts;
    } boxes;
    bool hiddenWhenAsked = false;
    // Declared before the answers, whose callback reads its visibility, so it outlives them.
    ImportDialog dialog;
    dialog.show();
    // The box comes while the dialog is already hidden.
    DialogAnswers answers([&](QDialog *d) {
        hiddenWhenAsked = !dialog.isVisible();
        if (auto *box = qobject_cast<Messagebox *>(d))
            boxes.texts << box->windowTitle() + "|" + box->text();
        return int(QMessageBox::Ok);
    });
    dialog.startButton()->click();
    // Blocks this thread without running its event loop. ExecNotify must therefore return without
    // waiting for the dialog, or both sides would hang.
    done.acquire();
    ASSERT_TRUE(waitUntil([&] { return dialog.progressLabel()->text() == "first"; }));
    step.release();
    done.acquire();
    ASSERT_TRUE(waitUntil([&] { return dialog.progressLabel()->text() == "second"; }))
        << "code 12 and a null text changed nothing";
    step.release();
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }));
    // The title is the untranslated "tip", as no translator is installed here.
    EXPECT_EQ(boxes.texts, QStringList{"tip|all done"});
    EXPECT_TRUE(hiddenWhenAsked);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.importThread(), nullptr);
}

// The finish text is handled while the run has not quite ended yet.
TEST_F(ImportDialogTest, AFinishBeforeTheThreadEndsStillEndsTheDialog)
{
    scripted([] {
        post(kImportFinished, "finished early");
        QThread::msleep(300);
    });
    Boxes boxes;
    ImportDialog dialog;
    dialog.show();
    dialog.startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_EQ(boxes.texts, QStringList{"tip|finished early"});
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.importThread(), nullptr);
}

TEST_F(ImportDialogTest, ClosingWhileRunningStopsAndWaitsForTheThread)
{
    // Atomic because the import thread writes it and the test's thread reads it.
    std::atomic_bool ended{false};
    scripted([&ended] {
        QThread::msleep(300);
        ended = true;
    });
    ImportDialog dialog;
    dialog.show();
    dialog.startButton()->click();
    dialog.close();
    // No event loop runs between close() and this check, so the wait must happen inside close()
    // itself.
    EXPECT_TRUE(ended) << "the close waited for the run";
    EXPECT_EQ(dialog.importThread(), nullptr);
    EXPECT_TRUE(dialog.startButton()->isEnabled());
}

TEST_F(ImportDialogTest, AFinishAfterTheThreadWasReleasedShowsNothing)
{
    scripted([] {});
    Boxes boxes;
    ImportDialog dialog;
    dialog.show();
    dialog.startButton()->click();
    dialog.stopButton()->click();
    ASSERT_EQ(dialog.importThread(), nullptr);
    // Sent from the test's own thread, at a time when the dialog holds no import thread.
    post(kImportFinished, "late");
    QTest::qWait(50);
    EXPECT_TRUE(boxes.texts.isEmpty());

    // Shown again, Start makes a new thread.
    dialog.show();
    dialog.startButton()->click();
    EXPECT_NE(dialog.importThread(), nullptr);
    dialog.stopButton()->click();
}

TEST_F(ImportDialogTest, ARealRunEndsWithItsTranslatedCounts)
{
    InitShellResources();
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(":/rs/zh_CN.qm")));
    QCoreApplication::installTranslator(&translator);

    // A profile whose only server matches no account: nothing is imported.
    namespace fs = std::filesystem;
    const std::string data = m_dir.path() + "/userdata";
    const std::string brisa = data + "/Tarsel/Brisamail";
    fs::create_directories(brisa + "/Profiles/abc.default");
    // The path is relative to the folder of profiles.ini. The temporary stream closes at the end
    // of the statement, so the file is complete before the import reads it.
    std::ofstream(brisa + "/profiles.ini") << "[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/abc.default\n";
    std::ofstream(brisa + "/Profiles/abc.default/prefs.js")
        << "user_pref(\"mail.server.server1.directory\", \"" << brisa << "/Profiles/abc.default/Mail/x\");\n"
        << "user_pref(\"mail.server.server1.name\", \"nobody@example.test\");\n";
    const char *oldData = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv; afterwards oldData only tells
    // whether the variable was set.
    const std::string kept = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    start();
    {
        // The inner block destroys dialog and answers before the environment and the translator
        // are put back.
        Boxes boxes;
        ImportDialog dialog;
        dialog.show();
        testsupport::shoot(&dialog, "import-dialog");
        dialog.startButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }));
        EXPECT_EQ(boxes.texts, QStringList{QString::fromUtf8("提示|导入邮件总数: 0  导入失败邮件数: 0")});
    }
    // An unset variable is removed again, not left as an empty one.
    if (oldData)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    QCoreApplication::removeTranslator(&translator);
}
