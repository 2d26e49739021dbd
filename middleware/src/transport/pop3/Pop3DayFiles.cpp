// Received-UID day files of POP3 accounts.

#include "transport/pop3/Pop3DayFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace pop3days {

// Keeps each account's received UIDs on disk as text lines and turns the oldest files into
// deletions on the server. The name made here carries the order the rest relies on: a space sorts
// below a digit, so 5 March 2024, "2024 3 5", comes before 1 October, "202410 1", and the sorted
// files of one folder run from oldest to newest. cleanUp cuts that list and parks the old files in
// m_pending; onMailsDeleted takes them out once the delete job reports. The handed list covers
// UIDs whose day-file line was never written.
std::string dayFileName(std::time_t now)
{
    std::tm utc{};
    gmtime_r(&now, &utc);
    char name[32];
    std::snprintf(name, sizeof name, "%4d%2d%2d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    return name;
}

// Append mode creates a missing file even for empty text, which touchDay uses. The flush comes
// before the stream test so that a failed write shows in the result.
static bool appendText(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out)
        return false;
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

static bool validUid(const std::string &uid);

bool appendUid(const std::string &folder, const std::string &uid, std::time_t now)
{
    if (folder.empty() || !validUid(uid))
        return false;
    return appendText(folder + "/" + dayFileName(now), uid + "\r\n");
}

bool touchDay(const std::string &folder, std::time_t now)
{
    if (folder.empty())
        return false;
    return appendText(folder + "/" + dayFileName(now), std::string());
}

std::vector<std::string> listDayFiles(const std::string &folder)
{
    std::vector<std::string> files;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error))
        return files;
    // The error-code forms keep the walk itself from throwing; an error ends it and the files
    // found so far are returned.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (!it->is_directory(typeError))
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool readUids(const std::string &path, std::vector<std::string> &uids)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream whole;
    // An empty file sets the fail bit on `whole`, not on `in`, so it counts as read, with no UIDs.
    whole << in.rdbuf();
    if (in.bad())
        return false;
    const std::string text = whole.str();
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (!line.empty())
            found.push_back(std::move(line));
        start = end + 1;
    }
    uids.insert(uids.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

static bool validUid(const std::string &uid)
{
    // The explicit length 3 keeps the NUL in the search set. An LF inside a UID would read back as
    // two UIDs.
    return !uid.empty() && uid.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string handedPath(const std::string &folder)
{
    return folder.empty() ? std::string() : folder + ".handed";
}

bool noteHanded(const std::string &folder, const std::string &uid)
{
    return !folder.empty() && validUid(uid) && appendText(handedPath(folder), uid + "\r\n");
}

int repairHanded(const std::string &folder, const std::vector<std::string> &stored, std::time_t now)
{
    const std::string journal = handedPath(folder);
    std::vector<std::string> handed;
    if (journal.empty() || !readUids(journal, handed))
        return 0;
    const std::set<std::string> whole(stored.begin(), stored.end());
    // A set, so a UID handed twice is written once.
    std::set<std::string> missing;
    for (const std::string &uid : handed)
        if (whole.count(uid))
            missing.insert(uid);
    if (!missing.empty()) {
        std::vector<std::string> listed;
        for (const std::string &file : listDayFiles(folder))
            readUids(file, listed);
        for (const std::string &uid : listed)
            missing.erase(uid);
    }
    std::string text;
    for (const std::string &uid : missing)
        text += uid + "\r\n";
    // The journal is removed after this append succeeds or when nothing was missing; removing it
    // earlier would lose the UIDs on a failed write.
    if (!text.empty() && !appendText(folder + "/" + dayFileName(now), text))
        return -1;
    std::error_code error;
    fs::remove(journal, error);
    return static_cast<int>(missing.size());
}

} // namespace pop3days

std::vector<std::string> Pop3DayFiles::cleanUp(int accountId, const std::string &folder, int keepDays)
{
    std::vector<std::string> files = pop3days::listDayFiles(folder);
    std::vector<std::string> uids;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> &pending = m_pending[accountId];
    // An earlier list is dropped even when this call then returns early; those of its files still
    // on disk are in the fresh listing.
    pending.clear();
    if (keepDays < 0) {
        for (const std::string &file : files) {
            std::error_code error;
            fs::remove(file, error);
        }
        return uids;
    }
    if (static_cast<std::size_t>(keepDays) >= files.size())
        return uids;
    // Counts files, not calendar days: 10 files with keepDays 7 leave the 3 oldest.
    files.resize(files.size() - static_cast<std::size_t>(keepDays));
    for (const std::string &file : files) {
        std::error_code error;
        // An empty file adds no UIDs but stays pending, so it is removed with the others.
        if (fs::file_size(file, error) == 0 && !error)
            continue;
        pop3days::readUids(file, uids);
    }
    pending = std::move(files);
    return uids;
}

void Pop3DayFiles::onMailsDeleted(int accountId, const std::vector<std::string> &uidsBack)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_pending.find(accountId);
    if (found == m_pending.end())
        return;
    // Taken out of the map first, so a second report for the same clean-up does nothing.
    std::vector<std::string> pending = std::move(found->second);
    m_pending.erase(found);
    for (const std::string &file : pending) {
        std::error_code error;
        fs::remove(file, error);
    }
    if (uidsBack.empty() || pending.empty())
        return;
    std::string text;
    for (const std::string &uid : uidsBack) {
        if (uid.empty() || uid.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            continue;
        text += uid + "\r\n";
    }
    // Done after the removal, so the oldest path starts anew with just these UIDs and a later
    // clean-up meets them first.
    if (!text.empty())
        pop3days::appendText(pending.front(), text);
}

std::vector<std::string> Pop3DayFiles::pending(int accountId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_pending.find(accountId);
    return found == m_pending.end() ? std::vector<std::string>() : found->second;
}
