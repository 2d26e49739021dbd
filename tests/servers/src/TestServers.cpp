/*
 * Connects a test to mail servers that are already running: it reads their ports, directories and
 * fixed users from servers.json, then works through the file system it shares with them. New
 * accounts are passwd files linked into the users directory, mailboxes are reached through
 * MailboxFiles, sent mail is read back from the sink's directory, and logins are looked up in
 * Dovecot's log. The constructor must succeed first, as it fills the paths and ids the other calls
 * build on. Failures surface as std::runtime_error.
 */
#include "testservers/TestServers.h"

#include "MailboxFiles.h"

#include "testsupport/HangLimit.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testservers {

namespace {

// Broken JSON and valid JSON with an array at the top both end in the second throw, as isObject()
// is false for each.
QJsonObject readJson(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject())
        throw std::runtime_error(path + " is not a JSON object: " + error.errorString().toStdString());
    return document.object();
}

// A missing key or a value that is not a string gives an empty string, which the constructor
// relies on to notice absent fields.
std::string text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString().toStdString();
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

// Works byte by byte, so the result fits both a file name and a field of a colon-separated passwd
// line. A two-byte UTF-8 letter becomes two dashes: "Zoë T" gives "zo---t".
std::string loginHint(const std::string &hint)
{
    std::string login;
    for (unsigned char c : hint) {
        c = static_cast<unsigned char>(std::tolower(c));
        login += c < 0x80 && (std::isalnum(c) || c == '-' || c == '_') ? char(c) : '-';
    }
    if (login.empty())
        login = "user";
    return login.substr(0, 40);
}

// The prefix and hex digits hold no ':' or line break, so the result passes the password check in
// newAccount().
std::string randomPassword()
{
    std::random_device random;
    std::ostringstream password;
    password << "pw-" << std::hex << random() << random();
    return password.str();
}

} // namespace

TestServers &TestServers::instance()
{
    // Initialised once even if threads race here; when the lambda throws, the next call tries
    // again.
    static std::unique_ptr<TestServers> servers = [] {
        const char *folder = std::getenv("ORVANA_TEST_SERVERS");
        if (!folder || !*folder)
            throw std::runtime_error("ORVANA_TEST_SERVERS is not set: tests that use the test servers run "
                                     "through ctest (scripts/test.sh -L servers), which starts them");
        return std::make_unique<TestServers>(folder);
    }();
    return *servers;
}

TestServers::TestServers(const std::string &folder) : m_folder(folder)
{
    const std::string descriptor = folder + "/servers.json";
    if (!fs::exists(descriptor))
        throw std::runtime_error("the test servers are not running (" + descriptor + " is missing); "
                                 "ctest starts them, or by hand: tests/servers/servers.py start " + folder);
    const QJsonObject d = readJson(descriptor);
    m_host = text(d, "host");
    m_tlsName = text(d, "tls_name");
    m_caFile = text(d, "ca_file");
    const QJsonObject ports = d.value(QLatin1String("ports")).toObject();
    m_imap = ports.value(QLatin1String("imap")).toInt();
    m_imaps = ports.value(QLatin1String("imaps")).toInt();
    m_pop3 = ports.value(QLatin1String("pop3")).toInt();
    m_pop3s = ports.value(QLatin1String("pop3s")).toInt();
    m_smtp = ports.value(QLatin1String("smtp")).toInt();
    m_smtps = ports.value(QLatin1String("smtps")).toInt();
    const std::string separator = text(d, "separator");
    // Only the first character counts; a missing separator means '/'.
    m_separator = separator.empty() ? '/' : separator[0];
    for (const QJsonValue &user : d.value(QLatin1String("users")).toArray()) {
        const QJsonObject u = user.toObject();
        m_fixed.push_back({text(u, "login"), text(u, "password"), text(u, "address")});
    }
    m_usersDir = text(d, "users_dir");
    m_mailRoot = text(d, "mail_root");
    m_mailUid = unsigned(d.value(QLatin1String("mail_uid")).toInt());
    m_mailGid = unsigned(d.value(QLatin1String("mail_gid")).toInt());
    m_sinkDir = text(d, "sink_dir");
    // toInt() answers 0 for a missing port, so zero counts as absent here.
    if (m_host.empty() || !m_imap || !m_imaps || !m_pop3 || !m_pop3s || !m_smtp || !m_smtps || m_usersDir.empty()
        || m_mailRoot.empty() || m_sinkDir.empty())
        throw std::runtime_error(descriptor + " lacks fields the tests need");
}

