/*
 * Stores each mail's text in its own file under the storage folder, spread over two levels of
 * numbered directories derived from the mail id. A file is a four-byte header followed by the text
 * XORed with a fixed key; an older format with one leading byte and plain text can still be read.
 * Single saves replace the file atomically. A batch either stages files under temporary names and
 * later renames them to their ids, or writes new files directly on several threads, with one file
 * system sync for the whole batch. A batch that is destroyed removes what it staged but never
 * placed, and a separate sweep clears leftovers from the disk.
 */
#include "store/MailContentFile.h"
#include "store/FileUtil.h"
#include "util/ParallelRanges.h"

#include "base/CTrans.h"
#include "base/ProgramFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>


const char *const kMailSubFolder = "all";

namespace {

// The key of format 1. Files written with it can be read only with it.
const char kFormat1Key[] = "qhzmvtrk";
// Must equal the length of what GetMailFileHeader returns, now "1000". Writers start scrambling at
// this offset and readers start unscrambling there.
const int kHeaderLength = 4;

bool isDir(const std::string &path)
{
    return IsFileAccessible(path.c_str());
}

// Names of a batch's staged files in "storage/all", before each is renamed to
// its mail's path.
const char kStagedPrefix[] = "staged.";

// "<program folder>/storage/all", made when missing: 0, or the write codes.
int contentRoot(std::string &dir)
{
    if (GetStoragePath(dir) != 0)
        return MAILFILE_MAKE_STORAGE_ROOT;
    // The folder name is appended before the directory is made, so on this failure dir already
    // holds a path. Callers that keep dir must clear it.
    if (AppendAndMakeDir(dir, kMailSubFolder) != 0)
        return MAILFILE_MAKE_SUBFOLDER;
    return MAILFILE_OK;
}

bool allDigits(const std::string &text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Calls `each` with the name of every entry of a folder but "." and "..".
template <class Each>
void forEachEntry(const std::string &dir, Each each)
{
    // A folder that cannot be opened counts as empty, so a plain file with a numeric name is
    // passed over without an error.
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent *entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            each(name);
    }
    ::closedir(d);
}

// Walks the directories of a mail's file as the reader does; 0 and the file's
// path, or the code of the first missing level.
int existingMailPath(const std::string &subFolder, unsigned mailId, std::string &path)
{
    // The path is built in a local and handed out only when both levels exist. Success says
    // nothing about the file itself, which callers must still open or test.
    std::string dir;
    if (GetStoragePath(dir) != 0)
        return MAILFILE_NO_STORAGE_ROOT;
    dir += '/' + subFolder;
    if (!isDir(dir))
        return MAILFILE_NO_SUBFOLDER;
    std::string part;
    GetMailPathPart(mailId, 1, part);
    dir += '/' + part;
    if (!isDir(dir))
        return MAILFILE_NO_LEVEL1;
    GetMailPathPart(mailId, 2, part);
    dir += '/' + part;
    if (!isDir(dir))
        return MAILFILE_NO_LEVEL2;
    GetMailPathPart(mailId, 0, part);
    path = dir + '/' + part;
    return MAILFILE_OK;
}

} // namespace

int SaveMailContent(unsigned mailId, const std::string &text)
{
    return SaveMailFile(kMailSubFolder, mailId, text);
}

