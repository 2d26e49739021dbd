/*
 * Runs the updater's check, download and install steps against loopback servers and judges them by
 * return value, error text, files on disk and log. A typical test announces an installer on the
 * /check route, then makes one call that fetches this answer and, if it is acceptable, the file it
 * names, which is expected under update/7. Routes, configuration, transfer limits and the extra CA
 * file have to be in place before that call. The progress callback writes into a record held by
 * the test object and can also ask for an abort. The install tests start real processes and tell
 * them apart by path and name.
 */
#include "CHttpWrapper.h"
#include "ClientProcesses.h"
#include "UpdaterFixture.h"
#include "web/WebClientEnv.h"
#include "update/UpdateApi.h"
#include "testsupport/Polling.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Shared between a test and the C-style callback through a void pointer, so it must outlive the
// transfer. The values of successive calls pile up in `downloaded`, while `total` keeps the last
// one.
struct Progress {
    std::vector<double> downloaded;
    double total = 0;
    double abortAfter = -1;  // bytes; -1 never
};

// A nonzero return asks the transfer to stop. The comparison is strict: with abortAfter 500, a
// report of 500 bytes continues and one of 501 stops. A negative limit switches the check off, and
// a limit of 0 stops at the first report above zero bytes.
int recordProgress(void *context, double total, double now, double, double)
{
    auto *p = static_cast<Progress *>(context);
    p->total = total;
    p->downloaded.push_back(now);
    return p->abortAfter >= 0 && now > p->abortAfter ? 1 : 0;
}

// The script writes its arguments into ran.txt beside itself, which proves both that it was
// started and with what arguments.
const std::string kInstaller = "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/ran.txt\"\n";

bool waitFor(const std::function<bool()> &condition)
{
    return testsupport::pollUntil(condition);
}

// gtest builds a new object for each test, so `progress` starts empty, but it keeps growing when
// one test calls updateMail several times.
class UpdateEngineTest : public UpdaterFixture {
protected:
    // Returns what update_mail returns: 0 for success and -1 for failure in these tests. The
    // parameter lives on the stack, so it is valid just for the duration of the call.
    int updateMail(bool install = false)
    {
        proc_param param{&progress, recordProgress};
        return update_mail(&param, install);
    }
    // A copy of `program` (e.g. /bin/sleep) under `path` in the program folder,
    // started with `args`.
    std::unique_ptr<QProcess> startCopy(const char *program, const std::string &path, const QStringList &args)
    {
        // `this->` is needed because the parameter `program` hides the fixture's folder of the
        // same name.
        const QString target = QString::fromStdString(this->program.file(path));
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy does not overwrite, so each path can be used once per test. It also carries
        // the permissions over, which keeps the copy executable.
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(program), target));
        auto process = std::make_unique<QProcess>();
        process->start(target, args);
        EXPECT_TRUE(process->waitForStarted(testsupport::kHangLimitMs));
        return process;
    }

    Progress progress;
};

TEST_F(UpdateEngineTest, CheckSendsTheConfiguredRequestAndReadsTheAnswer)
{
    // The account has to be stored before the check, since its address is expected in the
    // request's "emails".
    setAccounts({{"me@example.org", "IMAP"}});
    announce("Setup_7", 1000, "http://h/f", 7);
    std::unique_ptr<CNewVersion> version(check_version());
    ASSERT_TRUE(version) << getlasterr();
    EXPECT_EQ(version->getNewVersionNo(), 1);
    EXPECT_EQ(version->getLastVersionNo(), 7);
    EXPECT_EQ(version->getLastVersionName(), "Setup_7");
    EXPECT_EQ(version->getLastVersionSize(), 1000.0);
    EXPECT_EQ(version->getLastVersionLevel(), 2);

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].header("content-type"), "application/json");
    const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(seen[0].body)).object();
    // This is the versionNo the fixture wrote into config/update.json, sent as a string and not as
    // a number.
    EXPECT_EQ(request.value("versionNo"), "3");
    EXPECT_EQ(request.value("emails").toArray().first(), "me@example.org");
    EXPECT_NE(logText().find("(): 【CNewVersion】对象创建成功"), std::string::npos);
}

