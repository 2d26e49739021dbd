// The client lock password, the binding of accounts to the computer's user
// and the usage-statistics requests of the account manager.

#include "kelvane/AccountMgr.h"

#include "accounts/ConfigGroup.h"
#include "util/ServiceConfig.h"
#include "kelvane/CCMIStorage.h"

#include "base/CTrans.h"
#include "base/EMailAddress.h"
#include "pop3/CLogWapper.h"
#include "util/CoreUtil.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include <QXmlStreamWriter>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace {

// Keeps the client lock password in configuration group 1, ties accounts to the login name of the
// process's effective user, and posts one usage record per account. The password passes through
// Enc_Dec on its way in and out, so the store holds only the converted text. The authority
// functions share computerUser(), whose name is the key for both writing and filtering records. A
// usage request runs from statisticalUsage through netManager, which makes the shared network
// manager under m_netMutex, to doStatisticalUsage, which builds the XML and posts it on the
// manager's thread.
const char kKeyLockPassword[] = "客户端锁定密码";
const char kStatisticsPath[] = "/weather/weather?func=user:logBehaviorAction&f=10425";
const int kOtherDomainClass = 12;

// The login name of the effective user; empty when it cannot be had.
std::string computerUser()
{
    // sysconf gives -1 when the system names no limit, hence the fallback size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so the return code alone
    // is not enough.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return std::string();
    // pw_name points into the local buffer; the returned string copies it before the buffer goes.
    return found->pw_name;
}

// writeCharacters escapes markup, so a text such as "a&b" goes out as "a&amp;b" and cannot break
// the document.
void addText(QXmlStreamWriter &xml, const char *name, const QString &text)
{
    xml.writeStartElement(QStringLiteral("string"));
    xml.writeAttribute(QStringLiteral("name"), QString::fromLatin1(name));
    xml.writeCharacters(text);
    xml.writeEndElement();
}

} // namespace

// ---- Lock password --------------------------------------------------------------

QString AccountMgr::getLockPassword()
{
    ConfigGroup config = OpenConfigGroup(1);
    if (!config)
        return QString();
    std::string stored;
    // An empty stored value is what setLockPassword writes for an empty password; it means no
    // password and must not reach Enc_Dec.
    if (!config->getString(kKeyLockPassword, stored) || stored.empty())
        return QString();
    std::string clear;
    if (!config->Enc_Dec(stored, clear, false))
        return QString();
    return CTrans::StdString2QString(clear);
}

// Returns 0 when stored, -1 when the write fails, -2 when the conversion fails and -3 when the
// group cannot be opened.
int AccountMgr::setLockPassword(const QString &password)
{
    const std::string clear = CTrans::QString2StdString(password);
    ConfigGroup config = OpenConfigGroup(1);
    if (!config)
        return -3;
    std::string value;
    // An empty password skips the conversion, so value stays empty and the write below clears the
    // stored password.
    if (!clear.empty() && !config->Enc_Dec(clear, value, true))
        return -2;
    return config->setString(kKeyLockPassword, value) ? 0 : -1;
}

// ---- Authority records ----------------------------------------------------------

int AccountMgr::addAuthorityInfo(unsigned accountId)
{
    CAuthorityInfo info;
    info.uAccountID = accountId;
    info.sComputerUser = computerUser();
    return CCMIStorage::getInstance()->addAuthorityInfo(info);
}

// Filters the list in place to the accounts recorded for the current user: accounts 1, 2, 3 with
// records 2, 3, 9 leave 2, 3. A return of -1 from the two checks below leaves the list as it was.
int AccountMgr::compareAutorityInfo(std::vector<MailAccount> &accounts)
{
    if (accounts.empty())
        return -1;
    const std::string user = computerUser();
    if (user.empty())
        return -1;
    std::list<CAuthorityInfo> records;
    int result = CCMIStorage::getInstance()->getAuthorityInfo(user, records);
    // The store's "nothing matches" is a user without records, not a failure.
    if (result == -2)
        result = 0;
    // Without records the list becomes empty and the result is 0; any other store failure also
    // empties it, but its code is passed on.
    if (result != 0 || records.empty()) {
        accounts.clear();
        return result;
    }
    accounts.erase(std::remove_if(accounts.begin(), accounts.end(),
                                  [&records](const MailAccount &account) {
                                      return std::none_of(records.begin(), records.end(),
                                                          [&account](const CAuthorityInfo &record) {
                                                              return static_cast<int>(record.uAccountID) == account.iID;
                                                          });
                                  }),
                   accounts.end());
    return 0;
}

