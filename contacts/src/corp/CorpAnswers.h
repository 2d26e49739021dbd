#pragma once
// The JSON answers of the corporate directory web interface, read into the
// corporate tables on the sync worker's thread: the login answer, the list of
// corporations the user may see, a corporation's departments, a page of its
// users and its history of removed users. Also the library's stop request,
// which every loop here tests.
//
// Answers are untrusted: a member that is missing or of another type reads
// as absent, an element that is not an object or has no usable id is
// skipped, arrays are read up to the count the request asked for, and
// nesting depth never grows the stack (the parser is iterative).

#include <string>
#include <vector>

class CCompanyABdbOperator;

// The login answer of one account: its code and, after a success, the
// session that every later request carries.
struct tagLoginResult {
    int code = 0;               // 0 logged in, else a failure code (see parseLoginResult)
    std::string sid;            // session id, put into every later path
    int corpId = 0;
    int roleId = 0;
    std::string tureName;
    std::string mobileNumber;
    std::string attrs;          // the Cookie header value of every later request
};

// Outcome of the four table parsers.
enum CorpParseOutcome {
    kParseStored = 0,       // stored (also when the answer held nothing)
    kParseNoText = 1,
    kParseNotJson = 2,      // not JSON, or not shaped like this answer
    kParseNotOk = 3,        // its "code" is not exactly "S_OK"
    kParseStoreFailed = 4,  // a table write failed (the database is full)
    kParseStopped = 5,      // the stop request was seen
};

// What one answer may hold; the requests ask for no more.
constexpr int kMaxDepartments = 300000;
constexpr int kUsersPerPage = 10000;
constexpr int kRecordsPerBatch = 1000;

// The library's stop request: clear from the client's construction, set by
// its stop, and then final.
void SetCorpStopRequest(bool stop);
bool CorpStopRequested();

// False when there is no text, it is not JSON (also after reading apostrophes
// as quotation marks), it lacks the session of a success, or its failure code
// is unknown; then `result.code` keeps its value. A failure writes the code
// alone, a success the code (0) and every field.
bool parseLoginResult(const std::string &text, tagLoginResult &result);
// Stores the corporations; appends to `refresh` each one that is new or whose
// structure changed.
int parseAccessListResult(const std::string &text, std::vector<int> &refresh, CCompanyABdbOperator *op,
                          int accountId);
// Stores one corporation's departments in batches, links them to their
// parents, removes the unmarked ones and posts the changed folders
// (notification type 12, code 35, data: std::set<int>*).
int parseDeptListResult(const std::string &text, CCompanyABdbOperator *op, int accountId, int corpId);
// Stores one page of a corporation's users; `total` gets the user count of
// the corporation, `lastSeq` the largest modify sequence of the page (0 when
// it holds none).
int parseUserListResult(const std::string &text, int corpId, CCompanyABdbOperator *op, int &total, int &lastSeq,
                        int accountId);
// Removes the users listed as removed and records the largest sequence seen.
int parseDelUserResult(const std::string &text, int accountId, int corpId, CCompanyABdbOperator *op);

// Forgets the departments' ancestor lists looked up during a run.
bool ClearDeptCaches();

// UTF-8 from the answers to the local code page in which names are stored
// (UTF-8 here; bytes that are no character become U+FFFD).
std::string Utf8ToLocal(const std::string &utf8);
std::string WideToLocal(const std::u16string &wide);
