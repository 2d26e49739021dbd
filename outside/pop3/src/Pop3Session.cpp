#include "Pop3Session.h"

#include <libetpan/libetpan.h>

#include <cctype>
#include <strings.h>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr uint64_t kMaxAnswerBytes = 256ull << 20;
// Longest line of an answer or a message (RFC 5322 allows 998 bytes).
constexpr uint64_t kMaxLineBytes = 16ull << 20;
} // namespace

Pop3Session::Pop3Session(std::shared_ptr<mailnet::StreamStatus> status)
    : m_status(std::move(status))
{
}

Pop3Session::~Pop3Session()
{
    drop();
}

void Pop3Session::drop()
{
    if (!m_pop3)
        return;
    // libetpan's free sends QUIT on a stream still open, and QUIT commits
    // the deletions of the session: only quit() may do that.
    if (m_pop3->pop3_stream) {
        mailstream_close(m_pop3->pop3_stream);
        m_pop3->pop3_stream = nullptr;
    }
    // What QUIT would have released and libetpan's free leaves behind.
    if (carray *tab = m_pop3->pop3_msg_tab) {
        for (unsigned i = 0; i < carray_count(tab); ++i) {
            auto *info = static_cast<mailpop3_msg_info *>(carray_get(tab, i));
            if (info) {
                free(info->msg_uidl);
                free(info);
            }
        }
        carray_free(tab);
        m_pop3->pop3_msg_tab = nullptr;
    }
    free(m_pop3->pop3_timestamp);
    m_pop3->pop3_timestamp = nullptr;
    mailpop3_free(m_pop3);
    m_pop3 = nullptr;
}