int SaveMailFile(const std::string &subFolder, unsigned mailId, const std::string &text)
{
    try {
        // Refused before any directory is made, so a bad call leaves no empty folders behind.
        if (subFolder.empty())
            return MAILFILE_NO_SUBFOLDER_NAME;
        if (text.empty())
            return MAILFILE_EMPTY_TEXT;
        // AppendAndMakeDir extends path in place and needs its parent to exist, so the levels must
        // be made from the top down. Each level has its own code to show where it stopped.
        std::string path;
        if (GetStoragePath(path) != 0)
            return MAILFILE_MAKE_STORAGE_ROOT;
        if (AppendAndMakeDir(path, subFolder) != 0)
            return MAILFILE_MAKE_SUBFOLDER;
        std::string part;
        GetMailPathPart(mailId, 1, part);
        if (AppendAndMakeDir(path, part) != 0)
            return MAILFILE_MAKE_LEVEL1;
        GetMailPathPart(mailId, 2, part);
        if (AppendAndMakeDir(path, part) != 0)
            return MAILFILE_MAKE_LEVEL2;
        GetMailPathPart(mailId, 0, part);
        path += '/' + part;

        // Scrambled in memory and written to a temporary file that replaces
        // the old one only when whole, so a crash or a full disk keeps the
        // previous content.
        std::string content = GetMailFileHeader() + text;
        // Only the text is scrambled. The header stays readable because GetMailFileFormat must
        // recognise the format before a key is chosen.
        if (!XorScramble(&content[kHeaderLength], GetMailFileKey(), text.size()))
            return MAILFILE_SCRAMBLE_FAILED;
        if (!WriteFileAtomic(path, content.data(), content.size()))
            return MAILFILE_WRITE_FAILED;
        return MAILFILE_OK;
    } catch (...) {
        return MAILFILE_EXCEPTION;
    }
}

int LoadMailContent(unsigned mailId, std::string &text)
{
    return LoadMailFile(kMailSubFolder, mailId, text);
}

int LoadMailFile(const std::string &subFolder, unsigned mailId, std::string &text)
{
    // The caller's text is replaced only on success. Exceptions, such as a failed allocation,
    // become a return code.
    try {
        std::string path;
        const int walk = existingMailPath(subFolder, mailId, path);
        if (walk != MAILFILE_OK)
            return walk;
        int format = 1;
        GetMailFileFormat(path, format);
        std::string content;
        int rc = -1;
        // Any other format leaves rc at -1 and is reported as no text, as is a file that holds
        // nothing behind its header.
        if (format == 1 || format == 0)
            rc = ConvertMailFile(path, format, 1, content);
        if (rc != 0 || content.empty())
            return MAILFILE_NO_TEXT;
        text.swap(content);
        return MAILFILE_OK;
    } catch (...) {
        return MAILFILE_EXCEPTION;
    }
}

std::string GetMailFilePath(unsigned mailId)
{
    std::string root;
    if (GetStoragePath(root) != 0)
        return std::string();
    return MakeMailFilePath(root + '/' + kMailSubFolder, mailId);
}

int DeleteMailFile(unsigned mailId)
{
    // A missing directory level returns its own code here, and a missing file returns -1.
    // ClearMailContent is the variant that treats an absent file as success.
    std::string path;
    const int walk = existingMailPath(kMailSubFolder, mailId, path);
    if (walk != MAILFILE_OK)
        return walk;
    return RemoveFile(path);
}

bool IsMailFileExist(const std::string &subFolder, unsigned mailId)
{
    std::string path;
    // The walk proves only the directories, so the file needs its own check.
    return existingMailPath(subFolder, mailId, path) == MAILFILE_OK && IsPathExist(path);
}

int GetStoragePath(std::string &path)
{
    // Creates the storage folder when it is missing, even for callers that only read. The output
    // is left alone on failure.
    std::string root = ProgramFolder() + "/storage";
    if (MakeDir(root.c_str()) != 0)
        return -1;
    path.swap(root);
    return 0;
}

bool GetAppDirPath(std::string &path)
{
    const std::string dir = ProgramFolder();
    // Set with a trailing slash whether or not the folder exists; only the return value tells.
    path = dir + '/';
    return isDir(dir);
}

int GetMailPathPart(unsigned mailId, int level, std::string &part)
{
    // Level 1 is the low five bits of the id and level 2 the next five, so consecutive ids go to
    // different folders and each level has at most 32. For id 1234, level 1 is 18, level 2 is 6
    // and level 0 is "1234", giving "18/6/1234". Changing this arithmetic would make existing
    // files unreachable.
    switch (level) {
    case 0:
        part = std::to_string(mailId);
        break;
    case 1:
        part = std::to_string(mailId & 31u);
        break;
    case 2:
        part = std::to_string((mailId >> 5) & 31u);
        break;
    default:
        return -1;
    }
    return static_cast<int>(part.size());
}

