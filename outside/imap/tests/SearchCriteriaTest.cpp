// The search criteria texts the engine accepts, and those it refuses before
// anything goes to the server.

#include "SearchCriteria.h"

#include <libetpan/libetpan.h>

#include <gtest/gtest.h>

namespace {

TEST(SearchCriteria, AcceptsTheKeysTheCoreBuildsAndRefusesTheRest)
{
    // Refused texts follow the valid ones. 4294967295 is the largest 32-bit UID, so 4294967296
    // overflows; 0 is refused because IMAP numbers start at 1. The last entry holds a CR LF, which
    // would end the command line and start a second one.
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"UID 13:*", true},      {"UID 5:12", true},     {"UID 5:9 SEEN", true}, {"UID 5:9 FLAGGED", true},
        {"1:1", true},           {"7:*", true},          {"1500:2500", true},    {"UID 1:1", true},
        {"uid 1,3,5:7", true},   {"ALL", true},          {"unseen", true},       {"UID 4294967295", true},
        {"", false},             {"UID", false},         {"UID 0:*", false},     {"UID 1:", false},
        {"UID :5", false},       {"1,,2", false},        {"1,", false},          {"UID 4294967296", false},
        {"UID 12a", false},      {"FROM x", false},      {"SEEN \"x\"", false},  {"1:2\r\nA LOGOUT", false},
    };
    for (const auto &c : cases) {
        std::string error;
        mailimap_search_key *key = parseSearchCriteria(c.text, error);
        EXPECT_EQ(key != nullptr, c.valid) << '"' << c.text << "\" " << error;
        // An error text has to come with a refusal and only then, hence the fresh string for each
        // case.
        EXPECT_EQ(error.empty(), c.valid) << c.text;
        // The caller owns the parsed key.
        if (key)
            mailimap_search_key_free(key);
    }
}

} // namespace
