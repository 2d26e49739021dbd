/*
 * Tests how saved files are named and copied, then the save functions and file choosers on top of
 * that, with real files in temporary directories. ChooserAnswers takes the user's place: through
 * SetFileChooserHook it hands out prepared answers in order and records each request for later
 * checks. The folder that SaveAs remembers lives as long as the process, so it carries over from
 * one test to the next.
 */
#include "FileSave.h"
#include "basewidgets/Dialog.h"
#include "basewidgets/FileChooser.h"
#include "basewidgets/WidgetUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    // The file is flushed and closed when f goes out of scope, so its bytes can be read as soon as
    // write returns.
    QFile f(path);
    // A failed assertion leaves only this helper; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    // An unreadable file also comes back as empty bytes, so comparisons should expect content that
    // is not empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(BaseWidgetsSaveAs, TakenNamesGetANumberBeforeTheExtension)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    EXPECT_EQ(basewidgets::freePathIn(d, "/tmp/x/report.pdf"), d + "/report.pdf");
    // Taking the name just returned forces the next call on to the next number.
    write(d + "/report.pdf", "1");
    EXPECT_EQ(basewidgets::freePathIn(d, "report.pdf"), d + "/report (1).pdf");
    write(d + "/report (1).pdf", "2");
    EXPECT_EQ(basewidgets::freePathIn(d, "report.pdf"), d + "/report (2).pdf");
    write(d + "/.profile", "3");
    // A leading dot starts no extension, so the number goes to the end of the name.
    EXPECT_EQ(basewidgets::freePathIn(d, ".profile"), d + "/.profile (1)");
    // ".." is no usable file name, so a fixed name replaces it.
    EXPECT_EQ(basewidgets::freePathIn(d, ".."), d + "/attachment");
    // Folder steps inside a name are dropped, so the result stays directly in the target folder.
    EXPECT_EQ(basewidgets::freePathIn(d, "../../etc/passwd"), d + "/passwd");
}

TEST(BaseWidgetsSaveAs, CopiesKeepEveryFileAndNeverHalfWrite)
{
    QTemporaryDir source;
    QTemporaryDir target;
    write(source.filePath("a.txt"), "first");
    QDir(source.path()).mkdir("other");
    write(source.filePath("other/a.txt"), "second");
    write(target.filePath("a.txt"), "already there");

    // Both sources are called a.txt and that name is taken, so they become (1) and (2) in list
    // order. The missing third file is named in the error, and the copies made before it stay.
    const QString error = basewidgets::copyFilesInto(
        {source.filePath("a.txt"), source.filePath("other/a.txt"), source.filePath("missing.txt")}, target.path());
    EXPECT_TRUE(error.contains("missing.txt")) << error.toStdString();
    EXPECT_EQ(read(target.filePath("a.txt")), QByteArray("already there"));
    EXPECT_EQ(read(target.filePath("a (1).txt")), QByteArray("first"));
    EXPECT_EQ(read(target.filePath("a (2).txt")), QByteArray("second"));
    EXPECT_FALSE(QFile::exists(target.filePath("missing.txt")));
    // The three are the old file and two copies; hidden files are listed too, so a leftover with a
    // leading dot would show up.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no temporary left

    // Unlike copyFilesInto, this writes to exactly the given path and replaces the file there.
    EXPECT_TRUE(basewidgets::copyFileAtomically(source.filePath("a.txt"), target.filePath("a.txt")).isEmpty());
    EXPECT_EQ(read(target.filePath("a.txt")), QByteArray("first"));
    // A missing target folder is not created but reported as an error.
    EXPECT_FALSE(basewidgets::copyFileAtomically(source.filePath("a.txt"), target.filePath("no/such/dir/a.txt"))
                     .isEmpty());
}

namespace {

// Answers every file chooser with the paths of `answers`, in turn (a cancel
// once they run out), and records what each was asked.
class ChooserAnswers {
public:
    explicit ChooserAnswers(QList<QStringList> answers) : m_answers(std::move(answers))
    {
        // The hook captures this, so the object must stay in place while the hook is set; the
        // destructor removes it.
        SetFileChooserHook([this](const FileChooserRequest &request) {
            asked.append(request);
            // takeFirst must not be called on an empty list, hence the check.
            return m_answers.isEmpty() ? QStringList() : m_answers.takeFirst();
        });
    }
    ~ChooserAnswers() { SetFileChooserHook(nullptr); }

    QList<FileChooserRequest> asked;

private:
    QList<QStringList> m_answers;
};

} // namespace

