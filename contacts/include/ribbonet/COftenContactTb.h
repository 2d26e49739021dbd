#pragma once
// An often-used correspondent, local contact (ContactType 1) or corporate
// directory user (ContactType 2), with the number of times it was written to.

#include <cstdint>

struct COftenContactTb {
    int ContactID = 0;              // ContactID of the contact, autoid of the user
    int32_t LastContactTime = -1;   // seconds since 1970; -1 not set
    int32_t WeightUpdateTime = -1;
    int ContactWeight = 0;
    short ContactType = 0;
    int ContactRef = 0;             // ContactID of the contact, 0 for none
    int UserRef = 0;                // autoid of the user, 0 for none
};
