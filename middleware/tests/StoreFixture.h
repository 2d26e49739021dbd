#pragma once
// A fresh, empty mail store for one test: the current directory (where the
// store keeps "tamsin.fdb") and the content-file root both point into a
// temporary folder.

#include "kelvane/CCMIStorage.h"
#include "kelvane/MailDesc.h"
#include "store/CTamsin.h"
#include "store/MailContentFile.h"

#include "base/ProgramFolder.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class StoreFixture : public ::testing::Test {
protected:
    // A storage facade of the test's own, the process's facade while it lives.
    class TestStorage : public CCMIStorage {
    public:
        TestStorage() : m_previous(m_spInstance) { m_spInstance = this; }
        ~TestStorage() { m_spInstance = m_previous; }

    private:
        CCMIStorage *m_previous;
    };

    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldCwd = cwd;
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
        SetProgramFolder(m_dir.path());
        db = CTamsin::getInstance();
        db->closeDataBase();
        ASSERT_TRUE(db->openDataBase());
    }

    void TearDown() override
    {
        m_store.reset();
        db->closeDataBase();
        SetProgramFolder(std::string());
        ASSERT_EQ(chdir(m_oldCwd.c_str()), 0);
    }

    // The storage facade made anew over the same database and folders, as at
    // the next start of the program; the fixtures below make the first one.
    void reopenStore()
    {
        m_store.reset();
        m_store = std::make_unique<TestStorage>();
        store = m_store.get();
    }

    // A whole message stored into the folder as an import stores it (with
    // its attachment rows); the new mail id.
    int importMail(const std::string &text, int folder)
    {
        MailDesc desc;
        desc.iFolderID = folder;
        desc.iMode = 1;
        desc.iSize = static_cast<int>(text.size());
        const int id = store->MailImport(text, &desc, nullptr, false);
        EXPECT_GT(id, 0);
        return id;
    }

    // Runs `work` in a child process on the store opened again there, for a
    // test that kills the child (SIGKILL) at a step on the way; afterwards
    // the store is open again here. A child that gets through `work` exits
    // with 3, one that cannot open the store with 4. Call it under
    // ASSERT_NO_FATAL_FAILURE.
    void runKilledInChild(const std::function<void()> &work)
    {
        db->closeDataBase();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!db->openDataBase())
                ::_exit(4);
            work();
            ::_exit(3); // the step was never reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_TRUE(db->openDataBase());
    }

    // Inserts a mail of the folder and account with a server UID and a date.
    unsigned addMail(unsigned folder, const std::string &uid = std::string(), int32_t stamp = 1000, unsigned account = 0)
    {
        CMailInfo mail;
        mail.uFolderID = folder;
        mail.uAccountFolderID = account;
        mail.sMailUid = uid;
        mail.cMailTime = sqlstore::DateTime(stamp);
        const int id = db->addMail(mail);
        EXPECT_GT(id, 0);
        return static_cast<unsigned>(id);
    }

    unsigned addFolder(unsigned parent, const std::string &path, int type = FOLDER_TYPE_USER, unsigned account = 0)
    {
        CMailFolderInfo folder;
        folder.uParentId = parent;
        folder.iFolderType = static_cast<int16_t>(type);
        folder.sLocalPath = path;
        folder.sFolderName = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        folder.uAccountId = account;
        EXPECT_TRUE(db->addMailFolder(folder));
        return folder.uFolderId;
    }

    testsupport::TempDir m_dir;
    std::string m_oldCwd;
    CTamsin *db = nullptr;
    CCMIStorage *store = nullptr;

private:
    std::unique_ptr<TestStorage> m_store;
};
