// One temporary folder holds the test program's address book, as the program
// folder does at run time.

#include "base/ProgramFolder.h"
#include "ribbonet/ribbonet.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <memory>

namespace {

class AddressBookFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_dir = std::make_unique<testsupport::TempDir>();
        m_previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(m_dir->path()));
        SetProgramFolder(m_dir->path());
    }
    void TearDown() override
    {
        SetProgramFolder(std::string());
        QDir::setCurrent(m_previous);
    }

private:
    std::unique_ptr<testsupport::TempDir> m_dir;
    QString m_previous;
};

const auto *const g_folder = ::testing::AddGlobalTestEnvironment(new AddressBookFolder);

} // namespace
