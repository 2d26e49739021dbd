#pragma once
// The mail side of a USB-disk installation: measures an account's mail
// (locally, and on the server for an estimate), fetches over IMAP the texts
// of chosen mails that the local store lacks, copies the chosen mails'
// texts to the disk, writes the POP3 UID lists of each account and, once
// for the whole export, the delete list: the database ids of the exported
// accounts' mails whose text is not on the disk, which the portable client
// deletes from its copied store (same ids) at its first start.
//
// Per-mail failures (no server, no text) leave the mail out; a write that
// fails for lack of space, on a read-only disk or on a disk that is gone
// ends the installation (error 0, failed()).

#include "udisk/UDiskExporter.h"

#include <string>
#include <vector>

class cmExportMail : public UDiskExporter {
public:
    explicit cmExportMail(cmExportEvent *sink);
    ~cmExportMail() override;

    void setTarget(char drive, const std::string &clientFolder) override;
    bool measure(int accountId, ACCOUNT_CAPACITY &entry, bool estimate) override;
    int countMissing(int accountId, int mailCount, std::vector<unsigned> &missing) override;
    bool download(int accountId, int mailCount, UDISK_DOWNLOAD_RESULT &result) override;
    bool exportAccount(int accountId, int mailCount, double ratio) override;
    bool finishExport() override;

    // How long a POP3 count is waited for (30 s).
    static void setPop3Timeout(int ms);

    // The POP3 UID list files "<client>/maillist/<id>.dat" (seen) and
    // "<id>_.dat" (kept) after an export of `chosen`; false when a write
    // failed.
    static bool writeMailLists(const std::string &clientFolder, int accountId, const std::vector<std::string> &chosen);

private:
    bool serverCount(int accountId, ACCOUNT_CAPACITY &entry);
    bool pop3Count(int accountId, ACCOUNT_CAPACITY &entry);
    // Copies the texts of the mails to the disk; the ids whose text did not
    // get there stay in the list. False after a write failure that ends
    // the installation.
    bool copyTexts(std::vector<unsigned> &mailIds, double ratio);
    // Reports a write failure that ends the installation.
    void fail(const char *what);

    std::string m_deleteList;  // "id," for every mail left out, over all accounts
};