TEST_F(UpdateEngineTest, CheckFailuresGiveNoVersion)
{
    webclient::TransferLimits limits;
    // Keeps the /slow case short: the server delays its answer far beyond 700 ms, so the check's
    // own limit must end the wait.
    limits.checkTimeoutMs = 700;
    webclient::SetLimitsForTests(limits);
    server.route("/slow", {{"delay", testsupport::kNeverSeconds}, {"body", "{}"}});
    server.route("/empty", {{"body", ""}});
    struct Case {
        std::string url;
        const char *error;
    } cases[] = {
        {"http://127.0.0.1:1/", "Couldn't connect to server"},
        {server.url("/slow"), "Timeout was reached"},
        {"ftp://127.0.0.1/x", "Unsupported protocol"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // The configuration is rewritten before each check, and the differing errors show that
        // check_version picks up the new address each time.
        writeFile("config/update.json", "{\"url\": \"" + c.url + "\"}");
        EXPECT_EQ(check_version(), nullptr);
        EXPECT_STREQ(getlasterr(), c.error);
    }
    // The answers below may take as long as a busy machine needs.
    webclient::SetLimitsForTests({});
    // An empty answer is no answer; an answer that is not JSON still is one.
    writeFile("config/update.json", "{\"url\": \"" + server.url("/empty") + "\"}");
    EXPECT_EQ(check_version(), nullptr);
    // Neither the status 500 nor the HTML body makes the check fail. The caller gets a version
    // object that reports no new version, so a non-null result alone does not mean that an update
    // exists.
    server.route("/check", {{"status", 500}, {"body", "<html>oops</html>"}});
    writeFile("config/update.json", "{\"url\": \"" + server.url("/check") + "\"}");
    std::unique_ptr<CNewVersion> version(check_version());
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getNewVersionNo(), 0);
}

TEST_F(UpdateEngineTest, DownloadsTheInstallerWithProgressWithoutStartingIt)
{
    const std::string payload(100000, 'x');
    // Chunked transfer sends no length header, so the expected size can come only from the
    // announcement.
    server.route("/files/setup", {{"body", QString::fromStdString(payload)}, {"chunked", true}});
    announce("Setup_7", 100000, server.url("/files/setup"));
    // An older file under the final name must be replaced, not kept or appended to.
    writeFile("update/7/Setup_7.exe", "stale");

    ASSERT_EQ(updateMail(), 0) << getlasterr();
    EXPECT_EQ(readFile("update/7/Setup_7.exe"), payload);
    ASSERT_FALSE(progress.downloaded.empty());
    EXPECT_EQ(progress.downloaded.back(), 100000.0);
    EXPECT_FALSE(exists("update/7/ran.txt"));
    // Exactly one file may remain, so a temporary file left beside the installer would fail here.
    EXPECT_EQ(QDir(QString::fromStdString(program.file("update/7"))).entryList(QDir::Files).size(), 1);
    EXPECT_NE(logText().find("(): 安装成功"), std::string::npos);
}

TEST_F(UpdateEngineTest, HttpsDownloadIsVerifiedAndAccepted)
{
    testsupport::TempDir tlsDir;
    testsupport::HttpTestServer tls(tlsDir.path(), true);
    tls.route("/setup", {{"body", "12345"}});
    // Makes the test server's own CA acceptable to the client. The variable belongs to the
    // process, and the fixture's TearDown removes it.
    setenv("ORVANA_EXTRA_CA_FILE", tls.caFile().c_str(), 1);
    announce("Setup.exe", 5, tls.url("/setup"));
    ASSERT_EQ(updateMail(), 0) << getlasterr();
    // The announced name already ends in .exe and is kept as it is, whereas "Setup_7" in the test
    // above is stored as Setup_7.exe.
    EXPECT_EQ(readFile("update/7/Setup.exe"), "12345");
}

// The installer comes from https; a redirect to plain http could hand the
// user another program, so it is refused before anything is fetched.
TEST_F(UpdateEngineTest, HttpsDownloadFollowsNoRedirectToPlainHttp)
{
    testsupport::TempDir tlsDir;
    testsupport::HttpTestServer tls(tlsDir.path(), true);
    // The redirect target really exists and would deliver the right five bytes, so a failure can
    // come only from refusing the redirect.
    server.route("/setup", {{"body", "12345"}});
    tls.route("/setup", {{"status", 302}, {"location", QString::fromStdString(server.url("/setup"))}});
    setenv("ORVANA_EXTRA_CA_FILE", tls.caFile().c_str(), 1);
    announce("Setup.exe", 5, tls.url("/setup"));
    EXPECT_EQ(updateMail(), -1);
    EXPECT_NE(std::string(getlasterr()).find("not encrypted"), std::string::npos) << getlasterr();
    // The plain server also answers /check, so its request list is not empty. What must be absent
    // is a request for /setup.
    for (const auto &seen : server.requests())
        EXPECT_NE(seen.path, "/setup");
    EXPECT_FALSE(exists("update/7/Setup.exe"));
}