TEST(BaseWidgetsFileChooser, SaveAsAsksThroughTheSeamAndOpensNextTimeWhereItEnded)
{
    QTemporaryDir source;
    QTemporaryDir target;
    write(source.filePath("report.pdf"), "pdf bytes");
    // The second, empty answer stands for a cancelled dialog.
    ChooserAnswers answers({{target.filePath("renamed.pdf")}, {}});

    EXPECT_TRUE(SaveAs(source.filePath("report.pdf")));
    EXPECT_EQ(read(target.filePath("renamed.pdf")), QByteArray("pdf bytes"));
    // A cancel writes nothing and says so; the proposal starts in the folder
    // the last save ended in.
    EXPECT_FALSE(SaveAs(source.filePath("report.pdf")));
    ASSERT_EQ(answers.asked.size(), 2);
    EXPECT_EQ(answers.asked[0].kind, FileChooserKind::SaveFile);
    EXPECT_EQ(answers.asked[0].caption, QStringLiteral("Save As"));
    // The folder proposed first depends on earlier saves in this process, so only the file name is
    // checked.
    EXPECT_TRUE(answers.asked[0].path.endsWith("/report.pdf")) << answers.asked[0].path.toStdString();
    // The proposal joins the folder of the last save with the source's own name, not with
    // "renamed.pdf".
    EXPECT_EQ(answers.asked[1].path, target.filePath("report.pdf"));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files).size(), 1);
}

TEST(BaseWidgetsFileChooser, SaveAsOfSeveralFilesAsksForAFolder)
{
    QTemporaryDir source;
    QTemporaryDir target;
    write(source.filePath("a.txt"), "A");
    write(source.filePath("b.txt"), "B");
    ChooserAnswers answers({{target.path()}});

    // The explicit QStringList selects the list overload, which asks once for a folder however
    // many files follow.
    EXPECT_TRUE(SaveAs(QStringList{source.filePath("a.txt"), source.filePath("b.txt")}));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked[0].kind, FileChooserKind::Directory);
    EXPECT_EQ(read(target.filePath("a.txt")), QByteArray("A"));
    EXPECT_EQ(read(target.filePath("b.txt")), QByteArray("B"));
}

TEST(BaseWidgetsFileChooser, SaveAsReportsAFailedCopy)
{
    QTemporaryDir source;
    write(source.filePath("a.txt"), "A");
    // The chosen folder does not exist, so the chooser succeeds and the copy fails.
    ChooserAnswers answers({{source.filePath("no/such/folder/a.txt")}});
    QStringList boxes;
    SetDialogHook([&boxes](QDialog *dialog) {
        boxes << dialog->windowTitle();
        // Finishing the box lets the warning inside SaveAs return.
        dialog->done(QMessageBox::Ok);
    });
    EXPECT_FALSE(SaveAs(source.filePath("a.txt")));
    // Removed before boxes goes out of scope, since the hook holds a reference to it.
    SetDialogHook(nullptr);
    EXPECT_EQ(boxes, QStringList{"Save As"});
}

TEST(BaseWidgetsFileChooser, EachChooserHandsItsRequestToTheHook)
{
    // One answer per call below, in order. The second holds two paths although one file is asked
    // for, so the first must be taken; the fifth is a cancel and gives an empty string.
    ChooserAnswers answers({{"/x/a.eml", "/x/b.eml"}, {"/x/a.eml", "/x/b.eml"}, {"/x/out.csv"}, {"/x"}, {}, {"/x/link"}});
    QWidget parent;
    EXPECT_EQ(ChooseOpenFileNames(&parent, "Import", "/x", "mail (*.eml)"), (QStringList{"/x/a.eml", "/x/b.eml"}));
    EXPECT_EQ(ChooseOpenFileName(&parent, "One", "/x", "mail (*.eml)"), QStringLiteral("/x/a.eml"));
    EXPECT_EQ(ChooseSaveFileName(&parent, "Export", "/x/contacts.csv", "csv (*.csv)"), QStringLiteral("/x/out.csv"));
    EXPECT_EQ(ChooseDirectory(&parent, "Folder", "/x"), QStringLiteral("/x"));
    EXPECT_TRUE(ChooseDirectory(&parent, "Folder").isEmpty());
    const QFileDialog::Options keepLinks = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
    EXPECT_EQ(ChooseDirectory(&parent, "Folder", "/x", keepLinks), QStringLiteral("/x/link"));

    ASSERT_EQ(answers.asked.size(), 6);
    // Both arrays follow the order of the six calls above, so a call added there needs an entry in
    // each.
    const FileChooserKind kinds[] = {FileChooserKind::OpenFiles, FileChooserKind::OpenFile, FileChooserKind::SaveFile,
                                     FileChooserKind::Directory, FileChooserKind::Directory, FileChooserKind::Directory};
    // Qt's own choices where a caller names none: folders only for a folder.
    const QFileDialog::Options options[] = {{}, {}, {}, QFileDialog::ShowDirsOnly, QFileDialog::ShowDirsOnly, keepLinks};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(answers.asked[i].kind, kinds[i]) << i;
        EXPECT_EQ(answers.asked[i].parent, &parent) << i;
        EXPECT_EQ(answers.asked[i].options, options[i]) << i;
    }
    EXPECT_EQ(answers.asked[0].filter, QStringLiteral("mail (*.eml)"));
    EXPECT_EQ(answers.asked[2].path, QStringLiteral("/x/contacts.csv"));
}