std::string Pop3Session::safeUid(const std::string &uid)
{
    bool ok = !uid.empty() && uid.size() <= 70;
    for (char ch : uid)
        ok = ok && ch > 0x20 && ch < 0x7f;
    if (ok)
        return uid;
    // FNV-1a: the same odd UID always maps to the same text.
    uint64_t hash = 1469598103934665603ull;
    for (char ch : uid)
        hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    char text[32];
    std::snprintf(text, sizeof text, "~%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool Pop3Session::check(int r, const char *command)
{
    if (r == MAILPOP3_NO_ERROR) {
        m_error.clear();
        return true;
    }
    const std::string said = m_pop3 && m_pop3->pop3_response ? m_pop3->pop3_response : "";
    switch (r) {
    case MAILPOP3_ERROR_STREAM:
    case MAILPOP3_ERROR_MEMORY:
    case MAILPOP3_ERROR_CONNECTION_REFUSED:
    case MAILPOP3_ERROR_SSL:
    case MAILPOP3_ERROR_UNAUTHORIZED: {
        // The stream is closed or out of step: this session cannot go on.
        const std::string why = m_status->lastError();
        // libetpan reports a buffer it could not grow as a stream error; the
        // stream itself then has no failure to tell.
        if (r == MAILPOP3_ERROR_MEMORY || (r == MAILPOP3_ERROR_STREAM && why.empty() && m_pop3 && m_pop3->pop3_stream))
            m_error = std::string("out of memory while reading the answer to ") + command + " from "
                      + mailnet::describe(m_endpoint);
        else
            m_error = why.empty() ? std::string(command) + ": the connection to " + mailnet::describe(m_endpoint)
                                        + " was lost"
                                  : why;
        m_lost = true;
        drop();
        return false;
    }
    default:
        m_error = std::string(command) + " refused by the server" + (said.empty() ? std::string() : ": " + said);
        return false;
    }
}

bool Pop3Session::connect(const cmUserAccount::Settings &settings, int timeoutSeconds)
{
    m_endpoint = mailnet::Endpoint{settings.server, settings.port, settings.ssl, timeoutSeconds, kMaxLineBytes, false};
    mailstream *stream = mailnet::openStream(m_endpoint, m_status);
    if (!stream) {
        m_error = m_status->lastError();
        m_lost = true;
        return false;
    }
    m_pop3 = mailpop3_new(0, nullptr);
    if (!m_pop3) {
        mailstream_close(stream);
        m_error = "out of memory";
        m_lost = true;
        return false;
    }
    mailpop3_set_timeout(m_pop3, timeoutSeconds);
    m_status->resetBudget(kMaxAnswerBytes);
    const int r = mailpop3_connect(m_pop3, stream);
    if (r != MAILPOP3_NO_ERROR) {
        const std::string why = m_status->lastError();
        m_error = why.empty() ? "the server " + mailnet::describe(m_endpoint) + " did not greet as a POP3 server" : why;
        m_lost = true;
        drop();
        return false;
    }
    return settings.ssl || secure();
}

bool Pop3Session::secure()
{
    // Without implicit TLS: STLS whenever the server offers it (CAPA), with
    // the checks of implicit TLS; a refusal or a failed handshake ends the
    // session, never a fall-back to plain text.
    m_status->resetBudget(kMaxAnswerBytes);
    clist *caps = nullptr;
    const int r = mailpop3_capa(m_pop3, &caps);
    if (r != MAILPOP3_NO_ERROR) {
        // A server without CAPA offers nothing; a broken connection ends here.
        return r == MAILPOP3_ERROR_CAPA_NOT_SUPPORTED || r == MAILPOP3_ERROR_BAD_STATE ? true : check(r, "CAPA");
    }
    bool offered = false;
    for (clistiter *it = caps ? clist_begin(caps) : nullptr; it; it = clist_next(it)) {
        const auto *cap = static_cast<struct mailpop3_capa *>(clist_content(it));
        if (cap && cap->cap_name && strcasecmp(cap->cap_name, "STLS") == 0)
            offered = true;
    }
    if (caps)
        mailpop3_capa_resp_free(caps);
    if (!offered)
        return true;
    m_status->resetBudget(kMaxAnswerBytes);
    const int s = mailpop3_stls(m_pop3);
    // libetpan refuses the upgrade itself when more came after the +OK: such
    // bytes were not protected and may be forged.
    if (s != MAILPOP3_NO_ERROR && m_pop3->pop3_stream && m_pop3->pop3_stream->read_buffer_len > 0) {
        m_error = "the server " + mailnet::describe(m_endpoint) + " sent data before the TLS handshake";
        m_lost = true;
        drop();
        return false;
    }
    if (s != MAILPOP3_NO_ERROR) {
        check(s, "STLS");
        m_lost = true;
        drop();
        return false;
    }
    if (!mailnet::upgradeToTls(m_pop3->pop3_stream, m_endpoint)) {
        const std::string why = m_status->lastError();
        m_error = why.empty() ? "STLS with " + mailnet::describe(m_endpoint) + " failed" : why;
        m_lost = true;
        drop();
        return false;
    }
    m_endpoint.tls = true;
    return true;
}

bool Pop3Session::login(const std::string &user, const std::string &password)
{
    if (!m_pop3)
        return false;
    // USER and PASS are plain lines: a line break would end the command and
    // send the rest as commands of their own.
    if ((user + password).find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        m_error = "the user name or password holds a line break";
        m_credentials = true;
        return false;
    }
    m_status->resetBudget(kMaxAnswerBytes);
    int r = mailpop3_user(m_pop3, user.c_str());
    if (r == MAILPOP3_NO_ERROR)
        r = mailpop3_pass(m_pop3, password.c_str());
    if (r == MAILPOP3_NO_ERROR) {
        m_error.clear();
        return true;
    }
    const bool refused = r == MAILPOP3_ERROR_BAD_USER || r == MAILPOP3_ERROR_BAD_PASSWORD || r == MAILPOP3_ERROR_DENIED;
    check(refused ? MAILPOP3_ERROR_BAD_PASSWORD : r, "login");
    // RFC 3206: [IN-USE] and [SYS/...] say the mailbox is busy or the server
    // is in trouble; only a refusal without them is about the credentials.
    m_credentials = refused && m_error.find("[IN-USE]") == std::string::npos && m_error.find("[SYS/") == std::string::npos;
    return false;
}

bool Pop3Session::list(std::vector<Entry> &entries)
{
    if (!m_pop3)
        return false;
    m_status->resetBudget(kMaxAnswerBytes);
    carray *messages = nullptr;
    if (!check(mailpop3_list(m_pop3, &messages), "LIST"))
        return false;
    entries.clear();
    for (unsigned i = 0; messages && i < carray_count(messages); ++i) {
        auto *info = static_cast<mailpop3_msg_info *>(carray_get(messages, i));
        if (!info || info->msg_deleted)
            continue;
        if (!info->msg_uidl) {
            m_error = "the server " + mailnet::describe(m_endpoint) + " gives no message UIDs (UIDL)";
            return false;
        }
        entries.push_back(Entry{info->msg_index, info->msg_size, safeUid(info->msg_uidl)});
    }
    return true;
}

bool Pop3Session::retrieve(unsigned index, std::string &message)
{
    if (!m_pop3)
        return false;
    m_status->resetBudget(kMaxAnswerBytes);
    char *data = nullptr;
    size_t length = 0;
    if (!check(mailpop3_retr(m_pop3, index, &data, &length), "RETR"))
        return false;
    message.assign(data ? data : "", data ? length : 0);
    if (data)
        mailpop3_retr_free(data);
    return true;
}

bool Pop3Session::remove(unsigned index)
{
    if (!m_pop3)
        return false;
    m_status->resetBudget(kMaxAnswerBytes);
    return check(mailpop3_dele(m_pop3, index), "DELE");
}

bool Pop3Session::stat(unsigned &count, uint64_t &bytes)
{
    if (!m_pop3)
        return false;
    m_status->resetBudget(kMaxAnswerBytes);
    mailpop3_stat_response *answer = nullptr;
    if (!check(mailpop3_stat(m_pop3, &answer), "STAT"))
        return false;
    count = answer ? answer->msgs_count : 0;
    bytes = answer ? answer->msgs_size : 0;
    if (answer)
        mailpop3_stat_resp_free(answer);
    return true;
}

bool Pop3Session::quit()
{
    if (!m_pop3)
        return false;
    m_status->resetBudget(kMaxAnswerBytes);
    const int r = mailpop3_quit(m_pop3);
    // QUIT's +OK is the moment deletions take effect; anything else means
    // the server may have kept them.
    const bool ok = check(r, "QUIT");
    drop();
    return ok;
}
