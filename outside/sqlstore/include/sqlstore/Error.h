#pragma once
// What went wrong in a database call: the SQLite result code and its text.

#include <string>

namespace sqlstore {

struct Error {
    int code = 0;          // SQLite result code (extended); 0 when nothing failed
    std::string message;   // SQLite's text, with the statement text for preparation errors

    explicit operator bool() const { return code != 0; }
};

} // namespace sqlstore
