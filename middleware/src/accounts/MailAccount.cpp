// The account record, its protocol test and the address texts it derives.

#include "kelvane/MailAccount.h"

#include "util/ServiceConfig.h"
#include "kelvane/CConfigMgr.h"

#include "base/CTrans.h"
#include "base/EMailAddress.h"

#include <QRandomGenerator>
#include <QTime>

// Fills an account record with defaults and derives the texts shown for it. email() and alias()
// are not const because they fill caches on first use. alias() tries its cache, then the stored
// setting, and only then makes an alias from the address or a drawn number.
MailAccount::MailAccount()
    : iID(0)
    , iWeight(0)
    , bTimedReceive(true)
    , iReceiveInterval(5)
    , bKeepSent(true)
    , iKeepDays(-1)
    , bReserved(false)
    , iRecPort(143)
    , bRecSSL(false)
    , iSendPort(25)
    , bSendSSL(false)
    , bPublic(false)
    , bPubUseful(false)
    , iReserved(-1)
    , bUnverified(false)
{
}

MailAccount::MailAccount(const MailAccount &other) = default;
MailAccount &MailAccount::operator=(const MailAccount &other) = default;
MailAccount::~MailAccount() = default;

bool MailAccount::IsImap() const
{
    return sProtocolType == "IMAP" || sProtocolType == "imap";
}

QString MailAccount::email()
{
    // sAccount has to be set before the first call; it is not looked at again while the cache is
    // filled.
    if (qsEmailCache.isEmpty())
        qsEmailCache = CTrans::StdString2QString(sAccount);
    return qsEmailCache;
}

QString MailAccount::password() const
{
    return CTrans::StdString2QString(sPassword);
}

QString MailAccount::alias()
{
    if (!qsAliasCache.isEmpty())
        return qsAliasCache;
    const QString key = email() + QStringLiteral("AccountAlias");
    qsAliasCache = CConfigMgr::instance()->get(key);
    if (!qsAliasCache.isEmpty())
        return qsAliasCache;

    const std::string address = CTrans::QString2StdString(email());
    const ServiceConfig service = ServiceConfig::read();
    if (!service.ownDomain.empty() && CTrans::toLower(EMailServer(address)) == service.ownDomain) {
        qsAliasCache = CTrans::StdString2QString(EMailUserName(address));
    } else {
        const uint32_t seed = AliasSeed().value_or(static_cast<uint32_t>(QTime::currentTime().msec()));
        QRandomGenerator generator(seed);
        const quint32 number = generator.generate() & 0x7fffffffu;
        // Pads to eight digits and cuts the whole to eleven characters: 42 gives "13000000042",
        // 2147483647 gives "13021474836".
        qsAliasCache = QStringLiteral("130%1").arg(number, 8, 10, QLatin1Char('0')).left(11);
    }
    // Stored so that other records of the same address get this alias instead of drawing another.
    CConfigMgr::instance()->set(key, qsAliasCache);
    return qsAliasCache;
}
