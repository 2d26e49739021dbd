#pragma once
// The filter rules of the user's accounts. Declared here with what the mail
// store asks of them: to run the rules on one newly received POP3 mail. Until
// the rule engine exists no rule matches. Virtual so that tests can stand in
// an engine of their own.

#include "kelvane/KelvaneGlobal.h"

#include <string>

class KELVANE_EXPORT IFilterRule {
public:
    static IFilterRule *getInstance();

    // Applies the rules of the folder's account to the mail; a rule that
    // moves the mail sets `folderId` to its new folder.
    virtual int FilterWithSingleMail(int &folderId, unsigned mailId, const std::string &sender,
                                     const std::string &receiver, const std::string &subject, unsigned size);

protected:
    IFilterRule() = default;
    virtual ~IFilterRule() = default;
    IFilterRule(const IFilterRule &) = delete;
    IFilterRule &operator=(const IFilterRule &) = delete;

    static IFilterRule *m_pInstance;
};
