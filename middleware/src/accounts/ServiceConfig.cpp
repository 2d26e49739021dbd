// Deployment values of the account code, read from "serverconfig.ini".

#include "accounts/ServiceConfig.h"

#include "base/CTrans.h"
#include "platform/cmQueryConfigure.h"

#include <mutex>

namespace {

// Reads and normalises the deployment values, asking cmQueryConfigure anew at every read(). Apart
// from that it holds the optional alias seed, which has its own lock.
std::mutex seedMutex;
std::optional<uint32_t> aliasSeed;

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Blank text has to end here, as substr() throws when it starts at npos.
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
    std::string list = general("publicmaildomains");
    // Both separators become one before the split: "A.com, b.org" ends as "a.com" and "b.org".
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
    // Reading does not use the seed up, so while one is set every draw gives the same number.
    return aliasSeed;
}
