#pragma once
// One account's mailbox as Dovecot keeps it on disk: Maildir, one directory
// per folder ("fs" layout), folder names in modified UTF-7, flags in the file
// names, keywords in each folder's dovecot-keywords. TestServers seeds and
// reads mailboxes through it while Dovecot runs; Dovecot picks the changes up
// at its next look at the folder.

#include "testservers/TestServers.h"

#include <string>
#include <vector>

namespace testservers {

class MailboxFiles {
public:
    // <home> is the account's home folder; everything made here is handed to
    // <uid>:<gid>, the account Dovecot's mail processes run as.
    MailboxFiles(std::string home, unsigned uid, unsigned gid);

    void createFolder(const std::string &folder, bool subscribe) const;
    void addMessage(const std::string &folder, const std::string &message,
                    const std::vector<std::string> &flags, std::time_t internalDate) const;
    std::vector<StoredMessage> messages(const std::string &folder) const;
    void reset() const;

    // An IMAP folder name in UTF-8 as Dovecot names its directory (modified UTF-7).
    static std::string encodeFolderName(const std::string &utf8);

private:
    std::string root() const { return m_home + "/Maildir"; }
    // The folder's directory below root(); refuses names that are not plain folder paths.
    std::string relativePath(const std::string &folder) const;
    // Creates <root>/<relative> level by level; with <selectable> it also gets cur/new/tmp.
    std::string makeFolder(const std::string &relative, bool selectable) const;
    void makeDirectory(const std::string &path) const;
    void handOver(const std::string &path) const;
    void replaceFile(const std::string &path, const std::string &text) const;
    std::string keywordLetter(const std::string &folderPath, const std::string &keyword) const;
    void subscribe(const std::string &relative) const;

    std::string m_home;
    unsigned m_uid;
    unsigned m_gid;
};

} // namespace testservers
