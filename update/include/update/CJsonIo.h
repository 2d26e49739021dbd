#pragma once
// The answer of the service's version check: whether a newer version exists,
// its number, name (also the installer's file name), size and download URL.

#include <string>

class CJsonIo {
public:
    // Reads the first JSON value of `answer`; an empty or unreadable answer
    // leaves every value empty or 0.
    explicit CJsonIo(const char *answer);

    std::string getCode() const { return m_code; }
    std::string getSummary() const { return m_summary; }
    int getHaveNewVersion() const { return m_haveNewVersion; }
    int getLatestVersionNo() const { return m_latestVersionNo; }
    std::string getLatestVersionName() const { return m_latestVersionName; }
    double getFileSize() const { return m_fileSize; }
    int getUpgradeLevel() const { return m_upgradeLevel; }
    std::string getUrl() const { return m_url; }
    std::string getDesc() const { return m_desc; }

private:
    int m_haveNewVersion = 0;
    int m_latestVersionNo = 0;
    int m_fileSize = 0;
    int m_upgradeLevel = 0;
    std::string m_code;
    std::string m_summary;
    std::string m_latestVersionName;
    std::string m_url;
    std::string m_desc;
};
