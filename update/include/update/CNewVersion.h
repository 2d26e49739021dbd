#pragma once
// What check_version hands its caller: the service's announcement of the
// latest version. The caller deletes it.

#include <memory>
#include <string>

class CJsonIo;

class CNewVersion {
public:
    // Takes ownership of `answer`, which may be null.
    explicit CNewVersion(CJsonIo *answer);
    ~CNewVersion();
    CNewVersion(const CNewVersion &) = delete;
    CNewVersion &operator=(const CNewVersion &) = delete;

    // Greater than 0 when a newer version exists; -1 without an answer.
    long getNewVersionNo() const;
    long getLastVersionNo() const;
    std::string getLastVersionName() const;
    // Installer size in bytes; -1.0 without an answer.
    double getLastVersionSize() const;
    int getLastVersionLevel() const;

private:
    std::unique_ptr<CJsonIo> m_answer;
};
