#pragma once
// A program folder of the test's own with "config/update.json" pointing at a
// loopback server, and a configuration store file of its own.

#include "HttpTestServer.h"
#include "testsupport/TempDir.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

class UpdaterFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string programDir() const { return program.path(); }
    std::string storeFile() const { return program.file("config/config.ini"); }
    void writeFile(const std::string &relative, const std::string &text);
    std::string readFile(const std::string &relative) const;
    bool exists(const std::string &relative) const;
    // Accounts (address, protocol) in group 0 and the client's name in group 6.
    void setAccounts(const std::vector<std::pair<std::string, std::string>> &accounts);
    void setClientName(const std::string &name);
    // The version-check answer announcing `name` of `size` bytes at `url`.
    void announce(const std::string &name, int size, const std::string &url, int version = 7);
    // All log lines of the day so far.
    std::string logText() const;

    testsupport::TempDir program;
    testsupport::TempDir serverDir;
    testsupport::HttpTestServer server{serverDir.path()};
};
