/*
 * Parses the version check's JSON answer once, in the constructor, and keeps the values for the
 * getters; text that is null, empty or no JSON leaves the fields at their initial values.
 */
#include "update/CJsonIo.h"

#include "web/JsonText.h"

using webclient::Member;
using webclient::ReadIntOr;
using webclient::ReadText;

CJsonIo::CJsonIo(const char *answer)
{
    Json::Value root;
    if (!answer || !*answer || !webclient::ParseJson(answer, root))
        return;
    m_code = ReadText(Member(root, "code"));
    m_summary = ReadText(Member(root, "summary"));
    const Json::Value &var = Member(root, "var");
    // A flag sent as the text "1" reads as 0.
    m_haveNewVersion = ReadIntOr(Member(var, "haveNewVersion"), 0);
    m_latestVersionNo = ReadIntOr(Member(var, "latestVersionNo"), 0);
    m_latestVersionName = ReadText(Member(var, "latestVersionName"));
    m_fileSize = ReadIntOr(Member(var, "fileSize"), 0);
    m_upgradeLevel = ReadIntOr(Member(var, "upgradeLevel"), 0);
    m_url = ReadText(Member(var, "url"));
    m_desc = ReadText(Member(var, "desc"));
}
