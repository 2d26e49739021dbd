#pragma once
// Texts that mark mails made by this client, written into outgoing headers.

#include <QString>
#include <string>

// A text unique to one mail of one account of this computer.
std::string GeneratePCFlag(int accountId, int mailId);
// Two characters: '1' or '0' for the encrypted send, then for the group single send.
QString GenerateExtendMimeFlag(bool encrypt, bool groupSingle);
