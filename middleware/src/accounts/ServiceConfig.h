#pragma once
// Values of the deployment that the account code needs, read from
// "serverconfig.ini" (section "General") in the program's "config" folder;
// all empty when not given:
//   servicedomain      the mail service's own domain
//   statisticshost     host (and port) of the usage-statistics web service
//   publicmaildomains  the public mail domains of the statistics, in order,
//                      separated by ";" or ","

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ServiceConfig {
    std::string ownDomain;
    std::string statisticsHost;
    std::vector<std::string> publicDomains;

    static ServiceConfig read();
    // A value of "serverconfig.ini" [General]; empty when missing.
    static std::string general(const std::string &key);
};

// The seed of the next drawn alias number; none (the default) seeds from the
// clock. Lets tests draw a known number.
void SetAliasSeed(std::optional<uint32_t> seed);
std::optional<uint32_t> AliasSeed();