Account TestServers::newAccount(const std::string &hint, const std::string &password, bool addressLogin,
                                const std::string &imapCapability) const
{
    // The value goes unquoted into the last part of the passwd line, where a space would begin
    // another field. An empty value passes and leaves the field out.
    if (imapCapability.find_first_of(" \t\r\n:") != std::string::npos)
        throw std::runtime_error("a test account's IMAP capability is one atom");
    // Shared by all threads of the process and used for temporary names and logins alike. With pid
    // 812 and hint "bob", the first call writes ".new-812-1" and tries "bob-812-2", then
    // "bob-812-3" if that is taken.
    static std::atomic<unsigned> counter{0};
    Account account;
    account.password = password.empty() ? randomPassword() : password;
    // NUL needs a search of its own, because the literal given to find_first_of ends at its first
    // NUL.
    if (account.password.find_first_of(":\r\n") != std::string::npos
        || account.password.find('\0') != std::string::npos)
        throw std::runtime_error("a test account's password cannot hold ':' or line breaks");

    // Each user is a passwd-file of its own, named after the login. It is
    // written aside and linked into place, so Dovecot and the SMTP sink never
    // read half a file, and a login another test process took is never reused.
    const std::string stem = loginHint(hint) + "-" + std::to_string(getpid()) + "-";
    const std::string temp = m_usersDir + "/.new-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    for (;;) {
        account.login = stem + std::to_string(++counter) + (addressLogin ? "@example.test" : "");
        const std::string home = m_mailRoot + "/" + account.login;
        // The fields are login, password, uid, gid, an empty comment, home, an empty shell and the
        // extra fields, as in "bob-812-2:{PLAIN}pw:5000:5000::/mail/bob-812-2::".
        const std::string entry = account.login + ":{PLAIN}" + account.password + ":" + std::to_string(m_mailUid)
            + ":" + std::to_string(m_mailGid) + "::" + home + "::"
            + (imapCapability.empty() ? std::string() : "userdb_imap_capability=" + imapCapability) + "\n";
        {
            // Written anew on each pass, since the login and home inside change and the previous
            // pass removed the file.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << entry;
            // Flushing here brings out a write error, such as a full disk, before the entry gets
            // its final name.
            if (!out.flush())
                throw std::runtime_error("cannot write " + temp);
        }
        chmod(temp.c_str(), 0644); // Dovecot's auth process reads it as its own user
        // link() fails with EEXIST on a taken name, where rename() would replace the other
        // account's file.
        const int linked = link(temp.c_str(), (m_usersDir + "/" + account.login).c_str());
        // Saved at once, as unlink() may overwrite errno.
        const int error = errno;
        unlink(temp.c_str());
        if (linked == 0) {
            MailboxFiles(home, m_mailUid, m_mailGid).reset(); // left by an earlier process with this pid
            break;
        }
        // A taken login goes round again with the next counter value; any other error would only
        // repeat.
        if (error != EEXIST)
            throw std::runtime_error("cannot add user " + account.login + ": " + std::strerror(error));
    }
    account.address = addressLogin ? account.login : account.login + "@example.test";
    return account;
}

