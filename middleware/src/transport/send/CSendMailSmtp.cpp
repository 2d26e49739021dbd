// The send engine's transfers: one SMTP or SMTPS transfer per record, or one
// per To recipient for a group single send.
//
// TLS is always verified (the system store plus ORVANA_EXTRA_CA_FILE, as for
// the IMAP and POP3 engines): an SMTPS account talks TLS from the start, any
// other account upgrades with STARTTLS whenever the server offers it, and a
// failed upgrade or an untrusted certificate fails the send. Neither the
// login exchange nor the message is ever traced: the verbose trace keeps
// libcurl's own information lines only.

#include "transport/send/CSendMail.h"

#include "kelvane/CCMIStorage.h"
#include "kelvane/IMailSender.h"
#include "kelvane/NotifyCodes.h"
#include "transport/send/SendServices.h"

#include "base/CTrans.h"
#include "base/LogInit.h"
#include "base/MailFlags.h"
#include "util/CoreUtil.h"
#include "web/WebClientEnv.h"

#include <QCoreApplication>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

const long kConnectTimeoutMs = 30000;
// A transfer that moves less than a byte a second for this long has stalled.
const long kStallSeconds = 120;

// The texts of this file, in the translation context CSendMail.
struct SmtpText {
    Q_DECLARE_TR_FUNCTIONS(CSendMail)
};

