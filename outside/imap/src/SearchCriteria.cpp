/*
 * Translates search criteria written as text into the key structures libetpan sends with a SEARCH
 * command. parseSearchCriteria() goes through the words: sets of numbers, with or without UID
 * before them, pass through parseMessageSet(), and the other words are looked up in a table of
 * flag keywords. A returned set or key belongs to the caller; on failure the partly built pieces
 * are freed and null is returned.
 */
#include "SearchCriteria.h"

#include <libetpan/libetpan.h>

#include <cctype>
#include <sstream>
#include <vector>

namespace {

// One end of a range: a number from 1 to 2^32-1, or "*" (0 for libetpan).
bool parseEnd(const std::string &text, uint32_t &value)
{
    if (text == "*") {
        value = 0;
        return true;
    }
    // The largest allowed value, 4294967295, has ten digits, so the limit also keeps the 64-bit
    // sum below from overflowing.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t n = 0;
    for (char ch : text) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return false;
        n = n * 10 + static_cast<uint64_t>(ch - '0');
    }
    // A written 0 must be refused, since 0 would reach libetpan as "*".
    if (n == 0 || n > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(n);
    return true;
}

mailimap_search_key *flagKey(int type)
{
    // The type alone describes a flag key; the arguments for other kinds of key stay null or 0.
    return mailimap_search_key_new(type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
}

mailimap_search_key *keywordKey(const std::string &word)
{
    std::string upper;
    for (char ch : word)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    static const struct {
        const char *name;
        int type;
    } keys[] = {
        {"ALL", MAILIMAP_SEARCH_KEY_ALL},           {"SEEN", MAILIMAP_SEARCH_KEY_SEEN},
        {"UNSEEN", MAILIMAP_SEARCH_KEY_UNSEEN},     {"FLAGGED", MAILIMAP_SEARCH_KEY_FLAGGED},
        {"UNFLAGGED", MAILIMAP_SEARCH_KEY_UNFLAGGED}, {"DELETED", MAILIMAP_SEARCH_KEY_DELETED},
        {"UNDELETED", MAILIMAP_SEARCH_KEY_UNDELETED}, {"ANSWERED", MAILIMAP_SEARCH_KEY_ANSWERED},
        {"DRAFT", MAILIMAP_SEARCH_KEY_DRAFT},
    };
    for (const auto &key : keys)
        if (upper == key.name)
            return flagKey(key.type);
    return nullptr;
}

} // namespace

// Splits at commas and adds one interval per part: "2:4,7,9:*" becomes 2 to 4, 7 to 7 and 9 to 0,
// the 0 standing for "*".
mailimap_set *parseMessageSet(const std::string &text)
{
    if (text.empty())
        return nullptr;
    mailimap_set *set = mailimap_set_new_empty();
    if (!set)
        return nullptr;
    std::stringstream ranges(text);
    std::string range;
    bool ok = true;
    size_t count = 0;
    while (ok && std::getline(ranges, range, ',')) {
        ++count;
        const size_t colon = range.find(':');
        uint32_t first = 0;
        uint32_t last = 0;
        if (colon == std::string::npos) {
            ok = parseEnd(range, first);
            last = first;
        } else {
            ok = parseEnd(range.substr(0, colon), first) && parseEnd(range.substr(colon + 1), last);
        }
        ok = ok && mailimap_set_add_interval(set, first, last) == MAILIMAP_NO_ERROR;
    }
    // getline() yields no empty part after a final comma, so "1,2," would pass as "1,2" without
    // the look at the last character. An empty part in the middle already fails in parseEnd().
    if (!ok || count == 0 || text.back() == ',') {
        mailimap_set_free(set);
        return nullptr;
    }
    return set;
}

mailimap_search_key *parseSearchCriteria(const std::string &criteria, std::string &error)
{
    std::vector<mailimap_search_key *> keys;
    // Frees the keys collected so far, so it may be called only while `keys` holds nothing that
    // another structure owns.
    auto fail = [&](const std::string &why) -> mailimap_search_key * {
        for (auto *key : keys)
            mailimap_search_key_free(key);
        error = why;
        return nullptr;
    };

    std::istringstream words(criteria);
    std::string word;
    while (words >> word) {
        mailimap_search_key *key = nullptr;
        if (word == "UID" || word == "uid") {
            std::string setText;
            if (!(words >> setText))
                return fail("UID without a set in the search criteria \"" + criteria + "\"");
            mailimap_set *set = parseMessageSet(setText);
            if (!set)
                return fail("bad UID set \"" + setText + "\" in the search criteria");
            key = mailimap_search_key_new_uid(set);
            // The set passes to the key only when the key was made; otherwise it must be freed
            // here.
            if (!key)
                mailimap_set_free(set);
        } else if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '*') {
            mailimap_set *set = parseMessageSet(word);
            if (!set)
                return fail("bad message set \"" + word + "\" in the search criteria");
            key = mailimap_search_key_new_set(set);
            if (!key)
                mailimap_set_free(set);
        } else {
            key = keywordKey(word);
            if (!key)
                return fail("unknown search key \"" + word + "\"");
        }
        if (!key)
            return fail("out of memory");
        keys.push_back(key);
    }
    if (keys.empty())
        return fail("empty search criteria");
    // A single key needs no wrapper. Several are put into one multiple key, which matches messages
    // that meet all of them: "UNSEEN UID 5:9" finds the unseen ones among those UIDs.
    if (keys.size() == 1)
        return keys.front();

    mailimap_search_key *all = mailimap_search_key_new_multiple_empty();
    if (!all)
        return fail("out of memory");
    for (size_t i = 0; i < keys.size(); ++i) {
        if (mailimap_search_key_multiple_add(all, keys[i]) != MAILIMAP_NO_ERROR) {
            // Keys before i already belong to `all` and are freed with it. With four keys and a
            // failure at i = 2, `all` frees the first two and fail() the last two; without the
            // erase the first two would be freed twice.
            keys.erase(keys.begin(), keys.begin() + static_cast<long>(i));
            mailimap_search_key_free(all);
            return fail("out of memory");
        }
    }
    return all;
}
