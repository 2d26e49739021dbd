/*
 * Puts directory data into a test database and reads it back in local terms. Rows go in directly
 * through insertFolder, or as service JSON through storeCorps, which runs the real access-list
 * parser. The lookups then turn a server id plus an account id into a local id, since two accounts
 * can hold the same server id. The JSON builders nest: corpJson, deptJson and userJson make
 * objects, join makes them an array, and ok or usersPage adds the envelope. Their arguments are
 * pasted without escaping.
 */
#pragma once
// The address-book fixture with the corporate directory: its operator, the
// folder rows it writes, and answers of the directory service built as text.

#include "ABFixture.h"

#include "corp/CorpAnswers.h"
#include "ops/ABRows.h"

#include <string>
#include <vector>

class CorpFixture : public ABFixture {
protected:
    void SetUp() override
    {
        ABFixture::SetUp();
        // Neither cached departments nor a stop request from an earlier test may reach this one.
        ClearDeptCaches();
        SetCorpStopRequest(false);
    }

    CCompanyABdbOperator *corp() { return CExportClass::GetInit()->GetCorp_DBOperator(); }

    // Stores a folder row as it stands; its new id.
    int insertFolder(CFolderInfoTb f)
    {
        // f is a copy, so the id read after the insert is not visible in the caller's struct.
        auto tx = db().write();
        EXPECT_TRUE(abrows::insertFolder(tx, f));
        EXPECT_TRUE(tx.commit());
        return f.id;
    }

    // The local id of the account's folder row with that server id, or 0.
    int folderOf(int serverId, int accountId)
    {
        return static_cast<int>(scalar("SELECT COALESCE(MAX(id), 0) FROM CFolderInfoTb WHERE serviceID=? AND accountid=?",
                                       serverId, accountId));
    }
    int parentOf(int folderId)
    {
        // Unlike folderOf there is no fallback for a missing row, so pass an id that exists.
        return static_cast<int>(scalar("SELECT parentAutoid FROM CFolderInfoTb WHERE id=?", folderId));
    }

    // The order matters: the account node comes first, then the user's department, then its
    // ancestors up to the corporation.
    std::vector<int> userChain(int autoid)
    {
        std::vector<int> ids;
        auto tx = db().read();
        auto st = tx.query("SELECT value FROM CUserTb_dept_id WHERE autoid=? ORDER BY pos", autoid);
        while (st.next())
            ids.push_back(st.get<int>(0));
        EXPECT_TRUE(tx.commit());
        return ids;
    }
    int userAutoid(int serverId, int accountId)
    {
        return static_cast<int>(
            scalar("SELECT COALESCE(MIN(autoid), 0) FROM CUserTb WHERE id=? AND accountid=?", serverId, accountId));
    }

    static std::string ok(const std::string &var) { return R"({"code":"S_OK","var":)" + var + "}"; }
    static std::string corpJson(int id, const std::string &name, int seq = 1)
    {
        return R"({"corpId":)" + std::to_string(id) + R"(,"corpName":")" + name + R"(","struct_modify_seq":)"
            + std::to_string(seq) + "}";
    }
    static std::string deptJson(int id, int parent, const std::string &name, int sort = 0)
    {
        return R"({"id":)" + std::to_string(id) + R"(,"parent_id":)" + std::to_string(parent) + R"(,"name":")" + name
            + R"(","sort_seq":)" + std::to_string(sort) + R"(,"dept_count":0,"user_count":1,"dept_type":0})";
    }
    static std::string deptList(const std::vector<std::string> &depts) { return ok(R"({"deptList":)" + join(depts) + "}"); }
    // dept is raw JSON, so pass an array such as "[101]".
    static std::string userJson(int id, int modifySeq, const std::string &dept, const std::string &first = "王",
                                const std::string &second = "五")
    {
        return R"({"id":)" + std::to_string(id) + R"(,"modify_seq":)" + std::to_string(modifySeq)
            + R"(,"sort_seq":1,"uin":7,"email":"u)" + std::to_string(id) + R"(@corp.example","firstName":")" + first
            + R"(","secondName":")" + second + R"(","dept_id":)" + dept + "}";
    }
    // total is independent of the users given, so one page can announce more users than it
    // carries.
    static std::string usersPage(int total, const std::vector<std::string> &users)
    {
        return R"({"code":"S_OK","employee_count":)" + std::to_string(total) + R"(,"var":)" + join(users) + "}";
    }
    static std::string join(const std::vector<std::string> &items)
    {
        std::string out = "[";
        for (size_t i = 0; i < items.size(); ++i)
            out += (i ? "," : "") + items[i];
        return out + "]";
    }

    // Stores corporations of an account as the access list would.
    void storeCorps(int accountId, const std::vector<std::string> &corps)
    {
        std::vector<int> refresh;
        // A failed ASSERT leaves this helper but not the calling test.
        ASSERT_EQ(parseAccessListResult(ok(join(corps)), refresh, corp(), accountId), kParseStored);
    }
};
