/*
 * Synchronises queued accounts with the corporate directory on one worker thread. The worker takes
 * the queue over as a batch and runs each account through a fixed order of steps: login,
 * corporations, department trees, users, removed users. Login leaves the session in `logins` and
 * RequestUserPower leaves the corporations to refresh in `refresh`, so later steps need the
 * earlier ones to have run for the same account. A step posts an XML body through transfer, gives
 * the answer to a parser and reports a SYNC_CODE. A stop is noticed between steps and also
 * interrupts a running exchange.
 */
#include "ribbonet/CAsyncHttp.h"

#include "CorpAnswers.h"
#include "CorpHttpExchange.h"
#include "CorpRequests.h"

#include "ribbonet/CCompanyABdbOperator.h"
#include "ribbonet/CExportClass.h"

#include "base/LogInit.h"

#include <log4cpp/Category.hh>

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using corprequests::XmlBody;

namespace {

// What a step logs when its request cannot be made, and what it then gives.
struct StepLines {
    // Each format takes one %d: the exchange's last error for the first two, kStoppedWait for
    // sendWaitFailed.
    const char *openFailed;
    const char *sendFailed;
    const char *sendWaitFailed;
    // Given alike for a failed connection, a failed send and a stop; an unreadable answer gives
    // SYNC_RESPONSE_ERROR instead.
    SYNC_CODE failure;
};

const StepLines kLoginLines{"--login-- HttpOpenRequestA errorcode = %d", "--login-- HttpSendRequestA error code = %d",
                            "--login-- wait HttpSendRequestA error! %d", SYNC_LOGIN_ERROR};
const StepLines kAccessLines{"RequestUserPower HttpOpenRequestA error code = %d",
                             "RequestUserPower HttpSendRequestA error code = %d",
                             "RequestUserPower WaitExitEvent HttpSendRequestA error %d!", SYNC_REQUEST_ERROR};
// Used by the department request and by the removed-user request, so these log lines alone do not
// tell which of the two failed.
const StepLines kDeptLines{"HttpOpenRequestA error code = %d", "HttpSendRequestA error code = %d",
                           "WaitExitEvent HttpSendRequestA error! %d", SYNC_REQUEST_ERROR};
const StepLines kUsersLines{"CropContactRequestex wait HttpOpenRequestA error code=%d",
                            "CropContactRequestex HttpSendRequestA error code=%d",
                            "CropContactRequestex HttpSendRequestA WaitExitEvent error! %d", SYNC_REQUEST_ERROR};

// The index the stop gives a wait that it ends (the "failed" event).
constexpr int kStoppedWait = 2;
// Sent as the page size and also used to work out the page count in RequestMoreCorpContacts, so
// both must keep using this one constant.
constexpr int kPageSize = kUsersPerPage;

// Turns a parser's outcome into a step result; a value not listed counts as a bad answer.
SYNC_CODE tableOutcome(int outcome)
{
    switch (outcome) {
    case kParseStored: return SYNC_SUCCESS;
    case kParseStoreFailed: return SYNC_FILE_LIMIT;
    case kParseStopped: return SYNC_EXIT;
    default: return SYNC_ANSWER_ERROR;
    }
}

} // namespace

struct CAsyncHttp::Private {
    // The queue and the worker's wake-up share one lock; the marks have their
    // own. Neither is held during network or database work.
    std::mutex queueMutex;
    // Signalled when an account is queued and on the stop; the state it announces, `queue` and
    // `exitRequested`, is guarded by queueMutex.
    std::condition_variable wake;
    std::deque<tagLoginInfo> queue;
    bool exitRequested = false;

    std::mutex statusMutex;
    // Keyed by syncAccountId, whereas `logins` is keyed by accountId.
    std::map<int, bool> marks;

    std::thread worker;
    bool running = false;
    // Never cleared, so a stopped client cannot be started again.
    bool stopped = false;

