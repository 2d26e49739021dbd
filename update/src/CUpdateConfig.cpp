#include "CUpdateConfig.h"
#include "base/ProgramFolder.h"

#include "JsonText.h"
#include "UpdateEnv.h"
#include "WebClientEnv.h"

#include <QFile>
#include <QString>

namespace {

// update.json is a few hundred bytes; a larger file is not read.
const qint64 kMaxConfigBytes = 1 << 20;

} // namespace

CUpdateConfig::CUpdateConfig(const char *path)
    : m_emails(updateenv::AccountNames())
{
    QFile file(QString::fromStdString(path ? path : ""));
    if (!path || !file.exists()) {
        m_path = ProgramFolder() + "/config/update.json";
        return;
    }
    m_path = path;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxConfigBytes)
        return;
    const QByteArray bytes = file.readAll();
    Json::Value root;
    if (bytes.isEmpty() || !webclient::ParseJson(bytes.toStdString(), root) || !root.isObject())
        return;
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
    for (const std::string &email : m_emails)
        request["emails"].append(email);
    return webclient::StyledText(request);
}
