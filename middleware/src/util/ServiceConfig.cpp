// Deployment values of the account code, read from "serverconfig.ini".

#include "util/ServiceConfig.h"
#include "kelvane/MailDomains.h"

#include "base/CTrans.h"
#include "platform/cmQueryConfigure.h"
#include "platform/cmXmlConfig.h"

#include <mutex>

namespace {

// Reads deployment values afresh from the ini file on each read() call, and holds two process-wide
// overrides: the alias seed and a replacement service table. Each override has its own mutex, so
// it may be set on one thread and read on another. SuggestedMailDomains() is built on read() and
// turns the domains found there into "@domain" suffixes.
std::mutex seedMutex;
std::optional<uint32_t> aliasSeed;
std::mutex tableMutex;
std::shared_ptr<const cmXmlConfig> testTable;

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

std::string ServiceConfig::general(const std::string &key)
{
    return cmQueryConfigure::GetStringFromSpecificFile("General", key, std::string(), "serverconfig.ini", false);
}

ServiceConfig ServiceConfig::read()
{
    ServiceConfig config;
    config.ownDomain = CTrans::toLower(trimmed(general("servicedomain")));
    config.statisticsHost = trimmed(general("statisticshost"));
    config.customerPop3Host = trimmed(general("customerpop3host"));
    config.customerSmtpHost = trimmed(general("customersmtphost"));
    std::string list = general("publicmaildomains");
    // Both separators become ";" before the split, so "a.test, b.test" gives "a.test" and "
    // b.test"; the blank left in front goes with trimmed().
    for (char &c : list)
        if (c == ',')
            c = ';';
    for (const std::string &piece : CTrans::StringSplit(list, ";")) {
        // An empty piece keeps its place: the domains are numbered by position.
        config.publicDomains.push_back(CTrans::toLower(trimmed(piece)));
    }
    return config;
}

void SetAliasSeed(std::optional<uint32_t> seed)
{
    std::lock_guard<std::mutex> lock(seedMutex);
    aliasSeed = seed;
}

std::optional<uint32_t> AliasSeed()
{
    std::lock_guard<std::mutex> lock(seedMutex);
    return aliasSeed;
}

// A test's table stays alive until it is replaced; a search running on
// another thread meanwhile keeps the table it started with.
const cmXmlConfig &ServiceTable()
{
    std::lock_guard<std::mutex> lock(tableMutex);
    if (testTable) {
        // The thread's own shared pointer keeps the table alive after the lock is released. The
        // next call on the same thread may replace it, so a reference from an earlier call must
        // not be kept across a later one.
        thread_local std::shared_ptr<const cmXmlConfig> held;
        held = testTable;
        return *held;
    }
    return *cmXmlConfig::getInstance();
}

void SetServiceTableForTests(std::shared_ptr<const cmXmlConfig> table)
{
    std::lock_guard<std::mutex> lock(tableMutex);
    testTable = std::move(table);
}

QStringList SuggestedMailDomains()
{
    const ServiceConfig config = ServiceConfig::read();
    QStringList suffixes;
    auto add = [&suffixes](const std::string &domain) {
        const QString suffix = QStringLiteral("@") + QString::fromStdString(domain);
        // An empty domain would give a bare "@". An own domain that is listed again among the
        // public ones appears once, at its first place.
        if (!domain.empty() && !suffixes.contains(suffix))
            suffixes << suffix;
    };
    add(config.ownDomain);
    for (const std::string &domain : config.publicDomains)
        add(domain);
    return suffixes;
}