    // Touched by the worker only.
    std::map<int, tagLoginResult> logins;
    // Server ids of the corporations whose departments must be fetched, filled through
    // RequestUserPower and read by RequestMoreCorpDepts.
    std::vector<int> refresh;
    // Host of the account being run. Requests and log lines build their base URL from it, so it
    // must be set before the first transfer.
    std::string host;
    std::set<std::string> plainWarned;
    bool sizeLimit = false;  // latched: the address book is full
    CCompanyABdbOperator *op = nullptr;
    // Shared with the stopping thread, which calls interrupt() while the worker may be inside
    // post().
    CorpHttpExchange http;

    // Looked up on first use and not in the constructor: CExportClass builds this client while its
    // instance pointer is still null, so calling GetInit there would start building a second
    // instance, without end.
    CCompanyABdbOperator *corp()
    {
        if (!op)
            op = CExportClass::GetInit()->GetCorp_DBOperator();
        return op;
    }

    // Runs one request; its answer text in `answer` on success.
    SYNC_CODE transfer(const StepLines &lines, const std::string &path, const std::string &body,
                       const std::string *cookie, std::string &answer)
    {
        CorpHttpExchange::Answer reply;
        const auto result = http.post(corprequests::BaseUrl(host) + path, corprequests::Headers(cookie), body, reply);
        switch (result) {
        // The only case that writes `answer`; on a failure the caller's string stays as it was.
        case CorpHttpExchange::Result::Ok:
            answer = std::move(reply.body);
            return SYNC_SUCCESS;
        case CorpHttpExchange::Result::ConnectFailed:
            mail_storage_log.error(lines.openFailed, http.lastError());
            logFailure();
            return lines.failure;
        case CorpHttpExchange::Result::SendFailed:
            mail_storage_log.error(lines.sendFailed, http.lastError());
            logFailure();
            return lines.failure;
        // A stop gives the step's ordinary failure code, not SYNC_EXIT. The run may then end as
        // failed, which does no harm to the shutdown: the worker leaves at its next wait because
        // exitRequested is set.
        case CorpHttpExchange::Result::Stopped:
            mail_storage_log.error(lines.sendWaitFailed, kStoppedWait);
            return lines.failure;
        case CorpHttpExchange::Result::ReceiveFailed:
            break;
        }
        return SYNC_RESPONSE_ERROR;
    }

    // A session request of an account that has a valid login.
    SYNC_CODE sessionTransfer(const StepLines &lines, int accountId, const std::string &path, const std::string &body,
                              std::string &answer)
    {
        // The stored login's attributes go out as the cookie. Callers check loginInvalid first,
        // because operator[] would quietly make a default entry for an unknown account.
        const tagLoginResult &login = logins[accountId];
        return transfer(lines, path, body, &login.attrs, answer);
    }

    // What failed, in words (a refused certificate names its fault). The
    // path is left out: it holds the session id.
    void logFailure()
    {
        mail_storage_log.error("corporate directory at %s: %s", corprequests::BaseUrl(host).c_str(),
                               http.lastErrorText().c_str());
    }

    // Once per host for the library's life: a configured http:// address
    // works, but the login's password digest and the session travel in clear.
    void warnIfPlain()
    {
        if (corprequests::IsPlainHttp(host) && plainWarned.insert(host).second)
            mail_storage_log.warn("the corporate directory at %s is reached over plain http: credentials travel "
                                  "unencrypted",
                                  corprequests::BaseUrl(host).c_str());
    }

    // Zero is the code of a good login, the same test Login makes. An account without an entry
    // gets a default one here, so its result is the initial `code` of tagLoginResult.
    bool loginInvalid(int accountId) { return logins[accountId].code != 0; }
    // The reference points into the map and holds until the account's entry is changed by another
    // login.
    const std::string &sid(int accountId) { return logins[accountId].sid; }

};

CAsyncHttp::CAsyncHttp()
    : d(std::make_unique<Private>())
{
    // The stop request lives outside the object, so one left set by an earlier client would end
    // this client's runs at their first check.
    SetCorpStopRequest(false);
}

