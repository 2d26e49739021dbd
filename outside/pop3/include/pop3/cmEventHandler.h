#pragma once
// What one POP3 account's jobs report, and the codes they report with. The
// engine calls a handler from the account's own job thread only, so the
// calls for one account never overlap; handlers of different accounts may be
// called at the same time.

#include <cstdint>
#include <list>
#include <string>

// Codes of Email_excption_callback that the engine sends. Failures:
// LNK_ERROR (connection failed, dropped or timed out, or the server is busy),
// VERITIFY_URL (the server's address is wrong: no valid host or port, or a
// host name that does not exist), VERITIFY_USCA (user name or password
// refused), REVC_FAILD (one message could not be received; the job goes on),
// REVC_FAILD_TOTAL (the message list could not be read), STAT_FAILD (a
// statistics or list job failed, which also wakes a waiter of its answer),
// DEL_FAILD (a delete job failed; its unfinished UIDs come back with receive
// type 5). Others: REVC_INTRGRITY (the store refused a message; it stays on
// the server and is offered again), DEL_OK, CANCEL_OK (the job was cancelled).
enum cmPop3Code {
    USR_SUCCESS = 0,
    USR_UNKNOWN = 1,
    LNK_OK = 2,
    LNK_ERROR = 3,
    VERITIFY_OK = 4,
    VERITIFY_URL = 5,
    VERITIFY_USC = 6,
    VERITIFY_USCA = 7,
    LOGOUT_OK = 8,
    LOGOUT_FAILD = 9,
    UPDATE_OK = 10,
    UPDATE_FAILD = 11,
    REVC_OK = 12,
    REVC_INTRGRITY = 13,
    REVC_FAILD = 14,
    REVC_FAILD_TOTAL = 15,
    LIST_FAILD = 16,
    STAT_FAILD = 17,
    DEL_OK = 18,
    DEL_FAILD = 19,
    CANCEL_OK = 20,
};

// Types of Email_receive_callback; `data` and `size` by type:
enum cmPop3ReceiveType {
    RECV_AUTH = 0,       // int32 1: logged in
    RECV_MAIL = 1,       // the message bytes, `size` of them, and its UID; return `size` when stored
    RECV_UNRECEIVED = 2, // int32 older messages not received; size 0: the list is read
    RECV_PHASE = 3,      // int32 phase: 0 reading the list, 1 sorting it, 2 receiving
    RECV_DONE = 4,       // int32 messages on the server not stored; size: messages stored by the job, -1 for a count job
    RECV_DELETED = 5,    // std::list<std::string>* UIDs a delete job did not delete (to offer again); size their number
    RECV_COUNT = 6,      // int32 number of messages on the server
    RECV_STAT = 7,       // two uint32: low and high half of the total size; size: message count
    RECV_LIST = 8,       // entries of two uint64 (message number, size); size: entry count
    RECV_LOGOUT = 9,     // no data
};

class cmEventHandler {
public:
    cmEventHandler() = default;
    virtual ~cmEventHandler() = default;

    // The account's server became reachable (true) or not (false).
    virtual void Email_status_callback(bool online);
    virtual void Email_excption_callback(int workId, int code, const std::string &text);
    // Messages `done` of `total` of a receive job; then the server's number
    // and size of the message just received.
    virtual void Email_proccess_callback(int workId, int total, int done, int64_t number, int64_t size);
    virtual long Email_receive_callback(int workId, int type, void *data, long size, const std::string &uid);
    // Fill `uids` with the UIDs of the messages already stored; they are not received again.
    virtual void Email_search_callback(std::list<std::string> &uids);
    virtual int accountId();

    // Set by the engine before each call: true for a job the core asked for,
    // false for one the engine started on its own timer.
    bool m_bNotify = false;
};
