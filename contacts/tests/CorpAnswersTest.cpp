/*
 * Checks how the JSON answers of the corporate directory service are read: the login answer into a
 * plain struct, and the access, department, user and removal answers into the database through the
 * corporate operator. Each table parser returns an outcome code, and the tests then look at the
 * stored rows, paging values and notifications. Order matters in the set-up: corporations are
 * stored before departments and departments before users, because parent links and user chains are
 * resolved from rows already present. The stop request is set outside the operator, so a test that
 * raises it also clears it.
 */
#include "CorpFixture.h"

#include "base/Notify.h"
#include "base/NotifyCodes.h"

#include <functional>
#include <set>

// --- the login answer ----------------------------------------------------

struct LoginCase {
    // Becomes part of the test name, so it has to be unique and made of letters and digits.
    const char *name;
    std::string text;
    // Expected return value. True means the answer was understood, which includes recognised login
    // failures.
    bool parsed;
    int code;                 // expected code afterwards (77 = unchanged)
    const char *sid;          // expected session afterwards
};

class LoginAnswer : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginAnswer, Reads)
{
    const LoginCase &c = GetParam();
    tagLoginResult result;
    result.code = 77;
    // Together with code 77 this shows that an answer that is not understood leaves the result
    // alone, and that a recognised failure sets the code but keeps the session.
    result.sid = "old";
    EXPECT_EQ(parseLoginResult(c.text, result), c.parsed);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(result.sid, c.sid);
}

// Known failure codes map to their own numbers in either case, such as FA_USER_LOCKED to 5. An
// unknown code is judged by summary or errorCode, where 2013 gives 1 as text or as number; if
// neither is recognised the answer is refused. Success needs a sid that is text and not overlong,
// so S_OK alone returns false.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginAnswer,
    ::testing::Values(
        LoginCase{"Success", R"({"code":"S_OK","var":{"sid":"S1","corpId":3,"roleId":"4","attrs":"a=b"}})", true, 0, "S1"},
        LoginCase{"SuccessAnyCase", R"({"code":"s_ok","var":{"sid":"S2"}})", true, 0, "S2"},
        LoginCase{"Apostrophes", R"({'code':'S_OK','var':{'sid':'S3'}})", true, 0, "S3"},
        LoginCase{"KnownFailure", R"({"code":"FA_USER_LOCKED"})", true, 5, "old"},
        LoginCase{"KnownFailureAnyCase", R"({"code":"fa_forbidden"})", true, 9, "old"},
        LoginCase{"SummaryMeansUnauthorized", R"({"code":"FA_X","summary":"MD return code=1"})", true, 1, "old"},
        LoginCase{"ErrorCodeText", R"({"code":"FA_X","errorCode":"2013"})", true, 1, "old"},
        LoginCase{"ErrorCodeNumber", R"({"code":"FA_X","errorCode":2013})", true, 1, "old"},
        LoginCase{"SpSummary", R"({"code":"FA_X","summary":"sp login return code=19"})", true, 1, "old"},
        LoginCase{"UnknownFailure", R"({"code":"FA_X","summary":"busy","errorCode":"1"})", false, 77, "old"},
        LoginCase{"CodeNotText", R"({"code":0,"var":{"sid":"S"}})", false, 77, "old"},
        LoginCase{"NoText", "", false, 77, "old"},
        LoginCase{"NotJson", "<html>502</html>", false, 77, "old"},
        LoginCase{"SuccessWithoutSession", R"({"code":"S_OK"})", false, 77, "old"},
        LoginCase{"SessionNotText", R"({"code":"S_OK","var":{"sid":12}})", false, 77, "old"},
        LoginCase{"VarNotObject", R"({"code":"S_OK","var":["sid"]})", false, 77, "old"},
        LoginCase{"SessionTooLong", R"({"code":"S_OK","var":{"sid":")" + std::string(2000, 'x') + R"("}})", false,
                  77, "old"}),
    [](const ::testing::TestParamInfo<LoginCase> &info) { return std::string(info.param.name); });

TEST(LoginAnswerFields, SuccessFillsEveryField)
{
    tagLoginResult result;
    ASSERT_TRUE(parseLoginResult(
        R"({"code":"S_OK","var":{"sid":"S","corpId":3,"roleId":"4","tureName":"张三","mobileNumber":"139","attrs":"k=v; w=1"}})",
        result));
    // corpId arrives as a number and roleId as text; both end up as integers.
    EXPECT_EQ(result.corpId, 3);
    EXPECT_EQ(result.roleId, 4);
    EXPECT_EQ(result.tureName, "张三");
    EXPECT_EQ(result.mobileNumber, "139");
    // The attribute list is handed on as one text, not split into pairs.
    EXPECT_EQ(result.attrs, "k=v; w=1");
}

