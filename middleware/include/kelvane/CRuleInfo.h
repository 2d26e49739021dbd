#pragma once
// One filter rule of an account: a row of the table "CRuleInfo". The filter
// rules of the mail facades give its fields their meaning.

#include <cstdint>
#include <string>

class CRuleInfo {
public:
    uint32_t uRuleID = 0;         // given by the store at insert
    uint32_t uAccountID = 0;
    std::string sRuleName;
    bool uEnableRule = false;
    uint32_t uSeqNum = 0;         // position in the account's list, from 1
    std::string sSenderRule;
    std::string sRecipentRule;
    std::string sSubjectRule;
    uint32_t uSize = 0;
    bool uSizeLess = false;       // size condition is smaller-than, else larger-than
    bool uEnableSender = false;
    bool uEnableRecipent = false;
    bool uEnableSubject = false;
    bool uEnableSize = false;
    uint8_t uRuleType = 0;
    uint8_t uResultType = 0;
    uint32_t uMoveFolderID = 0;
    bool uHasMove = false;
    bool uExecHistory = false;
};
