/*
 * Turns the JSON answers of the corporate directory into rows handed to CCompanyABdbOperator, and
 * the login answer into a tagLoginResult. The four table parsers start with commonStart, which
 * settles a stop request, empty text, bad JSON and a refused code. Then they walk the answer's
 * array, collect records or ids through the tolerant readers and pass them to the store, two of
 * them in batches. They share the stop flag, tested between elements. The user parser also fills a
 * department cache that has no lock and lasts until ClearDeptCaches, so parsing belongs on one
 * thread.
 */
#include "CorpAnswers.h"

#include "GbkInitials.h"

#include "ribbonet/CCompanyABdbOperator.h"
#include "ribbonet/CFolderInfoTb.h"
#include "ribbonet/CUserTb.h"

#include "base/LogInit.h"
#include "base/Notify.h"
#include "base/NotifyCodes.h"
#include "textcodec/TextHelpers.h"

#include <log4cpp/Category.hh>
#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

using Json = rapidjson::Value;
using Document = rapidjson::Document;

// Atomic because the stop can be set on another thread while a parser loops on this one.
std::atomic<bool> g_stop{false};

// Bounds on what an answer can make the client hold or send back.
constexpr size_t kMaxSidBytes = 1024;
constexpr size_t kMaxAttrsBytes = 8192;
// Counts the department ids of one user that are readable numbers; further ids are passed over,
// which bounds the lookups and the growth of dept_id.
constexpr int kMaxUserDepartments = 64;

// A department's ancestor list and its own row, looked up once per run. The
// key holds the account: two accounts of one company share department ids.
struct DeptEntry {
    std::vector<int> chain;
    int folderRef = 0;
};
// A map keeps its nodes in place when others are added, so a pointer from lookupDept stays good
// until ClearDeptCaches empties it.
std::map<std::pair<int, int>, DeptEntry> g_deptCache;

bool parseJson(const std::string &text, Document &doc)
{
    doc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    return !doc.HasParseError();
}

