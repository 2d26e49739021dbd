#include "base/EMailAddress.h"
#include "base/CTrans.h"

namespace {

std::string userPart(const std::string &bare)
{
    const size_t at = bare.rfind('@');
    return at == std::string::npos ? bare : bare.substr(0, at);
}

} // namespace

QString EMailShowName(const QString &address)
{
    const int open = address.lastIndexOf('<');
    if (open > 0) {
        QString name = address.left(open).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2).trimmed();
        if (!name.isEmpty())
            return name;
    }
    const std::string bare = CTrans::GetRealEmailAddr(address.toStdString());
    return QString::fromStdString(userPart(bare));
}

std::string EMailServer(const std::string &address)
{
    const std::string bare = CTrans::GetRealEmailAddr(address);
    const size_t at = bare.rfind('@');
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
