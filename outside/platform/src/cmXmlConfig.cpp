/*
 * Loads the table of mail services from XML once and answers lookups by domain. The constructor
 * reads the file through FileText, and TableReader turns it into DOMAIN_INFO records. Loading is
 * all or nothing: a fault leaves the table empty with a log line, and searches then find nothing.
 * Domains are normalised both when stored and when looked up, so plain comparison is enough.
 */
#include "platform/cmXmlConfig.h"

#include "FileText.h"
#include "PlatformLog.h"

#include "base/CTrans.h"
#include "base/ProgramFolder.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <log4cpp/Category.hh>

#include <exception>

// The table's file:
//
//   <mailservices>
//     <service domain="example.com" imapPreferred="true">
//       <pop3 host="pop.example.com" port="110" sslPort="995" ssl="true"/>
//       <smtp host="smtp.example.com" port="25" sslPort="465" ssl="true"/>
//       <imap host="imap.example.com" port="143" sslPort="993" ssl="true"/>
//       <publicAccount url="http://pub.example.com/query"/>
//       <web host="web.example.com" port="8080"/>
//     </service>
//   </mailservices>
//
// Missing elements and attributes keep the defaults of DOMAIN_INFO.

namespace {

const size_t kMaxFileBytes = 4 * 1024 * 1024;
const int kMaxServices = 10000;

// Stored and wanted domains must both pass through here, or " Example.COM" would not match
// "example.com".
std::string normalDomain(const std::string &domain)
{
    return CTrans::toLower(FileText::trimmed(domain));
}

// Walks the XML stream forward once, so an object serves for a single read. Its own checks report
// through raiseError, which puts them in the same error state as malformed XML; the loops stop on
// that state and read turns it into one reason.
class TableReader {
public:
    explicit TableReader(const QByteArray &xml) : m_xml(xml) {}

    // False, with the reason, when the file is not a table.
    bool read(std::vector<DOMAIN_INFO> &services, std::string &reason)
    {
        services.clear();
        if (m_xml.readNextStartElement()) {
            // Once the error is raised, the loop below is not entered.
            if (m_xml.name() != QLatin1String("mailservices"))
                m_xml.raiseError(QStringLiteral("the root element is not <mailservices>"));
            while (!m_xml.hasError() && m_xml.readNextStartElement()) {
                if (m_xml.name() != QLatin1String("service")) {
                    // Skipping to the matching end tag keeps elements nested in an unknown one
                    // from being taken for services.
                    m_xml.skipCurrentElement();
                    continue;
                }
                if (services.size() >= static_cast<size_t>(kMaxServices)) {
                    m_xml.raiseError(QStringLiteral("too many services"));
                    break;
                }
                // A record with an error may be added here; the check after the loop then discards
                // the whole list.
                services.push_back(readService());
            }
        }
        // An empty table counts as an error, but an earlier error is kept since it explains more.
        if (!m_xml.hasError() && services.empty())
            m_xml.raiseError(QStringLiteral("no service"));
        if (m_xml.hasError()) {
            reason = m_xml.errorString().toStdString() + " (line " + std::to_string(m_xml.lineNumber()) + ")";
            services.clear();
            return false;
        }
        return true;
    }

private:
    std::string text(const char *attribute)
    {
        return m_xml.attributes().value(QLatin1String(attribute)).toString().toStdString();
    }

    // Leaves `value` alone when the attribute is absent. Present text must be a whole number from
    // 0 to 65535, so "70000", "abc" and an empty text all make the table invalid.
    void number(const char *attribute, int &value)
    {
        const auto text = m_xml.attributes().value(QLatin1String(attribute));
        if (text.isNull())
            return;
        bool ok = false;
        const int parsed = text.toInt(&ok);
        if (!ok || parsed < 0 || parsed > 65535)
            m_xml.raiseError(QStringLiteral("bad port number in \"%1\"").arg(QLatin1String(attribute)));
        else
            value = parsed;
    }

    // Accepts just "true", "1", "false" and "0", in lower case; an absent attribute leaves `value`
    // as it was.
    void flag(const char *attribute, bool &value)
    {
        const auto text = m_xml.attributes().value(QLatin1String(attribute));
        if (text.isNull())
            return;
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            value = true;
        else if (text == QLatin1String("false") || text == QLatin1String("0"))
            value = false;
        else
            m_xml.raiseError(QStringLiteral("bad flag in \"%1\"").arg(QLatin1String(attribute)));
    }

