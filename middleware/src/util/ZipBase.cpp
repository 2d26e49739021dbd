// The background zip and unzip jobs.

#include "kelvane/ZipBase.h"

#include "util/ZipWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <cstdlib>
#include <limits.h>
#include <system_error>
#include <vector>

namespace {

// Runs one zip or unzip job at a time on a thread of its own. The start functions end the previous
// job, make the destination and open the archive on the calling thread, then startThread()
// launches run() and passes its result to the listener. The job's members are set before the
// thread starts and m_stop is the signal polled while it runs. An unzip checks the entries in a
// first pass and writes them in a second. run() and extractAll() return true on failure, the start
// functions true on success.
std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// The entry's path below the destination, "/" between its parts; false for a
// name that could leave the destination or cannot be a file name here.
// Backslashes count as separators, as archives made on Windows use them.
bool SafeEntryPath(const std::string &name, std::string &relative, bool &folder)
{
    // Rebuilds the path part by part, dropping empty and "." parts: "a\b//./c" becomes "a/b/c",
    // while "a/../b" is refused although it would stay inside. A name with nothing left, such as
    // "./", is refused as well.
    if (name.empty())
        return false;
    std::string path = name;
    for (char &c : path) {
        if (c == '\\')
            c = '/';
        // Without the cast the bytes of a UTF-8 character would be negative where char is signed,
        // and would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    }
    if (path[0] == '/')
        return false;
    // Read before the split, which loses the final "/": "docs/" gives the relative path "docs"
    // with the folder flag set.
    folder = path.back() == '/';
    relative.clear();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".") {
            if (!relative.empty())
                relative += '/';
            relative += part;
        }
        // After the last part this is path.size() + 1, which ends the loop; a path ending in "/"
        // first gives one more, empty part.
        start = end + 1;
    }
    return !relative.empty();
}

// Resolves links and "..", and gives an empty string when that fails, for example because the path
// does not exist.
std::string RealPath(const std::string &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Compares whole folder names, not just characters: with the root "/tmp/out", "/tmp/out/a" is
// below it but "/tmp/outer" is not, as its character 8 is "e" and not "/". A root of "/" already
// ends in the separator. The root must not be empty; an empty path gives false.
bool Below(const std::string &path, const std::string &root)
{
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            (root.back() == '/' || path[root.size()] == '/'));
}

// The entry's name as a path below the destination. Names without the UTF-8
// flag are read as CP437 (which shows control bytes as symbols), so the raw
// bytes are checked as well as the converted name.
bool EntryPath(struct zip *archive, zip_uint64_t index, std::string &relative, bool &folder)
{
    const char *raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    std::string ignored;
    bool rawFolder = false;
    if (!raw || !SafeEntryPath(raw, ignored, rawFolder))
        return false;
    const char *name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    return name && SafeEntryPath(name, relative, folder);
}

} // namespace

ZipListener::~ZipListener() = default;

// ---- ZipBase ----------------------------------------------------------------

ZipBase::ZipBase(ZipListener *listener, int kind) : m_listener(listener), m_kind(kind)
{
}

ZipBase::~ZipBase()
{
    // The subclasses stop their job in their own destructors, while run()
    // is still theirs; this only catches a thread left over.
    if (m_thread.joinable()) {
        m_stop = true;
        m_thread.join();
    }
}

// The base refuses both kinds of job; a subclass overrides the one it can do.
bool ZipBase::startUnzip(const QString &, const QString &, const std::string &)
{
    return false;
}

bool ZipBase::startZip(const QString &, const QString &, const QString &, const std::string &)
{
    return false;
}

// Returns once the job has ended, and does nothing more when there is none. It must be called from
// another thread than the job's, which is also the one onFinished() runs on, as a thread cannot
// join itself. The flag stays set until startThread() clears it.
void ZipBase::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool ZipBase::makeFolder(const QString &path)
{
    const QString folder = path.isEmpty() ? QDir::currentPath() : path;
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

bool ZipBase::startThread()
{
    // A thread that has ended but was not joined is still joinable, so the start functions call
    // stop() first.
    if (m_thread.joinable())
        return false;
    m_stop = false;
    try {
        m_thread = std::thread([this] {
            const bool failed = run();
            // Runs on the job's thread after run() has let go of its reader or writer, so the
            // archive is no longer open when the listener hears of it.
            if (m_listener)
                m_listener->onFinished(failed, this);
        });
    } catch (const std::system_error &) {
        // The system gave no thread; the caller then releases the archive it has opened.
        return false;
    }
    return true;
}

// ---- AsyncZip -----------------------------------------------------------------

AsyncZip::AsyncZip(ZipListener *listener) : ZipBase(listener, 1)
{
}

AsyncZip::~AsyncZip()
{
    stop();
}

bool AsyncZip::startZip(const QString &source, const QString &archiveName, const QString &destinationFolder,
                        const std::string &password)
{
    // The previous job's thread reads the members set below, so it has to be joined before they
    // change.
    stop();
    if (!makeFolder(destinationFolder))
        return false;
    QString archive = destinationFolder.isEmpty() ? QDir::currentPath() : destinationFolder;
    if (!archive.endsWith('/'))
        archive += '/';
    archive += archiveName;
    auto writer = std::make_unique<ZipWriter>();
    // The writer keeps the address of m_stop and reads it later. The flag may still be set here
    // from the stop() above; startThread() clears it before the job looks at it.
    if (!writer->open(utf8(archive), password, &m_stop))
        return false;
    m_source = source;
    m_archiveName = archiveName;
    m_destination = destinationFolder;
    m_writer = std::move(writer);
    if (!startThread()) {
        m_writer.reset();
        return false;
    }
    return true;
}

// Adds a folder's contents recursively; the prefix is empty at the top and ends in "/" below it. A
// file "b.txt" in the subfolder "a" gives the folder entry "a" and then the file entry "a/b.txt",
// so empty folders are kept too.
bool AsyncZip::addFolder(const QString &folder, const std::string &prefix)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (m_stop)
            return false;
        // A link could lead out of the tree, or round in it.
        if (entry.isSymLink())
            continue;
        const std::string name = prefix + utf8(entry.fileName());
        if (entry.isDir()) {
            if (!m_writer->addFolder(name) || !addFolder(entry.filePath(), name + "/"))
                return false;
        } else if (ZipWriter::takesFile(utf8(entry.filePath()))) {
            // A file that takesFile() refuses is left out and the job goes on, but failing to add
            // an accepted one ends the job.
            if (!m_writer->addFile(name, utf8(entry.filePath())))
                return false;
        }
    }
    return true;
}

