#pragma once
// A local contact (ContactType 1) or contact group (ContactType 2).
// Texts are UTF-8. References are ids of the rows they point at, 0 for none.

#include <string>
#include <vector>

struct CContactInfoTb {
    int ContactID = 0;              // given by the database on insert
    std::string ContactName;
    std::string ContactFullPinyin;
    std::string ContactShortPinyin;
    std::string ContactNameFirst;
    std::string ContactMailAddress;
    std::string ContactMailAddress2;
    std::string ContactMailAddress3;
    std::string ContactPhoneNum;
    std::string ContactPhoneNum2;
    std::string ContactPhoneNum3;
    std::string ContactTelNo;
    std::string ContactTelNo2;
    std::string ContactTelNo3;
    std::string ContactDpm_Job;
    std::string FaxNo;
    std::string Mark;
    std::string companyName;
    std::string companyAdd;
    std::string sex;
    std::string Birthday;
    std::string QQNo;
    std::string BlogNo;
    std::string HomeAddress;
    std::string folderName;
    int ContactType = 1;
    std::vector<int> dept_id;       // ids of the folders the contact was put into
    int accountid = 0;
    int OftenRef = 0;               // its often-used row (read only; kept by the library)
    int folderRef = 0;              // id of the folder it was put into last
    std::vector<int> groupRef;      // its group-membership rows (read only; kept by the library)
};
