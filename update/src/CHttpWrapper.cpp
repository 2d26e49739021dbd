/*
 * Asks the update service for its latest version, downloads the announced installer and starts it
 * in place of the running client. The check, the download and the installation each call geturl,
 * which posts the configured request and turns the reply into a CJsonIo. The download and the
 * installation both build the installer's path from that reply with installerPath, so the second
 * finds what the first stored. Both transfers get their limits through init_curl_ and bring their
 * data in through the static callbacks below. A failing step returns 0, false, null or an empty
 * path, and m_error carries the reason from the steps that set one.
 */
#include "CHttpWrapper.h"
#include "base/ProgramFolder.h"

#include "update/CJsonIo.h"
#include "update/CNewVersion.h"
#include "update/proc_param.h"
#include "CUpdateConfig.h"
#include "ClientProcesses.h"
#include "UpdateEnv.h"
#include "UpdateLog.h"
#include "web/SafeTransfer.h"
#include "web/WebClientEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

namespace {

// A version-check answer is a few hundred bytes; more is refused.
const curl_off_t kMaxAnswerBytes = 1 << 20;
// Redirects the version check and the download follow (on the rules of the
// web layer: never from https to http, a body never to another origin).
const long kMaxRedirects = 10;

struct CurlFree {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlFree>;

size_t appendAnswer(char *data, size_t size, size_t count, void *userdata)
{
    // libcurl takes any result other than this product as a failed write and ends the transfer,
    // which is why the catch below returns 0.
    const size_t n = size * count;
    try {
        static_cast<std::string *>(userdata)->append(data, n);
    } catch (...) {
        return 0;  // out of memory: end the transfer, never throw through libcurl
    }
    return n;
}

// The download goes to a temporary file beside the target, renamed into
// place only when it is complete and of the announced size (the web layer
// ends it as soon as it grows larger).
struct DownloadSink {
    CURL *curl;
    QSaveFile *file;
    // Counts only bytes the file accepted in full; download compares the sum with the announced
    // size before it commits.
    qint64 received = 0;
    bool writeFailed = false;
    // Set for each status other than 200, not just 404, and also when the status can't be read. It
    // tells download that the callback itself ended the transfer, so the status is reported
    // instead of a write error.
    bool notFound = false;
};

// Passes each piece of the body to the temporary file. Returning 0 makes curl_easy_perform fail,
// and the flag set just before tells download which of the two reasons applied.
size_t writeDownload(char *data, size_t size, size_t count, void *userdata)
{
    auto *sink = static_cast<DownloadSink *>(userdata);
    // The body of an error answer is no installer: stop at its first piece.
    long status = 0;
    if (curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
        sink->notFound = true;
        return 0;
    }
    const qint64 n = static_cast<qint64>(size * count);
    // A short write counts as a failure too: with 16384 bytes offered and 10000 written, the
    // transfer ends and received stays unchanged.
    if (sink->file->write(data, n) != n) {
        sink->writeFailed = true;
        return 0;
    }
    sink->received += n;
    return static_cast<size_t>(n);
}

// Forwards libcurl's byte counts to the caller's callback, converted to double. Its result goes
// back to libcurl unchanged, so a non-zero value aborts the download; without a callback, 0 lets
// it go on.
int reportProgress(void *userdata, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                   curl_off_t ulNow)
{
    const auto *param = static_cast<const proc_param *>(userdata);
    if (!param || !param->callback)
        return 0;
    // A caller's function that throws must not unwind through libcurl: it stops the download.
    try {
        return param->callback(param->context, static_cast<double>(dlTotal), static_cast<double>(dlNow),
                               static_cast<double>(ulTotal), static_cast<double>(ulNow));
    } catch (...) {
        return 1;
    }
}

// A name the server hands us becomes part of a path: a plain file name only.
bool isPlainFileName(const std::string &name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..". The limit of 200
    // counts bytes, not characters, and is checked before installerPath may add ".exe".
    if (name.empty() || name.size() > 200 || name.find("..") != std::string::npos)
        return false;
    // The unsigned type matters: where char is signed, the bytes of a UTF-8 name above 0x7f would
    // be negative, fall below 0x20 and get the name refused.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool isHttpUrl(const std::string &url)
{
    const QString u = QString::fromStdString(url);
    return u.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           u.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Each version number has its own folder, for example "update/12" under the program folder. update
// creates it and installerPath builds on it, so both must take the number from the same answer.
std::string updateFolder(int version)
{
    return ProgramFolder() + "/update/" + std::to_string(version);
}

} // namespace

CHttpWrapper::CHttpWrapper()
{
    UPDATE_LOG_SCOPE(log, "CHttpWrapper::CHttpWrapper", "()");
    // libcurl's global setup has to be done before the first easy handle is made, and both geturl
    // and download make one.
    webclient::EnsureCurlGlobal();
}

CHttpWrapper::~CHttpWrapper()
{
    UPDATE_LOG_SCOPE(log, "CHttpWrapper::~CHttpWrapper", "()");
}

// Applies the rules shared by both kinds of transfer. Callers fill in the rules first and set the
// URL and their own options afterwards. The guard has to outlive the transfer, since it is asked
// afterwards to describe a failure.
bool CHttpWrapper::init_curl_(CURL *curl, webclient::SafeTransfer &guard, const webclient::TransferRules &rules)
{
    UPDATE_LOG_SCOPE(log, "CHttpWrapper::init_curl_", "()");
    CURLcode rc = guard.apply(curl, rules);
    // Cookies live in memory for the transfer; no cookie file is read.
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    return rc == CURLE_OK;
}

// Posts the configured request and parses the reply collected in m_answer. The caller owns the
// result; null means that there was no reply to parse.
CJsonIo *CHttpWrapper::geturl()
{
    UPDATE_LOG_SCOPE(log, "CHttpWrapper::geturl", "()");
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        m_error = "libcurl中easy接口初始化失败";
        log.message("(): %s", m_error.c_str());
        return nullptr;
    }
    webclient::SafeTransfer guard;
    webclient::TransferRules rules;
    rules.timeoutMs = webclient::Limits().checkTimeoutMs;
    rules.maxRedirects = kMaxRedirects;
    rules.maxBodyBytes = kMaxAnswerBytes;
    rules.onBody = appendAnswer;
    rules.bodyData = &m_answer;
    if (!init_curl_(curl.get(), guard, rules)) {
        m_error = "常规设置初始化失败";
        log.message("(): %s", m_error.c_str());
        return nullptr;
    }

    const std::string path = ProgramFolder() + "/config/update.json";
    const CUpdateConfig config(path.c_str());
    log.message("(): 加载配置文件【%s】", path.c_str());
    const std::string request = config.getrequest();
    const std::string url = config.getUrl();
    log.message("(): request【%s】,url【%s】", request.c_str(), url.c_str());
    if (request.empty() || url.empty())
        return nullptr;

    // libcurl keeps only a pointer to the header list, so it must stay alive until
    // curl_easy_perform returns. The same holds for request, whose bytes CURLOPT_POSTFIELDS does
    // not copy.
    const webclient::HeaderList headers = webclient::JsonRequestHeaders();
    if (!headers)
        return nullptr;
    CURLcode rc = CURLE_OK;
    // The first option that fails stays in rc and the later ones are skipped, so one test after
    // the last call covers them all.
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(curl.get(), option, value);
    };
    set(CURLOPT_POST, 1L);
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
    set(CURLOPT_POSTFIELDS, request.c_str());
    set(CURLOPT_URL, url.c_str());
    if (rc != CURLE_OK)
        return nullptr;

