#pragma once
// Background zip jobs of the core: AsyncZip packs one file or a folder tree
// into a new archive (traditional PKWARE encryption with a password, deflate
// always); AsyncUnZip extracts every entry of an archive into a folder. A job
// runs on a thread of its object and ends with one ZipListener::onFinished
// call on that thread; a job that cannot start returns false and calls
// nothing. One job per object at a time: starting another, stop() and the
// destructor stop and join the running one first.
//
// Rules kept: entry names use "/" (folders as "name/"); a single source file
// above 100 MiB fails the job, inside a folder such a file (or an unreadable
// one, or a symbolic link) is left out. Extraction refuses the whole archive
// when an entry would land outside the destination (absolute names, ".."),
// when it holds more than kMaxEntries entries or more than kMaxTotalSize
// bytes; every file is written to a temporary name and renamed into place.

#include "kelvane/KelvaneGlobal.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class ZipBase;
class ZipWriter;
struct zip;

class KELVANE_EXPORT ZipListener {
public:
    virtual ~ZipListener();
    // failed: the job did not complete (an error, or stopped).
    virtual void onFinished(bool failed, ZipBase *job) = 0;
};

class KELVANE_EXPORT ZipBase {
public:
    virtual ~ZipBase();

    virtual bool startUnzip(const QString &archive, const QString &destination, const std::string &password);
    virtual bool startZip(const QString &source, const QString &archiveName, const QString &destinationFolder,
                          const std::string &password);
    // Stops a running job and waits for its end (the listener is still
    // called, with failed true unless it had already finished).
    void stop();
    // 1 for AsyncZip, 0 for AsyncUnZip.
    int isZip() const { return m_kind; }

protected:
    ZipBase(ZipListener *listener, int kind);
    ZipBase(const ZipBase &) = delete;
    ZipBase &operator=(const ZipBase &) = delete;

    // The job's body on the worker thread; true when it failed.
    virtual bool run() = 0;
    // Makes the folder and its parents ("" is the current folder).
    static bool makeFolder(const QString &path);
    bool startThread();
    bool stopRequested() const { return m_stop; }

    ZipListener *m_listener;
    const int m_kind;
    std::atomic<bool> m_stop{false};

private:
    std::thread m_thread;
};

class KELVANE_EXPORT AsyncZip : public ZipBase {
public:
    explicit AsyncZip(ZipListener *listener);
    ~AsyncZip() override;

    // The archive is destinationFolder/archiveName.
    bool startZip(const QString &source, const QString &archiveName, const QString &destinationFolder,
                  const std::string &password) override;

    QString source() const { return m_source; }
    QString archiveName() const { return m_archiveName; }
    QString destinationFolder() const { return m_destination; }

protected:
    bool run() override;

private:
    bool addFolder(const QString &folder, const std::string &prefix);

    QString m_source;
    QString m_archiveName;
    QString m_destination;
    std::unique_ptr<ZipWriter> m_writer;
};

class KELVANE_EXPORT AsyncUnZip : public ZipBase {
public:
    static const int kMaxEntries = 65536;
    static const int64_t kMaxTotalSize = 4LL * 1024 * 1024 * 1024;

    explicit AsyncUnZip(ZipListener *listener);
    ~AsyncUnZip() override;

    bool startUnzip(const QString &archive, const QString &destination, const std::string &password) override;

    QString archive() const { return m_archive; }
    QString destination() const { return m_destination; }
    std::string password() const { return m_password; }

protected:
    bool run() override;

private:
    // True when it failed.
    bool extractAll();
    bool extract(int64_t index, const std::string &root, int64_t &total);
    void closeArchive();

    QString m_archive;
    QString m_destination;
    std::string m_password;
    struct zip *m_reader = nullptr;
};