std::string MakeMailFilePath(const std::string &base, unsigned mailId)
{
    // Pure string work: nothing is created or checked, so the directories may be missing.
    std::string l1, l2, name;
    GetMailPathPart(mailId, 1, l1);
    GetMailPathPart(mailId, 2, l2);
    GetMailPathPart(mailId, 0, name);
    return base + '/' + l1 + '/' + l2 + '/' + name;
}

int CreateMailFileDir(const std::string &base, const std::string &subFolder, unsigned mailId)
{
    std::string path = base;
    std::string l1, l2;
    GetMailPathPart(mailId, 1, l1);
    GetMailPathPart(mailId, 2, l2);
    // Each call lengthens path for the next one, and the short circuit stops at the first failure.
    // All levels share one code here, unlike in SaveMailFile.
    if (AppendAndMakeDir(path, subFolder) != 0 || AppendAndMakeDir(path, l1) != 0
        || AppendAndMakeDir(path, l2) != 0)
        return MAILFILE_MAKE_SUBFOLDER;
    return MAILFILE_OK;
}

bool XorScramble(char *buffer, const std::string &key, uint64_t length)
{
    // XOR is its own inverse, so the same call scrambles and unscrambles. An empty key or null
    // buffer leaves the data as it is and still returns true.
    const uint64_t k = key.size();
    if (k == 0 || !buffer)
        return true;
    uint64_t i = 0;
    if (k == sizeof(uint64_t)) {
        // The key of format 1 is one word long: a word at a time.
        uint64_t word, mask;
        // memcpy avoids unaligned access, and since mask and data are loaded alike, byte order
        // does not matter. With length 20 the loop handles bytes 0 to 15 and the byte loop does 16
        // to 19; i is then a multiple of the key size, so i % k continues in step.
        std::memcpy(&mask, key.data(), sizeof mask);
        for (; i + sizeof word <= length; i += sizeof word) {
            std::memcpy(&word, buffer + i, sizeof word);
            word ^= mask;
            std::memcpy(buffer + i, &word, sizeof word);
        }
    }
    for (; i < length; ++i)
        buffer[i] = static_cast<char>(buffer[i] ^ key[i % k]);
    return true;
}

int ScrambleFileRegion(const std::string &path, const std::string &key, int64_t offset)
{
    if (path.empty() || key.empty())
        return -1;
    try {
        std::string content;
        // The whole file is read, since the header must be written back with the rest. A file with
        // nothing behind offset is refused, which also keeps the index below in range.
        if (!ReadFileTail(path, 0, content) || static_cast<int64_t>(content.size()) <= offset)
            return MAILFILE_SCRAMBLE_IN_PLACE;
        // The key starts afresh at offset, not at the start of the file. UnscrambleFileRegion
        // matches this by reading from offset. A second call on the same file would undo the
        // first.
        XorScramble(&content[static_cast<size_t>(offset)], key, content.size() - static_cast<uint64_t>(offset));
        if (!WriteFileAtomic(path, content.data(), content.size()))
            return MAILFILE_SCRAMBLE_IN_PLACE;
        return 0;
    } catch (...) {
        return -1;
    }
}

int UnscrambleFileRegion(const std::string &path, const std::string &key, int64_t offset, std::string &text)
{
    std::string bytes;
    if (!ReadFileTail(path, offset, bytes) || bytes.empty())
        return MAILFILE_NO_TEXT;
    XorScramble(&bytes[0], key, bytes.size());
    text.swap(bytes);
    return 0;
}

int GetMailFileFormat(const std::string &path, int &format)
{
    // Files too short for a header, or unreadable ones, are reported as format 1; reading them
    // then fails in ConvertMailFile. A head of "1000" gives 1000, which is not below the limit, so
    // the first digit yields format 1.
    format = 1;
    std::string head;
    int64_t length = kHeaderLength;
    if (ReadFileRegion(path, head, 0, length) != static_cast<size_t>(kHeaderLength))
        return format;
    const int64_t number = CTrans::STOI(head);
    // Anything below 1000 (text that does not start with a number included)
    // is the older format, whose first byte carries no meaning.
    format = number < 1000 ? 0 : head[0] - '0';
    return format;
}

