// Paths of attachment files in the MIME work folder.

#include "mail/AttachmentPath.h"

#include "textcodec/TextHelpers.h"

#include <filesystem>

std::string PathInWorkFolder(const std::string &workFolder, const std::string &name, int copy)
{
    namespace fs = std::filesystem;
    if (workFolder.empty())
        return std::string();
    std::string safe = textcodec::SafeFileName(name, std::string());
    if (safe.empty())
        return std::string();
    if (copy > 0) {
        // A second part of the same name gets "name(1).ext", so it does not
        // overwrite the first.
        const size_t dot = safe.rfind('.');
        const size_t at = dot == std::string::npos || dot == 0 ? safe.size() : dot;
        safe.insert(at, "(" + std::to_string(copy) + ")");
    }
    std::string path = workFolder;
    if (path.back() != '/')
        path += '/';
    path += safe;
    std::error_code error;
    const fs::path folder = fs::canonical(workFolder, error);
    if (error)
        return std::string();
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error || resolved.parent_path() != folder)
        return std::string();
    return path;
}
