#pragma once
// Reads a whole file (an .eml file to import, for instance) into memory.
// Files larger than 256 MiB are refused, like messages from a server.

#include <QByteArray>

#include <memory>
#include <string>

class CcxFile {
public:
    bool Open(const std::string &path);
    // The file's bytes, or null when it is not open, cannot be read or is too large.
    std::unique_ptr<QByteArray> Read();

private:
    std::string m_path;
};
