// The filter rules as the mail store calls them; no rule matches until the
// rule engine takes this place.

#include "kelvane/IFilterRule.h"

#include <mutex>

IFilterRule *IFilterRule::m_pInstance = nullptr;

IFilterRule *IFilterRule::getInstance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new IFilterRule;
    return m_pInstance;
}

int IFilterRule::FilterWithSingleMail(int &, unsigned, const std::string &, const std::string &,
                                      const std::string &, unsigned)
{
    return 0;
}
