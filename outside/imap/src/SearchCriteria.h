#pragma once
// Turns the engine's search criteria text ("UID 13:*", "1:1000",
// "UID 5:9 SEEN") into libetpan's search key, which libetpan then sends.

#include <string>

struct mailimap_search_key;
struct mailimap_set;

// A new key (freed with mailimap_search_key_free), or null with the reason
// in `error` when the text holds anything else than the keys the engine knows.
mailimap_search_key *parseSearchCriteria(const std::string &criteria, std::string &error);

// A new message set from "n", "n:m", "n:*", joined by ","; null when malformed.
mailimap_set *parseMessageSet(const std::string &text);
