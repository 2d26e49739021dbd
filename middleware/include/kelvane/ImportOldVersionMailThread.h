#pragma once
// Brings the mail of the older mail client into the store: finds its profile,
// matches each of its mail servers to an account by address, splits every
// mail folder file of that server into messages and imports them into the
// matching local folders (made when missing). Progress goes out as (1,16),
// the final counts as exactly one (1,17) per run, a made folder as (2,3).
// The byte offset reached in each folder file is kept in the settings, so a
// later run resumes there. The import dialog starts it, may stop it and polls
// hasFinished. Nothing in the older client's profile is written.

#include "kelvane/KelvaneGlobal.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KELVANE_EXPORT ImportOldVersionMailThread : public QThread {
    Q_OBJECT

public:
    explicit ImportOldVersionMailThread(QObject *parent = nullptr);
    ~ImportOldVersionMailThread() override;

    // Looked at after every message and after every folder; a run does not
    // clear it.
    void setStop(bool stop);
    // True once a run has posted its final text.
    bool hasFinished() const;

    // Not used by the import itself.
    unsigned getMailFolderImportNumConfig(int first, int second);
    void setMailFolderImportNumConfig(int first, int second, unsigned number);

protected:
    void run() override;

    // The folders searched, in order, for "Tarsel/Brisamail/profiles.ini":
    // the user's data folder, then the user's configuration folder.
    virtual QStringList searchFolders() const;

private:
    struct ServerEntry {
        QString name;
        QString directory;     // ends in "/"
        QString relDirectory;
    };
    struct FolderInfo {
        QString accountName;
        int accountId = 0;
        QString directory;     // ends in "/"
        QString fileName;
        QString folderPath;    // "Inbox/Work"
        int parentFolderId = 0;
    };
    using FolderList = std::vector<std::shared_ptr<FolderInfo>>;

    bool getMialRootPath();
    void getMailDataPath();
    bool getPrefsInfo();
    int getMailAccountByEmailAddr(const QString &address);
    void getMailFolder(const QString &accountName, int accountId, const QString &parentPath, int parentFolderId,
                       const QString &directory, FolderList &folders, int depth);
    void exportAndImportEmlMail(const QString &accountName, int accountId, const FolderInfo &folder);
    int importSingleEmlMail(int folderId, const QString &path);
    void removeFolderContent(const QString &folder);
    static QString getMailFolderName(const QString &folderPath);
    int getMailFolderIDByAccountID(const FolderInfo &folder);
    QString offsetKey(const FolderInfo &folder, int localFolderId) const;
    uint64_t getMailDataFileOffsetConfig(const QString &key);
    void setMailDataFileOffsetConfig(const QString &key, uint64_t offset);
    void postTaskProgressEvent(const QString &text);
    void finishTaskProgressEvent(const QString &text);

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    int m_importCount = 0;
    int m_failCount = 0;
    QString m_rootPath;
    QString m_profilePath;
    QString m_workRoot;   // private temporary folder of the run
    std::map<QString, ServerEntry> m_servers;
    std::map<QString, QString> m_accounts;   // server name -> directory
    std::map<std::string, int> m_folderCache; // local path -> local folder id
};
