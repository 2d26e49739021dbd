#include "pop3/cmEventHandler.h"

// A handler that hears nothing: derived handlers override what they need.

void cmEventHandler::Email_status_callback(bool) {}

void cmEventHandler::Email_excption_callback(int, int, const std::string &) {}

void cmEventHandler::Email_proccess_callback(int, int, int, int64_t, int64_t) {}

// Stores nothing: every message stays on the server.
long cmEventHandler::Email_receive_callback(int, int, void *, long, const std::string &)
{
    return 0;
}

void cmEventHandler::Email_search_callback(std::list<std::string> &) {}

int cmEventHandler::accountId()
{
    return -1;
}