// A source folder's contents go to the top of the archive, without the folder's own name. A single
// file is stored under its bare name, and its refusal fails the job, unlike that of a file inside
// a folder.
bool AsyncZip::run()
{
    bool ok = false;
    const QFileInfo source(m_source);
    if (source.isDir())
        ok = addFolder(m_source, std::string());
    else
        ok = m_writer->addFile(utf8(source.fileName()), utf8(m_source));
    // close() does the real writing, so it is reached only when all entries were added and no stop
    // was asked for. Otherwise the reset below drops the archive unwritten.
    ok = ok && !m_stop && m_writer->close();
    m_writer.reset();
    return !ok;
}

// ---- AsyncUnZip ---------------------------------------------------------------

AsyncUnZip::AsyncUnZip(ZipListener *listener) : ZipBase(listener, 0)
{
}

AsyncUnZip::~AsyncUnZip()
{
    stop();
    closeArchive();
}

void AsyncUnZip::closeArchive()
{
    if (m_reader) {
        zip_discard(m_reader);
        m_reader = nullptr;
    }
}

bool AsyncUnZip::startUnzip(const QString &archive, const QString &destination, const std::string &password)
{
    stop();
    closeArchive();
    if (!makeFolder(destination))
        return false;
    int error = 0;
    m_reader = zip_open(utf8(archive).c_str(), ZIP_RDONLY, &error);
    if (!m_reader)
        return false;
    if (!password.empty() && zip_set_default_password(m_reader, password.c_str()) != 0) {
        closeArchive();
        return false;
    }
    m_archive = archive;
    m_destination = destination.isEmpty() ? QDir::currentPath() : destination;
    m_password = password;
    if (!startThread()) {
        closeArchive();
        return false;
    }
    return true;
}

bool AsyncUnZip::extract(int64_t index, const std::string &root, int64_t &total)
{
    std::string relative;
    bool folder = false;
    if (!EntryPath(m_reader, static_cast<zip_uint64_t>(index), relative, folder))
        return false;
    const QString target = QString::fromStdString(root + "/" + relative);
    if (folder)
        return QDir().mkpath(target);

    const QString parent = QFileInfo(target).path();
    if (!QDir().mkpath(parent))
        return false;
    // A folder of the destination that is a link to elsewhere is not followed.
    if (!Below(RealPath(utf8(parent)), root))
        return false;

    zip_file_t *entry = zip_fopen_index(m_reader, static_cast<zip_uint64_t>(index), 0);
    if (!entry)
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed or
    // stopped entry leaves a file already at the target as it was.
    QSaveFile out(target);
    bool ok = out.open(QIODevice::WriteOnly);
    std::vector<char> buffer(65536);
    while (ok) {
        if (m_stop) {
            ok = false;
            break;
        }
        const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
        if (n < 0) {
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            // The total runs on from entry to entry, so the limit holds for the whole archive and
            // not for one file.
            total += n;
            ok = total <= kMaxTotalSize && out.write(buffer.data(), n) == n;
        }
    }
    // zip_fclose reports a CRC mismatch (a wrong password passes the check
    // byte one time in 256).
    ok = zip_fclose(entry) == 0 && ok;
    if (!ok) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool AsyncUnZip::run()
{
    const bool failed = extractAll();
    closeArchive();
    return failed;
}

bool AsyncUnZip::extractAll()
{
    const zip_int64_t count = zip_get_num_entries(m_reader, 0);
    if (count < 0 || count > kMaxEntries)
        return true;
    // Every name and the declared sizes are checked before anything is
    // written; the bytes really written are counted again as they come.
    int64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        std::string relative;
        bool folder = false;
        if (zip_stat_index(m_reader, static_cast<zip_uint64_t>(i), 0, &info) != 0 ||
            !EntryPath(m_reader, static_cast<zip_uint64_t>(i), relative, folder))
            return true;
        if (info.valid & ZIP_STAT_SIZE)
            declared += static_cast<int64_t>(info.size);
        if (declared > kMaxTotalSize)
            return true;
    }
    // Resolved once, so that extract() compares one resolved path with another; startUnzip() has
    // already made the folder.
    const std::string root = RealPath(utf8(m_destination));
    if (root.empty())
        return true;
    int64_t total = 0;
    bool failed = false;
    // The first entry that fails ends the loop; files committed before it stay in the destination.
    for (zip_int64_t i = 0; i < count && !failed; ++i) {
        if (m_stop)
            return true;
        failed = !extract(i, root, total);
    }
    return failed;
}
