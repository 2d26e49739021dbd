#pragma once
// Which user of the computer may use an account: a row of the table
// "CAuthorityInfo".

#include <cstdint>
#include <string>

class CAuthorityInfo {
public:
    uint32_t uAccountID = 0;
    std::string sComputerUser;
};