// --- what every table answer shares -----------------------------------------

using TableParser = std::function<int(const std::string &, CCompanyABdbOperator *)>;

struct CommonCase {
    const char *name;
    std::string text;
    // The same for all four table parsers, since these cases end before any table content is read.
    int outcome;
};

// Combining the fixture with WithParamInterface lets TEST_P and TEST_F share parsers(); GetParam()
// may be called only in the TEST_P bodies, as the others run without a parameter.
class TableAnswerStart : public CorpFixture, public ::testing::WithParamInterface<CommonCase> {
protected:
    // Brings four different signatures to one form of text and operator. Account and corporation
    // are fixed at 1, and the refresh list and paging values go to locals that are thrown away.
    std::vector<std::pair<const char *, TableParser>> parsers()
    {
        return {
            {"access", [](const std::string &t, CCompanyABdbOperator *op) {
                 std::vector<int> refresh;
                 return parseAccessListResult(t, refresh, op, 1);
             }},
            {"depts", [](const std::string &t, CCompanyABdbOperator *op) { return parseDeptListResult(t, op, 1, 1); }},
            {"users", [](const std::string &t, CCompanyABdbOperator *op) {
                 int total = 0, last = 0;
                 return parseUserListResult(t, 1, op, total, last, 1);
             }},
            {"removed", [](const std::string &t, CCompanyABdbOperator *op) { return parseDelUserResult(t, 1, 1, op); }},
        };
    }
};

TEST_P(TableAnswerStart, GivesOutcome)
{
    for (const auto &[name, parse] : parsers())
        EXPECT_EQ(parse(GetParam().text, corp()), GetParam().outcome) << name;
}

// Unlike the login answer, the tables accept only an exact "S_OK", so "s_ok" gives kParseNotOk.
// The 100000 open brackets have to end in kParseNotJson rather than exhaust the stack.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableAnswerStart,
    ::testing::Values(CommonCase{"NoText", "", kParseNoText}, CommonCase{"NotJson", "<html>", kParseNotJson},
                      CommonCase{"CutShort", R"({"code":"S_OK","var":[)", kParseNotJson},
                      CommonCase{"DeepNesting", std::string(100000, '['), kParseNotJson},
                      CommonCase{"CodeOtherCase", R"({"code":"s_ok","var":[]})", kParseNotOk},
                      CommonCase{"CodeNotText", R"({"code":1,"var":[]})", kParseNotOk},
                      CommonCase{"NoCode", R"({"var":[]})", kParseNotOk},
                      CommonCase{"NotAnObject", R"(["S_OK"])", kParseNotOk}),
    [](const ::testing::TestParamInfo<CommonCase> &info) { return std::string(info.param.name); });

TEST_F(TableAnswerStart, StopRequestWins)
{
    SetCorpStopRequest(true);
    // EXPECT and not ASSERT: a fatal failure would leave the test here with the stop request still
    // raised.
    for (const auto &[name, parse] : parsers())
        EXPECT_EQ(parse(ok("[]"), corp()), kParseStopped) << name;
    SetCorpStopRequest(false);
}

TEST_F(TableAnswerStart, WrongShapeIsNotRead)
{
    std::vector<int> refresh;
    EXPECT_EQ(parseAccessListResult(ok("{}"), refresh, corp(), 1), kParseNotJson);
    EXPECT_EQ(parseDeptListResult(ok(R"({"deptList":{}})"), corp(), 1, 1), kParseNotJson);
    int total = 5, last = 5;
    EXPECT_EQ(parseUserListResult(R"({"code":"S_OK","employee_count":9,"var":"x"})", 1, corp(), total, last, 1),
              kParseNotJson);
    EXPECT_EQ(total, 5) << "a page that cannot be read changes no paging state";
    EXPECT_EQ(last, 5);
    // The removal answer differs from the others: an object in place of the list counts as nothing
    // to remove and still gives kParseStored.
    EXPECT_EQ(parseDelUserResult(ok("{}"), 1, 1, corp()), kParseStored);
}

// --- corporations -------------------------------------------------------------

using CorpAnswers = CorpFixture;

