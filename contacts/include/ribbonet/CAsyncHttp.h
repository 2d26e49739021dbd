#pragma once
// Client of the corporate directory web interface and its sync worker thread.
// For every account the core queues it logs in, reads which corporations the
// user may see, fetches the department tree of each corporation whose
// structure changed, its users page by page and its removed users, and
// stores all of it through CCompanyABdbOperator. The one object is made and
// owned by CExportClass, which stops the worker before freeing it; the worker
// starts only when the host calls CreateAsyncCorpThread.

#include "ribbonet/RibbonetExport.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

// One account to synchronise; copied into the queue.
struct tagLoginInfo {
    std::string host;           // the service's web interface: "name[:port]" (over https), or a URL with its scheme
    std::string user;           // the e-mail address; the login's user id
    std::string password;       // in clear; only its MD5 leaves the process
    std::int32_t accountId = 0; // key of the account's login and of every corporate row written for it
    std::int32_t syncAccountId = 0; // key of the account's syncing mark
    std::int32_t port = 0;      // the service port as configured; not used for the connection
    char flag = 0;              // not read by this library
    std::int32_t value = 0;     // not read by this library
};

// Result of one sync step.
enum SYNC_CODE {
    SYNC_SUCCESS = 100,
    SYNC_REQUEST_ERROR = 102,   // no connection, the request could not be sent, or an unexpected failure
    SYNC_RESPONSE_ERROR = 103,  // the answer could not be read
    SYNC_LOGIN_ERROR = 104,     // the login failed, or the account has no valid login
    SYNC_NO_DATA = 105,         // no corporation to work on
    SYNC_ANSWER_ERROR = 110,    // the answer was empty, not JSON, or not "S_OK"
    SYNC_FILE_LIMIT = 111,      // storing failed: the address book is at its size limit
    SYNC_EXIT = 112,            // the library is stopping
};

class RIBBONET_EXPORT CAsyncHttp {
public:
    CAsyncHttp();
    ~CAsyncHttp();  // stops the worker when it still runs
    CAsyncHttp(const CAsyncHttp &) = delete;
    CAsyncHttp &operator=(const CAsyncHttp &) = delete;

    // Marks the account as syncing and queues a copy; wakes the worker.
    void AddAsyncAccountInfo(const tagLoginInfo &info);
    // Moves every queued record, in order, to the end of `out`.
    void GetAsyncRequestAccountInfo(std::deque<tagLoginInfo> &out);
    // The account's syncing mark (false when it has none).
    bool getAccountIsSync(const int &syncAccountId);
    void modifyAccountStatus(const int &syncAccountId);

    // Starts the worker; false when it runs already, was stopped, or cannot
    // be started. Accounts queued before wait for it.
    bool CreateAsyncCorpThread();
    // Sets the library's stop request, ends a running exchange at once and
    // waits for the worker. Final: the object is only destroyed afterwards.
    void StopAsyncCorpThread();

    // One account's run and its steps, on the worker's thread (tests may
    // call them while no worker runs). False from the run ends the batch.
    bool requestAccountAllInfo(const tagLoginInfo &info);
    SYNC_CODE Login(const tagLoginInfo &info);
    SYNC_CODE RequestUserPower(const int &accountId);
    SYNC_CODE RequestMoreCorpDepts(const int &accountId);
    SYNC_CODE RequestListDepts(const int &corpId, const int &accountId);
    SYNC_CODE RequestMoreCorpContacts(const int &accountId);
    SYNC_CODE CropContactRequestex(const int &corpId, const int &startSeq, int &total, int &lastSeq,
                                   const int &accountId);
    SYNC_CODE RequestDelContact(const int &accountId);
    SYNC_CODE RequestDeleteContact(const int &corpId, const int &storedSeq, const int &accountId);
    bool requestAccountMailGroup(const int &, const int &);

private:
    struct Private;
    std::unique_ptr<Private> d;

    // The worker's body, given the client; 0 when it leaves on the stop,
    // all bits set for a null client.
    static unsigned AsyncCorpAddressBookFun(void *client);
};
