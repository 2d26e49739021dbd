#pragma once
// The program's file and folder choosers. Every window that asks the user for
// a file to open, a place to save or a folder goes through these functions,
// never through QFileDialog itself, so that a test can answer them: while a
// hook is set (SetFileChooserHook) no dialog opens and the hook's answer is
// returned as if the user had chosen it. No hook is set by default.
//
// A chooser given no folder, or only a file name, starts in the person's
// home folder (the name proposed there): the working folder is the program
// folder, and a dialog must not open among the program's files. The path a
// chooser asks with (and a hook sees) is always a full one.
//
//   const QStringList files = ChooseOpenFileNames(this, tr("Import"), QString(), "mail (*.eml)");
//   if (files.isEmpty()) return;   // cancelled

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

enum class FileChooserKind {
    OpenFile,   // one existing file
    OpenFiles,  // one or more existing files
    SaveFile,   // a file name to write, existing or not
    Directory,  // an existing folder
};

// What a chooser was asked; handed to the test hook.
struct FileChooserRequest {
    FileChooserKind kind = FileChooserKind::OpenFile;
    QWidget *parent = nullptr;
    QString caption;
    QString path;    // the folder to start in, or the proposed file for SaveFile (a full path)
    QString filter;  // Qt's filter syntax, e.g. "mail (*.eml)"; empty for Directory
    QFileDialog::Options options; // what the dialog is asked to show and do
};

// Where a chooser asked with `path` starts: the home folder for an empty
// path, a relative one read against the home folder, a full one as it is.
QString ChooserStartPath(const QString &path);

// Empty when the user cancelled.
QString ChooseOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                           const QString &filter = QString());
QStringList ChooseOpenFileNames(QWidget *parent, const QString &caption, const QString &dir = QString(),
                                const QString &filter = QString());
QString ChooseSaveFileName(QWidget *parent, const QString &caption, const QString &proposed = QString(),
                           const QString &filter = QString());
// A folder chooser shows folders only unless `options` says otherwise; a
// window that wants the path of a linked folder as chosen, not the folder it
// links to, adds QFileDialog::DontResolveSymlinks.
QString ChooseDirectory(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        QFileDialog::Options options = QFileDialog::ShowDirsOnly);

// Test seam: the hook answers every chooser with the paths it returns (an
// empty list is a cancel; the choosers of one path take the first). An empty
// function removes it. GUI thread only.
using FileChooserHook = std::function<QStringList(const FileChooserRequest &)>;
void SetFileChooserHook(FileChooserHook hook);