int CurrentMailFileFormat()
{
    return 1;
}

std::string GetMailFileKey()
{
    return kFormat1Key;
}

std::string GetMailFileHeader()
{
    // The format digit is followed by three zeros, which keeps the number at 1000 or more for the
    // test in GetMailFileFormat.
    return std::to_string(CurrentMailFileFormat()) + "000";
}

int GetMailFileHeaderLength()
{
    return kHeaderLength;
}

int ConvertMailFile(const std::string &path, int format, int direction, std::string &text)
{
    // For format 1, direction 0 scrambles the file on disk and leaves text unused; any other value
    // reads it into text and leaves the file alone. Format 0 ignores direction and only drops the
    // first byte.
    if (format == 1) {
        if (direction == 0)
            return ScrambleFileRegion(path, GetMailFileKey(), kHeaderLength);
        return UnscrambleFileRegion(path, GetMailFileKey(), kHeaderLength, text);
    }
    if (format == 0) {
        std::string bytes;
        if (!ReadFileTail(path, 1, bytes))
            return MAILFILE_SHORT_READ;
        text.swap(bytes);
        return 0;
    }
    return -1;
}

MailContentBatch::~MailContentBatch()
{
    // Files from writeNew have no temporary name and placed ones have a final path, so both stay
    // on disk. To take those back, discard must be called before the batch goes.
    for (const File &file : m_files)
        if (!file.temp.empty() && file.placed.empty())
            ::unlink(file.temp.c_str());
}

std::string MailFileContent(const std::string &text)
{
    std::string content;
    // Reserving the full size first avoids a reallocation while the text is appended. Empty text
    // gives just the header, which StageMailFile then refuses.
    content.reserve(kHeaderLength + text.size());
    content = GetMailFileHeader();
    content += text;
    XorScramble(&content[kHeaderLength], GetMailFileKey(), text.size());
    return content;
}

namespace {

// Writes `content` to a new staged file in `root` ("<storage>/all").
int stageIn(const std::string &root, const std::string &content, std::string &temp)
{
    temp = root + '/' + kStagedPrefix + "XXXXXX";
    return WriteTemporaryFile(temp, content.data(), content.size()) ? MAILFILE_OK : MAILFILE_WRITE_FAILED;
}

} // namespace

int MailContentBatch::stage(const std::string &text)
{
    if (text.empty())
        return MAILFILE_EMPTY_TEXT;
    // The folder is looked up once per batch. It is cleared after a failure because a partial path
    // would pass for a known root on the next call.
    if (m_root.empty()) {
        const int rc = contentRoot(m_root);
        if (rc != MAILFILE_OK) {
            m_root.clear();
            return rc;
        }
    }
    std::string temp;
    if (stageIn(m_root, MailFileContent(text), temp) != MAILFILE_OK)
        return MAILFILE_WRITE_FAILED;
    return adopt(std::move(temp));
}

int MailContentBatch::adopt(std::string temp)
{
    // A batch may begin with a file staged by StageMailFile, so its root is taken from that file's
    // folder.
    if (m_root.empty())
        m_root = temp.substr(0, temp.rfind('/'));
    // The position in m_files is the handle for place and discard. Discarding empties an entry
    // instead of erasing it, so earlier handles stay valid.
    m_files.push_back(File{std::move(temp), std::string()});
    return static_cast<int>(m_files.size() - 1);
}

int StageMailFile(const std::string &content, std::string &temp)
{
    // Expects the finished form from MailFileContent, so content no longer than the header means
    // there was no text. No batch is touched; adopt takes the file over afterwards.
    if (content.size() <= static_cast<size_t>(kHeaderLength))
        return MAILFILE_EMPTY_TEXT;
    std::string root;
    const int rc = contentRoot(root);
    return rc != MAILFILE_OK ? rc : stageIn(root, content, temp);
}