CAsyncHttp::~CAsyncHttp()
{
    // After an explicit stop this second pass finds no joinable thread and returns without
    // waiting.
    StopAsyncCorpThread();
}

void CAsyncHttp::AddAsyncAccountInfo(const tagLoginInfo &info)
{
    {
        // Marked before it is queued: in the other order the worker could finish the account and
        // clear its mark first, and the mark set afterwards would stay true with no run behind it.
        std::lock_guard<std::mutex> lock(d->statusMutex);
        d->marks[info.syncAccountId] = true;
    }
    {
        std::lock_guard<std::mutex> lock(d->queueMutex);
        d->queue.push_back(info);
    }
    // Sent after the lock is released, so the woken worker can take queueMutex at once.
    d->wake.notify_all();
}

void CAsyncHttp::GetAsyncRequestAccountInfo(std::deque<tagLoginInfo> &out)
{
    std::lock_guard<std::mutex> lock(d->queueMutex);
    // Moving leaves emptied records behind in the queue, so the clear below must follow under the
    // same lock or the worker would find them again.
    for (tagLoginInfo &info : d->queue)
        out.push_back(std::move(info));
    d->queue.clear();
}

bool CAsyncHttp::getAccountIsSync(const int &syncAccountId)
{
    std::lock_guard<std::mutex> lock(d->statusMutex);
    const auto it = d->marks.find(syncAccountId);
    // Uses find because operator[] would add a mark for each unknown account asked about.
    return it != d->marks.end() && it->second;
}

void CAsyncHttp::modifyAccountStatus(const int &syncAccountId)
{
    std::lock_guard<std::mutex> lock(d->statusMutex);
    d->marks[syncAccountId] = false;
}

bool CAsyncHttp::CreateAsyncCorpThread()
{
    if (d->running || d->stopped)
        return false;
    try {
        // Set before the thread is made; the handler below takes it back when std::thread throws,
        // so that a later call may try again.
        d->running = true;
        // The thread holds a bare pointer to this client, which must therefore outlive it.
        d->worker = std::thread([this] { AsyncCorpAddressBookFun(this); });
    } catch (const std::exception &e) {
        d->running = false;
        mail_storage_log.error("cannot start the corporate sync thread: %s", e.what());
        return false;
    }
    return true;
}

void CAsyncHttp::StopAsyncCorpThread()
{
    // Set before the interrupt, so that a worker thrown out of its exchange finds the request at
    // its next check and does not begin another step.
    SetCorpStopRequest(true);
    d->stopped = true;
    d->running = false;
    // Without this the join below would last until the running exchange ended by itself.
    d->http.interrupt();
    {
        std::lock_guard<std::mutex> lock(d->queueMutex);
        // Set under queueMutex so that it cannot fall between the worker's test of the condition
        // and its going to sleep; the wake-up would then be lost and the join would hang.
        d->exitRequested = true;
    }
    d->wake.notify_all();
    // A listener on the worker's own thread may shut the library down; the
    // worker then ends by itself once its run unwinds.
    if (d->worker.joinable()) {
        // A thread cannot join itself; std::thread answers the attempt with an exception.
        if (d->worker.get_id() == std::this_thread::get_id())
            d->worker.detach();
        else
            d->worker.join();
    }
}