TEST_F(CorpAnswers, AccessListListsNewAndChangedCorporations)
{
    std::vector<int> refresh;
    ASSERT_EQ(parseAccessListResult(ok(join({corpJson(10, "甲公司", 1), corpJson(11, "乙", 1)})), refresh, corp(), 1),
              kParseStored);
    EXPECT_EQ(refresh, (std::vector<int>{10, 11}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CFolderInfoTb WHERE folderType=2 AND parentAutoid=-2 AND accountid=1"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CFolderInfoTb WHERE folderName='甲公司'"), 1);

    refresh.clear();
    ASSERT_EQ(parseAccessListResult(ok(join({corpJson(10, "甲公司", 1), corpJson(11, "乙", 2)})), refresh, corp(), 1),
              kParseStored);
    // Corporation 10 comes back unchanged and is not listed; 11 differs only in its last value, 1
    // against 2, which is enough to ask for a refresh. It is updated in place, so two rows remain.
    EXPECT_EQ(refresh, (std::vector<int>{11}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CFolderInfoTb WHERE folderType=2"), 2);

    // The same corporation seen by a second account is a row of its own.
    refresh.clear();
    ASSERT_EQ(parseAccessListResult(ok(join({corpJson(10, "甲公司", 1)})), refresh, corp(), 2), kParseStored);
    EXPECT_EQ(refresh, (std::vector<int>{10}));
}

TEST_F(CorpAnswers, AccessListSkipsUnusableElements)
{
    std::vector<int> refresh;
    // Only two elements have a usable id: the text "12", whose numeric corpName does not
    // disqualify it, and 13. The fraction 1.5, the number too large for an int, the missing id and
    // the elements that are not objects are passed over without failing the answer.
    const std::string var = R"([5, {"corpName":"no id"}, {"corpId":"12","corpName":7}, {"corpId":1.5}, )"
                            R"({"corpId":99999999999}, null, {"corpId":13,"corpName":"丙"}])";
    ASSERT_EQ(parseAccessListResult(ok(var), refresh, corp(), 1), kParseStored);
    EXPECT_EQ(refresh, (std::vector<int>{12, 13}));
}

// --- departments --------------------------------------------------------------

struct NotifySpy {
    // Registered for the lifetime of the object. The destructor removes the same callback and
    // context pair, as a later notification would otherwise reach a destroyed spy.
    NotifySpy() { AddNotify(kNotifyDepartment, &NotifySpy::onNotify, this); }
    ~NotifySpy() { DeleteNotify(&NotifySpy::onNotify, this); }
    static void onNotify(int code, void *data, void *context)
    {
        auto *self = static_cast<NotifySpy *>(context);
        self->codes.push_back(code);
        // Copied during the call, so the checks do not depend on how long the sender keeps its
        // set.
        self->sets.push_back(*static_cast<std::set<int> *>(data));
    }
    // Grows in step with sets: the same index in both belongs to one notification.
    std::vector<int> codes;
    std::vector<std::set<int>> sets;
};

TEST_F(CorpAnswers, DepartmentsAreLinkedToTheirParentsAndAnnounced)
{
    storeCorps(1, {corpJson(10, "甲")});
    NotifySpy spy;
    // Department 101 comes before its parent 100 and is still linked, so the order within an
    // answer does not matter. Parent 999 of department 102 is not stored anywhere.
    ASSERT_EQ(parseDeptListResult(deptList({deptJson(101, 100, "子"), deptJson(100, 10, "总部"),
                                            deptJson(102, 999, "孤儿")}),
                                  corp(), 1, 10),
              kParseStored);
    const int corpFolder = folderOf(10, 1);
    const int head = folderOf(100, 1);
    EXPECT_EQ(parentOf(head), corpFolder);
    EXPECT_EQ(parentOf(folderOf(101, 1)), head);
    // A department whose parent is not found keeps -100 as its parent.
    EXPECT_EQ(parentOf(folderOf(102, 1)), -100);
    ASSERT_EQ(spy.codes, (std::vector<int>{35}));
    // The set names the parents whose children changed, not the departments themselves: the
    // corporation for 100 and head for 101. The orphan adds nothing.
    EXPECT_EQ(spy.sets[0], (std::set<int>{corpFolder, head}));

    // The same tree again writes nothing: the links stay, nothing changed.
    ASSERT_EQ(parseDeptListResult(deptList({deptJson(101, 100, "子"), deptJson(100, 10, "总部")}), corp(), 1, 10),
              kParseStored);
    EXPECT_EQ(parentOf(folderOf(101, 1)), head);
    // A notification is sent even when nothing changed; its set is then empty.
    EXPECT_EQ(spy.sets[1], std::set<int>{});

    // A renamed department is rewritten and linked again.
    ASSERT_EQ(parseDeptListResult(deptList({deptJson(101, 100, "改名")}), corp(), 1, 10), kParseStored);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CFolderInfoTb WHERE folderName='改名' AND parentAutoid=?", head), 1);
    // Only the parent of the renamed department is announced, although 100 is missing from this
    // answer.
    EXPECT_EQ(spy.sets[2], std::set<int>{head});
}

TEST_F(CorpAnswers, DepartmentsAreStoredInBatches)
{
    storeCorps(1, {corpJson(10, "甲")});
    std::vector<std::string> depts;
    for (int i = 0; i < 1001; ++i)
        depts.push_back(deptJson(1000 + i, 10, "部" + std::to_string(i)));
    ASSERT_EQ(parseDeptListResult(deptList(depts), corp(), 1, 10), kParseStored);
    // Departments lost between two batches, or not linked to the corporation afterwards, would
    // lower this count.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CFolderInfoTb WHERE folderType=1 AND parentAutoid=?", folderOf(10, 1)), 1001);
}

TEST_F(CorpAnswers, StoppedDepartmentWalkStoresAndAnnouncesNothing)
{
    storeCorps(1, {corpJson(10, "甲")});
    NotifySpy spy;
    SetCorpStopRequest(true);
    EXPECT_EQ(parseDeptListResult(deptList({deptJson(100, 10, "总部")}), corp(), 1, 10), kParseStopped);
    SetCorpStopRequest(false);
    // The spy was registered before the walk, so an empty list means that not even an empty set
    // was announced.
    EXPECT_TRUE(spy.codes.empty());
    EXPECT_EQ(folderOf(100, 1), 0);
}

TEST_F(CorpAnswers, FullDatabaseGivesStoreFailureAfterTheLinksAreMade)
{
    storeCorps(1, {corpJson(10, "甲")});
    // Stored before the limit is set, so that the failing answer below has an existing parent.
    ASSERT_EQ(parseDeptListResult(deptList({deptJson(100, 10, "总部")}), corp(), 1, 10), kParseStored);
    NotifySpy spy;
    db().setSizeLimit(1);  // every write that grows the file fails
    // With 3000 names of over 200 bytes each, some 600 KB, the file has to grow and the limit is
    // bound to be met.
    std::vector<std::string> depts;
    for (int i = 0; i < 3000; ++i)
        depts.push_back(deptJson(5000 + i, 100, std::string(200, 'x') + std::to_string(i)));
    EXPECT_EQ(parseDeptListResult(deptList(depts), corp(), 1, 10), kParseStoreFailed);
    // Lifted before the checks, so that later database work is not held to the limit.
    db().setSizeLimit(0);
    EXPECT_EQ(spy.codes.size(), 1u) << "the finishing calls and the notification still run";
}

// --- users --------------------------------------------------------------------

class CorpUsers : public CorpFixture {
protected:
    // The base set-up has to come first, as it provides the operator used here. The tree is
    // corporation 10, below it 100, and below that 101 and 102; the folder ids are read only after
    // the links exist.
    void SetUp() override
    {
        CorpFixture::SetUp();
        storeCorps(1, {corpJson(10, "甲")});
        ASSERT_EQ(parseDeptListResult(deptList({deptJson(100, 10, "总部"), deptJson(101, 100, "研发"),
                                                deptJson(102, 100, "销售")}),
                                      corp(), 1, 10),
                  kParseStored);
        corpFolder = folderOf(10, 1);
        head = folderOf(100, 1);
        dev = folderOf(101, 1);
        sales = folderOf(102, 1);
    }

    // Fixes the corporation at 10 and passes the paging members by reference, so their values
    // carry over from one call to the next within a test.
    int parse(const std::string &text, int accountId = 1)
    {
        return parseUserListResult(text, 10, corp(), total, last, accountId);
    }

    int corpFolder = 0, head = 0, dev = 0, sales = 0;
    // -1 differs from the values a page gives, which shows whether a parse wrote them.
    int total = -1, last = -1;
};

TEST_F(CorpUsers, UserRowsCarryTheirDepartmentChains)
{
    const std::string full = R"({"id":1,"modify_seq":40,"sort_seq":3,"uin":9,"email":"a@b.c","firstName":"张",)"
                             R"("secondName":"三","position":"经理","dept_id":[101],"nameFullChar":"zhangsan",)"
                             R"("mobile_number_desc":[{"mobile_number":"13900000000"},{"mobile_number":"2"}]})";
    ASSERT_EQ(parse(usersPage(3, {full, userJson(2, 55, "[101, 102]"), userJson(3, 7, "[]", "Bob", " Lee")})),
              kParseStored);
    EXPECT_EQ(total, 3);
    // The greatest modify_seq of the page, not that of its last user: 40, 55 and 7 give 55.
    EXPECT_EQ(last, 55);

    const int zhang = userAutoid(1, 1);
    // A chain starts with the account id and climbs from the user's department to the corporation.
    EXPECT_EQ(userChain(zhang), (std::vector<int>{1, dev, head, corpFolder}));
    EXPECT_EQ(scalar("SELECT folderRef FROM CUserTb WHERE autoid=?", zhang), dev);
    std::string text;
    ASSERT_TRUE(corp()->getRosterinfo(zhang, eRosterName, text));
    EXPECT_EQ(text, "张三");
    ASSERT_TRUE(corp()->getRosterinfo(zhang, eRosterFirstChar, text));
    EXPECT_EQ(text, "ZS") << "initials made from the name";
    ASSERT_TRUE(corp()->getRosterinfo(zhang, eRosterTelephone, text));
    // Of several mobile numbers the first one is kept.
    EXPECT_EQ(text, "13900000000");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUserTb WHERE autoid=? AND nameFirst='Z' AND nameFullChar='zhangsan' "
                     "AND corpid=10 AND uin=9 AND sort_seq=3 AND modify_seq=40 AND email='a@b.c'",
                     zhang),
              1);

    const int both = userAutoid(2, 1);
    // Two departments give two complete chains one after the other, with the account id again at
    // the start of the second.
    EXPECT_EQ(userChain(both), (std::vector<int>{1, dev, head, corpFolder, 1, sales, head, corpFolder}));
    // folderRef takes the last department listed, here 102.
    EXPECT_EQ(scalar("SELECT folderRef FROM CUserTb WHERE autoid=?", both), sales);

    const int bob = userAutoid(3, 1);
    // Without a department there is no chain, not even the account id, and folderRef stays NULL.
    EXPECT_TRUE(userChain(bob).empty());
    EXPECT_EQ(scalar("SELECT folderRef IS NULL FROM CUserTb WHERE autoid=?", bob), 1);
    ASSERT_TRUE(corp()->getRosterinfo(bob, eRosterFirstChar, text));
    // Characters the pinyin table does not list are kept, so a Latin name becomes its own
    // initials. The two name parts are joined without a separator; the space comes from " Lee"
    // itself.
    EXPECT_EQ(text, "Bob Lee");
}