// Returns null for a value that is not an object as well as for an absent name, so the readers
// below can take the result unchecked. The pointer refers into the document and is good only while
// that document lives.
const Json *member(const Json &object, const char *name)
{
    if (!object.IsObject())
        return nullptr;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// An int member: a JSON integer in range, an integral number, or a text of
// decimal digits (some services quote their ids).
bool intOf(const Json *v, int &out)
{
    if (!v)
        return false;
    if (v->IsInt()) {
        out = v->GetInt();
        return true;
    }
    if (v->IsDouble()) {
        const double d = v->GetDouble();
        // The range is tested before the cast, because converting a double outside int is
        // undefined. So 5.0 reads as 5, while 5.5 and 3e9 are refused.
        if (std::isfinite(d) && d == std::floor(d) && d >= INT_MIN && d <= INT_MAX) {
            out = static_cast<int>(d);
            return true;
        }
        return false;
    }
    if (v->IsString()) {
        const char *s = v->GetString();
        const size_t n = v->GetStringLength();
        size_t i = (n > 0 && s[0] == '-') ? 1 : 0;
        // A lone "-" or an empty text has no digits. Ten digits are enough for any int and cannot
        // overflow the long long below: "2147483648" passes here and is refused by the range test
        // at the end, while a text of eleven digits is refused at once, even with leading zeros.
        if (i == n || n - i > 10)
            return false;
        long long value = 0;
        for (; i < n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            value = value * 10 + (s[i] - '0');
        }
        if (s[0] == '-')
            value = -value;
        if (value < INT_MIN || value > INT_MAX)
            return false;
        out = static_cast<int>(value);
        return true;
    }
    return false;
}

int intOr(const Json *v, int fallback = 0)
{
    int value = fallback;
    return intOf(v, value) ? value : fallback;
}

// Copies by length, so a NUL escaped inside the JSON text stays in the result; equalNoCase relies
// on seeing it.
std::string textOf(const Json *v)
{
    if (v && v->IsString())
        return std::string(v->GetString(), v->GetStringLength());
    return std::string();
}

std::string localOf(const Json *v)
{
    return Utf8ToLocal(textOf(v));
}

// The comparison works on C strings and would stop at a NUL, so "S_OK" followed by a NUL and more
// text would pass as equal; the search for a NUL rules that out.
bool equalNoCase(const std::string &a, const char *b)
{
    return textcodec::CompareNoCase(a.c_str(), b) == 0 && a.find('\0') == std::string::npos;
}

// The start every table parser shares: -1 to go on, else the outcome.
int commonStart(const std::string &text, Document &doc)
{
    if (g_stop)
        return kParseStopped;
    if (text.empty())
        return kParseNoText;
    if (!parseJson(text, doc))
        return kParseNotJson;
    // Exact match, unlike the login answer, where case is ignored. A root that is not an object,
    // or one without "code", reads as empty text and so ends here too.
    if (textOf(member(doc, "code")) != "S_OK")
        return kParseNotOk;
    // Outcomes start at 0, so callers test for start >= 0 to tell a final result from permission
    // to go on.
    return -1;
}

// Records on their way to a table writer. The writer frees what it handled;
// whatever is left when the batch goes out of scope is freed here.
template <class T>
struct Batch {
    std::vector<T *> items;
    ~Batch()
    {
        for (T *item : items)
            delete item;
    }
    void add(std::unique_ptr<T> item)
    {
        // Reserving first means push_back does not have to allocate for a batch of normal size. If
        // the reservation throws, the unique_ptr still owns the record; it lets go only once the
        // pointer is in the vector.
        items.reserve(kRecordsPerBatch);
        items.push_back(item.get());
        (void)item.release();
    }
};

// Returns the cached entry or asks the database once and caches the answer. A failed lookup gives
// null and is not cached, so the next user in that department asks again.
const DeptEntry *lookupDept(CCompanyABdbOperator *op, int accountId, int dept)
{
    const auto key = std::make_pair(accountId, dept);
    const auto it = g_deptCache.find(key);
    if (it != g_deptCache.end())
        return &it->second;
    DeptEntry entry;
    CFolderInfoTb ref;
    // Gives folderRef a defined value of 0 should the lookup succeed without filling the row's id.
    ref.id = 0;
    if (!op->getAllParentId(dept, accountId, entry.chain, ref))
        return nullptr;
    entry.folderRef = ref.id;
    return &g_deptCache.emplace(key, std::move(entry)).first->second;
}

// The first character of a UTF-8 text.
std::string firstCharacter(const std::string &text)
{
    if (text.empty())
        return text;
    size_t n = 1;
    textcodec::DecodeUtf8Char(text.data(), text.size(), n);
    return text.substr(0, n);
}

struct LoginCode {
    const char *name;
    int code;
};
constexpr LoginCode kLoginCodes[] = {
    {"FA_UNAUTHORIZED", 1},      {"FA_INVALID_VERIFY_CODE", 2}, {"FA_INVALID_SESSION", 3},
    {"FA_NEED_VERIFY_CODE", 4},  {"FA_USER_LOCKED", 5},         {"FA_USER_SUSPENDED", 6},
    {"FA_USER_WRONG_STATUS", 7}, {"FA_USER_SELF_LOCK", 8},      {"FA_FORBIDDEN", 9},
};

} // namespace

// Only raises or lowers the flag; a running parser notices it at its next test and returns
// kParseStopped, and whatever it stored before that stays stored.
void SetCorpStopRequest(bool stop)
{
    g_stop = stop;
}

bool CorpStopRequested()
{
    return g_stop;
}

bool ClearDeptCaches()
{
    g_deptCache.clear();
    return true;
}

// Only the pointer is handed over, so text after an embedded NUL is dropped. The result is copied
// into a string before the converter goes out of scope, and a null result becomes empty text.
std::string Utf8ToLocal(const std::string &utf8)
{
    textcodec::WideStringConverter converter;
    converter.fromUtf8(utf8.c_str());
    const char *local = converter.toAnsi();
    return local ? std::string(local) : std::string();
}