unsigned CAsyncHttp::AsyncCorpAddressBookFun(void *argument)
{
    auto *client = static_cast<CAsyncHttp *>(argument);
    if (!client)
        return static_cast<unsigned>(-1);
    Private &p = *client->d;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(p.queueMutex);
            // The condition is tested before sleeping too, so accounts queued before the start or
            // during the last batch are found without a new signal, and a spurious wake-up goes
            // back to waiting.
            p.wake.wait(lock, [&p] { return p.exitRequested || !p.queue.empty(); });
            // The stop wins over a filled queue: accounts still waiting there are not run.
            if (p.exitRequested) {
                mail_storage_log.debug("sync ab normal exit");
                return 0;
            }
        }
        std::deque<tagLoginInfo> batch;
        // Called after the block above has released queueMutex, since it takes the same mutex
        // itself and a std::mutex must not be locked twice by one thread.
        client->GetAsyncRequestAccountInfo(batch);
        while (!batch.empty()) {
            // A copy, because pop_front destroys the record while the run still needs it.
            const tagLoginInfo info = batch.front();
            batch.pop_front();
            const bool ok = client->requestAccountAllInfo(info);
            // Cleared after a failed run as well, so a false mark means that the run is over, not
            // that it succeeded.
            client->modifyAccountStatus(info.syncAccountId);
            if (!ok) {
                // A failed account drops the rest of its batch: they are
                // synchronised when queued again.
                for (const tagLoginInfo &dropped : batch)
                    client->modifyAccountStatus(dropped.syncAccountId);
                // Ends the inner loop. Accounts added in the meantime sit in the shared queue, not
                // in this batch, and are taken in the next round.
                batch.clear();
            }
        }
    }
}

// Runs one account's steps, each needing the one before. A stop gives true, since it is no failure
// of the account: the worker goes on through the batch, where the remaining accounts return at the
// first check and have their marks cleared.
bool CAsyncHttp::requestAccountAllInfo(const tagLoginInfo &info)
{
    auto stopping = [] {
        if (!CorpStopRequested())
            return false;
        mail_storage_log.debug("main thread exit");
        return true;
    };
    if (stopping())
        return true;
    // The latch is never reset, so later accounts are turned away before any network traffic.
    // Returning true keeps the batch going, which lets each of them have its mark cleared.
    if (d->sizeLimit) {
        mail_storage_log.error("localdatabase fileLimitExtend Error");
        return true;
    }
    d->host = info.host;
    // Department lookups of an earlier run may name folders that its failure
    // or a later change left behind.
    ClearDeptCaches();
    const char *user = info.user.c_str();
    SYNC_CODE code;

    if (stopping())
        return true;
    if (Login(info) != SYNC_SUCCESS) {
        mail_storage_log.error("account %s login error accountid=%d", user, info.accountId);
        return false;
    }
    if (stopping())
        return true;
    // Needs the session id from Login and must come before the departments, because it decides
    // which corporations they are fetched for.
    if ((code = RequestUserPower(info.accountId)) != SYNC_SUCCESS) {
        mail_storage_log.error("account %s RequestUserPower error errorcode=%d", user, code);
        return false;
    }
    if (stopping())
        return true;
    // SYNC_NO_DATA is accepted because it only means that no department tree has to be fetched;
    // users may have changed all the same.
    code = RequestMoreCorpDepts(info.accountId);
    if (code != SYNC_SUCCESS && code != SYNC_NO_DATA) {
        mail_storage_log.error("account %s syncDepts error errorCode=%d", user, code);
        return false;
    }
    if (stopping())
        return true;
    // Has no such exception: an account with no corporation in the tables gives SYNC_NO_DATA here
    // and fails its run.
    if ((code = RequestMoreCorpContacts(info.accountId)) != SYNC_SUCCESS) {
        mail_storage_log.error("account %s MoreCorpContacts error, errorCode=%d", user, code);
        return false;
    }
    if (stopping())
        return true;
    if (RequestDelContact(info.accountId) != SYNC_SUCCESS) {
        mail_storage_log.error("account %s RequestDelContact error", user);
        return false;
    }
    mail_storage_log.error("account %s sync success", user);
    ClearDeptCaches();
    return true;
}

