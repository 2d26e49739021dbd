/*
 * The library's C entry points: each builds its own CHttpWrapper, runs it and turns the outcome
 * into a pointer or 0/-1. Since the wrapper dies with the call, its error text is first copied to
 * a shared string, which getlasterr hands out. Exceptions are caught here so that none crosses the
 * C interface.
 */
#include "update/UpdateApi.h"

#include "CHttpWrapper.h"
#include "UpdateLog.h"

#include <exception>
#include <mutex>
#include <string>

namespace {

std::mutex g_errorLock;
std::string g_lastError;

void setLastError(const std::string &error)
{
    std::lock_guard<std::mutex> guard(g_errorLock);
    g_lastError = error;
}

} // namespace

extern "C" CNewVersion *check_version()
{
    try {
        UPDATE_LOG_SCOPE(log, "check_version", "()");
        CHttpWrapper engine;
        CNewVersion *version = engine.check();
        if (!version)
            setLastError(engine.GetLastError());
        return version;
    } catch (const std::exception &e) {
        setLastError(e.what());
    } catch (...) {
        setLastError("check_version: unexpected failure");
    }
    return nullptr;
}

extern "C" int update_mail(proc_param *progress, bool isUpdate)
{
    try {
        UPDATE_LOG_SCOPE(log, "update_mail", "(procgress = 0x%p ,isUpdate = %s)", static_cast<void *>(progress),
                         isUpdate ? "true" : "false");
        CHttpWrapper engine;
        // update returns the byte count of the download, so 0 means that the check or the download
        // failed.
        if (engine.update(progress) <= 0) {
            setLastError(engine.GetLastError());
            return -1;
        }
        // Without isUpdate the call ends after the download and starts no installer.
        if (!isUpdate) {
            log.message("(): 安装成功");
            return 0;
        }
        if (engine.install() != 0) {
            log.message("(): 安装成功");
            return 0;
        }
        log.message("(): 安装失败");
        setLastError(engine.GetLastError());
        return -1;
    } catch (const std::exception &e) {
        setLastError(e.what());
    } catch (...) {
        setLastError("update_mail: unexpected failure");
    }
    return -1;
}

// The text stays the library's own; a later failure replaces it, a success does not clear it.
extern "C" const char *getlasterr()
{
    std::lock_guard<std::mutex> guard(g_errorLock);
    return g_lastError.c_str();
}