// ---- Usage statistics -------------------------------------------------------------

// Made on first use and handed to the application's thread, whose event loop
// runs its replies; requests from other threads reach it as queued calls.
// Without an application there is no event loop and nothing is posted.
QNetworkAccessManager *AccountMgr::netManager()
{
    // Held over the test and the creation, so that two first callers cannot make two managers.
    std::lock_guard<std::mutex> lock(m_netMutex);
    if (!m_pNetManager) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        m_pNetManager = new QNetworkAccessManager;
        // The manager does not delete finished replies by default, so each is released here,
        // through its event loop because the signal is still being delivered.
        QObject::connect(m_pNetManager, &QNetworkAccessManager::finished, [](QNetworkReply *reply) {
            KelvaneLog().debug("StatisticalUsage: %d", static_cast<int>(reply->error()));
            reply->deleteLater();
        });
        // An object can only be pushed to another thread from the one it lives in, and must have
        // no parent; both hold here, just after its creation.
        if (m_pNetManager->thread() != app->thread())
            m_pNetManager->moveToThread(app->thread());
    }
    return m_pNetManager;
}

void AccountMgr::statisticalUsage(int id)
{
    CLogWapper scopedLog("AccountMgr", "account_mgr", __LINE__, __func__, "(): id = %d", id);
    if (ServiceConfig::read().statisticsHost.empty())
        return;
    QNetworkAccessManager *manager = netManager();
    if (!manager)
        return;
    std::vector<MailAccount> accounts;
    MailAccount one;
    // A known id reports that account alone; an id that Get does not find reports all accounts.
    if (Get(id, one) == 0)
        accounts.push_back(one);
    else
        GetAllBySeq(accounts);
    for (MailAccount &account : accounts)
        doStatisticalUsage(manager, &account);
}

void AccountMgr::doStatisticalUsage(QNetworkAccessManager *manager, MailAccount *account)
{
    const ServiceConfig service = ServiceConfig::read();
    if (service.statisticsHost.empty() || !manager)
        return;
    // A null account is accepted: the fixed number then serves as the address and, below, in place
    // of the alias.
    const QString address = account ? account->email() : QStringLiteral("13500000000");
    const std::string domain = CTrans::toLower(EMailServer(CTrans::QString2StdString(address)));
    QString name;
    // The domain was lowercased above, so the configured domains match only if they are in lower
    // case too.
    if (!service.ownDomain.empty() && domain == service.ownDomain)
        name = EMailUserName(address);
    else
        name = account ? account->alias() : address;
    int domainClass = kOtherDomainClass;
    // The class is the 1-based place in the configured list: a match at index 2 gives 3. An empty
    // or unlisted domain keeps 12, so list places stay distinct from it only up to eleven domains.
    for (size_t i = 0; i < service.publicDomains.size(); ++i)
        if (!domain.empty() && service.publicDomains[i] == domain) {
            domainClass = static_cast<int>(i + 1);
            break;
        }

    QByteArray body;
    {
        QXmlStreamWriter xml(&body);
        xml.writeStartElement(QStringLiteral("object"));
        addText(xml, "version", QStringLiteral("m2012"));
        addText(xml, "account", name);
        xml.writeStartElement(QStringLiteral("array"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("behaviors"));
        xml.writeStartElement(QStringLiteral("object"));
        addText(xml, "action", QStringLiteral("106922"));
        addText(xml, "thingId", QString::number(domainClass));
        addText(xml, "module", QStringLiteral("25"));
        addText(xml, "pageId", QStringLiteral("25"));
        addText(xml, "actionType", QStringLiteral("20"));
        addText(xml, "portalid", QStringLiteral("12"));
        addText(xml, "ext3", address);
        // Closes the behavior object, then the array, then the outer object.
        xml.writeEndElement();
        xml.writeEndElement();
        xml.writeEndElement();
    }

    QNetworkRequest request(QUrl(QString::fromStdString("http://" + service.statisticsHost + kStatisticsPath)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml;charset= UTF-8"));
    // The manager may be used only on its own thread. From another one the post is queued there,
    // with request and body captured by value because this function returns before it runs.
    if (QThread::currentThread() == manager->thread())
        manager->post(request, body);
    else
        QMetaObject::invokeMethod(
            manager, [manager, request, body] { manager->post(request, body); }, Qt::QueuedConnection);
}