SYNC_CODE CAsyncHttp::Login(const tagLoginInfo &info)
{
    mail_storage_log.debug("%s start login!", info.user.c_str());
    try {
        XmlBody body;
        body.addString("userId", info.user)
            .addString("password", corprequests::PasswordDigest(info.password))
            .addInt("authType", 1)
            .addInt("passType", 0)
            .addString("verifyCode", "0")
            .addInt("ipCheck", 0)
            .addInt("cookieCheck", 1);
        // Set here as well, so that the step also works when it is called on its own.
        d->host = info.host;
        d->warnIfPlain();
        std::string answer;
        // Sent without a cookie, since the session only begins with this answer.
        const SYNC_CODE sent = d->transfer(kLoginLines, corprequests::LoginPath(), body.text(), nullptr, answer);
        if (sent != SYNC_SUCCESS)
            return sent;
        // The entry that loginInvalid, sid and sessionTransfer read. A transfer that failed has
        // returned above and leaves an earlier login of the account untouched.
        tagLoginResult &login = d->logins[info.accountId];
        if (parseLoginResult(answer, login) && login.code == 0) {
            mail_storage_log.debug("%s login success!", info.user.c_str());
            return SYNC_SUCCESS;
        }
        mail_storage_log.debug("login error errorCoe=%d!", login.code);
    } catch (const std::exception &e) {
        mail_storage_log.error("login of %s failed: %s", info.user.c_str(), e.what());
    }
    return SYNC_LOGIN_ERROR;
}

SYNC_CODE CAsyncHttp::RequestUserPower(const int &accountId)
{
    try {
        if (d->loginInvalid(accountId))
            return SYNC_LOGIN_ERROR;
        // Emptied before the request, so that a failed one does not leave another account's
        // corporations for RequestMoreCorpDepts to fetch.
        d->refresh.clear();
        std::string answer;
        const SYNC_CODE sent = d->sessionTransfer(
            kAccessLines, accountId, corprequests::SessionPath("corp:accessListQuery", d->sid(accountId), "respondLevel=1"),
            XmlBody().text(), answer);
        if (sent != SYNC_SUCCESS)
            return sent;
        return tableOutcome(parseAccessListResult(answer, d->refresh, d->corp(), accountId));
    } catch (const std::exception &e) {
        mail_storage_log.error("RequestUserPower failed: %s", e.what());
    }
    return SYNC_REQUEST_ERROR;
}

// Fetches the department tree of each corporation in `refresh`. A corporation that fails is logged
// and passed over, so the result can be SYNC_SUCCESS although some trees were not fetched; only a
// full address book or a stop ends the loop early.
SYNC_CODE CAsyncHttp::RequestMoreCorpDepts(const int &accountId)
{
    if (d->refresh.empty())
        return SYNC_NO_DATA;
    const std::vector<int> corps = d->refresh;
    // Position of the corporation in the list, counted from 1 and used only for the log.
    int count = 0;
    for (const int corpId : corps) {
        ++count;
        if (CorpStopRequested()) {
            mail_storage_log.debug("main thread exit");
            return SYNC_EXIT;
        }
        const SYNC_CODE code = RequestListDepts(corpId, accountId);
        if (code == SYNC_FILE_LIMIT) {
            // Latched so that requestAccountAllInfo turns away the accounts that follow.
            d->sizeLimit = true;
            return code;
        }
        if (code == SYNC_EXIT)
            return code;
        if (code != SYNC_SUCCESS)
            mail_storage_log.error("request deptmentinfo %dsec error accountid=%d errorCode=%d", count, accountId, code);
    }
    return SYNC_SUCCESS;
}

SYNC_CODE CAsyncHttp::RequestListDepts(const int &corpId, const int &accountId)
{
    try {
        if (d->loginInvalid(accountId))
            return SYNC_LOGIN_ERROR;
        XmlBody body;
        // Asks for the list in a single request of at most kMaxDepartments entries; no further
        // page is requested.
        body.addInt("corpId", corpId).addInt("dept_start", 0).addInt("dept_total", kMaxDepartments);
        std::string answer;
        const SYNC_CODE sent = d->sessionTransfer(kDeptLines, accountId,
                                                  corprequests::SessionPath("addr:listDepts", d->sid(accountId)),
                                                  body.text(), answer);
        if (sent != SYNC_SUCCESS)
            return sent;
        return tableOutcome(parseDeptListResult(answer, d->corp(), accountId, corpId));
    } catch (const std::exception &e) {
        mail_storage_log.error("RequestListDepts failed: %s", e.what());
    }
    return SYNC_REQUEST_ERROR;
}

