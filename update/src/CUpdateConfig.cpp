/*
 * Builds the version-check request from defaults, an optional JSON file and the account names,
 * which are fetched before the file is looked at.
 */
#include "CUpdateConfig.h"
#include "base/ProgramFolder.h"

#include "web/JsonText.h"
#include "UpdateEnv.h"

#include <QFileInfo>
#include <QString>

CUpdateConfig::CUpdateConfig(const char *path)
    : m_emails(updateenv::AccountNames())
{
    // A null or missing path keeps every default, and path() then names the standard place.
    if (!path || !QFileInfo::exists(QString::fromUtf8(path))) {
        m_path = ProgramFolder() + "/config/update.json";
        return;
    }
    m_path = path;
    std::string text;
    Json::Value root;
    if (!webclient::ReadSmallFile(m_path, text) || text.empty() || !webclient::ParseJson(text, root) ||
        !root.isObject())
        return;
    // Once the file parses as an object, a key it lacks turns its field empty; the default does
    // not survive.
    auto read = [&root](const char *key) { return webclient::ReadText(webclient::Member(root, key)); };
    m_osType = read("OSType");
    m_packageName = read("packageName");
    m_productId = read("productId");
    m_productName = read("productName");
    m_channelName = read("channelName");
    m_needCtrlUp = read("needCtrlUp");
    m_versionNo = read("versionNo");
    m_url = read("url");
}

std::string CUpdateConfig::getrequest() const
{
    Json::Value request(Json::objectValue);
    request["OSType"] = m_osType;
    request["packageName"] = m_packageName;
    request["productId"] = m_productId;
    request["productName"] = m_productName;
    request["channelName"] = m_channelName;
    request["needCtrlUp"] = m_needCtrlUp;
    request["versionNo"] = m_versionNo;
    // The array comes into being with the first append, so no accounts means no "emails" member.
    for (const std::string &email : m_emails)
        request["emails"].append(email);
    return webclient::StyledText(request);
}