namespace {

// Writes `content` as the file at `path` (made or emptied), making its two
// level directories below `root` when they are missing; 0 or the write codes.
int writeUnderName(const std::string &root, unsigned mailId, const std::string &path, const std::string &content)
{
    // Opening first saves the directory calls for the usual case where the levels exist. The file
    // is emptied in place here, without the temporary file that SaveMailFile uses.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT) {
        // The level directories are made the first time an id needs them.
        const std::string storage = root.substr(0, root.rfind('/'));
        // CreateMailFileDir appends the subfolder itself, so it gets the parent of root. Threads
        // may make the same level at once, because MakeDir accepts a directory that already
        // exists.
        if (CreateMailFileDir(storage, kMailSubFolder, mailId) != MAILFILE_OK)
            return MAILFILE_MAKE_SUBFOLDER;
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return MAILFILE_WRITE_FAILED;
    bool ok = WriteAllBytes(fd, content.data(), content.size());
    if (::close(fd) != 0)
        ok = false;
    // A partly written file is removed so that it cannot be read later as a shortened mail.
    if (!ok) {
        ::unlink(path.c_str());
        return MAILFILE_WRITE_FAILED;
    }
    return MAILFILE_OK;
}

// Most threads that write the files of one batch, and the fewest files that
// are worth a thread of their own.
constexpr size_t kWriteThreads = 4;
constexpr size_t kFilesPerThread = 64;

} // namespace

void MailContentBatch::writeNew(std::vector<NewFile> &files)
{
    if (files.empty())
        return;
    // An entry without content asks for its mail's file to be removed. Without a root, entries
    // with content fail, while removals still go through ClearMailContent.
    if (m_root.empty() && contentRoot(m_root) != MAILFILE_OK) {
        m_root.clear();
        for (NewFile &file : files)
            file.result = file.content ? MAILFILE_MAKE_STORAGE_ROOT : (ClearMailContent(file.mailId) ? 0 : -1);
        return;
    }
    std::vector<std::string> paths(files.size());
    // Each index has its own slot in files and paths, and m_root is only read, so the ranges need
    // no lock.
    auto writeRange = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            NewFile &file = files[i];
            paths[i] = MakeMailFilePath(m_root, file.mailId);
            if (!file.content)
                file.result = ::unlink(paths[i].c_str()) == 0 || errno == ENOENT ? MAILFILE_OK : MAILFILE_WRITE_FAILED;
            else if (file.content->empty())
                file.result = MAILFILE_EMPTY_TEXT;
            else
                file.result = writeUnderName(m_root, file.mailId, paths[i], *file.content);
        }
    };
    ForEachRange(files.size(), kWriteThreads, kFilesPerThread, writeRange);
    // Registration waits until the parallel part is over, because push_back on m_files is not safe
    // across threads. Only files written in full get an index; removals and failures keep theirs
    // unchanged.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i].content || files[i].result != MAILFILE_OK)
            continue;
        m_files.push_back(File{std::string(), std::move(paths[i])});
        files[i].index = static_cast<int>(m_files.size() - 1);
    }
}

int MailContentBatch::sync()
{
    if (m_files.empty())
        return MAILFILE_OK;
    // Neither staging nor writeNew waits for the disk, so contents are known to be there only
    // after this succeeds. One call on the root covers the whole batch, as all its files are below
    // it.
    return SyncFileSystemOf(m_root) ? MAILFILE_OK : MAILFILE_WRITE_FAILED;
}