TEST_F(CorpUsers, GivenInitialsAreKept)
{
    ASSERT_EQ(parse(usersPage(1, {R"({"id":4,"firstName":"乐","nameFirstChar":"YL","dept_id":[100]})"})),
              kParseStored);
    std::string text;
    ASSERT_TRUE(corp()->getRosterinfo(userAutoid(4, 1), eRosterFirstChar, text));
    // Initials made from a single character would have one letter, so the two letters show that
    // the given value was used.
    EXPECT_EQ(text, "YL");
}

TEST_F(CorpUsers, PageAgainUpdatesInPlace)
{
    ASSERT_EQ(parse(usersPage(1, {userJson(1, 5, "[101]")})), kParseStored);
    const int first = userAutoid(1, 1);
    ASSERT_EQ(parse(usersPage(1, {userJson(1, 6, "[101]", "李", "四")})), kParseStored);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUserTb WHERE id=1"), 1);
    // Name and sequence changed but the autoid did not, so references to the row stay valid.
    EXPECT_EQ(userAutoid(1, 1), first);
    EXPECT_EQ(scalar("SELECT modify_seq FROM CUserTb WHERE autoid=?", first), 6);
    // Another department chain is another row.
    ASSERT_EQ(parse(usersPage(1, {userJson(1, 7, "[102]")})), kParseStored);
    // A row is found by user id together with its chain; the row for the earlier department stays
    // beside the new one.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUserTb WHERE id=1"), 2);
}