struct CurlFree {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

// The message handed to libcurl as it asks for it; `lastByte` is called once,
// as the message's last bytes are handed over.
struct Upload {
    const std::string *text;
    size_t offset = 0;
    std::function<void()> lastByte;
};

size_t ReadMessage(char *buffer, size_t size, size_t count, void *data)
{
    auto *upload = static_cast<Upload *>(data);
    if (upload->offset == 0)
        CSendMail::stepReached(CSendMail::SendStep::DataStarted);
    const size_t n = std::min(size * count, upload->text->size() - upload->offset);
    std::memcpy(buffer, upload->text->data() + upload->offset, n);
    upload->offset += n;
    // Told before libcurl writes them: from here the server may hold the
    // whole message once the end of the data follows.
    if (n > 0 && upload->offset == upload->text->size() && upload->lastByte)
        std::exchange(upload->lastByte, nullptr)();
    return n;
}

// Only libcurl's own information lines: the lines sent (AUTH among them),
// the replies and the data never reach a log.
int TraceInfo(CURL *, curl_infotype type, char *data, size_t size, void *)
{
    if (type == CURLINFO_TEXT) {
        std::string line(data, size);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        mail_storage_log.debug("smtp: %s", line.c_str());
    }
    return 0;
}

bool HoldsLineBreakOrNul(const std::string &text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Every address of the envelope, none with a CR, LF or NUL (which would end
// an SMTP command line early).
bool EnvelopeIsClean(const Send_MailInfo_Tag &record)
{
    if (HoldsLineBreakOrNul(record.sFrom))
        return false;
    for (const std::list<std::string> *list : {&record.vecTo, &record.vecCc, &record.vecBcc})
        for (const std::string &entry : *list)
            if (HoldsLineBreakOrNul(entry))
                return false;
    return true;
}

} // namespace

void CSendMail::earlyFailure(const Send_MailInfo_Tag &record)
{
    if (headIsTail()) {
        reportCode(record.iWorkID, kWorkTextSendFailed, -1, -1, kWorkFailed, kWorkChanged);
        m_allSent = true;
    } else {
        m_allSent = false;
    }
}

void CSendMail::batchEnd(const Send_MailInfo_Tag &record, bool performOk)
{
    if (!headIsTail())
        return;
    if (m_allSent && performOk) {
        reportCode(record.iWorkID, kWorkTextSent, -1, -1, kWorkDone, kWorkChanged);
    } else {
        m_allSent = true;
        reportCode(record.iWorkID, kWorkTextSendFailed, -1, -1, kWorkFailed, kWorkChanged);
    }
}

namespace {

// The mail's message for the server; false (logged) when its envelope holds
// a line break or it cannot be packed.
bool PackForSending(Send_MailInfo_Tag &record, std::string &message)
{
    if (!EnvelopeIsClean(record)) {
        mail_storage_log.error("an address of mail %d holds a line break", record.iMailID);
        return false;
    }
    std::string pcFlag;
    if (!IMailSender::instance()->MakeMailPackage(record.iMailID, record, message, pcFlag, true)) {
        mail_storage_log.error("MakeMailPackage failed for mail %d", record.iMailID);
        return false;
    }
    return true;
}

// The bare addresses of To, Cc and Bcc; false when the list cannot grow or
// stays empty (the server would take the message for nobody and the mail
// would be filed as sent).
bool CollectRecipients(const Send_MailInfo_Tag &record, webclient::HeaderList &recipients)
{
    for (const std::list<std::string> *list : {&record.vecTo, &record.vecCc, &record.vecBcc}) {
        for (const std::string &entry : *list) {
            const std::string address = CTrans::GetRealEmailAddr(entry);
            if (address.empty())
                continue;
            curl_slist *grown = curl_slist_append(recipients.get(), address.c_str());
            if (!grown)
                return false;
            recipients.release();
            recipients.reset(grown);
        }
    }
    if (!recipients.get())
        mail_storage_log.error("mail %d has no recipient", record.iMailID);
    return recipients.get() != nullptr;
}

// One SMTP(S) upload of the message to the recipients, with verified TLS,
// bounded waits and the engine's progress function (which ends it on a
// stop); the first option libcurl refuses.
CURLcode SetSmtpOptions(CURL *h, const MailAccount &account, const std::string &from, curl_slist *recipients,
                        Upload &upload, curl_xferinfo_callback progress, void *progressData, bool verbose)
{
    const std::string url = std::string(account.bSendSSL ? "smtps://" : "smtp://") + account.sSendServer + ":" +
                            std::to_string(account.iSendPort);
    CURLcode rc = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(h, option, value);
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    set(CURLOPT_USERNAME, account.sAccount.c_str());
    set(CURLOPT_PASSWORD, account.sPassword.c_str());
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (rc == CURLE_OK)
        rc = webclient::TrustExtraCa(h);
    set(CURLOPT_USE_SSL, static_cast<long>(account.bSendSSL ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    set(CURLOPT_MAIL_FROM, from.c_str());
    set(CURLOPT_MAIL_RCPT, recipients);
    set(CURLOPT_READFUNCTION, &ReadMessage);
    set(CURLOPT_READDATA, static_cast<void *>(&upload));
    set(CURLOPT_UPLOAD, 1L);
    set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.text->size()));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    // A stop or the engine's shutdown ends the transfer within a moment.
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, progress);
    set(CURLOPT_XFERINFODATA, progressData);
    if (verbose) {
        set(CURLOPT_VERBOSE, 1L);
        set(CURLOPT_DEBUGFUNCTION, &TraceInfo);
    }
    return rc;
}

} // namespace

int CSendMail::SendSingleMail(Send_MailInfo_Tag &record, const AcceptedFunction &accepted)
{
    const std::pair<int, int> numbers = positions();
    reportCode(record.iWorkID, kWorkTextSendingOf, numbers.first, numbers.second, kWorkRunning, kWorkChanged);

    std::string message;
    if (!PackForSending(record, message)) {
        earlyFailure(record);
        return 2;
    }
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        mail_storage_log.error("NULL == cur");
        earlyFailure(record);
        return 2;
    }
    webclient::HeaderList recipients;
    if (!CollectRecipients(record, recipients)) {
        earlyFailure(record);
        return 2;
    }
    MailAccount account;
    if (!services()->account(record.iAccountID, account) || account.sAccount.empty() || account.sPassword.empty()) {
        mail_storage_log.error("GetUserName_Paswd error");
        earlyFailure(record);
        return 2;
    }
    const std::string from = CTrans::GetRealEmailAddr(record.sFrom);
    // Until the message's last byte is handed over the server cannot take
    // the mail: a send ended before that leaves it unsent, and only one
    // ended after it is left saying it may have been delivered.
    Upload upload{&message, 0, [this, &record] {
                      setSendStatus(record.iMailID, kSendSending);
                      stepReached(SendStep::DataHanded);
                  }};
    CURLcode rc = SetSmtpOptions(curl.get(), account, from, recipients.get(), upload, &CSendMail::onProgress,
                                 static_cast<void *>(this), m_verbose);
    if (rc != CURLE_OK) {
        mail_storage_log.error("smtp options refused: %s", curl_easy_strerror(rc));
        earlyFailure(record);
        return 2;
    }

