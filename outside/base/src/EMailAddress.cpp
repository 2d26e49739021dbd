/*
 * Splits a written address into show name, user name and server. CTrans::GetRealEmailAddr first
 * strips it to the bare address, which is then cut at an '@'; the show name prefers the written
 * name and falls back to the user part.
 */
#include "base/EMailAddress.h"
#include "base/CTrans.h"

#include "textcodec/AddressList.h"

namespace {

std::string userPart(const std::string &bare)
{
    // The last '@' divides, so "a@b c@d" has user "a@b c" and server "d".
    const size_t at = bare.rfind('@');
    return at == std::string::npos ? bare : bare.substr(0, at);
}

} // namespace

QString EMailShowName(const QString &address)
{
    const textcodec::NameAddress written = textcodec::ReadNameAddress(address.toStdString());
    if (!written.name.empty())
        return QString::fromStdString(written.name);
    return QString::fromStdString(userPart(CTrans::GetRealEmailAddr(address.toStdString())));
}

std::string EMailServer(const std::string &address)
{
    const std::string bare = CTrans::GetRealEmailAddr(address);
    const size_t at = bare.rfind('@');
    // With no '@' the server is empty, while userPart returns the whole text.
    return at == std::string::npos ? std::string() : bare.substr(at + 1);
}

QString EMailServer(const QString &address)
{
    return QString::fromStdString(EMailServer(address.toStdString()));
}

std::string EMailUserName(const std::string &address)
{
    return userPart(CTrans::GetRealEmailAddr(address));
}

QString EMailUserName(const QString &address)
{
    return QString::fromStdString(EMailUserName(address.toStdString()));
}
