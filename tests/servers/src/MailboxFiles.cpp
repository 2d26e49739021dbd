/*
 * Reads and writes one account's mail directly in the Maildir files that Dovecot serves, without
 * going through the server. Folder names are checked and encoded by relativePath() before they
 * become paths, and the directories are made on the way. A message is written in tmp and renamed
 * into cur, with its flags as letters in the file name; messages() reverses this with the help of
 * Dovecot's keyword and UID files. Whatever is created is handed to the mail user, and failures
 * are thrown as std::runtime_error.
 */
#include "MailboxFiles.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testservers {

namespace {

// The table serves both ways: addMessage() looks up the letter for a flag, messages() the flag for
// a letter.
struct FlagLetter {
    const char *flag;
    char letter;
};
// Maildir's letters for the IMAP system flags; keywords take 'a'..'z'.
const FlagLetter kFlagLetters[] = {
    {"\\Draft", 'D'}, {"\\Flagged", 'F'}, {"\\Answered", 'R'}, {"\\Seen", 'S'}, {"\\Deleted", 'T'},
};

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what);
}

// Reads errno, so nothing that could change it may run between the failed call and this one.
[[noreturn]] void failErrno(const std::string &what, const std::string &path)
{
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        failErrno("cannot read", path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Accepts printable ASCII without spaces and without the characters that are special in an IMAP
// atom. The range test must come first: strchr() also finds the terminating zero, and a space
// would split the entry in dovecot-keywords.
bool isKeyword(const std::string &word)
{
    if (word.empty())
        return false;
    for (unsigned char c : word) {
        if (c <= 0x20 || c >= 0x7f || std::strchr("(){%*\"\\]", c))
            return false;
    }
    return true;
}

// Maildir base names start with the time the message arrived ("<sec>.M<usec>...");
// Dovecot numbers the files it finds in that order, and so does messages().
struct NameTime {
    long long sec = 0;
    long long usec = 0;
};

// Reads "1700000000.M42P7Q1.orvana" as second 1700000000 and microsecond 42, since strtoll() stops
// at the P. Comparing numbers puts M5 before M42 and M100, which comparing text would not. A name
// without ".M" gets microsecond 0.
NameTime nameTime(const std::string &name)
{
    NameTime t;
    const char *p = name.c_str();
    char *end = nullptr;
    t.sec = std::strtoll(p, &end, 10);
    if (end && end[0] == '.' && end[1] == 'M')
        t.usec = std::strtoll(end + 2, nullptr, 10);
    return t;
}

// A base name for the next message of this process, later than every earlier one.
std::string uniqueName()
{
    static std::mutex mutex;
    static long long lastSec = 0;
    static long long lastUsec = -1;
    static unsigned counter = 0;
    std::lock_guard<std::mutex> lock(mutex);
    timeval now{};
    gettimeofday(&now, nullptr);
    long long sec = now.tv_sec;
    long long usec = now.tv_usec;
    // When the clock has not moved on, or was set back, the time continues from the last name
    // instead. After 100.M999999 the next name is 101.M0, so the order of the names stays the
    // order of the calls.
    if (sec < lastSec || (sec == lastSec && usec <= lastUsec)) {
        sec = lastSec;
        usec = lastUsec + 1;
        if (usec >= 1000000) {
            ++sec;
            usec = 0;
        }
    }
    lastSec = sec;
    lastUsec = usec;
    // The process id and the counter keep names apart when two test programs reach the same
    // microsecond.
    return std::to_string(sec) + ".M" + std::to_string(usec) + "P" + std::to_string(getpid()) + "Q"
        + std::to_string(++counter) + ".orvana";
}

// Drops a CR only when an LF follows directly. A lone CR stays, and "a\r\r\nb" becomes "a\r\nb".
std::string toLf(const std::string &message)
{
    std::string out;
    out.reserve(message.size());
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n')
            continue;
        out += message[i];
    }
    return out;
}

// A line "0 $Forwarded" maps 'a' to $Forwarded. Indexes from 26 on have no letter and are skipped,
// and a missing file simply gives an empty map.
std::map<char, std::string> readKeywords(const std::string &folderPath)
{
    std::map<char, std::string> keywords;
    std::ifstream in(folderPath + "/dovecot-keywords");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int index = -1;
        std::string name;
        if (fields >> index >> name && index >= 0 && index < 26)
            keywords[char('a' + index)] = name;
    }
    return keywords;
}

