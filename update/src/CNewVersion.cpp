/*
 * Passes on values of the version answer it was built with; without an answer the numbers read as
 * -1 and the name as empty.
 */
#include "update/CNewVersion.h"

#include "update/CJsonIo.h"

CNewVersion::CNewVersion(CJsonIo *answer)
    : m_answer(answer)
{
}

CNewVersion::~CNewVersion() = default;

// Returns the answer's haveNewVersion value; the version number itself comes from
// getLastVersionNo.
long CNewVersion::getNewVersionNo() const
{
    return m_answer ? m_answer->getHaveNewVersion() : -1;
}

long CNewVersion::getLastVersionNo() const
{
    return m_answer ? m_answer->getLatestVersionNo() : -1;
}

std::string CNewVersion::getLastVersionName() const
{
    return m_answer ? m_answer->getLatestVersionName() : std::string();
}

double CNewVersion::getLastVersionSize() const
{
    return m_answer ? m_answer->getFileSize() : -1.0;
}

int CNewVersion::getLastVersionLevel() const
{
    return m_answer ? m_answer->getUpgradeLevel() : -1;
}
