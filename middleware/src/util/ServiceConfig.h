#pragma once
// Values of the deployment that the core needs, read from
// "serverconfig.ini" (section "General") in the program's "config" folder;
// all empty when not given:
//   servicedomain      the mail service's own domain
//   statisticshost     host (and port) of the usage-statistics web service
//   publicmaildomains  the public mail domains of the statistics, in order,
//                      separated by ";" or ","
//   customerpop3host   the customer edition's POP3 host
//   customersmtphost   the customer edition's SMTP host

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ServiceConfig {
    std::string ownDomain;
    std::string statisticsHost;
    std::vector<std::string> publicDomains;
    std::string customerPop3Host;
    std::string customerSmtpHost;

    static ServiceConfig read();
    // A value of "serverconfig.ini" [General]; empty when missing.
    static std::string general(const std::string &key);
};

// The seed of the next drawn alias number; none (the default) seeds from the
// clock. Lets tests draw a known number.
void SetAliasSeed(std::optional<uint32_t> seed);
std::optional<uint32_t> AliasSeed();

class cmXmlConfig;

// The table of known mail services the account code searches: the
// program's own, or the one a test put in its place (null restores it).
const cmXmlConfig &ServiceTable();
void SetServiceTableForTests(std::shared_ptr<const cmXmlConfig> table);
