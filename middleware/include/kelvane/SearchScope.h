#pragma once
// Where a mail-list search looks for its text.

#include <list>
#include <string>
#include <utility>

enum SearchScope_e : int {
    SEARCH_SENDER = 0,
    SEARCH_RECEIVER = 1,
    SEARCH_SUBJECT = 2,
    SEARCH_ALL = 3,         // recipients, sender, subject, attachment names and plain text
    SEARCH_ATTACHMENT = 4,  // attachment names
};

// The conditions of one search, all of which must hold: (text, scope).
using SearchList = std::list<std::pair<std::string, SearchScope_e>>;