std::string WideToLocal(const std::u16string &wide)
{
    return textcodec::WideToUtf8(wide);
}

bool parseLoginResult(const std::string &text, tagLoginResult &result)
{
    if (text.empty())
        return false;
    Document doc;
    if (!parseJson(text, doc)) {
        // Some servers write the answer with apostrophes.
        std::string copy = text;
        // Done only after the text failed as it stands, since it also changes apostrophes inside
        // values. {'code':'S_OK'} becomes {"code":"S_OK"} and parses, but a value such as O'Neil
        // within quotation marks would be broken by it.
        std::replace(copy.begin(), copy.end(), '\'', '"');
        Document again;
        if (!parseJson(copy, again)) {
            mail_storage_log.error("parseLoginResult parse json error errorcode = %d",
                                   static_cast<int>(again.GetParseError()));
            return false;
        }
        // Swapping moves the tree together with the allocator that holds its strings, so the
        // values outlive both `again` and `copy`.
        doc.Swap(again);
    }

    const std::string code = textOf(member(doc, "code"));
    if (equalNoCase(code, "S_OK")) {
        const Json *var = member(doc, "var");
        const std::string sid = var ? textOf(member(*var, "sid")) : std::string();
        const std::string attrs = var ? textOf(member(*var, "attrs")) : std::string();
        // A missing "var" leaves sid empty and so returns here, which is what makes the uses of
        // *var below valid. Nothing has been written to `result` yet, so a refused answer leaves
        // it untouched.
        if (sid.empty() || sid.size() > kMaxSidBytes || attrs.size() > kMaxAttrsBytes) {
            mail_storage_log.error("parseLoginResult: the answer carries no usable session");
            return false;
        }
        result.code = 0;
        result.sid = sid;
        result.corpId = intOr(member(*var, "corpId"));
        result.roleId = intOr(member(*var, "roleId"));
        result.tureName = textOf(member(*var, "tureName"));
        result.mobileNumber = textOf(member(*var, "mobileNumber"));
        result.attrs = attrs;
        return true;
    }
    for (const LoginCode &known : kLoginCodes) {
        if (equalNoCase(code, known.name)) {
            result.code = known.code;
            return true;
        }
    }
    const std::string summary = textOf(member(doc, "summary"));
    const Json *errorCodeValue = member(doc, "errorCode");
    std::string errorCode = textOf(errorCodeValue);
    int number = 0;
    // The code may come quoted or as a number: "2013" and 2013 both end up as the text "2013" for
    // the comparison below.
    if (errorCode.empty() && errorCodeValue && !errorCodeValue->IsString() && intOf(errorCodeValue, number))
        errorCode = std::to_string(number);
    if (equalNoCase(summary, "md return code=1") || equalNoCase(errorCode, "2013")
        || equalNoCase(summary, "sp login return code=19")) {
        // The same code that FA_UNAUTHORIZED gets in the table, so callers see one kind of
        // failure.
        result.code = 1;
        return true;
    }
    return false;
}

// Writes corporations one by one, not in batches, so those before a stop or a failed write stay
// stored. Elements without a usable corpId are skipped.
int parseAccessListResult(const std::string &text, std::vector<int> &refresh, CCompanyABdbOperator *op,
                          int accountId)
{
    Document doc;
    const int start = commonStart(text, doc);
    if (start >= 0)
        return start;
    const Json *var = member(doc, "var");
    if (!var || !var->IsArray())
        return kParseNotJson;
    for (const Json &element : var->GetArray()) {
        int corpId = 0;
        if (!intOf(member(element, "corpId"), corpId))
            continue;
        CFolderInfoTb corp;
        corp.folderName = localOf(member(element, "corpName"));
        corp.serviceID = corpId;
        corp.struct_modify_seq = intOr(member(element, "struct_modify_seq"));
        corp.accountid = accountId;
        // Corporations are stored with folder type 2, where parseDeptListResult writes 1 for
        // departments.
        corp.folderType = 2;
        corp.parentAutoid = -2;
        if (g_stop)
            return kParseStopped;
        if (!op || !op->Save_Update_CorpInfo(corp, refresh, accountId))
            return kParseStoreFailed;
    }
    return kParseStored;
}

