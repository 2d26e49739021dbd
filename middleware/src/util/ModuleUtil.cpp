/*
 * Hands out error texts and the program folder as C strings, and converts between UTF-8 and wide
 * text, logging invalid input. A libcurl code left by SetLastCurlError waits in a per-thread
 * record until GetSystemError on that thread takes it; without one, that call reports errno.
 * Returned error texts and the folder live in per-thread storage, so a later call on the same
 * thread may overwrite them.
 */
#include "kelvane/ModuleUtil.h"
#include "util/CoreUtil.h"

#include "base/ProgramFolder.h"
#include "textcodec/TextHelpers.h"

#include <curl/curl.h>
#include <log4cpp/Category.hh>

#include <cerrno>
#include <cstring>

namespace {

struct ThreadError {
    char text[1024] = {};
    int curlCode = 0;
};

thread_local ThreadError t_error;

// Copies `text` into the thread's buffer, cutting a trailing line end.
const char *keepText(const char *text)
{
    // Null or empty text gives null and leaves the buffer as it was.
    if (!text || !*text)
        return nullptr;
    std::strncpy(t_error.text, text, sizeof t_error.text - 1);
    t_error.text[sizeof t_error.text - 1] = '\0';
    size_t n = std::strlen(t_error.text);
    while (n > 0 && (t_error.text[n - 1] == '\n' || t_error.text[n - 1] == '\r'))
        t_error.text[--n] = '\0';
    return t_error.text;
}

} // namespace

extern "C" const char *GetCustomError()
{
    static const std::string custom;
    return custom.c_str();
}

extern "C" const char *GetModulePath()
{
    thread_local std::string folder;
    folder = ProgramFolder();
    // A bare "." is returned as an empty path.
    if (folder == ".")
        folder.clear();
    return folder.c_str();
}

extern "C" const char *GetSystemError()
{
    // Read first, before another call can change it.
    const int err = errno;
    if (t_error.curlCode != 0) {
        const int code = t_error.curlCode;
        t_error.curlCode = 0;
        return keepText(curl_easy_strerror(static_cast<CURLcode>(code)));
    }
    // The GNU strerror_r returns a pointer that may or may not be the buffer.
    char buf[sizeof t_error.text];
    return keepText(strerror_r(err, buf, sizeof buf));
}

void SetLastCurlError(int curlCode)
{
    t_error.curlCode = curlCode;
}

log4cpp::Category &KelvaneLog()
{
    static log4cpp::Category &category = log4cpp::Category::getInstance("kelvane");
    return category;
}

std::wstring StringToWString(const std::string &text)
{
    if (!textcodec::IsValidUtf8(text))
        KelvaneLog().error("error, please check in_cvt_state.");
    const std::u32string wide = textcodec::Utf8ToUtf32(text);
    return std::wstring(wide.begin(), wide.end());
}

std::string WStringToString(const std::wstring &text)
{
    bool invalid = false;
    for (wchar_t c : text) {
        const auto u = static_cast<unsigned long>(c);
        // Surrogates and values above 0x10FFFF are no characters; a negative wchar_t becomes a
        // huge number in the cast and is caught too.
        if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
            invalid = true;
            break;
        }
    }
    if (invalid)
        KelvaneLog().error("error, please check out_cvt_state.");
    return textcodec::Utf32ToUtf8(std::u32string(text.begin(), text.end()));
}
