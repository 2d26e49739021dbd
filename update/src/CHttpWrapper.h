#pragma once
// The updater's working part: the version check, the installer download with
// progress reports, and the installer start. Each exported call makes one,
// uses it and drops it.

#include <curl/curl.h>

#include <string>

class CJsonIo;
class CNewVersion;
struct proc_param;
namespace webclient {
class SafeTransfer;
struct TransferRules;
}

class CHttpWrapper {
public:
    CHttpWrapper();
    ~CHttpWrapper();
    CHttpWrapper(const CHttpWrapper &) = delete;
    CHttpWrapper &operator=(const CHttpWrapper &) = delete;

    // The set-up both transfers share: the web layer's safe set-up with the
    // transfer's own rules, which `guard` keeps for the handle's transfers.
    bool init_curl_(CURL *curl, webclient::SafeTransfer &guard, const webclient::TransferRules &rules);
    // The version check; a new answer the caller owns, or null.
    CJsonIo *geturl();
    // geturl wrapped for the caller of the library, or null.
    CNewVersion *check();
    // Fetches `url` into `fileName`, which must come to exactly `size` bytes;
    // the number of bytes written, or 0 (and no file).
    int download(const std::string &url, const std::string &fileName, double size);
    // Check and download; the result of download, or 0.
    int update(proc_param *progress);
    // Ends the running client and starts the downloaded installer; 1 or 0.
    int install();
    // Starts the installer with the program folder as its target folder.
    bool installproc(const char *path);

    std::string GetLastError() const { return m_error; }

    // The installer of an answer: "update/<version>/<name>" beside the
    // program, with ".exe" added when the name lacks it. Empty (and the error
    // text set) when the name is not a plain file name.
    std::string installerPath(const CJsonIo &answer);

private:
    std::string m_error;
    std::string m_answer;  // every version check's answer, one after the other
    proc_param *m_progress = nullptr;
};
