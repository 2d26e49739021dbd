/*
 * Configures an easy handle and then polices its answers from inside libcurl's callbacks. apply()
 * clears the state of the previous transfer and registers two static functions, which forward to
 * headerLine() and bodyPiece(). These count the bytes of each answer, test redirect targets
 * through refusal() and pass accepted data to the caller's receivers. To end a transfer they
 * record a reason in m_stop and return 0, which libcurl reports as CURLE_WRITE_ERROR. describe()
 * combines that code with m_stop, so it has to be given the code of the transfer that has just
 * run.
 */
#include "web/SafeTransfer.h"

#include "web/WebClientEnv.h"

#include <gnutls/gnutls.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace webclient {

namespace {

struct UrlFree {
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlFree>;

// A part that is missing or cannot be read gives an empty string. libcurl allocates the text,
// hence the copy and curl_free().
std::string part(CURLU *url, CURLUPart which, unsigned flags = 0)
{
    char *text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text)
        return std::string();
    std::string out(text);
    curl_free(text);
    return out;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin &o) const { return scheme == o.scheme && host == o.host && port == o.port; }
    std::string text() const { return scheme + "://" + host + ":" + port; }
};

Origin originOf(CURLU *url)
{
    return {lower(part(url, CURLUPART_SCHEME)), lower(part(url, CURLUPART_HOST)),
            part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT)};
}

// The handle owns the returned text, so it is copied before the handle can change it.
std::string effectiveUrl(CURL *handle)
{
    char *url = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url)
        return std::string();
    return url;
}

// Only `data` is lowered, so `prefix` must be given in lower case.
bool startsWithNoCase(const char *data, size_t n, const char *prefix)
{
    const size_t length = std::strlen(prefix);
    if (n < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(data[i])) != prefix[i])
            return false;
    }
    return true;
}

std::string trimmed(const char *data, size_t n)
{
    size_t begin = 0;
    while (begin < n && (data[begin] == ' ' || data[begin] == '\t'))
        ++begin;
    // strchr() also finds the terminating zero of its list, so zero bytes at the end are trimmed
    // along with the white space.
    while (n > begin && std::strchr(" \t\r\n", data[n - 1]))
        --n;
    return std::string(data + begin, n - begin);
}

// The verification result is a number whose meaning depends on the TLS library, so
// certificateText() asks this before reading it as GnuTLS status bits.
bool tlsIsGnuTls()
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    return info && info->ssl_version && std::strncmp(info->ssl_version, "GnuTLS", 6) == 0;
}

} // namespace

CURLcode SafeTransfer::apply(CURL *handle, const TransferRules &rules)
{
    m_handle = handle;
    m_rules = rules;
    m_stop = Stop::None;
    m_refusal.clear();
    m_errorBuffer[0] = '\0';
    if (!handle)
        return CURLE_FAILED_INIT;

    CURLcode rc = CURLE_OK;
    // After the first failure the remaining options are skipped, which keeps the first error code.
    // curl_easy_setopt() is variadic and does not convert its argument, so numbers must be passed
    // as long (0L, not 0).
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(handle, option, value);
    };
    // No verbose trace: it would put passwords and session cookies on stderr.
    set(CURLOPT_VERBOSE, 0L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, m_errorBuffer);

    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (rc == CURLE_OK)
        rc = TrustExtraCa(handle);

    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, rules.maxRedirects > 0 ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, rules.maxRedirects);
    set(CURLOPT_POSTREDIR, 0L);
    set(CURLOPT_UNRESTRICTED_AUTH, 0L);

    set(CURLOPT_TIMEOUT_MS, rules.timeoutMs);
    set(CURLOPT_CONNECTTIMEOUT_MS, rules.connectTimeoutMs);
    set(CURLOPT_LOW_SPEED_LIMIT, rules.stallSeconds > 0 ? 1L : 0L);
    set(CURLOPT_LOW_SPEED_TIME, rules.stallSeconds);
    set(CURLOPT_FRESH_CONNECT, rules.freshConnection ? 1L : 0L);
    set(CURLOPT_FORBID_REUSE, rules.freshConnection ? 1L : 0L);
    set(CURLOPT_MAXFILESIZE_LARGE, rules.maxBodyBytes);

    set(CURLOPT_HEADERFUNCTION, &SafeTransfer::onHeaderLine);
    set(CURLOPT_HEADERDATA, static_cast<void *>(this));
    set(CURLOPT_WRITEFUNCTION, &SafeTransfer::onBodyPiece);
    set(CURLOPT_WRITEDATA, static_cast<void *>(this));
    // The handle now holds pointers to this object and its error buffer. After an error the
    // callbacks may not be installed, so the handle must not run a transfer then.
    return rc;
}

