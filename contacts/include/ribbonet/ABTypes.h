#pragma once
// Values and records that cross the address-book library's interface besides
// the table records: field selectors, letter buckets, roster query conditions
// and roster import requests. The enumerations are int-sized, so any number a
// caller passes is a value (one outside the list selects nothing).

#include <map>
#include <string>
#include <vector>

// One contact field, for reading or writing it as text.
enum e_setValue_Type : int {
    eSetContactName = 1,        // writing it renews the pinyin keys
    eSetMailAddress = 2,
    eSetMailAddress2 = 3,
    eSetMailAddress3 = 4,
    eSetPhoneNum = 5,
    eSetPhoneNum2 = 6,
    eSetPhoneNum3 = 7,
    eSetTelNo = 8,
    eSetTelNo2 = 9,
    eSetTelNo3 = 10,
    eSetDpmJob = 11,
    eSetFaxNo = 12,
    eSetMark = 13,
    eSetCompanyName = 14,
    eSetCompanyAdd = 15,
    eSetSex = 16,
    eSetBirthday = 17,
    eSetQQNo = 18,
    eSetBlogNo = 19,
    eSetHomeAddress = 20,
    eSetShortPinyin = 21        // read only
};

// One corporate directory user field, for reading it as text.
enum e_roster_field : int {
    eRosterName = 0,
    eRosterEmail = 1,
    eRosterSortSeq = 2,
    eRosterTelephone = 3,
    eRosterFirstChar = 4
};

// Letter bucket of a name: 1..26 for A..Z, 27 for every other initial.
// In the per-letter maps the key eRosterAll holds every id.
enum e_roster_show : int {
    eRosterAll = 0,
    eRosterA = 1,
    eRosterZ = 26,
    eRosterOther = 27
};

// Roster query condition: a letter group ("" none, "other" outside A..Z, else
// the letter) or a search keyword; the sort kind (0 name, 1 e-mail, 2 phone,
// 3 folder); ascending or descending.
struct tagQueryCdt {
    std::string text;
    int sortKind = 0;
    bool ascending = true;
};

// What a roster import does with a row whose e-mail address is already stored.
enum eImportRosterType : int {
    eImportKeep = 0,            // the row fails with eImportExists
    eImportOverwrite = 1        // the stored contact takes the row's values
};

// Why one row of a roster import failed.
enum eImportRosterFailCode : int {
    eImportNoAddress = 0,       // no e-mail address in the row
    eImportExists = 1,          // a contact has the address (keep mode)
    eImportCorporate = 2        // the address is a corporate directory user's
};

// One roster import: which cell of the rows holds which contact field (by the
// field's name, for example "ContactName" or "ContactMailAddress2"), the rows
// by row number, the target folder and the import mode. The import writes back
// the number of rows stored and fills empty e-mail cells from later ones.
struct sImportRostrTag {
    std::map<std::string, int> fieldColumns;
    std::map<int, std::vector<std::string>> rows;
    unsigned int importedCount = 0;
    int folderId = -1;
    eImportRosterType importType = eImportKeep;
};