int parseDeptListResult(const std::string &text, CCompanyABdbOperator *op, int accountId, int /*corpId*/)
{
    Document doc;
    const int start = commonStart(text, doc);
    if (start >= 0)
        return start;
    const Json *var = member(doc, "var");
    const Json *list = var ? member(*var, "deptList") : nullptr;
    if (!list || !list->IsArray())
        return kParseNotJson;
    if (!op)
        return kParseStoreFailed;

    Batch<CFolderInfoTb> batch;
    bool failed = false;
    int read = 0;
    for (const Json &element : list->GetArray()) {
        // A stop leaves before the relation and removal steps further down, so these do not run on
        // a list that was only partly read.
        if (g_stop)
            return kParseStopped;
        if (read == kMaxDepartments) {
            mail_storage_log.error("department list of account %d holds more than %d departments; the rest is left",
                                   accountId, kMaxDepartments);
            break;
        }
        // Counts elements read, including those skipped for want of an id, so the bound limits the
        // work and not just the records stored.
        ++read;
        int id = 0;
        if (!intOf(member(element, "id"), id))
            continue;
        auto dept = std::make_unique<CFolderInfoTb>();
        dept->serviceID = id;
        dept->parentID = intOr(member(element, "parent_id"));
        dept->folderName = localOf(member(element, "name"));
        dept->dept_type = intOr(member(element, "dept_type"));
        dept->Sort_seq = intOr(member(element, "sort_seq"));
        dept->Dept_count = intOr(member(element, "dept_count"));
        dept->user_count = intOr(member(element, "user_count"));
        dept->accountid = accountId;
        dept->folderType = 1;
        dept->deptStatus = true;
        batch.add(std::move(dept));
        // Relies on the writer taking handled records out of batch.items: the size has to fall
        // again for the next full batch to be noticed, and the Batch destructor deletes whatever
        // is still there. With 2500 departments the loop writes 1000 twice and the call after it
        // writes the last 500.
        if (batch.items.size() == static_cast<size_t>(kRecordsPerBatch) && !op->SaveDeptment_info(batch.items, accountId)) {
            failed = true;
            break;
        }
    }
    if (!failed && !batch.items.empty() && !op->SaveDeptment_info(batch.items, accountId))
        failed = true;

    // Both steps below receive this one set, and the notification gets its address. It is a local,
    // so a receiver must not keep the pointer after this function has returned.
    std::set<int> parents;
    op->syncDeptFinishUpdateRelation(accountId, parents);
    op->syncDeptFinishDelDeptment(accountId, parents);
    mail_storage_log.debug("start notify %zu", parents.size());
    ExecNotify(kNotifyDepartment, kDepartmentsRemoved, &parents);
    mail_storage_log.debug("end notify %zu", parents.size());
    return failed ? kParseStoreFailed : kParseStored;
}

