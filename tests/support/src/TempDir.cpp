/*
 * Gives each object a folder of its own, which lasts until the destructor removes it with its
 * contents.
 */
#include "testsupport/TempDir.h"

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

namespace testsupport {

TempDir::TempDir()
{
    QTemporaryDir dir(QDir::tempPath() + "/orvana-test-XXXXXX");
    if (!dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // The local QTemporaryDir would otherwise delete the folder as the constructor returns.
    dir.setAutoRemove(false);
    m_path = dir.path().toStdString();
}

TempDir::~TempDir()
{
    QDir(QString::fromStdString(m_path)).removeRecursively();
}

std::string TempDir::file(const std::string &name) const
{
    return m_path + "/" + name;
}

} // namespace testsupport