TEST_F(UpdateEngineTest, RefusedCertificateOfTheCheckIsNamed)
{
    const testsupport::CertificateCases certificates;
    for (const auto &c : certificates.cases()) {
        // An empty text names no rejection reason, and searching for an empty string would match
        // any error.
        if (!*c.text)
            continue;
        SCOPED_TRACE(c.name);
        testsupport::TempDir tlsDir;
        testsupport::HttpTestServer tls(tlsDir.path(), c.pair);
        writeFile("config/update.json", "{\"url\": \"" + tls.url("/check") + "\"}");
        EXPECT_EQ(check_version(), nullptr);
        EXPECT_NE(std::string(getlasterr()).find("the TLS certificate of localhost is rejected"), std::string::npos)
            << getlasterr();
        EXPECT_NE(std::string(getlasterr()).find(c.text), std::string::npos) << getlasterr();
    }
}

TEST_F(UpdateEngineTest, UnusableAnnouncementsAreRefusedBeforeAnyDownload)
{
    server.route("/setup", {{"body", "12345"}});
    const QString url = QString::fromStdString(server.url("/setup"));
    // Each answer is usable except for one defect, so the case shows that this defect alone is
    // enough for refusal. Where the answer has a summary, that text becomes the error. The file:
    // address has no summary and gets a message containing the address.
    struct Case {
        const char *name;
        QJsonObject answer;
        const char *error;
    } cases[] = {
        {"noNewVersion", {{"code", "S_OK"}, {"summary", "已是最新版本"},
                          {"var", QJsonObject{{"haveNewVersion", 0}, {"latestVersionNo", 7}, {"latestVersionName", "S"}, {"fileSize", 5}, {"url", url}}}},
         "已是最新版本"},
        {"refused", {{"code", "FA_X"}, {"summary", "拒绝"},
                     {"var", QJsonObject{{"haveNewVersion", 1}, {"latestVersionNo", 7}, {"latestVersionName", "S"}, {"fileSize", 5}, {"url", url}}}},
         "拒绝"},
        {"noSize", {{"code", "S_OK"}, {"summary", "无大小"},
                    {"var", QJsonObject{{"haveNewVersion", 1}, {"latestVersionNo", 7}, {"latestVersionName", "S"}, {"fileSize", 0}, {"url", url}}}},
         "无大小"},
        {"noVersionNumber", {{"code", "S_OK"}, {"summary", "无版本号"},
                             {"var", QJsonObject{{"haveNewVersion", 1}, {"latestVersionName", "S"}, {"fileSize", 5}, {"url", url}}}},
         "无版本号"},
        {"fileUrl", {{"code", "S_OK"},
                     {"var", QJsonObject{{"haveNewVersion", 1}, {"latestVersionNo", 7}, {"latestVersionName", "S"}, {"fileSize", 5}, {"url", "file:///etc/passwd"}}}},
         "服务端返回的下载地址无效【file:///etc/passwd】"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/check", {{"body", QString::fromUtf8(QJsonDocument(c.answer).toJson())}});
        EXPECT_EQ(updateMail(), -1);
        EXPECT_STREQ(getlasterr(), c.error);
        EXPECT_FALSE(exists("update/7/S.exe"));
    }
    // Checked after all cases: the server would have delivered /setup, so its absence here shows
    // that refusal came before the download.
    for (const auto &r : server.requests())
        EXPECT_EQ(r.path, "/check");

    // A missing parameter block is an error of its own, even though the caller wants no
    // installation.
    EXPECT_EQ(update_mail(nullptr, false), -1);
    EXPECT_STREQ(getlasterr(), "进度回调接口无效");
}

TEST_F(UpdateEngineTest, NamesThatAreNotPlainFileNamesAreRefused)
{
    server.route("/setup", {{"body", "12345"}});
    // Backslashes count as separators here although Linux allows them in file names. The empty
    // name and the one with a line break are refused as well.
    for (const char *name : {"../../evil", "sub/setup", "..", "a\\..\\b", "", "x\ny"}) {
        SCOPED_TRACE(name);
        announce(name, 5, server.url("/setup"));
        EXPECT_EQ(updateMail(), -1);
        // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
        // the message is left open.
        EXPECT_EQ(std::string(getlasterr()).rfind("服务端返回的安装程序文件名无效", 0), 0u);
    }
    // From update/7, "../../evil" would lead to evil.exe in the program folder itself. The missing
    // update/7 shows that the name is judged before the folder is made.
    EXPECT_FALSE(exists("evil.exe"));
    EXPECT_FALSE(exists("update/evil.exe"));
    EXPECT_FALSE(exists("update/7"));
}

// The announcement says 5 bytes in each case. /short ends after 3 of its 5 declared bytes,
// /announced declares 10, /long sends 10 without declaring a length, and /small is complete with
// 3. /announced has a body of just 5 bytes, so its error must come from the declared length, not
// from counting received data.
TEST_F(UpdateEngineTest, FailedDownloadsLeaveNoFile)
{
    server.route("/404", {{"status", 404}, {"body", "missing"}});
    server.route("/short", {{"body", "123"}, {"length", 5}});
    server.route("/announced", {{"body", "12345"}, {"length", 10}});
    server.route("/long", {{"body", "1234567890"}, {"chunked", true}});
    server.route("/small", {{"body", "123"}});
    server.route("/stall", {{"body", "12345"}, {"stall_after", 3}, {"stall", 10}});
    struct Case {
        const char *path;
        const char *error;
        long stallSeconds = webclient::TransferLimits().downloadStallSeconds;
    } cases[] = {
        {"/404", "下载安装程序失败，HTTP返回码【404】"},
        {"/short", "Transferred a partial file"},
        {"/announced", "下载数据超过服务端声明的大小【5】"},
        {"/long", "下载数据超过服务端声明的大小【5】"},
        {"/small", "下载数据大小【3】与服务端声明的大小【5】不符"},
        // Only the stalled download meets a short stall limit.
        {"/stall", "Timeout was reached", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        webclient::TransferLimits limits;
        limits.downloadStallSeconds = c.stallSeconds;
        webclient::SetLimitsForTests(limits);
        announce("Setup", 5, server.url(c.path));
        EXPECT_EQ(updateMail(), -1);
        EXPECT_STREQ(getlasterr(), c.error);
        // An absent folder also lists as empty, so this holds whether or not the download got as
        // far as creating update/7.
        EXPECT_TRUE(QDir(QString::fromStdString(program.file("update/7"))).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(UpdateEngineTest, ProgressCanStopTheDownload)
{
    // The pause after 1000 bytes leaves the transfer unfinished while the progress already exceeds
    // the limit of 500, so the abort happens midway.
    server.route("/setup", {{"body", std::string(200000, 'x').c_str()}, {"stall_after", 1000}, {"stall", 1}});
    announce("Setup", 200000, server.url("/setup"));
    progress.abortAfter = 500;
    // Installation is requested on purpose: an aborted download must not lead on to the install
    // step.
    EXPECT_EQ(updateMail(true), -1);
    EXPECT_STREQ(getlasterr(), "Operation was aborted by an application callback");
    EXPECT_FALSE(exists("update/7/Setup.exe"));

    // A progress function that throws stops the download the same way.
    proc_param throwing{nullptr, [](void *, double, double, double, double) -> int {
                            throw std::runtime_error("caller's fault");
                        }};
    EXPECT_EQ(update_mail(&throwing, false), -1);
    EXPECT_STREQ(getlasterr(), "Operation was aborted by an application callback");
    EXPECT_TRUE(QDir(QString::fromStdString(program.file("update/7"))).entryList(QDir::Files).isEmpty());
}

TEST_F(UpdateEngineTest, InstallEndsTheClientAndStartsTheInstaller)
{
    server.route("/setup", {{"body", QString::fromStdString(kInstaller)}});
    // The announced size must equal the script's length, or the download would be refused before
    // anything is ended or started.
    announce("Setup", static_cast<int>(kInstaller.size()), server.url("/setup"));
    setClientName("Orvana.exe");  // a Windows-style name matches the Linux executable
    // Processes that would run for longer than any test: only a kill ends one.
    auto client = startCopy("/bin/sleep", "Orvana", {"100000"});
    // Same name, but not the client of this program folder; and a name that
    // differs in letter case only.
    auto stranger = startCopy("/bin/sleep", "elsewhere/Orvana", {"100000"});
    auto lookalike = startCopy("/bin/sleep", "orvana", {"100000"});

    ASSERT_EQ(updateMail(true), 0) << getlasterr();
    EXPECT_TRUE(client->waitForFinished(testsupport::kHangLimitMs));
    // QProcess reports CrashExit for a process ended by a signal, which rules out that sleep
    // finished normally.
    EXPECT_EQ(client->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(stranger->state(), QProcess::Running);
    EXPECT_EQ(lookalike->state(), QProcess::Running);

    // The installer runs on its own after update_mail returns, so its output has to be polled for.
    // The shell creates ran.txt before echo fills it, hence the test for content and not for
    // existence.
    ASSERT_TRUE(waitFor([&] { return !readFile("update/7/ran.txt").empty(); }));
    EXPECT_EQ(readFile("update/7/ran.txt"), "/D=" + programDir() + "\n");
    EXPECT_NE(logText().find("(): insatll successful"), std::string::npos);
    stranger->kill();
    lookalike->kill();
    stranger->waitForFinished(testsupport::kHangLimitMs);
    lookalike->waitForFinished(testsupport::kHangLimitMs);
}

TEST_F(UpdateEngineTest, ClientIgnoringTheRequestToEndIsKilled)
{
    // Shortens the wait between the polite request and the forced kill. The setting outlasts the
    // call, so it is set to 0 right after it.
    SetKillGraceForTests(300);
    const std::string trapped = program.file("trapped");
    auto client = startCopy("/bin/sh", "Orvana",
                            {"-c", QString::fromStdString("trap '' TERM; : > '" + trapped + "'; while :; do sleep 0.05; done")});
    // A TERM that arrives before the trap is set would end the shell too. The test would then pass
    // without reaching the forced kill.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(QString::fromStdString(trapped)); }));  // the trap is set
    KillProcessByName("Orvana");
    SetKillGraceForTests(0);
    EXPECT_TRUE(client->waitForFinished(testsupport::kHangLimitMs));
    EXPECT_EQ(client->exitStatus(), QProcess::CrashExit);
}

TEST_F(UpdateEngineTest, InstallerThatCannotStartIsAFailure)
{
    // The size matches, so the download succeeds, and the failure comes from starting a file that
    // the system cannot execute.
    const std::string notAProgram = "plain text, no interpreter line";
    server.route("/setup", {{"body", QString::fromStdString(notAProgram)}});
    announce("Setup", static_cast<int>(notAProgram.size()), server.url("/setup"));
    EXPECT_EQ(updateMail(true), -1);
    EXPECT_EQ(std::string(getlasterr()), "安装程序启动失败【" + programDir() + "/update/7/Setup.exe】");
    EXPECT_NE(logText().find("(): 安装失败"), std::string::npos);
}

// Here install() is called directly and returns 0 on failure, the reverse of update_mail, where 0
// means success. Each stage uses a new engine so that no answer or error carries over from the one
// before.
TEST_F(UpdateEngineTest, InstallNeedsTheAnswerAndTheDownloadedFile)
{
    CHttpWrapper engine;
    announce("Setup", 5, server.url("/setup"));
    EXPECT_EQ(engine.install(), 0);
    EXPECT_EQ(engine.GetLastError(), "路径[" + programDir() + "/update/7/Setup.exe]文件不存在");

    // Seven bytes against the announced five: an existing file is not enough, its size has to
    // match as well.
    writeFile("update/7/Setup.exe", "1234567");
    CHttpWrapper wrongSize;
    EXPECT_EQ(wrongSize.install(), 0);
    EXPECT_EQ(wrongSize.GetLastError(), "路径[" + programDir() + "/update/7/Setup.exe]文件大小与服务端声明的大小不符");

    // Nothing answers at this address, so the check fails and the file already in update/7 is not
    // started.
    writeFile("config/update.json", "{\"url\": \"http://127.0.0.1:1/\"}");
    CHttpWrapper offline;
    EXPECT_EQ(offline.install(), 0);
    EXPECT_EQ(offline.GetLastError(), "获取服务端更新程序URL地址失败，请检查网络连接状态获取网络管理员联系");
}

} // namespace
