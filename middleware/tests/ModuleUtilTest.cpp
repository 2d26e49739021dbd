/*
 * Checks the module helpers for error texts, program path and string conversion, mostly against
 * what libcurl, the C library and /proc report.
 */
#include "kelvane/ModuleUtil.h"
#include "util/CoreUtil.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>
#include <unistd.h>

TEST(ModuleUtil, CustomErrorIsEmptyNotNull)
{
    ASSERT_NE(GetCustomError(), nullptr);
    EXPECT_STREQ(GetCustomError(), "");
}

TEST(ModuleUtil, ModulePathIsTheProgramFolder)
{
    char exe[PATH_MAX] = {};
    // readlink adds no terminator; the zeroed buffer and the byte held back provide it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string expected(exe);
    expected.erase(expected.rfind('/'));
    EXPECT_EQ(GetModulePath(), expected);
}

TEST(ModuleUtil, SystemErrorReportsCurlOnceThenErrno)
{
    SetLastCurlError(CURLE_COULDNT_CONNECT);
    errno = ENOENT;
    EXPECT_STREQ(GetSystemError(), curl_easy_strerror(CURLE_COULDNT_CONNECT));
    // Set again because the first call may have changed errno; the curl error must be used up by
    // now.
    errno = ENOENT;
    EXPECT_STREQ(GetSystemError(), std::strerror(ENOENT));
}

TEST(ModuleUtil, SystemErrorBufferBelongsToTheThread)
{
    errno = EACCES;
    const char *mine = GetSystemError();
    std::string other;
    // The other thread writes its text while mine is still held; one shared buffer would turn mine
    // into the timeout text.
    std::thread([&] {
        SetLastCurlError(CURLE_OPERATION_TIMEDOUT);
        other = GetSystemError();
    }).join();
    EXPECT_STREQ(mine, std::strerror(EACCES));
    EXPECT_EQ(other, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
}

TEST(ModuleUtil, WideConversionRoundTripsAndKeepsBadBytes)
{
    const std::string text = "tamsin 收件箱";
    EXPECT_EQ(StringToWString(text), L"tamsin 收件箱");
    EXPECT_EQ(WStringToString(StringToWString(text)), text);
    // An invalid byte becomes one replacement character; the rest stays.
    EXPECT_EQ(StringToWString("a\xff" "b"), L"a\xfffd" L"b");
}
