#pragma once
// Extension row of a mail: a row of the table "CMailExtendInfo".

#include <cstdint>
#include <string>

class CMailExtendInfo {
public:
    uint32_t uDbMailUid = 0;
    std::string sSentList;      // addresses a group single send has served
    std::string sPCFlag;        // the mail's PC flag; arrivals are matched by it
    std::string sEncryptedPwd;  // password of an encrypted send
};