// Maps file names to UIDs: "3 :1700000000.M42P7Q1.orvana" gives 3 for the name after the colon.
// Without the file the map is empty, and messages() then reports UID 0.
std::map<std::string, unsigned> readUids(const std::string &folderPath)
{
    std::map<std::string, unsigned> uids;
    std::ifstream in(folderPath + "/dovecot-uidlist");
    std::string line;
    std::getline(in, line); // header: version, UIDVALIDITY, next UID
    while (std::getline(in, line)) {
        const size_t name = line.find(" :");
        if (name == std::string::npos)
            continue;
        uids[line.substr(name + 2)] = unsigned(std::strtoul(line.c_str(), nullptr, 10));
    }
    return uids;
}

} // namespace

MailboxFiles::MailboxFiles(std::string home, unsigned uid, unsigned gid)
    : m_home(std::move(home)), m_uid(uid), m_gid(gid)
{
}

// Encodes one level of a folder name in IMAP's modified UTF-7. Neighbouring characters outside
// printable ASCII are collected and encoded as one run, which ends at the next ASCII character or
// at the end of the name. For "ü" the run holds the bytes 00 FC, which give "APw" in Base64 and
// "&APw-" in the result.
std::string MailboxFiles::encodeFolderName(const std::string &utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), int(utf8.size()));
    std::string out;
    QByteArray run; // UTF-16BE of characters waiting to be encoded
    auto flush = [&] {
        if (run.isEmpty())
            return;
        QByteArray encoded = run.toBase64(QByteArray::OmitTrailingEquals);
        // A '/' from Base64 would read as a separator between folder levels, so this encoding uses
        // ',' in its place.
        encoded.replace('/', ',');
        out += '&';
        out.append(encoded.constData(), size_t(encoded.size()));
        out += '-';
        run.clear();
    };
    for (const QChar ch : text) {
        // A QChar is one UTF-16 unit, so a character beyond U+FFFF passes through here as two
        // units, which is what the encoding expects.
        const ushort u = ch.unicode();
        if (u >= 0x20 && u <= 0x7e) {
            flush();
            out += u == '&' ? std::string("&-") : std::string(1, char(u));
        } else {
            run.append(char(u >> 8));
            run.append(char(u & 0xff));
        }
    }
    flush();
    return out;
}

// Checks and encodes a folder name level by level, so that the '/' between levels survives.
// Refusing empty levels, "." and ".." keeps the result from pointing outside the mail directory.
std::string MailboxFiles::relativePath(const std::string &folder) const
{
    if (folder.empty())
        fail("empty folder name");
    std::string relative;
    size_t start = 0;
    for (;;) {
        const size_t end = folder.find('/', start);
        const std::string level = folder.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // "cur", "new" and "tmp" are a Maildir's own directories.
        if (level.empty() || level == "." || level == ".." || level == "cur" || level == "new" || level == "tmp"
            || level.find('\0') != std::string::npos)
            fail("not a folder name the test servers accept: \"" + folder + "\"");
        // INBOX is case-insensitive in IMAP, but only as the first level: "inbox/Old" becomes
        // "INBOX/Old", while "Archive/inbox" stays as it is.
        const bool inbox = start == 0 && QString::fromStdString(level).compare("INBOX", Qt::CaseInsensitive) == 0;
        relative += (start == 0 ? "" : "/") + (inbox ? std::string("INBOX") : encodeFolderName(level));
        if (end == std::string::npos)
            return relative;
        start = end + 1;
    }
}

// Does nothing when the process already runs as the mail user. Otherwise Dovecot, working as that
// user, could not use what was created here.
void MailboxFiles::handOver(const std::string &path) const
{
    if (geteuid() != m_uid && lchown(path.c_str(), m_uid, m_gid) != 0)
        failErrno("cannot hand over", path);
}

void MailboxFiles::replaceFile(const std::string &path, const std::string &text) const
{
    // Written aside and renamed, so Dovecot never reads half a file.
    const std::string temp = path + ".orvana-tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            failErrno("cannot write", temp);
    }
    // The owner is set before the rename, so the file never stands under its final name with the
    // wrong one.
    handOver(temp);
    if (rename(temp.c_str(), path.c_str()) != 0)
        failErrno("cannot replace", path);
}

