#pragma once
// Text rules of the contact rosters: the letter bucket and letter-group text of
// a search key, and the cell quoting of roster export and import rows.

#include <QString>

#include <string>

// 1..26 for a key starting with A..Z (either case), 27 for any other start and
// for an empty key.
int rosterBucket(const std::string &key);

// "A".."Z" for a key starting with a letter (either case), "其他" for any other
// start, the empty text for an empty key.
QString rosterGroupText(const std::string &key);

// A cell of an export row: a text holding a double quote has each one doubled
// and is enclosed in double quotes; a text holding a comma, CR or LF is
// enclosed in double quotes (a bare line break would split the row when the
// file is read back); anything else is written as it is.
std::string quoteExportCell(const std::string &text);

// Every pair of double quotes becomes one, scanning left to right.
std::string collapseDoubledQuotes(const std::string &text);
