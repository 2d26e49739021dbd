#pragma once
// Points the user's data folder (where parsers make their temp-image folder)
// at a folder of the test run, so tests never write into the real home.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include <cstdlib>
#include <string>
#include <unistd.h>

class DataHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_folder = QDir::tempPath().toStdString() + "/quarlen-data-" + std::to_string(::getpid());
        QDir().mkpath(QString::fromStdString(m_folder));
        ::setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
    }
    void TearDown() override { QDir(QString::fromStdString(m_folder)).removeRecursively(); }
    static std::string tempImageFolder()
    {
        return std::string(std::getenv("XDG_DATA_HOME")) + "/Orvana/TempImage";
    }

private:
    std::string m_folder;
};

// One per test program, however many files include this.
inline ::testing::Environment *const g_dataHomeEnvironment =
    ::testing::AddGlobalTestEnvironment(new DataHomeEnvironment);
