#pragma once
// The fuzzers' scratch folder, emptied after every input. Entries are removed by their bytes
// (readdir and unlink), so a saved file whose name is not valid UTF-8 goes too: a Qt listing
// decodes names and cannot remove such a file by the name it shows.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

inline void ClearScratchFolder(int folderFd)
{
    DIR *dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0)
            continue;
        const int sub = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (sub >= 0) {
            ClearScratchFolder(sub);
            ::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR);
        }
    }
    ::closedir(dir); // closes folderFd
}

inline void ClearScratchFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0)
        ClearScratchFolder(fd);
}