TEST_F(CorpUsers, EmptyPageSetsTheCountOnly)
{
    ASSERT_EQ(parse(usersPage(25000, {})), kParseStored);
    EXPECT_EQ(total, 25000);
    // With no user to take a sequence from, last goes from its initial -1 to 0.
    EXPECT_EQ(last, 0);
}

TEST_F(CorpUsers, UnusableValuesAreSkippedOrLeftEmpty)
{
    const std::vector<std::string> users{
        R"({"id":"abc","firstName":"x"})",
        R"("not an object")",
        R"({"id":5,"firstName":7,"email":["x"],"dept_id":"101","mobile_number_desc":{"mobile_number":"1"}})",
        R"({"id":6,"dept_id":[null,"x",102.0,{"a":1}],"mobile_number_desc":[7]})",
    };
    ASSERT_EQ(parse(usersPage(4, users)), kParseStored);
    // The id "abc" and the bare text are skipped. User 5 is stored with its wrongly typed values
    // left out, and user 6 is stored as well.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUserTb"), 2);
    EXPECT_TRUE(userChain(userAutoid(5, 1)).empty());
    // Of the four department entries only 102.0 is usable, since it is a whole number; the others
    // do not spoil it.
    EXPECT_EQ(userChain(userAutoid(6, 1)), (std::vector<int>{1, sales, head, corpFolder}));
}

