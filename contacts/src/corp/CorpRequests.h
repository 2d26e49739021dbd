#pragma once
// The pieces of the directory requests: the URL of an account's service, the
// paths with their session id and request guid, the header lines and the XML
// bodies. Used by CAsyncHttp.

#include <string>
#include <vector>

namespace corprequests {

// MD5 of the password's bytes as 32 lower-case hex digits: all of the
// password that leaves the process.
std::string PasswordDigest(const std::string &password);
// A fresh random UUID in braces, lower-case hex, 8-4-4-4-12.
std::string NewGuid();
// `&`, `<`, `>`, `"` and `'` as XML entities.
std::string XmlEscape(const std::string &text);
// A server-given value made safe to stand in a query: bytes that would end
// the value or the URL (controls, space, non-ASCII, '#', '&') are
// percent-encoded; everything else is kept as the server sent it.
std::string QueryValue(const std::string &value);

// "https://" + host, or the host as given when it names its scheme; no
// trailing "/". The login's credentials travel in the clear only when the
// configuration asks for plain http.
std::string BaseUrl(const std::string &host);
// Whether requests to the service at `host` travel unencrypted.
bool IsPlainHttp(const std::string &host);

// "/s?func=<func>&sid=<sid>[&<extra>]&cguid=<new guid>".
std::string SessionPath(const char *func, const std::string &sid, const char *extra = nullptr);
std::string LoginPath();

// The request headers: Accept and Content-Type, then, for every request but
// the login, the session's cookie (control characters removed, so a value
// can never start a header of its own).
std::vector<std::string> Headers(const std::string *cookie);

// An XML request body: "<object>", one element per line, "</object>".
class XmlBody {
public:
    XmlBody &addInt(const char *name, long long value);
    XmlBody &addString(const char *name, const std::string &value);
    std::string text() const;

private:
    std::vector<std::string> m_elements;
};

} // namespace corprequests