    rc = curl_easy_perform(curl.get());
    if (rc != CURLE_OK) {
        m_error = guard.describe(rc);
        log.message("(): curl_easy_perform eccut err【%s】,", m_error.c_str());
        return nullptr;
    }
    if (m_answer.empty())
        return nullptr;
    log.message("(): curl_easy_perform【%s】,", m_answer.c_str());
    return new CJsonIo(m_answer.c_str());
}

CNewVersion *CHttpWrapper::check()
{
    UPDATE_LOG_SCOPE(log, "CHttpWrapper::check", "()");
    std::unique_ptr<CJsonIo> answer(geturl());
    if (!answer) {
        log.message("(): 【CNewVersion】对象创建失败");
        return nullptr;
    }
    log.message("(): 【CNewVersion】对象创建成功");
    return new CNewVersion(answer.release());
}

// Builds the path for both update and install. Version 12 with the name "setup" gives
// "update/12/setup.exe" under the program folder, and "setup.exe" gives the same path. An empty
// result means the name was refused, with the reason in m_error.
std::string CHttpWrapper::installerPath(const CJsonIo &answer)
{
    std::string name = answer.getLatestVersionName();
    if (!isPlainFileName(name)) {
        m_error = "服务端返回的安装程序文件名无效【" + name + "】";
        return std::string();
    }
    if (name.find(".exe") == std::string::npos)
        name += ".exe";
    return updateFolder(answer.getLatestVersionNo()) + "/" + name;
}

// Returns the number of bytes downloaded, or 0 on failure.
int CHttpWrapper::update(proc_param *progress)
{
    UPDATE_LOG_SCOPE(log, "CHttpWrapper::update", "(gress = 0x%p)", static_cast<void *>(progress));
    if (!progress) {
        m_error = "进度回调接口无效";
        log.message("(): 进度回调接口无效");
        return 0;
    }
    const std::unique_ptr<CJsonIo> answer(geturl());
    if (!answer)
        return 0;
    // An unreadable reply leaves these values 0 or empty, so it ends here like a reply without a
    // newer version. The error text is then the service's own summary.
    if (answer->getHaveNewVersion() <= 0 || answer->getCode() != "S_OK" ||
        answer->getLatestVersionNo() <= 0 || answer->getFileSize() <= 0) {
        m_error = answer->getSummary();
        log.message("(): 错误描述【%s】", m_error.c_str());
        return 0;
    }
    const std::string target = installerPath(*answer);
    if (target.empty()) {
        log.message("(): %s", m_error.c_str());
        return 0;
    }
    const std::string folder = updateFolder(answer->getLatestVersionNo());
    if (!QDir().mkpath(QString::fromStdString(folder))) {
        m_error = "创建下载目录失败【" + folder + "】";
        log.message("(): %s", m_error.c_str());
        return 0;
    }
    log.message("(): 获取文件路径");
    // An installer left from an earlier run goes first, so after a failed download install can't
    // find the old file under this name.
    QFile::remove(QString::fromStdString(target));

    const std::string url = answer->getUrl();
    if (!isHttpUrl(url)) {
        m_error = "服务端返回的下载地址无效【" + url + "】";
        log.message("(): %s", m_error.c_str());
        return 0;
    }
    // Only the pointer is kept, so the caller's structure must stay valid until download has
    // finished.
    m_progress = progress;
    return download(url, target, answer->getFileSize());
}

int CHttpWrapper::download(const std::string &url, const std::string &fileName, double size)
{
    UPDATE_LOG_SCOPE(log, "CHttpWrapper::download", "(url = %s, fileName = %s, size = %.0f)", url.c_str(),
                     fileName.c_str(), size);
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        m_error = "libcurl库easy接口初始化失败";
        log.message("(): libcurl库easy接口初始化失败");
        return 0;
    }
    const qint64 expected = static_cast<qint64>(std::llround(size));
    // Until commit succeeds, the data is in a temporary file that QSaveFile discards on
    // destruction, so the early returns below leave no partial installer at the target.
    QSaveFile file(QString::fromStdString(fileName));
    DownloadSink sink{curl.get(), &file};
    const webclient::TransferLimits limits = webclient::Limits();
    webclient::SafeTransfer guard;
    webclient::TransferRules rules;
    rules.timeoutMs = limits.downloadTimeoutMs;
    // A server that stops sending ends the download long before the time limit.
    rules.stallSeconds = limits.downloadStallSeconds;
    rules.maxRedirects = kMaxRedirects;
    // The announced size is also the ceiling for the body. A size of 0 or less gives a ceiling of
    // 0 here and is turned down below, before the transfer starts.
    rules.maxBodyBytes = std::max<qint64>(expected, 0);
    rules.onBody = writeDownload;
    rules.bodyData = &sink;
    if (!init_curl_(curl.get(), guard, rules)) {
        m_error = "常规设置初始化失败";
        log.message("(): 常规设置初始化失败");
        return 0;
    }
    if (expected <= 0 || !file.open(QIODevice::WriteOnly)) {
        m_error = "写文件失败";
        log.message("(): 写文件失败");
        return 0;
    }