// Fetches each corporation's users in pages, moving upward by modify_seq. The first page starts
// behind the largest sequence stored, so users already held are not asked for again, and each
// further page starts from the last sequence reported so far.
SYNC_CODE CAsyncHttp::RequestMoreCorpContacts(const int &accountId)
{
    std::map<int, int> corps;
    // The return value is not looked at: a failed read that leaves the map empty ends as
    // SYNC_NO_DATA.
    if (CCompanyABdbOperator *op = d->corp())
        op->GetSyncContactCorp(corps, accountId);
    if (corps.empty())
        return SYNC_NO_DATA;

    auto failed = [accountId](int page, SYNC_CODE code, int corpId) {
        mail_storage_log.error("request corpContactinfo %dsec error accountid=%d errorCode=%d corpid=%d", page,
                               accountId, code, corpId);
    };
    auto stopping = [] {
        if (!CorpStopRequested())
            return false;
        mail_storage_log.debug("main thread exit");
        return true;
    };

    for (const auto &[corpId, storedSeq] : corps) {
        mail_storage_log.debug("start sync corpid=%d contacts", corpId);
        int total = 0;
        int lastSeq = 0;
        if (stopping())
            return SYNC_EXIT;
        SYNC_CODE code = CropContactRequestex(corpId, storedSeq, total, lastSeq, accountId);
        // These end the whole account at the first page. An unreadable or rejected answer instead
        // falls through to the page loop, which runs only when `total` was set to more than one
        // page.
        if (code == SYNC_REQUEST_ERROR || code == SYNC_LOGIN_ERROR) {
            failed(1, code, corpId);
            return SYNC_REQUEST_ERROR;
        }
        if (code == SYNC_FILE_LIMIT) {
            d->sizeLimit = true;
            failed(1, code, corpId);
            return code;
        }
        if (code == SYNC_EXIT)
            return code;
        // ceil(total / page size) pages in all. A page that brings no user
        // ends the corporation: the next one would start from the beginning.
        bool more = code != SYNC_SUCCESS || lastSeq > 0;
        // Pages still to fetch after the first. If the page size were 100, a total of 250 would
        // give 2 more, 200 would give 2 - 1 = 1 and 80 would give 0. The test for total > 0 keeps
        // an empty corporation at 0 and not -1.
        int pages = total / kPageSize;
        if (total > 0 && total % kPageSize == 0)
            --pages;
        // The bound comes from the first answer alone; later calls may write `total` again without
        // changing the number of rounds.
        for (int page = 0; more && page < pages; ++page) {
            if (stopping())
                return SYNC_EXIT;
            // A copy is needed because startSeq is taken by reference: passing lastSeq for both
            // would let the start change when the answer is written.
            const int start = lastSeq;
            code = CropContactRequestex(corpId, start, total, lastSeq, accountId);
            if (code != SYNC_SUCCESS) {
                // Page 0 of this loop is the corporation's second page, hence the 2.
                failed(page + 2, code, corpId);
                if (code == SYNC_FILE_LIMIT) {
                    d->sizeLimit = true;
                    return code;
                }
                if (code == SYNC_EXIT)
                    return code;
                // The next round asks from lastSeq as it now stands, and the failed one still
                // counts, so repeated failures cannot keep the loop going.
                continue;
            }
            more = lastSeq > 0;
        }
    }
    return SYNC_SUCCESS;
}

