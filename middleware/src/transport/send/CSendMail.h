#pragma once
// The send engine behind IMailSender: a first-in-first-out queue of send
// records and one worker thread, started by the first record, that sends
// each record over SMTP or SMTPS through libcurl (once, or once per To
// recipient for a group single send), after packing it into a password-
// protected archive for an encrypted send. Every record has a work item
// that the task list shows; the engine keeps its status and text current
// and posts (9,36) and (9,37). After the transfer it moves a sent mail to the
// sent folder, queues the IMAP copy command, raises the often-used contacts
// and stores the send status (2 failed, 3 sent, 4 cancelled).
//
// Sent at most once: a mail is marked as being sent (status 5) before its
// transfer starts, and its delivery (status 3, or the recipient in a group
// single send's list) is stored as soon as libcurl reports the server's
// acceptance, before the connection is closed and before anything else. A
// process that dies in between leaves a mail that says it may have been
// delivered, never one that looks unsent.
//
// Batch progress: the records queued since the queue was last idle form a
// batch, numbered from 1 ("sending mail 2 of 3"); only the batch's last
// record ends with "mail send success" or "mail send error".
//
// Threads and locks: addTask, createWork, stopCurrent and shutdown run on
// the caller's thread, the rest on the worker. The queue lock is taken
// before the position lock, never the reverse; no lock is held while a
// notification is posted or a transfer runs. shutdown() (and the
// destructor) aborts the running transfer through libcurl's progress
// callback, cancels a packing and joins the worker; records still queued
// are left as they are (unsent drafts).

#include "kelvane/MailAccount.h"
#include "kelvane/SendMailInfo.h"
#include "kelvane/StoreTypes.h"

#include <QString>

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class CEncryptMailPacker;
class SendServices;
class QTemporaryDir;

class CSendMail {
public:
    CSendMail();
    ~CSendMail();
    CSendMail(const CSendMail &) = delete;
    CSendMail &operator=(const CSendMail &) = delete;

    // Queues a copy of the record (starting the worker when none runs);
    // false when the worker cannot be started, and then nothing is queued.
    bool addTask(const Send_MailInfo_Tag &record);
    // Creates the record's work item ("Waiting for the start of the task"),
    // sets iWorkID and posts (9,36).
    void createWork(int accountId, Send_MailInfo_Tag &record);
    // 0 or the running record's work id: aborts its transfer or packing.
    // Any other id: that item is reported cancelled and skipped later.
    void stopCurrent(int workId);
    // Stops and joins the worker (see above). A later addTask starts a new one.
    void shutdown();
    void setVerbose(bool on) { m_verbose = on; }

    // ---- Steps on the worker thread ------------------------------------
    // What a transfer does the moment the server has taken the mail.
    using AcceptedFunction = std::function<void()>;
    // 0 sent, 2 failed, 3 cancelled. `accepted` (by default: store status 3)
    // runs as soon as the server took the mail.
    int SendSingleMail(Send_MailInfo_Tag &record, const AcceptedFunction &accepted = {});
    // 0 when every remaining To recipient was sent.
    int SendGroupSingleSend(Send_MailInfo_Tag &record);
    int SendGroupSingleMail(Send_MailInfo_Tag &record, bool later, const AcceptedFunction &accepted);
    bool encryptMail(Send_MailInfo_Tag &record, std::unique_ptr<QTemporaryDir> &folder);
    // Stores status 3: the first thing done once the server took the mail.
    void recordDelivery(int mailId);
    // A delivered mail, its status 3 stored: the move to the sent folder and its server copy
    // follow in one transaction. A process that dies before leaves a drafts mail of status 3,
    // which finishDeliveredSends() files at the next start instead of offering it for
    // another send.
    void delivered(const Send_MailInfo_Tag &record);
    static void moveToSentFolder(const Send_MailInfo_Tag &record);
    static void saveImapCopy(const Send_MailInfo_Tag &record, IMAP_MAIL_EXECUTE_TYPE type);
    void setSendStatus(int mailId, int status);

    // The core's start: every drafts mail of status 3 goes to its sent folder with its
    // server copy queued.
    static void finishDeliveredSends();

    // The marked steps of a delivery where the crash tests stop a child process: the first
    // bytes of the message are handed to the connection (the mail still says unsent); its
    // last byte is handed and the mail says it is being sent; the server took the mail and
    // nothing more is stored yet; status 3 is stored, the connection not closed and the
    // mail not yet moved. No hook is set outside those tests.
    enum class SendStep { DataStarted, DataHanded, Accepted, DeliveryRecorded };
    using SendStepHook = void (*)(SendStep step);
    static void setSendStepHook(SendStepHook hook);
    static void stepReached(SendStep step);

    // The work item is gone or cancelled (status 3).
    static bool isCancelled(int workId);
    // A running item becomes cancelled, with the text of a cancel, in one
    // step; false when there is no such item or it is not running.
    static bool cancelWork(int workId);
    // Sets the item's text and status and posts (9, code).
    static void report(int workId, const QString &text, int status, int code);
    // The same with a text of SetWorkDescription.
    static void reportCode(int workId, int descriptionCode, int a, int b, int status, int code);

private:
    void sendThread();
    void processRecord(Send_MailInfo_Tag &record);
    void earlyFailure(const Send_MailInfo_Tag &record);
    void batchEnd(const Send_MailInfo_Tag &record, bool performOk);
    // The end of SendSingleMail's transfer: 0 sent, 2 failed, 3 cancelled.
    int sendEnded(const Send_MailInfo_Tag &record, bool sent);

    // The batch position list: the numbers of the records not yet done.
    // Adding gives the new record's (head, tail); removing drops the head.
    std::pair<int, int> pushPosition();
    void popPosition();
    std::pair<int, int> positions();
    bool headIsTail();

    // The worker's thread id as the log lines show it.
    static int threadNumber();
    static int onProgress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    SendServices *services();

    // Serialises starting and stopping the worker; never taken by it.
    std::mutex m_lifeMutex;
    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::deque<Send_MailInfo_Tag> m_queue;
    std::thread m_worker;
    std::atomic<bool> m_bRuning{false};

    std::mutex m_positionMutex;
    std::deque<int> m_positions;

    std::atomic<int> m_currentWorkId{0};
    std::atomic<bool> m_verbose{false};
    bool m_allSent = true;  // worker only
    std::unique_ptr<CEncryptMailPacker> m_packer;
};