int MailContentBatch::place(int index, unsigned mailId)
{
    if (index < 0 || static_cast<size_t>(index) >= m_files.size())
        return MAILFILE_WRITE_FAILED;
    File &file = m_files[static_cast<size_t>(index)];
    // Entries from writeNew already have their final name, and discarded ones have no file left.
    if (file.temp.empty())
        return MAILFILE_WRITE_FAILED;
    const std::string path = MakeMailFilePath(m_root, mailId);
    // Source and target are in the same folder tree, so the rename replaces an existing mail file
    // in one step. ENOENT normally means the level directories are missing; they are made and the
    // rename is tried once more.
    int renamed = std::rename(file.temp.c_str(), path.c_str());
    if (renamed != 0 && errno == ENOENT) {
        // m_root is known: the file was staged in it.
        const std::string storage = m_root.substr(0, m_root.rfind('/'));
        if (CreateMailFileDir(storage, kMailSubFolder, mailId) != MAILFILE_OK)
            return MAILFILE_MAKE_SUBFOLDER;
        renamed = std::rename(file.temp.c_str(), path.c_str());
    }
    if (renamed != 0)
        return MAILFILE_WRITE_FAILED;
    // From here on the destructor leaves the file alone, and discard removes it under its final
    // name.
    file.placed = path;
    return MAILFILE_OK;
}

void MailContentBatch::placeAll(std::vector<Placing> &files)
{
    // Each file is its own entry of m_files: the threads share nothing else.
    ForEachRange(files.size(), kWriteThreads, kFilesPerThread, [&](size_t from, size_t to) {
        // An index may appear only once in files, since place changes its entry without a lock.
        // Nothing may add to m_files meanwhile.
        for (size_t i = from; i < to; ++i)
            files[i].result = place(files[i].index, files[i].mailId);
    });
}

void MailContentBatch::discard(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_files.size())
        return;
    // A placed file is deleted from its mail path, which does not bring back any content the
    // rename replaced.
    File &file = m_files[static_cast<size_t>(index)];
    ::unlink((file.placed.empty() ? file.temp : file.placed).c_str());
    // With both names empty, the destructor skips the entry and place refuses it.
    file.temp.clear();
    file.placed.clear();
}

bool MailContentBatch::clear(unsigned mailId)
{
    if (m_root.empty() && contentRoot(m_root) != MAILFILE_OK) {
        m_root.clear();
        return ClearMailContent(mailId);
    }
    const std::string path = MakeMailFilePath(m_root, mailId);
    // A file that is already gone counts as cleared, so repeated calls succeed.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool ClearMailContent(unsigned mailId)
{
    const std::string path = GetMailFilePath(mailId);
    // An empty path means the storage folder could not be had, and that also counts as cleared.
    return path.empty() || ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

int SweepMailTemporaries(int64_t highestId)
{
    std::string root;
    if (GetStoragePath(root) != 0)
        return 0;
    root += '/';
    root += kMailSubFolder;
    int removed = 0;
    // Only successful deletions are counted; a file that cannot be removed is passed over and the
    // sweep goes on.
    auto remove = [&removed](const std::string &path) {
        if (::unlink(path.c_str()) == 0)
            ++removed;
    };
    // Staged files of a batch, the "<id>.XXXXXX" files of a single write
    // beside the content file they were to replace, and files of ids above
    // the highest.
    forEachEntry(root, [&](const std::string &level1) {
        // Subtracting 1 leaves out the terminating null, so just the seven characters of "staged."
        // are compared. Files of a batch still in progress match too, so the sweep must not run
        // beside one.
        if (level1.compare(0, sizeof kStagedPrefix - 1, kStagedPrefix) == 0) {
            remove(root + '/' + level1);
            return;
        }
        if (!allDigits(level1))
            return;
        forEachEntry(root + '/' + level1, [&](const std::string &level2) {
            if (!allDigits(level2))
                return;
            const std::string dir = root + '/' + level1 + '/' + level2;
            forEachEntry(dir, [&](const std::string &name) {
                // A name like "123.aB3xYz" has digits before the dot and is removed, whatever
                // highestId is.
                const size_t dot = name.find('.');
                if (dot != std::string::npos && allDigits(name.substr(0, dot)))
                    remove(dir + '/' + name);
                else if (highestId >= 0 && dot == std::string::npos && allDigits(name) && name.size() <= 10
                         && std::stoll(name) > highestId)
                    remove(dir + '/' + name);
            });
        });
    });
    return removed;
}