SYNC_CODE CAsyncHttp::CropContactRequestex(const int &corpId, const int &startSeq, int &total, int &lastSeq,
                                           const int &accountId)
{
    try {
        if (d->loginInvalid(accountId))
            return SYNC_LOGIN_ERROR;
        // startSeq is the last sequence already held, so 41 asks from 42. With nothing stored it
        // is 0 and the request starts from 0, which covers the whole corporation.
        const int startModify = startSeq > 0 ? startSeq + 1 : 0;
        mail_storage_log.debug("cropid = %d nModifySeq=%d", corpId, startSeq);
        // The "start" value stays 1 for every page: paging is done by moving start_modify_seq, so
        // each request takes the first kPageSize users of what remains.
        XmlBody body;
        body.addInt("sort_type", 7)
            .addInt("fix_corp_search", 1)
            .addInt("corpId", corpId)
            .addInt("start_modify_seq", startModify)
            .addInt("start", 1)
            .addInt("total", kPageSize)
            .addInt("search_flag", 1);
        const std::string text = body.text();
        mail_storage_log.debug("%s", text.c_str());
        std::string answer;
        const SYNC_CODE sent = d->sessionTransfer(
            kUsersLines, accountId, corprequests::SessionPath("addr:searchUsers", d->sid(accountId)), text, answer);
        if (sent != SYNC_SUCCESS)
            return sent;
        const int outcome = parseUserListResult(answer, corpId, d->corp(), total, lastSeq, accountId);
        if (outcome == kParseStored)
            return SYNC_SUCCESS;
        // Other outcomes, a stop among them, read as a bad answer here; the callers find the stop
        // through their own checks.
        return outcome == kParseStoreFailed ? SYNC_FILE_LIMIT : SYNC_ANSWER_ERROR;
    } catch (const std::exception &e) {
        mail_storage_log.error("CropContactRequestex corpContact request error code=%d (%s)", 0, e.what());
    }
    return SYNC_LOGIN_ERROR;
}

// Goes through the corporations that have a deletion mark or, without marks, those of the contact
// sync. A failure other than a full address book or a stop does not end the loop and does not show
// in the result.
SYNC_CODE CAsyncHttp::RequestDelContact(const int &accountId)
{
    std::map<int, int> corps;
    if (CCompanyABdbOperator *op = d->corp())
        op->getDelRosterValue(accountId, corps);
    for (const auto &[corpId, storedSeq] : corps) {
        if (CorpStopRequested()) {
            mail_storage_log.debug("main thread exit");
            return SYNC_EXIT;
        }
        const SYNC_CODE code = RequestDeleteContact(corpId, storedSeq, accountId);
        if (code == SYNC_FILE_LIMIT || code == SYNC_EXIT)
            return code;
    }
    return SYNC_SUCCESS;
}

// The history is asked for from sequence 0 on each run, so the stored sequence has no part in the
// request.
SYNC_CODE CAsyncHttp::RequestDeleteContact(const int &corpId, const int & /*storedSeq*/, const int &accountId)
{
    try {
        mail_storage_log.debug("start sync RequestDeleteContact nCorpid=%d accountid=%d", corpId, accountId);
        if (d->loginInvalid(accountId))
            return SYNC_LOGIN_ERROR;
        XmlBody body;
        body.addInt("corpId", corpId).addInt("start_modify_seq", 0).addInt("start", 1).addInt("total", kPageSize);
        std::string answer;
        const SYNC_CODE sent = d->sessionTransfer(
            kDeptLines, accountId, corprequests::SessionPath("addr:externalUserHistoryQuery", d->sid(accountId)),
            body.text(), answer);
        // Logged here because transfer reports its other failures itself but returns this one
        // silently.
        if (sent == SYNC_RESPONSE_ERROR)
            mail_storage_log.error("requestdelcontact error! getresponse error");
        if (sent != SYNC_SUCCESS)
            return sent;
        const int outcome = parseDelUserResult(answer, accountId, corpId, d->corp());
        if (outcome == kParseStoreFailed)
            mail_storage_log.error("requestdelcontact error! parse error filelimitextend_error");
        return tableOutcome(outcome);
    } catch (const std::exception &e) {
        mail_storage_log.error("RequestDeleteContact failed: %s", e.what());
    }
    return SYNC_REQUEST_ERROR;
}

bool CAsyncHttp::requestAccountMailGroup(const int &, const int &)
{
    return false;
}
