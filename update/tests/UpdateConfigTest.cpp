/*
 * Tests the two data ends of the version check: the request built from the configuration file and
 * the accounts, and the reading of the server's answer. The request tests work on files in the
 * fixture's program folder and load a fresh CUpdateConfig after each change, because the file is
 * read only in the constructor. The answer tests need no fixture and feed JSON texts straight to
 * CJsonIo.
 */
#include "CUpdateConfig.h"
#include "UpdaterFixture.h"
#include "update/CJsonIo.h"
#include "update/CNewVersion.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

#include <sys/stat.h>

namespace {

// Reading the request back as JSON makes the checks independent of layout and member order; text
// that is no object gives an empty one.
QJsonObject parsed(const std::string &text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

class UpdateConfigTest : public UpdaterFixture {
protected:
    CUpdateConfig load() { return CUpdateConfig(program.file("config/update.json").c_str()); }
};

TEST_F(UpdateConfigTest, WithoutFileTheDefaultsAndTheAccountsAreSent)
{
    // With the file gone, the constructor takes its missing-path branch.
    QFile::remove(QString::fromStdString(program.file("config/update.json")));
    // Deliberately not in alphabetical order: the request must keep the store's order for the
    // addresses, although the object's keys come out sorted.
    setAccounts({{"b@example.org", "IMAP"}, {"a@example.org", "POP3"}});
    const CUpdateConfig config = load();

    EXPECT_EQ(config.getrequest(), "{\n"
                                   "   \"OSType\" : \"4\",\n"
                                   "   \"channelName\" : \"Brisa_Release\",\n"
                                   "   \"emails\" : [ \"b@example.org\", \"a@example.org\" ],\n"
                                   "   \"needCtrlUp\" : \"false\",\n"
                                   "   \"packageName\" : \"com.nimbo.brisamail\",\n"
                                   "   \"productId\" : \"DSKNORVAL02\",\n"
                                   "   \"productName\" : \"BrisaMail Update\",\n"
                                   "   \"versionNo\" : \"1\"\n"
                                   "}\n");
    EXPECT_EQ(config.getUrl(), "http://upgrade.nimbo.example:8099/AppClientUpgrade/upgradeCheck.do");
    EXPECT_EQ(config.path(), program.file("config/update.json"));

    // A FIFO in the file's place is not waited on: the defaults hold.
    ASSERT_EQ(mkfifo(program.file("config/update.json").c_str(), 0600), 0);
    // The FIFO passes the existence check, so this load gets as far as ReadSmallFile, which must
    // refuse it; a plain open for reading would block until a writer came.
    EXPECT_EQ(load().getVersionNo(), "1");
}

TEST_F(UpdateConfigTest, FileValuesAreReadAsTexts)
{
    // Each row gives a file's content and the values expected from it. Numbers and booleans turn
    // into their text, 12 into "12"; objects, arrays and null turn into an empty text. The array
    // row is valid JSON but no object, so it counts as unreadable.
    struct Case {
        const char *file;
        const char *versionNo;
        const char *productId;
        const char *url;
    } cases[] = {
        // Only "url": every other value goes out empty.
        {R"({"url": "http://h/c"})", "", "", "http://h/c"},
        {R"({"versionNo": 12, "productId": true, "url": "u"})", "12", "true", "u"},
        {R"({"versionNo": {"a": 1}, "productId": [1], "url": null})", "", "", ""},
        // Unreadable files keep the defaults.
        {"not json", "1", "DSKNORVAL02", "http://upgrade.nimbo.example:8099/AppClientUpgrade/upgradeCheck.do"},
        {"[\"url\"]", "1", "DSKNORVAL02", "http://upgrade.nimbo.example:8099/AppClientUpgrade/upgradeCheck.do"},
        {"", "1", "DSKNORVAL02", "http://upgrade.nimbo.example:8099/AppClientUpgrade/upgradeCheck.do"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        writeFile("config/update.json", c.file);
        const CUpdateConfig config = load();
        EXPECT_EQ(config.getVersionNo(), c.versionNo);
        EXPECT_EQ(config.getProductId(), c.productId);
        EXPECT_EQ(config.getUrl(), c.url);
        const QJsonObject request = parsed(config.getrequest());
        EXPECT_EQ(request.value("versionNo").toString().toStdString(), c.versionNo);
        // The seven text members are sent even when empty, so the count does not depend on the
        // row.
        EXPECT_EQ(request.size(), 7);  // no accounts, no "emails"
        // The address is where the request goes, not part of its body.
        EXPECT_FALSE(request.contains("url"));
    }
}

TEST(UpdateAnswer, ReadsTheAnnouncement)
{
    // The odd types are intended: a fractional size and a boolean level show how ReadIntOr
    // converts them.
    const CJsonIo full(R"({"code":"S_OK","summary":"有新版本","var":{"haveNewVersion":1,"latestVersionNo":42,
        "latestVersionName":"Setup_42","fileSize":1234.9,"upgradeLevel":true,"url":"http://h/f","desc":"d"}})");
    EXPECT_EQ(full.getCode(), "S_OK");
    EXPECT_EQ(full.getSummary(), "有新版本");
    EXPECT_EQ(full.getHaveNewVersion(), 1);
    EXPECT_EQ(full.getLatestVersionNo(), 42);
    EXPECT_EQ(full.getLatestVersionName(), "Setup_42");
    EXPECT_EQ(full.getFileSize(), 1234.0);  // truncated
    EXPECT_EQ(full.getUpgradeLevel(), 1);   // a boolean reads as 0 or 1
    EXPECT_EQ(full.getUrl(), "http://h/f");
    EXPECT_EQ(full.getDesc(), "d");

    // Two answers one after the other: the first one counts.
    const CJsonIo twice(R"({"code":"A","var":{"latestVersionNo":1}}{"code":"B","var":{"latestVersionNo":2}})");
    EXPECT_EQ(twice.getCode(), "A");
    EXPECT_EQ(twice.getLatestVersionNo(), 1);
}

TEST(UpdateAnswer, UnusableAnswersReadAsNothing)
{
    // Each text fails at another stage: nothing to parse, no JSON, no "var", a "var" that is an
    // array, and last a proper "var" whose members have the wrong type or, like 1e30, do not fit
    // an integer.
    for (const char *text : {"", "<html>", R"({"code":"S_OK","summary":"s"})",
                             R"({"code":"S_OK","summary":"s","var":[1]})",
                             R"({"code":"S_OK","summary":"s","var":{"haveNewVersion":"1","latestVersionNo":[2],
                                 "fileSize":1e30,"latestVersionName":{"a":1},"url":["u"]}})"}) {
        SCOPED_TRACE(text);
        const CJsonIo answer(text);
        // 0 here means an answer that announces nothing, as opposed to the -1 that CNewVersion
        // gives when there is no answer at all.
        EXPECT_EQ(answer.getHaveNewVersion(), 0);
        EXPECT_EQ(answer.getLatestVersionNo(), 0);
        EXPECT_EQ(answer.getFileSize(), 0.0);
        EXPECT_EQ(answer.getLatestVersionName(), "");
        EXPECT_EQ(answer.getUrl(), "");
    }
    // Without "var" the top-level members are still read.
    EXPECT_EQ(CJsonIo(R"({"code":"S_OK","summary":"s"})").getSummary(), "s");
    // A null pointer must be caught before parsing and read like an empty answer.
    EXPECT_EQ(CJsonIo(nullptr).getCode(), "");
}

// Callers can tell a missing answer from one without news: the numbers are -1 instead of 0. The
// name has no such mark and is empty in both cases.
TEST(UpdateAnswer, VersionWithoutAnswerReadsAsMinusOne)
{
    const CNewVersion none(nullptr);
    EXPECT_EQ(none.getNewVersionNo(), -1);
    EXPECT_EQ(none.getLastVersionNo(), -1);
    EXPECT_EQ(none.getLastVersionName(), "");
    EXPECT_EQ(none.getLastVersionSize(), -1.0);
    EXPECT_EQ(none.getLastVersionLevel(), -1);
}

} // namespace
