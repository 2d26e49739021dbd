#pragma once
// Small helpers on e-mail addresses, used by the account manager and the views.

#include <QString>
#include <string>

// "Name <user@host>" -> "Name" (the program's own form: the name as written,
// without the quotes around it); without a name the user part of the address.
QString EMailShowName(const QString &address);
// The domain: the text after the last "@" of the bare address, "" without "@".
std::string EMailServer(const std::string &address);
QString EMailServer(const QString &address);
// The user part: the text before the last "@" of the bare address.
std::string EMailUserName(const std::string &address);
QString EMailUserName(const QString &address);
