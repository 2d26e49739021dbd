/*
 * Loads a whole file into memory: Open checks that the path can be read and remembers it, and Read
 * opens it afresh, returning null on failure.
 */
#include "imap/CcxFile.h"

#include <QFile>

namespace {
constexpr qint64 kMaxFileBytes = 256ll << 20;
}

bool CcxFile::Open(const std::string &path)
{
    m_path.clear();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_path = path;
    return true;
}

std::unique_ptr<QByteArray> CcxFile::Read()
{
    if (m_path.empty())
        return nullptr;
    QFile file(QString::fromStdString(m_path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return nullptr;
    // Asking for one byte over the limit exposes a file that grew after the size check.
    auto bytes = std::make_unique<QByteArray>(file.read(kMaxFileBytes + 1));
    if (file.error() != QFileDevice::NoError || bytes->size() > kMaxFileBytes)
        return nullptr;
    return bytes;
}
