#pragma once
// A POP3 account (the only kind the engine serves). Takes ownership of
// `handler`.

#include "pop3/cmUserAccount.h"

class cmpop3Account : public cmUserAccount {
public:
    cmpop3Account(cmEventHandler *handler, const std::string &server, int port, const std::string &user,
                  const std::string &password)
        : cmUserAccount(handler, server, port, user, password)
    {
    }
};