// A directory that already exists is accepted as it is, so callers can ask for the whole path each
// time.
void MailboxFiles::makeDirectory(const std::string &path) const
{
    if (mkdir(path.c_str(), 0700) == 0)
        handOver(path);
    else if (errno != EEXIST)
        failErrno("cannot create", path);
}

// For "Archive/2024" this makes Archive and then Archive/2024, but gives cur, new and tmp only to
// the last. A directory without them is a container that cannot be selected.
std::string MailboxFiles::makeFolder(const std::string &relative, bool selectable) const
{
    makeDirectory(m_home);
    std::string path = root();
    makeDirectory(path);
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find('/', start);
        path = root() + "/" + relative.substr(0, end);
        makeDirectory(path);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (selectable) {
        for (const char *sub : {"/cur", "/new", "/tmp"})
            makeDirectory(path + sub);
    }
    return path;
}

void MailboxFiles::createFolder(const std::string &folder, bool subscribe) const
{
    const std::string relative = relativePath(folder);
    makeFolder(relative, true);
    if (subscribe)
        this->subscribe(relative);
}

void MailboxFiles::subscribe(const std::string &relative) const
{
    // Dovecot's list: a version line, an empty line, then one folder a line
    // with a tab between levels.
    std::string entry = relative;
    std::replace(entry.begin(), entry.end(), '/', '\t');
    const std::string path = root() + "/subscriptions";
    std::string text;
    if (fs::exists(path))
        text = readFile(path);
    // A missing file, or one without this header, starts as a new list.
    if (text.rfind("V\t2\n\n", 0) != 0)
        text = "V\t2\n\n";
    std::istringstream lines(text);
    // A folder already in the list is left alone, so subscribing twice adds no second line.
    for (std::string line; std::getline(lines, line);) {
        if (line == entry)
            return;
    }
    replaceFile(path, text + entry + "\n");
}

// Returns the letter a keyword has in this folder, or gives it the first free one and records
// that. Letters belong to a folder: 'a' may be $Forwarded in one and Work in another.
std::string MailboxFiles::keywordLetter(const std::string &folderPath, const std::string &keyword) const
{
    std::map<char, std::string> keywords = readKeywords(folderPath);
    for (const auto &entry : keywords) {
        if (entry.second == keyword)
            return std::string(1, entry.first);
    }
    char letter = 'a';
    while (keywords.count(letter))
        ++letter;
    if (letter > 'z')
        fail("more than 26 keywords in " + folderPath);
    keywords[letter] = keyword;
    std::string text;
    for (const auto &entry : keywords)
        text += std::to_string(entry.first - 'a') + " " + entry.second + "\n";
    // Written before the message file gets its name, so the letter already has a meaning when the
    // message appears.
    replaceFile(folderPath + "/dovecot-keywords", text);
    return std::string(1, letter);
}

void MailboxFiles::addMessage(const std::string &folder, const std::string &message,
                              const std::vector<std::string> &flags, std::time_t internalDate) const
{
    // The folder comes first because keywordLetter() stores its file there. A flag refused further
    // down therefore leaves the folder behind, but no message.
    const std::string path = makeFolder(relativePath(folder), true);

    std::string letters;
    for (const std::string &flag : flags) {
        if (!flag.empty() && flag[0] == '\\') {
            auto known = std::find_if(std::begin(kFlagLetters), std::end(kFlagLetters),
                                      [&](const FlagLetter &f) { return QString::fromStdString(flag).compare(QLatin1String(f.flag), Qt::CaseInsensitive) == 0; });
            if (known == std::end(kFlagLetters))
                fail("a message cannot be stored with the flag " + flag);
            letters += known->letter;
        } else if (isKeyword(flag)) {
            letters += keywordLetter(path, flag);
        } else {
            fail("not an IMAP keyword: \"" + flag + "\"");
        }
    }
    // Maildir wants the letters in ASCII order and each one once: \Seen and \Flagged give "SF",
    // stored as "FS". Capitals sort before the keyword letters.
    std::sort(letters.begin(), letters.end());
    letters.erase(std::unique(letters.begin(), letters.end()), letters.end());

    const std::string name = uniqueName();
    const std::string temp = path + "/tmp/" + name;
    const std::string data = toLf(message);
    // O_EXCL makes the call fail rather than overwrite a file that already has this name.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        failErrno("cannot create", temp);
    size_t written = 0;
    // write() may take only part of the data, or be interrupted by a signal, so it is repeated
    // until all bytes are out.
    while (written < data.size()) {
        const ssize_t n = write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // close() and unlink() may change errno, and the message should name the failed write.
            const int saved = errno;
            close(fd);
            unlink(temp.c_str());
            errno = saved;
            failErrno("cannot write", temp);
        }
        written += size_t(n);
    }
    // Maildir keeps a message's INTERNALDATE as the file's modification time.
    if (internalDate != 0) {
        // Set after the last write, because writing would move the modification time to now again.
        const timespec times[2] = {{internalDate, 0}, {internalDate, 0}};
        futimens(fd, times);
    }
    if ((geteuid() != m_uid && fchown(fd, m_uid, m_gid) != 0) || close(fd) != 0) {
        unlink(temp.c_str());
        failErrno("cannot finish", temp);
    }
    // Flags in the name belong to files in cur, so the message goes there and not into new. The
    // rename makes it appear complete and in one step, as "<name>:2,FS" for example.
    const std::string final = path + "/cur/" + name + ":2," + letters;
    if (rename(temp.c_str(), final.c_str()) != 0) {
        unlink(temp.c_str());
        failErrno("cannot store", final);
    }
}

