/*
 * Prepares a program folder and a loopback server for each updater test and offers helpers to fill
 * and inspect them. SetUp points the process at the folder and writes a configuration that leads
 * to the server's /check route, which has no answer until a test announces one. The helpers take
 * paths relative to the program folder. TearDown resets the settings that outlive the test object.
 */
#include "UpdaterFixture.h"
#include "base/ProgramFolder.h"

#include "UpdateEnv.h"
#include "web/WebClientEnv.h"
#include "platform/cmQueryConfigure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cstdlib>
#include <memory>

void UpdaterFixture::SetUp()
{
    SetProgramFolder(program.path());
    writeFile("config/update.json", "{\"url\": \"" + server.url("/check") + "\", \"versionNo\": \"3\"}");
}

void UpdaterFixture::TearDown()
{
    SetProgramFolder("");
    unsetenv("ORVANA_EXTRA_CA_FILE");
    webclient::SetLimitsForTests({});
}

// Creates missing folders and replaces existing content. A failed ASSERT leaves just this helper,
// so the calling test carries on.
void UpdaterFixture::writeFile(const std::string &relative, const std::string &text)
{
    const QString path = QString::fromStdString(program.file(relative));
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

std::string UpdaterFixture::readFile(const std::string &relative) const
{
    QFile f(QString::fromStdString(program.file(relative)));
    if (!f.open(QIODevice::ReadOnly))
        return std::string();
    return f.readAll().toStdString();
}

bool UpdaterFixture::exists(const std::string &relative) const
{
    return QFileInfo::exists(QString::fromStdString(program.file(relative)));
}

void UpdaterFixture::setAccounts(const std::vector<std::pair<std::string, std::string>> &accounts)
{
    std::unique_ptr<cmQueryConfigure> store(QueryConfigure(0, storeFile().c_str()));
    ASSERT_TRUE(store);
    for (const auto &account : accounts) {
        ASSERT_TRUE(store->createSection(account.first, account.second));
        // The address serves both as the section's name and as the value stored in it.
        ASSERT_TRUE(store->setString("用户名", account.first));
    }
}

void UpdaterFixture::setClientName(const std::string &name)
{
    std::unique_ptr<cmQueryConfigure> store(QueryConfigure(6, storeFile().c_str()));
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->setString("软件名称", name));
}

// Calling it again replaces the answer, which tests rely on when they loop over names or paths.
// The fixed upgradeLevel of 2 is what the check test expects to read back.
void UpdaterFixture::announce(const std::string &name, int size, const std::string &url, int version)
{
    const QJsonObject var{{"haveNewVersion", 1},
                          {"latestVersionNo", version},
                          {"latestVersionName", QString::fromStdString(name)},
                          {"fileSize", size},
                          {"upgradeLevel", 2},
                          {"url", QString::fromStdString(url)},
                          {"desc", "修正若干问题"}};
    const QJsonObject answer{{"code", "S_OK"}, {"summary", "有新版本"}, {"var", var}};
    server.route("/check", {{"body", QString::fromUtf8(QJsonDocument(answer).toJson())}});
}

std::string UpdaterFixture::logText() const
{
    std::string all;
    // Joins whatever files the folder holds, so a run that crosses midnight is still covered. A
    // missing folder gives an empty text.
    for (const QFileInfo &f : QDir(QString::fromStdString(program.file("log"))).entryInfoList(QDir::Files)) {
        QFile file(f.filePath());
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll().toStdString();
    }
    return all;
}
