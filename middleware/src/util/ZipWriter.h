#pragma once
// A new zip archive written through libzip, for the encrypted send and the
// zip wrappers. Entries are deflated and, with a non-empty password,
// encrypted with the traditional PKWARE scheme (what 7-Zip, Python's zipfile
// and the Windows shell open). Names are UTF-8 with "/" between folders.
//
// Nothing is on the disk until close(): libzip writes a temporary file and
// renames it into place, so a failed or cancelled archive leaves no file.
// The stop flag, when given, is read while close() writes and cancels it.
//
//     ZipWriter zip;
//     if (zip.open(path, password) && zip.addBuffer("mail.eml", text) && zip.close()) ...

#include <atomic>
#include <cstdint>
#include <string>

struct zip;

class ZipWriter {
public:
    // Files above this are not taken (100 MiB).
    static const int64_t kMaxFileSize = 104857600;

    ZipWriter() = default;
    ~ZipWriter();  // discards an archive not closed
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Creates the archive (replacing a file of that name at close).
    bool open(const std::string &path, const std::string &password, const std::atomic<bool> *stop = nullptr);
    bool isOpen() const { return m_zip != nullptr; }
    // "a/" style folder entry; the name is given without the final "/".
    bool addFolder(const std::string &name);
    // An entry with a copy of the bytes.
    bool addBuffer(const std::string &name, const std::string &bytes);
    // Whether addFile takes the file: a regular, readable file of at most
    // kMaxFileSize bytes (symbolic links are followed).
    static bool takesFile(const std::string &path);
    // An entry read from the file when the archive is closed; false for a
    // file takesFile refuses.
    bool addFile(const std::string &name, const std::string &path);
    // Writes the archive; false when that fails or is stopped.
    bool close();
    // Drops the archive unwritten.
    void discard();
    std::string errorText() const { return m_error; }

private:
    // Adds the source under the name (freed here when that fails) and finishes the entry.
    bool addSource(const std::string &name, struct zip_source *source);
    bool finishEntry(int64_t index);
    static int onCancel(struct zip *archive, void *self);

    struct zip *m_zip = nullptr;
    std::string m_password;
    const std::atomic<bool> *m_stop = nullptr;
    std::string m_error;
};
