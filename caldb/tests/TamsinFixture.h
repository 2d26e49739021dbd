#pragma once
// Both databases of the library live in one folder per test process (they are
// made once per process); each case starts from empty, open tables.

#include "tamsin/CCalendarDB.h"
#include "tamsin/CTamsin.h"

#include "base/ProgramFolder.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tamsintest {

// Made before the databases' singletons, so removed after them when the
// process ends (their files may still be open then: they are unlinked).
inline testsupport::TempDir &processFolder()
{
    static testsupport::TempDir dir;
    static const bool entered = [] {
        EXPECT_EQ(::chdir(dir.path().c_str()), 0);
        SetProgramFolder(dir.path());
        return true;
    }();
    (void)entered;
    return dir;
}

inline void clearTables(dbDatabase *db, std::initializer_list<const char *> tables)
{
    auto tx = db->write();
    for (const char *t : tables)
        tx.exec(std::string("DELETE FROM ") + t);
    ASSERT_TRUE(tx.commit());
}

class TamsinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        processFolder();
        db = CTamsin::getInstance();
        ASSERT_TRUE(db->openDataBase());
        clearTables(db->getDB(), {"CMailInfo", "CMailFolderInfo", "CAttachmentInfo", "CRuleInfo", "CAuthorityInfo"});
    }

    static CMailInfo mail(unsigned id, unsigned folder, std::int32_t time = 1700000000, const std::string &uid = "")
    {
        CMailInfo m;
        m.uDbMailUid = id;
        m.uFolderID = folder;
        m.cMailTime = dbDateTime(time);
        m.sMailUid = uid.empty() ? "uid" + std::to_string(id) : uid;
        return m;
    }

    int add(CMailInfo m) { return db->addMail(m); }

    static CMailFolderInfo folder(unsigned id, unsigned parent, const std::string &name, const std::string &path,
                                  int type = 10, int protocol = 2)
    {
        CMailFolderInfo f;
        f.uFolderId = id;
        f.uParentId = parent;
        f.sFolderName = name;
        f.sLocalPath = path;
        f.iFolderType = static_cast<int16_t>(type);
        f.iProtocol = static_cast<int8_t>(protocol);
        return f;
    }

    CTamsin *db = nullptr;
};

} // namespace tamsintest