size_t SafeTransfer::onHeaderLine(char *data, size_t size, size_t count, void *self) noexcept
{
    try {
        return static_cast<SafeTransfer *>(self)->headerLine(data, size * count);
    } catch (...) {
        return 0;  // out of memory: end the transfer, never throw through libcurl
    }
}

size_t SafeTransfer::onBodyPiece(char *data, size_t size, size_t count, void *self) noexcept
{
    try {
        return static_cast<SafeTransfer *>(self)->bodyPiece(data, size * count);
    } catch (...) {
        // No stop reason is recorded here, so describe() falls back to libcurl's own text for the
        // write error.
        return 0;
    }
}

size_t SafeTransfer::headerLine(char *data, size_t n)
{
    if (startsWithNoCase(data, n, "http/")) {
        // A new answer: an interim 100, a redirect or the final one.
        long redirects = 0;
        curl_easy_getinfo(m_handle, CURLINFO_REDIRECT_COUNT, &redirects);
        // No redirect followed yet means this is the start of a transfer, perhaps a second one on
        // the handle without another apply(), so the reason for an earlier stop is cleared.
        if (redirects == 0) {
            m_stop = Stop::None;
            m_refusal.clear();
        }
        const char *space = static_cast<const char *>(std::memchr(data, ' ', n));
        m_status = 0;
        // Reads the digits after the first space: "HTTP/1.1 302 Found" gives 3, 30, 302. Without a
        // space the loop starts at the end and the status stays 0, which is not taken for a
        // redirect.
        for (const char *c = space ? space + 1 : data + n; c < data + n && std::isdigit(static_cast<unsigned char>(*c)); ++c)
            m_status = m_status * 10 + (*c - '0');
        // Both bounds apply to one answer, so the body of a redirect does not use up the allowance
        // of the final one.
        m_headerBytes = 0;
        m_bodyBytes = 0;
    }
    m_headerBytes += n;
    if (m_headerBytes > m_rules.maxHeaderBytes) {
        m_stop = Stop::HeadersTooLong;
        return 0;
    }
    // 304 lies in the redirect range but means "not modified". With no redirects allowed, libcurl
    // follows nothing and the line goes to the caller unchecked.
    if (m_rules.maxRedirects > 0 && m_status >= 300 && m_status < 400 && m_status != 304 &&
        startsWithNoCase(data, n, "location:")) {
        const std::string location = trimmed(data + 9, n - 9);
        std::string why = refusal(location);
        if (!why.empty()) {
            m_stop = Stop::Redirect;
            m_refusal = std::move(why);
            return 0;
        }
    }
    // The receiver's own count is returned, so it can end the transfer too, by taking less than
    // `n`; m_stop then names no reason.
    return m_rules.onHeader ? m_rules.onHeader(data, 1, n, m_rules.headerData) : n;
}

size_t SafeTransfer::bodyPiece(char *data, size_t n)
{
    // Compared with the room left rather than by adding, which could overflow. With a bound of 100
    // and 90 bytes received, a piece of 20 exceeds the remaining 10 and is refused whole, before
    // the receiver sees any of it.
    if (m_rules.maxBodyBytes > 0 && static_cast<curl_off_t>(n) > m_rules.maxBodyBytes - m_bodyBytes) {
        m_stop = Stop::TooLarge;
        return 0;
    }
    m_bodyBytes += static_cast<curl_off_t>(n);
    return m_rules.onBody ? m_rules.onBody(data, 1, n, m_rules.bodyData) : n;
}

