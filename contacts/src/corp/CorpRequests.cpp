#include "CorpRequests.h"

#include "textcodec/ByteCodecs.h"

#include <QCryptographicHash>
#include <QUuid>

#include <cctype>

namespace corprequests {

std::string PasswordDigest(const std::string &password)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray(password.data(), static_cast<int>(password.size())),
                                                       QCryptographicHash::Md5);
    return digest.toHex().toStdString();
}

std::string NewGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toLower().toStdString();
}

std::string XmlEscape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string QueryValue(const std::string &value)
{
    std::string out;
    out.reserve(value.size());
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7F || c == '#' || c == '&') {
            out += '%';
            out += textcodec::HexDigit(c >> 4);
            out += textcodec::HexDigit(c & 0xF);
        } else {
            out += ch;
        }
    }
    return out;
}

std::string BaseUrl(const std::string &host)
{
    std::string url = host.find("://") == std::string::npos ? "https://" + host : host;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

bool IsPlainHttp(const std::string &host)
{
    const std::string url = BaseUrl(host);
    static const char kPlain[] = "http://";
    if (url.size() < sizeof kPlain - 1)
        return false;
    for (size_t i = 0; i < sizeof kPlain - 1; ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kPlain[i])
            return false;
    }
    return true;
}

std::string SessionPath(const char *func, const std::string &sid, const char *extra)
{
    std::string path = std::string("/s?func=") + func + "&sid=" + QueryValue(sid);
    if (extra)
        path += std::string("&") + extra;
    return path + "&cguid=" + NewGuid();
}

std::string LoginPath()
{
    return "/s?func=user:login&cguid=" + NewGuid();
}

std::vector<std::string> Headers(const std::string *cookie)
{
    std::vector<std::string> headers{"Accept: text/javascript", "Content-Type: application/xml; charset=UTF-8"};
    if (cookie) {
        std::string line = "Cookie:";
        for (const char c : *cookie) {
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
                line += c;
        }
        headers.push_back(line);
    }
    return headers;
}

XmlBody &XmlBody::addInt(const char *name, long long value)
{
    m_elements.push_back(std::string("<int name=\"") + name + "\">" + std::to_string(value) + "</int>");
    return *this;
}

XmlBody &XmlBody::addString(const char *name, const std::string &value)
{
    m_elements.push_back(std::string("<string name=\"") + name + "\">" + XmlEscape(value) + "</string>");
    return *this;
}

std::string XmlBody::text() const
{
    if (m_elements.empty())
        return "<object></object>";
    std::string out = "<object>\r\n";
    for (size_t i = 0; i < m_elements.size(); ++i)
        out += m_elements[i] + (i + 1 < m_elements.size() ? "\r\n" : "");
    return out + "</object>\r\n";
}

} // namespace corprequests
