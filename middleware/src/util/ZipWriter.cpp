// Writing zip archives with libzip.

#include "util/ZipWriter.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Collects entries in a libzip handle and has them written at close(). open() comes first;
// addBuffer() and addFile() each build a libzip source, which addSource() enters under its name
// and finishEntry() gives its compression and encryption. The handle is null before open() and
// after close() or discard(), and adding then returns false.
ZipWriter::~ZipWriter()
{
    discard();
}

bool ZipWriter::open(const std::string &path, const std::string &password, const std::atomic<bool> *stop)
{
    discard();
    int error = 0;
    m_zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!m_zip) {
        // A failed zip_open() leaves no handle to ask for the error text, so the code is turned
        // into text through a temporary error object.
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        m_error = zip_error_strerror(&e);
        zip_error_fini(&e);
        return false;
    }
    m_password = password;
    m_stop = stop;
    // libzip keeps this object's address for the callback, so the writer must stay where it is
    // while the archive is open.
    if (m_stop)
        zip_register_cancel_callback_with_state(m_zip, &ZipWriter::onCancel, nullptr, this);
    return true;
}

int ZipWriter::onCancel(struct zip *, void *self)
{
    const std::atomic<bool> *stop = static_cast<ZipWriter *>(self)->m_stop;
    return stop && stop->load() ? 1 : 0;
}

bool ZipWriter::addFolder(const std::string &name)
{
    if (!m_zip)
        return false;
    if (zip_dir_add(m_zip, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
        m_error = zip_strerror(m_zip);
        return false;
    }
    return true;
}

bool ZipWriter::finishEntry(int64_t index)
{
    // The last argument, 0, asks for the default compression level, not for storing without
    // compression.
    if (zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
        m_error = zip_strerror(m_zip);
        return false;
    }
    if (!m_password.empty() &&
        zip_file_set_encryption(m_zip, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, m_password.c_str()) != 0) {
        m_error = zip_strerror(m_zip);
        return false;
    }
    return true;
}

bool ZipWriter::addBuffer(const std::string &name, const std::string &bytes)
{
    if (!m_zip)
        return false;
    // libzip frees the copy when the archive is written or dropped.
    void *copy = std::malloc(std::max<size_t>(bytes.size(), 1));
    // At least one byte is asked for, so null means failure even for an empty entry; malloc(0) may
    // return null as well.
    if (!copy) {
        m_error = "out of memory";
        return false;
    }
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t *source = zip_source_buffer(m_zip, copy, bytes.size(), 1);
    if (!source) {
        // libzip owns the copy only once the source exists, so here it is still ours to free.
        std::free(copy);
        m_error = zip_strerror(m_zip);
        return false;
    }
    return addSource(name, source);
}

bool ZipWriter::addSource(const std::string &name, zip_source_t *source)
{
    // An entry added under a name already in the archive replaces the earlier one.
    const zip_int64_t index = zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // zip_file_add() takes the source over only when it succeeds.
        zip_source_free(source);
        m_error = zip_strerror(m_zip);
        return false;
    }
    return finishEntry(index);
}

bool ZipWriter::takesFile(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxFileSize &&
           ::access(path.c_str(), R_OK) == 0;
}

bool ZipWriter::addFile(const std::string &name, const std::string &path)
{
    if (!m_zip)
        return false;
    struct stat info;
    if (!takesFile(path) || ::stat(path.c_str(), &info) != 0) {
        m_error = "not a readable file of at most 100 MiB: " + name;
        return false;
    }
    // Exactly the size seen now: a file that grows meanwhile adds nothing more.
    zip_source_t *source = zip_source_file(m_zip, path.c_str(), 0, info.st_size > 0 ? info.st_size : -1);
    if (!source) {
        m_error = zip_strerror(m_zip);
        return false;
    }
    return addSource(name, source);
}

bool ZipWriter::close()
{
    if (!m_zip)
        return false;
    if (m_stop && m_stop->load()) {
        m_error = "stopped";
        discard();
        return false;
    }
    if (zip_close(m_zip) != 0) {
        m_error = zip_strerror(m_zip);
        // A failed zip_close() leaves the handle open, so it is dropped here, after its error text
        // was read. A successful one has freed the handle, and the pointer is merely cleared.
        discard();
        return false;
    }
    m_zip = nullptr;
    std::fill(m_password.begin(), m_password.end(), '\0');
    return true;
}

void ZipWriter::discard()
{
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    std::fill(m_password.begin(), m_password.end(), '\0');
    m_password.clear();
}
