#pragma once
// The version-check request: "config/update.json" beside the program over
// built-in defaults, with the client's account addresses from the
// configuration store.

#include <string>
#include <vector>

class CUpdateConfig {
public:
    // Fills the defaults, then reads `path` when it exists.
    explicit CUpdateConfig(const char *path);

    // The request body (styled JSON); "emails" only when there are accounts.
    std::string getrequest() const;

    std::string getOSType() const { return m_osType; }
    std::string getPackageName() const { return m_packageName; }
    std::string getProductId() const { return m_productId; }
    std::string getProductName() const { return m_productName; }
    std::string getChannelName() const { return m_channelName; }
    std::vector<std::string> getEmails() const { return m_emails; }
    std::string getNeedCtrlUp() const { return m_needCtrlUp; }
    std::string getVersionNo() const { return m_versionNo; }
    std::string getUrl() const { return m_url; }
    std::string path() const { return m_path; }

    void setOSType(const std::string &v) { m_osType = v; }
    void setPackageName(const std::string &v) { m_packageName = v; }
    void setProductId(const std::string &v) { m_productId = v; }
    void setProductName(const std::string &v) { m_productName = v; }
    void setChannelName(const std::string &v) { m_channelName = v; }
    void setEmails(const std::vector<std::string> &v) { m_emails = v; }
    void setNeedCtrlUp(const std::string &v) { m_needCtrlUp = v; }
    void setVersionNo(const std::string &v) { m_versionNo = v; }
    void setUrl(const std::string &v) { m_url = v; }

private:
    std::string m_osType = "4";
    std::string m_packageName = "com.nimbo.brisamail";
    std::string m_productId = "DSKNORVAL02";
    std::string m_productName = "BrisaMail Update";
    std::string m_channelName = "Brisa_Release";
    std::vector<std::string> m_emails;
    std::string m_needCtrlUp = "false";
    std::string m_versionNo = "1";
    std::string m_url = "http://upgrade.nimbo.example:8099/AppClientUpgrade/upgradeCheck.do";
    std::string m_path;
};
