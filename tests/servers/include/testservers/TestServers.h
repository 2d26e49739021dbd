#pragma once
// The loopback mail servers a test talks to: Dovecot (IMAP, IMAPS, POP3, POP3S)
// and an SMTP sink (SMTP with STARTTLS, SMTPS), started for the whole test run
// by the "servers" CTest fixture (tests registered with orvana_add_test(... SERVERS)).
//
// A test reads where they listen, makes its own account, puts mail into that
// account's folders, and reads what the sink received:
//
//     auto &servers = testservers::TestServers::instance();
//     testservers::Account me = servers.newAccount("fetch");
//     servers.addMessage(me, "INBOX", "Subject: hi\r\n\r\nbody\r\n", {"\\Seen"});
//     ... connect to servers.host() : servers.imapsPort(), verify against
//         servers.caFile() for servers.tlsName(), log in as me.login / me.password ...
//
// Test programs run in parallel against the same servers, so a test that
// changes mail uses an account of its own from newAccount(), never a fixed one.
// Every call throws std::runtime_error when it cannot do its job; GoogleTest
// reports the message as the test's failure.

#include <ctime>
#include <string>
#include <vector>

namespace testservers {

// A mail account: the same login and password work for IMAP, POP3 and SMTP.
struct Account {
    std::string login;
    std::string password;
    std::string address;
};

// One message the SMTP sink accepted.
struct Delivery {
    std::string listener;                // "smtp" (plain, maybe STARTTLS) or "smtps"
    bool tls = false;                    // the message travelled encrypted
    std::string login;                   // AUTH login; empty when the client did not authenticate
    std::string mailFrom;                // MAIL FROM address
    std::vector<std::string> recipients; // RCPT TO addresses, in order
    std::string data;                    // the message as sent, dot-stuffing undone, CRLF line ends
};

// A message as the IMAP server holds it in a folder.
struct StoredMessage {
    unsigned uid = 0;                    // 0 while the server has not seen the message yet
    std::vector<std::string> flags;      // IMAP flags and keywords, e.g. "\\Seen", "$Forwarded"
    std::string data;                    // the message, LF line ends (as the server stores it)
};

class TestServers {
public:
    // The servers of this test run, described in the folder $ORVANA_TEST_SERVERS.
    static TestServers &instance();
    // The servers described by <folder>/servers.json.
    explicit TestServers(const std::string &folder);

    const std::string &host() const { return m_host; }       // "127.0.0.1"
    const std::string &tlsName() const { return m_tlsName; } // the name the certificate is made for
    const std::string &caFile() const { return m_caFile; }   // PEM; the servers' self-signed certificate
    int imapPort() const { return m_imap; }
    int imapsPort() const { return m_imaps; }
    int pop3Port() const { return m_pop3; }
    int pop3sPort() const { return m_pop3s; }
    int smtpPort() const { return m_smtp; }   // plain, STARTTLS offered
    int smtpsPort() const { return m_smtps; } // implicit TLS
    char separator() const { return m_separator; } // IMAP hierarchy separator, '/'

    // Accounts every run has ("alice", and "bob@example.test" whose login is
    // his address). Shared by all tests: read-only use.
    const std::vector<Account> &fixedAccounts() const { return m_fixed; }

    // A new account no other test uses, with an empty mailbox. The login is
    // made from <hint>; without a password one is chosen. A password must not
    // hold ':' or line breaks. With <addressLogin> the login is the address
    // itself ("<hint>-...@example.test"), as mail services' logins are.
    // With <imapCapability> (one atom, such as "IMAP4rev1") the IMAP server
    // tells that alone as the account's capabilities after login, and no
    // extension (Dovecot's imap_capability for this account): a server
    // without UIDPLUS, as GNU Mailutils' imap4d is.
    Account newAccount(const std::string &hint = "user", const std::string &password = {},
                       bool addressLogin = false, const std::string &imapCapability = {}) const;

    // Folder names are IMAP names in UTF-8 with '/' between levels ("INBOX",
    // "Archive/2024", "Entwürfe"). A folder is created with its parents; the
    // parents it creates stay unselectable containers, as an IMAP CREATE leaves them.
    void createFolder(const Account &account, const std::string &folder, bool subscribe = false) const;
    // Puts <message> into <folder> (created when missing) with the given IMAP
    // flags ("\\Seen", "\\Answered", "\\Flagged", "\\Deleted", "\\Draft") and
    // keywords ("$Forwarded", ...). CRLF line ends are stored as LF. Messages
    // added one after another get increasing UIDs. <internalDate> 0 means now.
    void addMessage(const Account &account, const std::string &folder, const std::string &message,
                    const std::vector<std::string> &flags = {}, std::time_t internalDate = 0) const;
    // The messages of <folder>, in UID order (messages the server has not
    // seen yet last, in the order they were added). Reads the server's files:
    // what a client's APPEND, STORE or EXPUNGE left on the server.
    std::vector<StoredMessage> messages(const Account &account, const std::string &folder) const;
    // Removes every folder and message of the account; the next login finds an empty INBOX.
    void resetMailbox(const Account &account) const;

    // Whether every login of <account> over <protocol> ("imap" or "pop3")
    // that Dovecot logged so far was made over TLS (implicit or upgraded);
    // throws when it logged none within two seconds.
    bool loggedInOverTls(const Account &account, const std::string &protocol) const;

    // Every message the SMTP sink received in this run, oldest first.
    std::vector<Delivery> deliveries() const;
    // The messages <account> sent (authenticated as it), oldest first.
    std::vector<Delivery> deliveriesBy(const Account &account) const;

private:
    std::string m_folder;
    std::string m_host;
    std::string m_tlsName;
    std::string m_caFile;
    int m_imap = 0;
    int m_imaps = 0;
    int m_pop3 = 0;
    int m_pop3s = 0;
    int m_smtp = 0;
    int m_smtps = 0;
    char m_separator = '/';
    std::vector<Account> m_fixed;
    std::string m_usersDir;
    std::string m_mailRoot;
    unsigned m_mailUid = 0;
    unsigned m_mailGid = 0;
    std::string m_sinkDir;
};

} // namespace testservers