    // Must run while the reader stands on the server's start tag, because attributes() belongs to
    // the current element.
    void server(std::string &host, int &port, int &sslPort, bool &ssl)
    {
        host = text("host");
        number("port", port);
        number("sslPort", sslPort);
        flag("ssl", ssl);
    }

    DOMAIN_INFO readService()
    {
        DOMAIN_INFO info;
        // The service's own attributes are read before the loop moves the reader on to the child
        // elements.
        info.sDomain = normalDomain(text("domain"));
        if (info.sDomain.empty())
            m_xml.raiseError(QStringLiteral("a service without domain"));
        flag("imapPreferred", info.bImapPreferred);
        while (!m_xml.hasError() && m_xml.readNextStartElement()) {
            // The name refers to the reader's own data, so it is used only before the reader
            // advances.
            const auto name = m_xml.name();
            if (name == QLatin1String("pop3"))
                server(info.sPop3Server, info.iPop3Port, info.iPop3SSLPort, info.bPop3SSL);
            else if (name == QLatin1String("smtp"))
                server(info.sSmtpServer, info.iSmtpPort, info.iSmtpSSLPort, info.bSmtpSSL);
            else if (name == QLatin1String("imap"))
                server(info.sImapServer, info.iImapPort, info.iImapSSLPort, info.bImapSSL);
            else if (name == QLatin1String("publicAccount"))
                info.sPubAccountUrl = text("url");
            else if (name == QLatin1String("web")) {
                info.sWebHost = text("host");
                number("port", info.iWebPort);
            }
            // Moves past the child's end tag, for known and unknown elements alike, so that the
            // next step finds a sibling and not something nested.
            m_xml.skipCurrentElement();
        }
        return info;
    }

    QXmlStreamReader m_xml;
};

} // namespace

cmXmlConfig *cmXmlConfig::getInstance()
{
    // Built on the first call, safely even if threads arrive together, and kept until the program
    // ends. Callers must not delete it, and later edits of the file are not noticed.
    static cmXmlConfig table(ProgramFolder() + "/config/maildomains.xml");
    return &table;
}

cmXmlConfig::cmXmlConfig(const std::string &file)
{
    try {
        std::string xml;
        std::string reason;
        switch (FileText::read(file, kMaxFileBytes, xml)) {
        case FileText::Result::Ok:
            if (TableReader(QByteArray::fromStdString(xml)).read(m_services, reason))
                return;
            // read has filled in the reason, which is logged below.
            break;
        case FileText::Result::Missing:
            reason = "it is missing";
            break;
        case FileText::Result::TooLarge:
            reason = "it is too large";
            break;
        default:
            reason = "it cannot be read";
            break;
        }
        platformLog().error("mail service table %s is not used: %s", file.c_str(), reason.c_str());
    } catch (const std::exception &e) {
        // An exception can leave records already read, so they are dropped to keep the table whole
        // or empty.
        m_services.clear();
        platformLog().error("mail service table %s is not used: %s", file.c_str(), e.what());
    }
}

cmXmlConfig::~cmXmlConfig() = default;

// Finds an exact domain; when two services share one, the first in the file wins. `info` is
// changed only on success.
bool cmXmlConfig::search(const std::string &domain, DOMAIN_INFO &info) const
{
    const std::string wanted = normalDomain(domain);
    if (wanted.empty())
        return false;
    for (const DOMAIN_INFO &service : m_services) {
        if (service.sDomain == wanted) {
            info = service;
            return true;
        }
    }
    return false;
}

// Tries the full domain first, then drops one leading label at a time: "mail.example.com",
// "example.com", "com". The most specific entry therefore wins, and a subdomain is served by its
// parent's entry.
bool cmXmlConfig::search2(const std::string &domain, DOMAIN_INFO &info) const
{
    std::string wanted = normalDomain(domain);
    while (!wanted.empty()) {
        if (search(wanted, info))
            return true;
        const size_t dot = wanted.find('.');
        // The last label has been tried, so nothing shorter is left.
        if (dot == std::string::npos)
            break;
        wanted.erase(0, dot + 1);
    }
    return false;
}

void cmXmlConfig::list(std::vector<DOMAIN_INFO> &infos) const
{
    infos = m_services;
}
