/*
 * Checks the organisation tables by planting rows, making a call on corp() and reading the result
 * from an out parameter or with scalar. Folder rows form a tree that is linked twice: parentAutoid
 * holds the row id of the parent, parentID holds the parent's serviceID. CorpTables is the plain
 * fixture under another name, while CorpRosters adds five users before each of its tests. Many
 * lookups return true even when they find nothing, so out parameters are preset to odd values to
 * show whether the call wrote to them. Raw writes are committed before the call that has to see
 * them.
 */
#include "CorpFixture.h"

using CorpTables = CorpFixture;

namespace {

// Builds a row without storing it. The types used here are 4 for an account node, 3 for an
// organisation root, 2 for a corporation and 1 for a department. A parentAutoid that is not a row
// id is a marker: departments carry -101 until their parent has been resolved.
CFolderInfoTb folder(const std::string &name, int parentAutoid, short type, int serviceId = 0, int sortSeq = 0,
                     int parentId = 0, int accountId = 1)
{
    CFolderInfoTb f;
    f.folderName = name;
    f.parentAutoid = parentAutoid;
    f.folderType = type;
    f.serviceID = serviceId;
    f.Sort_seq = sortSeq;
    f.parentID = parentId;
    f.accountid = accountId;
    return f;
}

// Sort kind 0 orders by name, 1 by e-mail and 2 by telephone. Not every call reads all three
// fields: getAllCropUseridByDeptid ignores both the text and the direction.
tagQueryCdt condition(const std::string &text, int sortKind = 0, bool ascending = true)
{
    tagQueryCdt c;
    c.text = text;
    c.sortKind = sortKind;
    c.ascending = ascending;
    return c;
}

} // namespace

TEST_F(CorpTables, AccountNodeComesWithItsOrganisationRoot)
{
    ASSERT_TRUE(corp()->addAccount("a@corp.example"));
    ASSERT_TRUE(corp()->addAccount("b@corp.example"));
    int count = -1;
    ASSERT_TRUE(corp()->getAccountCount(count));
    EXPECT_EQ(count, 2);
    // The second account is the one examined, so a root hung under the first account's node would
    // fail the check on parentID below.
    const int node = static_cast<int>(scalar("SELECT id FROM CFolderInfoTb WHERE folderName='b@corp.example'"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CFolderInfoTb WHERE id=? AND folderType=4 AND parentID=-1", node), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CFolderInfoTb WHERE folderName='组织架构' AND folderType=3 AND parentID=?",
                     node),
              1);
    std::string name;
    ASSERT_TRUE(corp()->getAccountNameById(node, name));
    EXPECT_EQ(name, "b@corp.example");
}

// The argument is the row id of the account node, not the accountid column. Asking with the root's
// own id finds no root below it, and the preset -5 stays although the call returns true.
TEST_F(CorpTables, OrganisationRootIsFoundUnderItsAccountNode)
{
    const int node = insertFolder(folder("a@corp.example", -1, 4));
    const int root = insertFolder(folder("组织架构", node, 3));
    int id = -5;
    ASSERT_TRUE(corp()->getOrganizationidByAccountid(node, id));
    EXPECT_EQ(id, root);
    id = -5;
    ASSERT_TRUE(corp()->getOrganizationidByAccountid(root, id));
    EXPECT_EQ(id, -5);
}

TEST_F(CorpTables, LookupsThatFindNothingKeepTheCallersValue)
{
    int parent = -2;
    ASSERT_TRUE(corp()->getParentidByid(12345, parent));
    EXPECT_EQ(parent, -2);
    // A miss is not silent here: the 7 is overwritten with -1, unlike the parent and the name
    // around it.
    int id = 7;
    ASSERT_TRUE(corp()->getParentAutoIdByParentSvrid(12345, id));
    EXPECT_EQ(id, -1);
    std::string name = "kept";
    ASSERT_TRUE(corp()->getAccountNameById(12345, name));
    EXPECT_EQ(name, "kept");
    std::vector<int> chain;
    CFolderInfoTb ref;
    // The chain starts with the account id even when the department is unknown, so the result is 3
    // followed by -102, and never an empty vector.
    ASSERT_TRUE(corp()->getAllParentId(4242, 3, chain, ref));
    EXPECT_EQ(chain, (std::vector<int>{3, -102}));
    EXPECT_EQ(ref.id, 0);
}