int parseUserListResult(const std::string &text, int corpId, CCompanyABdbOperator *op, int &total, int &lastSeq,
                        int accountId)
{
    Document doc;
    const int start = commonStart(text, doc);
    if (start >= 0)
        return start;
    const Json *var = member(doc, "var");
    if (!var || !var->IsArray())
        return kParseNotJson;
    // Both outputs are set before any row is stored, so they can hold new values even when the
    // outcome is a stop or a failed write. Earlier returns leave them as they were.
    lastSeq = 0;
    total = intOr(member(doc, "employee_count"));
    if (!op)
        return kParseStoreFailed;

    Batch<CUserTb> batch;
    int read = 0;
    for (const Json &element : var->GetArray()) {
        if (g_stop)
            return kParseStopped;
        if (read == kUsersPerPage) {
            mail_storage_log.error("users page of corporation %d holds more than %d users; the rest is left", corpId,
                                   kUsersPerPage);
            break;
        }
        ++read;
        int id = 0;
        if (!intOf(member(element, "id"), id))
            continue;
        auto user = std::make_unique<CUserTb>();
        user->corpid = corpId;
        user->id = id;
        user->sort_seq = intOr(member(element, "sort_seq"));
        user->modify_seq = intOr(member(element, "modify_seq"));
        // Covers only elements with a usable id and starts from 0, so negative sequences do not
        // lower it: 7, 12 and 9 give 12.
        lastSeq = std::max(lastSeq, user->modify_seq);
        user->uin = intOr(member(element, "uin"));
        user->email = textOf(member(element, "email"));
        user->name = localOf(member(element, "firstName")) + localOf(member(element, "secondName"));
        user->position = localOf(member(element, "position"));

        const Json *depts = member(element, "dept_id");
        if (depts && depts->IsArray()) {
            int taken = 0;
            for (const Json &d : depts->GetArray()) {
                int dept = 0;
                if (taken == kMaxUserDepartments || !intOf(&d, dept))
                    continue;
                ++taken;
                if (const DeptEntry *entry = lookupDept(op, accountId, dept)) {
                    // Chains are joined without removing repeats: departments with chains 1,2 and
                    // 1,3 give 1,2,1,3. folderRef ends up as that of the last department found.
                    user->dept_id.insert(user->dept_id.end(), entry->chain.begin(), entry->chain.end());
                    user->folderRef = entry->folderRef;
                }
            }
        }

        const std::string firstChars = textOf(member(element, "nameFirstChar"));
        // Initials sent by the service win; otherwise they are derived from the name, which
        // therefore has to be filled in above. nameFirst is the first whole UTF-8 character, not
        // the first byte.
        if (!firstChars.empty()) {
            user->nameFirstChar = firstChars;
            user->nameFirst = firstCharacter(firstChars);
        } else {
            const std::string initials = GbkInitials(user->name);
            if (!initials.empty()) {
                user->nameFirstChar = initials;
                user->nameFirst = firstCharacter(initials);
            }
        }
        user->nameFullChar = textOf(member(element, "nameFullChar"));
        const Json *phones = member(element, "mobile_number_desc");
        if (phones && phones->IsArray() && !phones->Empty())
            user->telephone = textOf(member((*phones)[0], "mobile_number"));
        user->accountid = accountId;

        batch.add(std::move(user));
        // Unlike the department list, a failed write ends the whole page at once; the Batch
        // destructor frees the records left over.
        if (batch.items.size() == static_cast<size_t>(kRecordsPerBatch) && !op->UpdateCorpUser_info(batch.items, accountId))
            return kParseStoreFailed;
    }
    if (!batch.items.empty()) {
        if (g_stop)
            return kParseStopped;
        if (!op->UpdateCorpUser_info(batch.items, accountId))
            return kParseStoreFailed;
    }
    return kParseStored;
}

int parseDelUserResult(const std::string &text, int accountId, int corpId, CCompanyABdbOperator *op)
{
    Document doc;
    const int start = commonStart(text, doc);
    if (start >= 0)
        return start;
    const Json *var = member(doc, "var");
    // An absent or empty list means nobody was removed, so it counts as success here, where the
    // other parsers answer kParseNotJson for a missing array.
    if (!var || !var->IsArray() || var->Empty())
        return kParseStored;
    std::vector<int> ids;
    int largest = 0;
    for (const Json &element : var->GetArray()) {
        if (g_stop)
            return kParseStopped;
        // Here the bound counts usable ids, not elements read.
        if (ids.size() == static_cast<size_t>(kUsersPerPage))
            break;
        int id = 0;
        if (!intOf(member(element, "id"), id))
            continue;
        ids.push_back(id);
        largest = std::max(largest, intOr(member(element, "modify_seq")));
    }
    if (op) {
        // The users are removed before the sequence is recorded, so an interruption between the
        // two leaves the old sequence in place, not one that runs ahead of the removals.
        op->DelCorpUser_info(ids, accountId);
        op->updateDelValue(accountId, corpId, largest);
    }
    return kParseStored;
}
