#pragma once
// Log set-up and the log categories of the programs and libraries.
// The categories exist as soon as the library is loaded; until InitLog runs
// they write nowhere. Never log passwords, authentication exchanges or whole
// message texts.

#include <string>

namespace log4cpp { class Category; }

class LogInit {
public:
    // Writes the categories to "<program folder>/log/<program name>.log".
    // Returns 0, or non-zero with a text in `error` telling what failed.
    // Calling it again does nothing.
    static int InitLog(std::string &error);
};

extern log4cpp::Category &mainlog;           // the main program
extern log4cpp::Category &mail_log;          // the core
extern log4cpp::Category &mail_storage_log;  // the database layers