    CURLcode rc = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(curl.get(), option, value);
    };
    set(CURLOPT_XFERINFODATA, static_cast<void *>(m_progress));
    set(CURLOPT_XFERINFOFUNCTION, reportProgress);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_URL, url.c_str());
    if (rc != CURLE_OK)
        return 0;

    rc = curl_easy_perform(curl.get());
    long status = 0;
    if (curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        return 0;
    log.message("(): 请求HTTP返回码【 %ld】", status);

    // An error answer (status 400 and up) is reported by its status below,
    // whatever its body did to the transfer.
    if (rc != CURLE_OK && !sink.notFound && status < 400) {
        // The size limit is tested first, then the sink's own write failure, so that the specific
        // reasons win over the general libcurl description.
        if (guard.answerTooLarge(rc))
            m_error = "下载数据超过服务端声明的大小【" + std::to_string(expected) + "】";
        else if (sink.writeFailed)
            m_error = "写文件失败";
        else
            m_error = guard.describe(rc);
        log.message("(): %s", m_error.c_str());
        QFile::remove(QString::fromStdString(fileName));
        return 0;
    }
    // A 404 with a body arrives here although curl_easy_perform failed, because writeDownload
    // stopped it on purpose; a 404 without a body arrives with rc still CURLE_OK.
    if (status != 200) {
        m_error = "下载安装程序失败，HTTP返回码【" + std::to_string(status) + "】";
        log.message("(): %s", m_error.c_str());
        QFile::remove(QString::fromStdString(fileName));
        return 0;
    }
    if (sink.received <= 0) {
        m_error = "下载数据为空";
        log.message("(): %s", m_error.c_str());
        return 0;
    }
    log.message("(): 下载数据大小【%lld】", static_cast<long long>(sink.received));
    // A body that is too long has already ended the transfer, so this catches the short one: 4000
    // bytes received of 5000 announced are refused and never reach the target name.
    if (sink.received != expected) {
        m_error = "下载数据大小【" + std::to_string(sink.received) + "】与服务端声明的大小【" +
                  std::to_string(expected) + "】不符";
        log.message("(): %s", m_error.c_str());
        return 0;
    }
    if (!file.commit()) {
        QFile::remove(QString::fromStdString(fileName));
        m_error = "写文件失败";
        log.message("(): 写文件失败");
        return 0;
    }
    log.message("(): 写文件成功");
    // The cast loses nothing: received equals the announced size, which CJsonIo stores as an int.
    return static_cast<int>(sink.received);
}