TEST_F(CorpUsers, DepartmentLookupsAreKeptPerAccount)
{
    // A second account of the same company: the same department ids, its own rows.
    storeCorps(2, {corpJson(10, "甲")});
    ASSERT_EQ(parseDeptListResult(deptList({deptJson(100, 10, "总部"), deptJson(101, 100, "研发")}), corp(), 2, 10),
              kParseStored);
    // Account 1 goes first on purpose: a lookup remembered by department id alone would then hand
    // account 2 the folders of account 1.
    ASSERT_EQ(parse(usersPage(1, {userJson(1, 1, "[101]")}), 1), kParseStored);
    ASSERT_EQ(parse(usersPage(1, {userJson(1, 1, "[101]")}), 2), kParseStored);
    EXPECT_EQ(userChain(userAutoid(1, 2)), (std::vector<int>{2, folderOf(101, 2), folderOf(100, 2), folderOf(10, 2)}));
}

TEST_F(CorpUsers, DepartmentCycleEndsTheChain)
{
    // 200 and 201 name each other as parent.
    ASSERT_EQ(parseDeptListResult(deptList({deptJson(200, 201, "甲"), deptJson(201, 200, "乙")}), corp(), 1, 10),
              kParseStored);
    ASSERT_EQ(parse(usersPage(1, {userJson(1, 1, "[200]")})), kParseStored);
    // The climb goes from 200 to 201 and ends where 200 would come up again, so each folder
    // appears once and no corporation is reached.
    EXPECT_EQ(userChain(userAutoid(1, 1)), (std::vector<int>{1, folderOf(200, 1), folderOf(201, 1)}));
}

TEST_F(CorpUsers, UsersAreStoredInBatches)
{
    std::vector<std::string> users;
    for (int i = 1; i <= 2500; ++i)
        users.push_back(userJson(i, i, "[101]"));
    ASSERT_EQ(parse(usersPage(2500, users)), kParseStored);
    EXPECT_EQ(last, 2500);
    unsigned count = 0;
    // The users belong to department 101; counting at the corporation finds them because its
    // folder is part of each chain.
    ASSERT_TRUE(corp()->getRosterCountBydeptid(corpFolder, count));
    EXPECT_EQ(count, 2500u);
}

TEST_F(CorpUsers, RemovedUsersAreDeletedAndTheirSequenceKept)
{
    ASSERT_EQ(parse(usersPage(2, {userJson(1, 1, "[101]"), userJson(2, 2, "[101, 102]")})), kParseStored);
    // User 2 is stored, 77 is unknown and the last element has no id.
    ASSERT_EQ(parseDelUserResult(ok(R"([{"id":2,"modify_seq":90},{"id":77,"modify_seq":95},{"x":1}])"), 1, 10, corp()),
              kParseStored);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUserTb WHERE id=2"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUserTb WHERE id=1"), 1);
    // The chain entries have to go with the user row, or they would point to an autoid that no
    // longer exists.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CUserTb_dept_id WHERE autoid NOT IN (SELECT autoid FROM CUserTb)"), 0);
    std::map<int, int> marks;
    ASSERT_TRUE(corp()->getDelRosterValue(1, marks));
    // The mark is kept per corporation and is the greatest sequence in the answer, 95, even though
    // it came with a user that was never stored.
    EXPECT_EQ(marks, (std::map<int, int>{{10, 95}}));
}