TEST_F(CorpTables, ChildrenOfTheRootByIdOfOthersBySortSequence)
{
    const int root = insertFolder(folder("组织架构", 0, 3));
    const int a = insertFolder(folder("a", root, 2, 1, 1));
    // Sequence 9 would put b ahead of a if the root's children were sorted like the others. They
    // come by row id, so a stays first.
    const int b = insertFolder(folder("b", root, 2, 2, 9));
    const int c = insertFolder(folder("c", a, 1, 3, 1));
    const int d = insertFolder(folder("d", a, 1, 4, 5));
    const int e = insertFolder(folder("e", a, 1, 5, 5));

    std::vector<unsigned> children;
    ASSERT_TRUE(corp()->getSubDptCountByDeptid(static_cast<unsigned>(root), children));
    EXPECT_EQ(children, (std::vector<unsigned>{unsigned(a), unsigned(b)}));
    children.clear();
    ASSERT_TRUE(corp()->getSubDptCountByDeptid(static_cast<unsigned>(a), children));
    // Higher sequences come first: d and e share 5 and keep their id order, and c with 1 is last.
    EXPECT_EQ(children, (std::vector<unsigned>{unsigned(d), unsigned(e), unsigned(c)}));
}

TEST_F(CorpTables, ParentChainsFollowServerIdsWithinTheAccount)
{
    // The server ids link upwards: 101 has parent 100, 100 has parent 10, and 10 is this
    // corporation, whose own parent 0 ends the walk.
    const int corpRow = insertFolder(folder("甲", -2, 2, 10, 0, 0));
    const int head = insertFolder(folder("总部", corpRow, 1, 100, 0, 10));
    const int dev = insertFolder(folder("研发", head, 1, 101, 0, 100));
    // Account 2 has a department with the same serviceID 100. A lookup by server id without the
    // account could pick this row and lead the chain astray.
    insertFolder(folder("别的账户", 0, 1, 100, 0, 10, 2));
    std::vector<int> ids;
    ASSERT_TRUE(corp()->getAccount_Corp(1, ids));
    EXPECT_EQ(ids, std::vector<int>{corpRow});

    std::vector<int> chain;
    CFolderInfoTb ref;
    // The account id 1 comes first, then the row ids from the department upwards. The record
    // receives the department that was asked for, not the top of the chain.
    ASSERT_TRUE(corp()->getAllParentId(101, 1, chain, ref));
    EXPECT_EQ(chain, (std::vector<int>{1, dev, head, corpRow}));
    EXPECT_EQ(ref.id, dev);
    EXPECT_EQ(ref.folderName, "研发");
    chain.clear();
    // The Sub form starts at the given department and adds no account id. It reports success as 0,
    // so its result must not be tested like the bool of its neighbours.
    EXPECT_EQ(corp()->getAllParentIdSub(100, 1, chain), 0);
    EXPECT_EQ(chain, (std::vector<int>{head, corpRow}));
}

TEST_F(CorpTables, SelfParentedDepartmentDoesNotLoop)
{
    // The row names itself as parent, with 300 as both serviceID and parentID. The walk has to
    // notice that it has been here before, and lists the row once.
    const int self = insertFolder(folder("自己", 0, 1, 300, 0, 300));
    std::vector<int> chain;
    CFolderInfoTb ref;
    ASSERT_TRUE(corp()->getAllParentId(300, 1, chain, ref));
    EXPECT_EQ(chain, (std::vector<int>{1, self}));
}

// SaveDeptment_info takes over the records: the test allocates them with new, never deletes them,
// and gets the vector back empty. Callers must not keep pointers into the batch after the call.
TEST_F(CorpTables, DepartmentBatchKeepsEqualRowsAndFreesEveryRecord)
{
    const int corpRow = insertFolder(folder("甲", -2, 2, 10));
    std::vector<CFolderInfoTb *> batch;
    for (int i = 0; i < 3; ++i) {
        // The parent is known only by its server id 10 at this point, and -101 marks the row link
        // as unresolved.
        auto *d = new CFolderInfoTb(folder("部" + std::to_string(i), -101, 1, 100 + i, 0, 10));
        d->deptStatus = true;
        batch.push_back(d);
    }
    ASSERT_TRUE(corp()->SaveDeptment_info(batch, 1));
    EXPECT_TRUE(batch.empty());
    std::set<int> parents;
    // The second step of a sync: it looks up parentID 10 within account 1 and replaces -101 with
    // corpRow. The set receives the parents that gained children, one entry for all three
    // departments.
    ASSERT_TRUE(corp()->syncDeptFinishUpdateRelation(1, parents));
    EXPECT_EQ(parents, std::set<int>{corpRow});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CFolderInfoTb WHERE folderType=1 AND parentAutoid=?", corpRow), 3);

    // Unchanged: the resolved parent stays. Changed: rewritten, unresolved again.
    batch.push_back(new CFolderInfoTb(folder("部0", -101, 1, 100, 0, 10)));
    batch.back()->deptStatus = true;
    batch.push_back(new CFolderInfoTb(folder("新名", -101, 1, 101, 0, 10)));
    batch.back()->deptStatus = true;
    // The record for 100 differs from its stored row only in parentAutoid, -101 against corpRow,
    // and that must not count as a change. The record for 101 has a new name, so it is written
    // with its -101 and needs another syncDeptFinishUpdateRelation.
    ASSERT_TRUE(corp()->SaveDeptment_info(batch, 1));
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(parentOf(folderOf(100, 1)), corpRow);
    EXPECT_EQ(parentOf(folderOf(101, 1)), -101);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CFolderInfoTb WHERE folderType=1"), 3);
}