// Takes the flags from the file names, the keyword names and UIDs from Dovecot's two files, and
// the text from the message files. It only reads, so a message Dovecot has not numbered yet is
// returned with UID 0.
std::vector<StoredMessage> MailboxFiles::messages(const std::string &folder) const
{
    const std::string path = root() + "/" + relativePath(folder);
    if (!fs::is_directory(path + "/cur"))
        fail("the account has no folder \"" + folder + "\"");
    const std::map<char, std::string> keywords = readKeywords(path);
    const std::map<std::string, unsigned> uids = readUids(path);

    struct Found {
        StoredMessage message;
        std::string base;
    };
    std::vector<Found> found;
    for (const char *sub : {"/cur", "/new"}) {
        std::error_code error;
        for (const fs::directory_entry &entry : fs::directory_iterator(path + sub, error)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name[0] == '.')
                continue;
            Found f;
            // The part before ":2," stays the same while the flags behind it change, so it serves
            // as the key for the UID. Without that suffix the whole name is the base and there are
            // no flags.
            const size_t info = name.find(":2,");
            f.base = name.substr(0, info);
            if (info != std::string::npos) {
                for (char letter : name.substr(info + 3)) {
                    auto known = std::find_if(std::begin(kFlagLetters), std::end(kFlagLetters),
                                              [&](const FlagLetter &l) { return l.letter == letter; });
                    // System flags are looked up first, then the folder's keywords. A letter that
                    // neither knows is passed over.
                    if (known != std::end(kFlagLetters))
                        f.message.flags.push_back(known->flag);
                    else if (keywords.count(letter))
                        f.message.flags.push_back(keywords.at(letter));
                }
            }
            auto uid = uids.find(f.base);
            f.message.uid = uid == uids.end() ? 0 : uid->second;
            try {
                f.message.data = readFile(entry.path().string());
            } catch (const std::runtime_error &) {
                continue; // expunged while we looked
            }
            found.push_back(std::move(f));
        }
        if (error)
            fail("cannot list " + path + sub + ": " + error.message());
    }
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        // UID 0 is treated as the largest number, so unnumbered messages come last. Among
        // themselves they are ordered by the time in their names, which is the order uniqueName()
        // gave them, and the name itself settles a tie.
        const unsigned ua = a.message.uid ? a.message.uid : ~0u;
        const unsigned ub = b.message.uid ? b.message.uid : ~0u;
        const NameTime ta = nameTime(a.base);
        const NameTime tb = nameTime(b.base);
        return std::tie(ua, ta.sec, ta.usec, a.base) < std::tie(ub, tb.sec, tb.usec, b.base);
    });
    std::vector<StoredMessage> result;
    result.reserve(found.size());
    for (Found &f : found)
        result.push_back(std::move(f.message));
    return result;
}

// Removes the account's whole home. A home that does not exist is no error to remove_all(), so an
// account that never got mail can be reset too, and makeFolder() creates the directory again when
// it is next needed.
void MailboxFiles::reset() const
{
    std::error_code error;
    fs::remove_all(m_home, error);
    if (error)
        fail("cannot remove " + m_home + ": " + error.message());
}

} // namespace testservers
