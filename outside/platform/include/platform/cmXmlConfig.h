#pragma once
// The table of known mail services shipped with the program
// ("config/maildomains.xml" in the program folder): for a mail domain, the
// servers, ports and SSL use of its POP3, SMTP and IMAP service and the hosts
// of its web services. The account code looks a new address's domain up here.

#include <string>
#include <vector>

// One mail service of the table.
struct DOMAIN_INFO {
    std::string sDomain;     // the domain, as the table lists it (lower case)
    std::string sPop3Server;
    std::string sSmtpServer;
    std::string sImapServer;
    int iPop3Port = 110;
    int iPop3SSLPort = 995;
    int iSmtpPort = 25;
    int iSmtpSSLPort = 465;
    int iImapPort = 143;
    int iImapSSLPort = 993;
    bool bPop3SSL = false;
    bool bSmtpSSL = false;
    bool bImapSSL = false;
    bool bImapPreferred = false; // IMAP rather than POP3 for new accounts
    std::string sPubAccountUrl;  // the service's public-account query
    std::string sWebHost;        // host of the service's web services (login, calendar)
    int iWebPort = 0;
};

class cmXmlConfig {
public:
    // The program's table, read on first use. An unreadable or malformed file
    // gives an empty table and a line in the log.
    static cmXmlConfig *getInstance();

    // A table read from `file`.
    explicit cmXmlConfig(const std::string &file);
    ~cmXmlConfig();
    cmXmlConfig(const cmXmlConfig &) = delete;
    cmXmlConfig &operator=(const cmXmlConfig &) = delete;

    // The service of exactly this domain (letter case aside); true when found.
    bool search(const std::string &domain, DOMAIN_INFO &info) const;
    // As search, and when the domain itself is not listed, the service of
    // the nearest listed parent domain ("mail.corp.example.com" finds
    // "example.com").
    bool search2(const std::string &domain, DOMAIN_INFO &info) const;
    // Replaces `infos` by every service of the table, in file order.
    void list(std::vector<DOMAIN_INFO> &infos) const;

private:
    std::vector<DOMAIN_INFO> m_services;
};