    if (isCancelled(record.iWorkID)) {
        setSendStatus(record.iMailID, kSendCancelled);
        report(record.iWorkID, SmtpText::tr("You canceled the task."), kWorkCancelled, kWorkChanged);
        return 3;
    }
    // libcurl returns once the server answered the end of the data; the QUIT
    // and the closing of TLS wait for the handle's cleanup, after the record.
    rc = curl_easy_perform(curl.get());
    if (rc == CURLE_OK) {
        stepReached(SendStep::Accepted);
        if (accepted)
            accepted();
        else
            recordDelivery(record.iMailID);
    }
    std::fill(account.sPassword.begin(), account.sPassword.end(), '\0');
    if (rc != CURLE_OK) {
        m_allSent = false;
        KelvaneLog().warn("mail %d not sent: %s", record.iMailID, curl_easy_strerror(rc));
    } else {
        services()->raiseOftenContacts(record.vecTo);
    }
    curl.reset();
    recipients.reset();
    return sendEnded(record, rc == CURLE_OK);
}

// After the transfer: a stop that came during it cancels an unsent mail; a
// mail the server took is sent whatever came after.
int CSendMail::sendEnded(const Send_MailInfo_Tag &record, bool sent)
{
    if (!sent && isCancelled(record.iWorkID)) {
        setSendStatus(record.iMailID, kSendCancelled);
        report(record.iWorkID, SmtpText::tr("You canceled the task."), kWorkCancelled, kWorkChanged);
        return 3;
    }
    if (sent && isCancelled(record.iWorkID)) {
        reportCode(record.iWorkID, kWorkTextSent, -1, -1, kWorkDone, kWorkChanged);
        return 0;
    }
    batchEnd(record, sent);
    return sent ? 0 : 2;
}

int CSendMail::SendGroupSingleMail(Send_MailInfo_Tag &record, bool later, const AcceptedFunction &accepted)
{
    if (later)
        createWork(record.iAccountID, record);
    m_currentWorkId = record.iWorkID;
    const int result = SendSingleMail(record, accepted);
    KelvaneLog().info("[Th-%d]:CSendMail::SendGroupSingleMail, ret: %d.", threadNumber(), result);
    return result;
}

int CSendMail::SendGroupSingleSend(Send_MailInfo_Tag &record)
{
    CCMIStorage *store = CCMIStorage::getInstance();
    const unsigned mail = static_cast<unsigned>(record.iMailID);
    const int thread = threadNumber();
    std::string sentText;
    std::map<std::string, int> sentMap;
    int rc = store->getGroupSingleSentList(mail, sentText, sentMap);
    if (rc < 0) {
        KelvaneLog().warn("[Th-%d]:CSendMail::SendGroupSingleSend, getGroupSingleSentList failed: %d.", thread, rc);
        if (rc == -2) {
            rc = store->addMailEx(mail, sentText, GeneratePCFlag(record.iAccountID, record.iMailID));
            if (rc < 0)
                KelvaneLog().warn("[Th-%d]:CSendMail::SendGroupSingleSend, addMailEx failed: %d.", thread, rc);
        }
    }
    if (record.bEncrypt && !record.sEncryptPwd.empty()) {
        rc = store->setEncryptedPwd(mail, record.sEncryptPwd);
        if (rc < 0)
            KelvaneLog().warn("[Th-%d]:CSendMail::SendGroupSingleSend, setEncryptedPwd failed: %d.", thread, rc);
    }
    // Addresses already sent, compared without regard to case.
    std::set<std::string> sent;
    for (const auto &entry : sentMap)
        sent.insert(CTrans::toLower(entry.first));

    const std::list<std::string> allTo = record.vecTo;
    int result = 0;
    bool first = true;
    for (const std::string &entry : allTo) {
        const std::string key = CTrans::toLower(CTrans::GetRealEmailAddr(entry));
        if (sent.count(key))
            continue;
        record.vecTo = {entry};
        // The recipient is recorded the moment the server took its copy.
        result = SendGroupSingleMail(record, !first, [&] {
            sentText += (sentText.empty() ? "" : ";") + entry;
            rc = store->setGroupSingleSentList(mail, sentText);
            if (rc < 0)
                KelvaneLog().warn("[Th-%d]:CSendMail::SendGroupSingleSend, setGroupSingleSentList failed: %d.",
                                  thread, rc);
        });
        first = false;
        if (result != 0)
            break;
        sent.insert(key);
        if (isCancelled(record.iWorkID)) {
            setSendStatus(record.iMailID, kSendCancelled);
            report(record.iWorkID, SmtpText::tr("You canceled the task."), kWorkCancelled, kWorkChanged);
            result = 2;
            break;
        }
    }
    record.vecTo = allTo;
    return result;
}