// Returns 1 once the installer has been started, otherwise 0. It asks the service again and relies
// on the file update stored for the same version and name.
int CHttpWrapper::install()
{
    UPDATE_LOG_SCOPE(log, "CHttpWrapper::install", "()");
    const std::unique_ptr<CJsonIo> answer(geturl());
    if (!answer) {
        m_error = "获取服务端更新程序URL地址失败，请检查网络连接状态获取网络管理员联系";
        log.message("(): %s", m_error.c_str());
        return 0;
    }
    const std::string path = installerPath(*answer);
    if (path.empty()) {
        log.message("(): %s", m_error.c_str());
        return 0;
    }
    log.message("(): filepath[%s]", path.c_str());
    const QFileInfo installer(QString::fromStdString(path));
    if (!installer.isFile()) {
        m_error = "路径[" + path + "]文件不存在";
        log.message("(): %s", m_error.c_str());
        return 0;
    }
    // Compares the file on disk with the size in the fresh answer, so an installer whose size
    // differs from the current announcement isn't started.
    if (installer.size() != static_cast<qint64>(answer->getFileSize())) {
        m_error = "路径[" + path + "]文件大小与服务端声明的大小不符";
        log.message("(): %s", m_error.c_str());
        return 0;
    }

    // The client is ended only after the path, the file and its size have passed, so a missing or
    // mismatched installer leaves it running.
    KillProcessByName(updateenv::ClientName());
    if (!installproc(path.c_str())) {
        m_error = "安装程序启动失败【" + path + "】";
        log.message("(): %s", m_error.c_str());
        return 0;
    }
    return 1;
}

// Starts the installer detached, so it goes on after this program exits. True means that the
// process started, not that the installation finished.
bool CHttpWrapper::installproc(const char *path)
{
    UPDATE_LOG_SCOPE(log, "CHttpWrapper::installproc", "(path = %s)", path ? path : "");
    const QString program = QString::fromStdString(path ? path : "");
    // A download arrives without the execute permission.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    const QString target = QString::fromStdString(ProgramFolder());
    // Cleared so that the failure message below doesn't show a value left by an earlier call.
    errno = 0;
    if (QProcess::startDetached(program, {QStringLiteral("/D=") + target})) {
        log.message("(): insatll successful");
        return true;
    }
    log.message("(): install failed(%d, %d)", errno, -1);
    return false;
}
