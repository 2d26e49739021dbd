#pragma once
// The file toolbox of a USB-disk installation: copying and removing folder
// trees, measuring them, with a stop flag and the application copy's
// progress. Runs on the export engine's worker thread; stop() may come from
// any thread.
//
// Disk contents are untrusted: links are never followed (a link met in a
// tree is removed as a link and never copied), a file where a folder is
// expected fails the step. SQLite databases are copied through SQLite's
// online backup, so a store that takes mail meanwhile arrives whole; their
// "-wal", "-shm" and "-journal" files are left out.

#include "kelvane/UDiskTypes.h"

#include <atomic>
#include <cstdint>
#include <string>

class cmExportFile {
public:
    explicit cmExportFile(cmExportEvent *sink);
    virtual ~cmExportFile();
    cmExportFile(const cmExportFile &) = delete;
    cmExportFile &operator=(const cmExportFile &) = delete;

    bool copyfile(const std::string &destination, const std::string &source, bool cover);
    // Copies the tree below `source` into `destination` (made when missing),
    // leaving out sub-folders named "storage", "log" and "plug-in". Reports
    // the copy's progress while the process-wide counter is not -1.
    bool copydir(const std::string &source, const std::string &destination, bool cover);
    bool rmdir(const std::string &path);
    // Adds the sizes of the files below the folder; 0 when stopped.
    void dirSize(int64_t &size, const std::string &path);
    // Counts the files below the folder as copydir would copy them.
    void dirFileSize(int &count, const std::string &path);

    bool folderExists(const std::string &path) const;
    bool makeFolder(const std::string &path);
    bool renameFolder(const std::string &newName, const std::string &oldName);
    bool fileExists(const std::string &path) const;
    bool removeFile(const std::string &path);

    void stop() { m_stopped = true; }
    void clearStop() { m_stopped = false; }
    bool stopped() const { return m_stopped; }

    // The application copy's progress: total files and copied so far
    // (-1: no progress reported). Shared by every engine of the process.
    static std::atomic<int> s_copyTotal;
    static std::atomic<int> s_copied;

protected:
    cmExportEvent *m_sink;
    std::atomic<bool> m_stopped{false};
};

// Whether copydir and dirFileSize leave a sub-folder of that name out.
bool IsSkippedFolderName(const std::string &name);