TEST_F(CorpTables, UnmarkedDepartmentsAreRemoved)
{
    const int corpRow = insertFolder(folder("甲", -2, 2, 10));
    CFolderInfoTb kept = folder("留", corpRow, 1, 100, 0, 10);
    // The mark that a department was seen in the current sync. The deletion step keeps marked rows
    // and removes the rest of the account's departments.
    kept.deptStatus = true;
    insertFolder(kept);
    insertFolder(folder("去", corpRow, 1, 101, 0, 10));
    // Unmarked as well, but in account 2, so cleaning up account 1 must leave it. With the marked
    // row that makes the two departments counted below.
    insertFolder(folder("别的账户", corpRow, 1, 102, 0, 10, 2));
    std::set<int> parents;
    ASSERT_TRUE(corp()->syncDeptFinishDelDeptment(1, parents));
    EXPECT_EQ(parents, std::set<int>{corpRow});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CFolderInfoTb WHERE folderType=1"), 2);
    EXPECT_EQ(folderOf(101, 1), 0);
}

TEST_F(CorpTables, DeletedUserMarksFallBackToTheUsersSequences)
{
    insertFolder(folder("甲", -2, 2, 10));
    insertFolder(folder("乙", -2, 2, 11));
    auto tx = db().write();
    // Corporation 10 has sequences 40 and 70 in account 1, so its fallback mark is 70. The 99
    // belongs to account 2 and must not count, and corporation 11 has no users and gets 0.
    tx.exec("INSERT INTO CUserTb(id, corpid, accountid, modify_seq) VALUES(1, 10, 1, 40), (2, 10, 1, 70), "
            "(3, 10, 2, 99)");
    ASSERT_TRUE(tx.commit());

    std::map<int, int> marks;
    ASSERT_TRUE(corp()->getDelRosterValue(1, marks));
    EXPECT_EQ(marks, (std::map<int, int>{{10, 70}, {11, 0}}));

    // Once a mark is stored the fallback is no longer used at all: 8 replaces 5 and wins over the
    // higher 70, and corporation 11 drops out of the map.
    ASSERT_TRUE(corp()->updateDelValue(1, 10, 5));
    ASSERT_TRUE(corp()->updateDelValue(1, 10, 8));
    marks.clear();
    ASSERT_TRUE(corp()->getDelRosterValue(1, marks));
    EXPECT_EQ(marks, (std::map<int, int>{{10, 8}}));
}

// Four users are in department 50 and one is in 60, and all five also list department 1. The names
// cover a Chinese surname, a shared e-mail domain and a name that starts with a digit, which the
// letter groups file under "other".
class CorpRosters : public CorpFixture {
protected:
    void SetUp() override
    {
        // This override hides the base version, so the fixture's own preparation has to be called
        // by hand, before any user is added.
        CorpFixture::SetUp();
        // name, initials, e-mail, phone
        zhang = addUser("张三", "zhang@x.cn", "ZS", {1, 50});
        auto tx = db().write();
        // Only this user gets a telephone and a full pinyin name here, which is what puts him last
        // when sorting by telephone.
        tx.exec("UPDATE CUserTb SET telephone='3', nameFullChar='zhangsan' WHERE autoid=?", zhang);
        ASSERT_TRUE(tx.commit());
        li = addUser("李四", "li@x.cn", "LS", {1, 50});
        an = addUser("安然", "an@y.cn", "AR", {1, 50});
        digit = addUser("3M", "m@y.cn", "3M", {1, 50});
        other = addUser("外人", "w@z.cn", "WR", {1, 60});
    }
    int zhang = 0, li = 0, an = 0, digit = 0, other = 0;
};