// The login becomes one path component below the mail root. An empty name, ".", ".." or a slash
// would aim reset() and the other calls at the root itself or at a directory elsewhere.
static MailboxFiles mailboxOf(const std::string &mailRoot, const Account &account, unsigned uid, unsigned gid)
{
    if (account.login.empty() || account.login.find('/') != std::string::npos || account.login == "."
        || account.login == "..")
        throw std::runtime_error("not a test account: \"" + account.login + "\"");
    return MailboxFiles(mailRoot + "/" + account.login, uid, gid);
}

void TestServers::createFolder(const Account &account, const std::string &folder, bool subscribe) const
{
    mailboxOf(m_mailRoot, account, m_mailUid, m_mailGid).createFolder(folder, subscribe);
}

void TestServers::addMessage(const Account &account, const std::string &folder, const std::string &message,
                             const std::vector<std::string> &flags, std::time_t internalDate) const
{
    mailboxOf(m_mailRoot, account, m_mailUid, m_mailGid).addMessage(folder, message, flags, internalDate);
}

std::vector<StoredMessage> TestServers::messages(const Account &account, const std::string &folder) const
{
    return mailboxOf(m_mailRoot, account, m_mailUid, m_mailGid).messages(folder);
}

void TestServers::resetMailbox(const Account &account) const
{
    mailboxOf(m_mailRoot, account, m_mailUid, m_mailGid).reset();
}

std::vector<Delivery> TestServers::deliveries() const
{
    // The sink renames NNNNNNNN.json into place after the message file: a
    // listed record always has its message.
    std::vector<std::string> records;
    // If the directory cannot be opened, the iterator starts at its end, the loop is skipped and
    // the check after it reports the error.
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(m_sinkDir, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name[0] != '.' && entry.path().extension() == ".json")
            records.push_back(entry.path().string());
    }
    if (error)
        throw std::runtime_error("cannot list " + m_sinkDir + ": " + error.message());
    // Directory order is unspecified. The fixed-width numbers sort as text in numeric order:
    // 00000009 comes before 00000010.
    std::sort(records.begin(), records.end());

    std::vector<Delivery> result;
    for (const std::string &record : records) {
        const QJsonObject r = readJson(record);
        Delivery d;
        d.listener = text(r, "listener");
        d.tls = r.value(QLatin1String("tls")).toBool();
        d.login = text(r, "login");
        d.mailFrom = text(r, "mail_from");
        for (const QJsonValue &to : r.value(QLatin1String("rcpt_to")).toArray())
            d.recipients.push_back(to.toString().toStdString());
        d.data = readFile(m_sinkDir + "/" + text(r, "message"));
        result.push_back(std::move(d));
    }
    return result;
}

// Matches the login the sink recorded, not the sender address.
std::vector<Delivery> TestServers::deliveriesBy(const Account &account) const
{
    std::vector<Delivery> all = deliveries();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const Delivery &d) { return d.login != account.login; }),
              all.end());
    return all;
}

// Polls until the log shows at least one login of this account over the protocol, then answers
// true only if each such line is marked TLS; one plain login among several gives false.
bool TestServers::loggedInOverTls(const Account &account, const std::string &protocol) const
{
    // Dovecot writes the login line a moment after the client got its OK.
    const std::string user = protocol + "-login: Info: Login: user=<" + account.login + ">";
    const auto end = std::chrono::steady_clock::now() + testsupport::kHangLimit;
    while (std::chrono::steady_clock::now() < end) {
        // Opened and read from the start in each round, so found and allTls begin afresh too.
        std::ifstream log(m_folder + "/log/dovecot.log");
        std::string line;
        bool found = false;
        bool allTls = true;
        while (std::getline(log, line)) {
            // The closing ">" in the pattern keeps "bob-812-2" from matching "bob-812-21".
            if (line.find(user) == std::string::npos)
                continue;
            found = true;
            allTls = allTls && line.find(", TLS,") != std::string::npos;
        }
        if (found)
            return allTls;
        usleep(50000);
    }
    throw std::runtime_error("no " + protocol + " login of " + account.login + " in Dovecot's log");
}

} // namespace testservers
