// File and folder work of the USB-disk installation.

#include "udisk/cmExportFile.h"

#include "udisk/UDiskFileIo.h"
#include "udisk/UDiskLog.h"

#include "sqlstore/Backup.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Walks folder trees to copy, count, measure and delete them. Each walk reads a folder's names
// through listFolder() before it acts on them and recurses. copydir() and dirFileSize() leave out
// the same folder names, so a count made first can serve as the total for the copy's progress;
// both numbers are static and shared by all objects. Copying and measuring end early once
// m_stopped is set, whereas rmdir() ignores it, so that clean-up after a stop runs to its end.
std::atomic<int> cmExportFile::s_copyTotal{0};
std::atomic<int> cmExportFile::s_copied{0};

namespace {

bool hasSuffix(const std::string &text, const char *tail)
{
    const std::string t(tail);
    // The length test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail. For "mail.db-wal" and "-wal" the comparison starts at 11 - 4 = 7.
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// The entries of a folder in the order the listing gives them, without "."
// and ".."; false when it cannot be read.
bool listFolder(const std::string &path, std::vector<std::string> &names)
{
    names.clear();
    // The handle closes when the function returns, so a deep recursion does not hold one open
    // folder per level, and rmdir() does not delete entries from under a running listing.
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(path.c_str()), &::closedir);
    if (!dir) {
        udisk::SetLastError(errno);
        return false;
    }
    while (dirent *entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return true;
}

} // namespace

// Compares the bare name, so a folder called log is left out at any depth, not only at the top of
// the program folder.
bool IsSkippedFolderName(const std::string &name)
{
    return name == "storage" || name == "log" || name == "plug-in";
}

cmExportFile::cmExportFile(cmExportEvent *sink) : m_sink(sink) {}

cmExportFile::~cmExportFile() = default;

// Takes the destination first, the opposite of copydir(). A source that is not a regular file, a
// link included, is refused.
bool cmExportFile::copyfile(const std::string &destination, const std::string &source, bool cover)
{
    UDISK_LOG("cmExportFile::copyfile", "(dst = %s, src = %s,iscover = %d)", destination.c_str(), source.c_str(),
              cover ? 1 : 0);
    if (destination == source)
        return true;
    if (udisk::KindOf(source) != udisk::PathKind::File)
        return false;
    const bool ok = udisk::CopyRegularFile(source, destination, cover);
    UDISK_LINE(ok ? "():%s->%s拷贝成功" : "():%s->%s拷贝失败", source.c_str(), destination.c_str());
    return ok;
}

// Merges the source's contents into the destination, creating only the last folder of its path.
// The first failure or a stop ends it with false and leaves what was copied so far, so the caller
// has to remove it.
bool cmExportFile::copydir(const std::string &source, const std::string &destination, bool cover)
{
    UDISK_LOG("cmExportFile::copydir", "(dst = %s, src = %s,iscover = %d)", destination.c_str(), source.c_str(),
              cover ? 1 : 0);
    switch (udisk::KindOf(destination)) {
    case udisk::PathKind::Folder:
        break;
    case udisk::PathKind::Missing:
        if (::mkdir(destination.c_str(), 0755) != 0) {
            udisk::SetLastError(errno);
            return false;
        }
        UDISK_LINE("()：创建路径%s成功", destination.c_str());
        break;
    // A link to a folder is refused here as well, so the copy does not write through it to another
    // place.
    default:
        udisk::SetLastError(ENOTDIR);
        return false;
    }

    std::vector<std::string> names;
    if (!listFolder(source, names))
        return false;
    for (const std::string &name : names) {
        const std::string from = source + "/" + name;
        const std::string to = destination + "/" + name;
        switch (udisk::KindOf(from)) {
        case udisk::PathKind::Folder:
            if (IsSkippedFolderName(name)) {
                UDISK_LINE("()：跳过拷贝%s文件夹", from.c_str());
                continue;
            }
            UDISK_LINE("()：递推拷贝\n dst[%s],\n src[%s]", to.c_str(), from.c_str());
            if (!copydir(from, to, cover)) {
                UDISK_LINE("()：拷贝文件夹%s失败", from.c_str());
                return false;
            }
            continue;
        case udisk::PathKind::File:
            break;
        default:
            continue;  // links, devices, sockets: not part of a client
        }
        // A live database's companions are folded into its backup.
        if (hasSuffix(name, "-wal") || hasSuffix(name, "-shm") || hasSuffix(name, "-journal"))
            continue;
        const udisk::PathKind there = udisk::KindOf(to);
        // The old entry is removed rather than overwritten, so a link at this place is replaced
        // and its target keeps its contents. A folder where a file should go is an error, not
        // something to delete.
        if (cover && there != udisk::PathKind::Missing) {
            UDISK_LINE("()：覆盖操作删除文件%s", to.c_str());
            if (there != udisk::PathKind::File && there != udisk::PathKind::Link) {
                udisk::SetLastError(EISDIR);
                return false;
            }
            if (::unlink(to.c_str()) != 0) {
                udisk::SetLastError(errno);
                return false;
            }
        }
        // Counts the file before it is copied and maps the count to the range from 35 to 65. With
        // a total of 120, file 1 gives 35.25, cut to 35, and file 60 gives 50. A total of 0 is
        // taken as 1 to avoid a division by zero.
        if (s_copied != -1) {
            const int copied = ++s_copied;
            const int total = s_copyTotal > 0 ? s_copyTotal.load() : 1;
            if (m_sink)
                m_sink->proccess_handler(0, 0, 0, 100, static_cast<long>(copied * (30.0 / total) + 35));
        }
        // A stop returns false just as a failure does, so copyapp() takes the same clean-up path
        // for both. It is tested once per file; a file already being copied is not cut short by
        // this check.
        if (m_stopped)
            return false;
        bool ok;
        // A plain copy of a database in use could be inconsistent or lack changes still in its
        // -wal file, so it goes through the backup function. If that gives no error code, EIO is
        // stored so that an older cause does not remain.
        if (sqlstore::isDatabaseFile(from)) {
            int err = 0;
            ok = sqlstore::backupTo(from, to, &err);
            if (!ok)
                udisk::SetLastError(err ? err : EIO);
        } else {
            ok = udisk::CopyRegularFile(from, to, false);
        }
        if (!ok) {
            UDISK_LINE("()：拷贝文件%s失败", from.c_str());
            return false;
        }
        UDISK_LINE("()：拷贝文件%s成功", from.c_str());
    }
    return true;
}

// Deletes a tree from the bottom up, since the system's rmdir() takes only empty folders. It goes
// on after an entry that cannot be deleted, to free as much as possible, and returns false at the
// end. A missing path is also false, so callers for whom that is fine test for it first.
bool cmExportFile::rmdir(const std::string &path)
{
    UDISK_LOG("cmExportFile::rmdir", "(lpszPath = %s)", path.c_str());
    switch (udisk::KindOf(path)) {
    case udisk::PathKind::Missing:
        return false;
    case udisk::PathKind::Folder:
        break;
    default:
        // A link (or a file) where a folder was expected goes itself; what
        // a link points to is never touched.
        if (::unlink(path.c_str()) != 0) {
            udisk::SetLastError(errno);
            return false;
        }
        return true;
    }
    std::vector<std::string> names;
    if (!listFolder(path, names))
        return false;
    bool ok = true;
    for (const std::string &name : names) {
        const std::string child = path + "/" + name;
        if (udisk::KindOf(child) == udisk::PathKind::Folder) {
            // The recursive call stands before the && so that an earlier failure does not keep
            // this folder from being deleted.
            ok = rmdir(child) && ok;
        } else if (::unlink(child.c_str()) != 0) {
            udisk::SetLastError(errno);
            ok = false;
        }
    }
    // If an entry is left, this fails too and its error replaces the entry's own as the last
    // error.
    if (::rmdir(path.c_str()) != 0) {
        udisk::SetLastError(errno);
        return false;
    }
    return ok;
}

// Adds the lengths of the regular files below path to size, so the caller starts it at 0. Links
// are not followed or counted, and a folder that cannot be read adds nothing.
void cmExportFile::dirSize(int64_t &size, const std::string &path)
{
    std::vector<std::string> names;
    if (!listFolder(path, names))
        return;
    for (const std::string &name : names) {
        const std::string child = path + "/" + name;
        struct stat st {};
        // An entry that has vanished since the listing is passed over.
        if (::lstat(child.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            dirSize(size, child);
        } else if (S_ISREG(st.st_mode)) {
            if (m_stopped) {
                size = 0;
                return;
            }
            size += st.st_size;
        }
        // Tested again after a subfolder, so that a stop inside it ends the walk at each level
        // above with a size of 0.
        if (m_stopped) {
            size = 0;
            return;
        }
    }
}

// Adds to count the files that copydir() would meet, using the same folder rule. The companions of
// a database are counted although copydir() passes over them, so the copy's progress can end
// somewhat below its upper limit.
void cmExportFile::dirFileSize(int &count, const std::string &path)
{
    UDISK_LOG("cmExportFile::dirFileSize", "(path = %s)", path.c_str());
    std::vector<std::string> names;
    if (!listFolder(path, names))
        return;
    for (const std::string &name : names) {
        const std::string child = path + "/" + name;
        const udisk::PathKind kind = udisk::KindOf(child);
        if (kind == udisk::PathKind::Folder) {
            if (IsSkippedFolderName(name)) {
                UDISK_LINE("()：跳过拷贝%s文件夹", child.c_str());
                continue;
            }
            dirFileSize(count, child);
        } else if (kind == udisk::PathKind::File) {
            if (m_stopped) {
                count = 0;
                return;
            }
            ++count;
        }
    }
}

bool cmExportFile::folderExists(const std::string &path) const
{
    return udisk::KindOf(path) == udisk::PathKind::Folder;
}

// Creates one level only, so the parent must exist. A file or link already at the path makes
// mkdir() fail and the result false.
bool cmExportFile::makeFolder(const std::string &path)
{
    if (folderExists(path))
        return true;
    if (::mkdir(path.c_str(), 0755) != 0) {
        udisk::SetLastError(errno);
        return false;
    }
    return true;
}

// Takes the new name first. A missing old folder counts as success, and both names must be on the
// same file system, as rename() does not move data between two.
bool cmExportFile::renameFolder(const std::string &newName, const std::string &oldName)
{
    if (udisk::KindOf(oldName) == udisk::PathKind::Missing)
        return true;
    if (::rename(oldName.c_str(), newName.c_str()) != 0) {
        udisk::SetLastError(errno);
        return false;
    }
    return true;
}

bool cmExportFile::fileExists(const std::string &path) const
{
    return udisk::KindOf(path) == udisk::PathKind::File;
}

// A missing file is a failure here.
bool cmExportFile::removeFile(const std::string &path)
{
    if (::unlink(path.c_str()) != 0) {
        udisk::SetLastError(errno);
        return false;
    }
    return true;
}