TEST_F(CorpRosters, CountsAndSearches)
{
    unsigned count = 99;
    ASSERT_TRUE(corp()->getRosterCountBydeptid(50, count));
    EXPECT_EQ(count, 4u);
    ASSERT_TRUE(corp()->GetCorpUserCountByDeptId(1, count));
    EXPECT_EQ(count, 5u);
    // An unknown department is no error: the call succeeds and overwrites the earlier 5 with 0.
    ASSERT_TRUE(corp()->getRosterCountBydeptid(777, count));
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(corp()->getRosterCountBydeptid_search(50, "x.cn", count));
    EXPECT_EQ(count, 2u) << "e-mail anywhere";
    ASSERT_TRUE(corp()->getRosterCountBydeptid_search(50, "zhang", count));
    EXPECT_EQ(count, 1u) << "full pinyin at the start";
    ASSERT_TRUE(corp()->getRosterCountBydeptid_search(50, "ZHANG", count));
    EXPECT_EQ(count, 0u) << "no case folding";

    unsigned autoid = 0;
    // The index counts from 0 within the sorted matches. Two addresses contain x.cn, so index 1
    // ascending and index 0 descending are the same user.
    ASSERT_TRUE(corp()->getRosteridBydeptid_search(50, 1, autoid, condition("x.cn", 1, true)));
    EXPECT_EQ(autoid, unsigned(zhang)) << "li@ before zhang@";
    ASSERT_TRUE(corp()->getRosteridBydeptid_search(50, 0, autoid, condition("x.cn", 1, false)));
    EXPECT_EQ(autoid, unsigned(zhang));
}

TEST_F(CorpRosters, LetterGroupsAndOrders)
{
    unsigned autoid = 0;
    ASSERT_TRUE(corp()->getCorpUserIdByindex(50, 0, autoid, condition("other")));
    EXPECT_EQ(autoid, unsigned(digit));
    // Index 1 lies past the end of the group, and such a call leaves the id untouched. Without
    // this reset the id found above would still be there.
    autoid = 0;
    ASSERT_TRUE(corp()->getCorpUserIdByindex(50, 1, autoid, condition("other")));
    EXPECT_EQ(autoid, 0u) << "only the one name outside A to Z";
    ASSERT_TRUE(corp()->getCorpUserIdByindex(50, 0, autoid, condition("l")));
    EXPECT_EQ(autoid, 0u) << "the letter is not folded";
    ASSERT_TRUE(corp()->getCorpUserIdByindex(50, 0, autoid, condition("L")));
    EXPECT_EQ(autoid, unsigned(li));
    // By name in GB18030 order: 3M, 安然, 李四, 张三.
    ASSERT_TRUE(corp()->getCorpUserIdByindex(50, 3, autoid, condition("")));
    EXPECT_EQ(autoid, unsigned(zhang));
    // An empty text selects the whole department, so the first user in descending order is the
    // last one in ascending order.
    ASSERT_TRUE(corp()->getCorpUserIdByindex(50, 0, autoid, condition("", 0, false)));
    EXPECT_EQ(autoid, unsigned(zhang));

    std::vector<int> ids;
    ASSERT_TRUE(corp()->getAllCropUseridByDeptid(50, condition("ignored", 0), ids));
    EXPECT_EQ(ids, (std::vector<int>{digit, an, li, zhang}));
    ids.clear();
    // The addresses sort as an@, li@, m@, zhang@. Passing false for the direction changes nothing.
    ASSERT_TRUE(corp()->getAllCropUseridByDeptid(50, condition("", 1, false), ids));
    EXPECT_EQ(ids, (std::vector<int>{an, li, digit, zhang})) << "always ascending";
    ids.clear();
    // Only the last place is checked, since the order of the other three is not fixed by a
    // telephone set here.
    ASSERT_TRUE(corp()->getAllCropUseridByDeptid(50, condition("", 2), ids));
    EXPECT_EQ(ids.back(), zhang);
}

TEST_F(CorpRosters, FieldsAndRemoval)
{
    std::string text;
    ASSERT_TRUE(corp()->getRosterinfo(zhang, eRosterEmail, text));
    EXPECT_EQ(text, "zhang@x.cn");
    text = "kept";
    // The value 9 names no field the call knows. It still returns true and leaves the text alone,
    // just as it does for an unknown user.
    ASSERT_TRUE(corp()->getRosterinfo(zhang, static_cast<e_roster_field>(9), text));
    EXPECT_EQ(text, "kept");
    ASSERT_TRUE(corp()->getRosterinfo(99999, eRosterName, text));
    EXPECT_EQ(text, "kept");

    auto tx = db().write();
    // Both rows now share id 7 in account 1. The id is therefore not a key like autoid, and
    // deleting by it has to remove every matching row along with its department entries.
    tx.exec("UPDATE CUserTb SET id=7, accountid=1 WHERE autoid IN (?, ?)", zhang, li);
    tx.exec("INSERT INTO COftenContactTb(ContactID, ContactType, UserRef) VALUES(?, 2, ?)", zhang, zhang);
    ASSERT_TRUE(tx.commit());
    ASSERT_TRUE(corp()->DelCorpUser_info({7}, 1));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUserTb WHERE autoid IN (?, ?)", zhang, li), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUserTb_dept_id WHERE autoid=?", zhang), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM COftenContactTb"), 0) << "the often-used row goes with its user";
}
