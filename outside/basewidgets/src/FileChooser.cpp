// The file and folder choosers and their test chooserHook.
#include "basewidgets/FileChooser.h"

#include <QDir>
#include <QFileDialog>

namespace {

// Built on first use, so a hook can be set even from another file's static initialisation. The
// reference lets SetFileChooserHook assign to the very object that ask reads.
FileChooserHook &chooserHook()
{
    static FileChooserHook h;
    return h;
}

QStringList ask(FileChooserRequest request)
{
    // Done before the hook is tried, so a hook gets the same absolute path the real dialog would
    // open at.
    request.path = ChooserStartPath(request.path);
    if (chooserHook())
        return chooserHook()(request);
    switch (request.kind) {
    case FileChooserKind::OpenFile: {
        const QString file = QFileDialog::getOpenFileName(request.parent, request.caption, request.path, request.filter,
                                                           nullptr, request.options);
        // A cancelled dialog gives an empty string. It becomes an empty list, not a list holding
        // one empty path, so that "no paths" means cancelled for each kind.
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    case FileChooserKind::OpenFiles:
        return QFileDialog::getOpenFileNames(request.parent, request.caption, request.path, request.filter, nullptr,
                                             request.options);
    case FileChooserKind::SaveFile: {
        const QString file = QFileDialog::getSaveFileName(request.parent, request.caption, request.path, request.filter,
                                                           nullptr, request.options);
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    case FileChooserKind::Directory: {
        const QString folder =
            QFileDialog::getExistingDirectory(request.parent, request.caption, request.path, request.options);
        return folder.isEmpty() ? QStringList() : QStringList{folder};
    }
    }
    return QStringList();
}

// A hook may return several paths even for a single-path request; those after the first are
// dropped.
QString first(const QStringList &paths)
{
    return paths.isEmpty() ? QString() : paths.first();
}

} // namespace

QString ChooserStartPath(const QString &path)
{
    if (path.isEmpty())
        return QDir::homePath();
    // Relative paths are taken from the home folder, not the process's working directory: with
    // home /home/u, "docs/../a.txt" gives /home/u/a.txt. An absolute path is only tidied.
    return QDir::cleanPath(QDir::home().absoluteFilePath(path));
}

QString ChooseOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return first(ask({FileChooserKind::OpenFile, parent, caption, dir, filter, QFileDialog::Options()}));
}

QStringList ChooseOpenFileNames(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return ask({FileChooserKind::OpenFiles, parent, caption, dir, filter, QFileDialog::Options()});
}

QString ChooseSaveFileName(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    return first(ask({FileChooserKind::SaveFile, parent, caption, proposed, filter, QFileDialog::Options()}));
}

QString ChooseDirectory(QWidget *parent, const QString &caption, const QString &dir, QFileDialog::Options options)
{
    return first(ask({FileChooserKind::Directory, parent, caption, dir, QString(), options}));
}

void SetFileChooserHook(FileChooserHook h)
{
    // Setting an empty function brings the real dialogs back, as ask tests the hook before calling
    // it.
    chooserHook() = std::move(h);
}