std::string SafeTransfer::refusal(const std::string &location) const
{
    const std::string current = effectiveUrl(m_handle);
    Url from(curl_url());
    Url to(curl_url());
    // Both addresses start as the one that answered; setting `location` on `to` afterwards
    // resolves it, so "/next" keeps the scheme, host and port. An address that cannot be checked
    // is refused.
    if (!from || !to || curl_url_set(from.get(), CURLUPART_URL, current.c_str(), 0) != CURLUE_OK ||
        curl_url_set(to.get(), CURLUPART_URL, current.c_str(), 0) != CURLUE_OK)
        return "the redirect from " + current + " cannot be checked; it is not followed";
    // Relative to the address that answered, as libcurl resolves it.
    if (curl_url_set(to.get(), CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return "the server redirected the request to an address that cannot be read; it is not followed";
    const Origin a = originOf(from.get());
    const Origin b = originOf(to.get());

    if (a.scheme == "https" && b.scheme != "https")
        return "the server at " + a.text() + " redirected the request to " + b.text() +
               ", which is not encrypted; the request was not sent there";
    // Going from http to https on the same host is still a change of origin, because scheme and
    // port differ, so the rules below apply to it.
    if (a == b)
        return std::string();

    char *method = nullptr;
    curl_easy_getinfo(m_handle, CURLINFO_EFFECTIVE_METHOD, &method);
    // Decided by the method alone: a PUT or DELETE counts as carrying a body even when it has
    // none.
    const bool bodyFollows = (m_status == 307 || m_status == 308) && method && std::strcmp(method, "GET") != 0 &&
                             std::strcmp(method, "HEAD") != 0;
    if (m_rules.credentials || bodyFollows)
        return "the server at " + a.text() + " redirected the request to another site, " + b.text() +
               "; the request and its credentials were not sent there";
    return std::string();
}

bool SafeTransfer::redirectRefused(CURLcode code) const
{
    // Both conditions are needed: a caller's receiver can cause the same code, and m_stop may be
    // left from an earlier transfer when a new one fails before any answer arrives.
    return code == CURLE_WRITE_ERROR && m_stop == Stop::Redirect;
}

bool SafeTransfer::answerTooLarge(CURLcode code) const
{
    // CURLE_FILESIZE_EXCEEDED is libcurl's own refusal of an announced length above
    // CURLOPT_MAXFILESIZE_LARGE; the other case is a body that grew past the bound while arriving.
    return code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && m_stop == Stop::TooLarge);
}

std::string SafeTransfer::describe(CURLcode code) const
{
    if (redirectRefused(code))
        return m_refusal;
    if (answerTooLarge(code))
        return "the answer is larger than " + std::to_string(m_rules.maxBodyBytes) + " bytes";
    if (code == CURLE_WRITE_ERROR && m_stop == Stop::HeadersTooLong)
        return "the answer's header block is longer than " + std::to_string(m_rules.maxHeaderBytes) + " bytes";
    if (code == CURLE_PEER_FAILED_VERIFICATION)
        return certificateText();
    return curl_easy_strerror(code);
}

// libcurl has one code for every certificate failure; which check failed is
// in GnuTLS's verification status (chain, dates) or, for the host name,
// which libcurl checks itself, only in its error text.
std::string SafeTransfer::certificateText() const
{
    // Taken from the effective address, so after a redirect the text names the host whose
    // certificate failed, not the one first asked.
    std::string host;
    Url url(curl_url());
    if (url && curl_url_set(url.get(), CURLUPART_URL, effectiveUrl(m_handle).c_str(), 0) == CURLUE_OK)
        host = part(url.get(), CURLUPART_HOST);
    long status = 0;
    curl_easy_getinfo(m_handle, CURLINFO_SSL_VERIFYRESULT, &status);

    // libcurl checks the host name itself; it is told in GnuTLS's words too,
    // as the IMAP and POP3 engines tell it.
    if (status == 0 && std::strstr(m_errorBuffer, "does not match target host name"))
        status = GNUTLS_CERT_INVALID | GNUTLS_CERT_UNEXPECTED_OWNER;
    std::string reason;
    if (status != 0 && tlsIsGnuTls()) {
        gnutls_datum_t text{};
        // GnuTLS allocates the text, so it is freed once copied into `reason`.
        if (gnutls_certificate_verification_status_print(static_cast<unsigned>(status), GNUTLS_CRT_X509, &text, 0) ==
            0) {
            reason = trimmed(reinterpret_cast<const char *>(text.data), text.size);
            gnutls_free(text.data);
        }
    }
    // Without GnuTLS wording, libcurl's error text is used, and a fixed phrase if that is empty
    // too, so the message does not end without a reason.
    if (reason.empty())
        reason = m_errorBuffer[0] ? m_errorBuffer : "it cannot be verified";
    return "the TLS certificate of " + host + " is rejected: " + reason;
}

} // namespace webclient
