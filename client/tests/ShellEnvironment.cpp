// The shell's tests build windows whose folder tree asks the core's store:
// the whole program runs in a temporary program folder (its current folder
// too, where the store keeps its database), so no test leaves a store, a
// configuration or accounts behind, and none finds one of an earlier run.
#include "base/ProgramFolder.h"
#include "kelvane/IMail.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

class ShellProgramFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        m_dir = std::make_unique<testsupport::TempDir>();
        ASSERT_EQ(chdir(m_dir->path().c_str()), 0);
        SetProgramFolder(m_dir->path());
    }
    void TearDown() override
    {
        // A body fetch a reader started may still run; it ends before its
        // store's folder goes, as the program's end stops it.
        IMail::stopBodyThreads();
        SetProgramFolder(std::string());
        ASSERT_EQ(chdir(m_oldCwd.c_str()), 0);
        // The store stays open until the process ends; its folder goes with
        // the process (the temporary folder is removed here, the files are
        // unlinked while open).
        m_dir.reset();
    }

private:
    std::string m_oldCwd;
    std::unique_ptr<testsupport::TempDir> m_dir;
};

const auto *const kEnvironment = ::testing::AddGlobalTestEnvironment(new ShellProgramFolder);

} // namespace
