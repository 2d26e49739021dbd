#pragma once
// The received-UID day files of a POP3 account: one file per UTC day in the
// account's folder, one UID per line ended by CR LF, lines only appended.
// After each receive job the files older than the account's keep days give
// the UIDs to delete on the server; the delete job's report removes them.

#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pop3days {

// The day file's name of that moment's UTC date: "%4d%2d%2d" (space-padded).
std::string dayFileName(std::time_t now);

// Appends "UID" CR LF to the day file of `now` in the folder. Refuses an empty
// UID or one holding CR, LF or NUL; false also when the file cannot be written.
bool appendUid(const std::string &folder, const std::string &uid, std::time_t now);

// Creates the day file of `now` empty when it is missing.
bool touchDay(const std::string &folder, std::time_t now);

// Every file below the folder (subfolders included), sorted by path bytes.
std::vector<std::string> listDayFiles(const std::string &folder);

// The UIDs of one day file, in line order, without their line ends. False
// (and nothing added) when the file cannot be read whole.
bool readUids(const std::string &path, std::vector<std::string> &uids);

// The UIDs handed to the store by the account's last job, one per line, beside the day
// files' folder ("<folder>.handed", so never taken for a day file). A UID goes in before its
// message is stored; the next job moves those that the store holds whole but no day file
// lists (a kill between the commit and the day-file line) into today's day file.
std::string handedPath(const std::string &folder);
bool noteHanded(const std::string &folder, const std::string &uid);
// Writes into the day file of `now` every handed UID that `stored` holds and no day file
// lists, then forgets the handed list. The number of UIDs written; -1 when they could not be
// written (the list is kept for the next job).
int repairHanded(const std::string &folder, const std::vector<std::string> &stored, std::time_t now);

} // namespace pop3days

// The pending day files of every account, each account's list of its own.
class Pop3DayFiles {
public:
    // Clean-up of one account's folder after a receive job. Negative keep
    // days delete every day file; otherwise the files beyond the newest
    // `keepDays` stay pending and their UIDs are returned for one delete job
    // (empty: no job to start).
    std::vector<std::string> cleanUp(int accountId, const std::string &folder, int keepDays);

    // The end of the account's delete job: removes its pending files and
    // writes the UIDs handed back into the oldest pending path.
    void onMailsDeleted(int accountId, const std::vector<std::string> &uidsBack);

    std::vector<std::string> pending(int accountId) const;

private:
    mutable std::mutex m_mutex;
    std::map<int, std::vector<std::string>> m_pending;
};
