#pragma once
// The event handler of one POP3 account in the pop3 library: stores every
// message a job hands over in the account's inbox and records its UID in
// today's day file, keeps the job's work item up to date, tells the library
// which UIDs are stored already, and posts the notifications of POP3
// receiving. Made with the account's library account, which owns it; called
// on that account's job thread only.

#include "pop3/cmEventHandler.h"

#include <list>
#include <string>

class IPOPReceiver;

class CPop3Reciver : public cmEventHandler {
public:
    CPop3Reciver(IPOPReceiver *receiver, int accountId);

    void Email_status_callback(bool online) override;
    void Email_excption_callback(int workId, int code, const std::string &text) override;
    void Email_proccess_callback(int workId, int total, int done, int64_t number, int64_t size) override;
    // The size handed over when the message of type 1 is stored, else 0;
    // the size for every other type.
    long Email_receive_callback(int workId, int type, void *data, long size, const std::string &uid) override;
    void Email_search_callback(std::list<std::string> &uids) override;
    int accountId() override;

    // Stores one whole message: true only when the store committed its
    // record and content file (the UID is then in today's day file).
    bool Email_store(const void *data, long size, const std::string &uid);

    // Points of the storing path where the crash tests stop the process.
    enum class StoreStep {
        HandedOver,  // the message arrived, nothing stored yet
        UidRecorded, // the store took it and its UID is in today's day file
    };
    using StoreStepHook = void (*)(StoreStep step);
    static void setStoreStepHook(StoreStepHook hook);

private:
    void onDone(int workId, int remaining, long received);

    IPOPReceiver *const m_receiver;
    const int m_accountId;
};
