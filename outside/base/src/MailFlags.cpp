#include "base/MailFlags.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSysInfo>

#include <atomic>

std::string GeneratePCFlag(int accountId, int mailId)
{
    // Machine, account, mail, time and a process-wide counter: two flags made
    // in the same millisecond still differ.
    static std::atomic<unsigned> counter{0};
    const QByteArray seed = QSysInfo::machineUniqueId() + '/' + QByteArray::number(accountId) + '/'
        + QByteArray::number(mailId) + '/' + QByteArray::number(QDateTime::currentMSecsSinceEpoch())
        + '/' + QByteArray::number(counter++);
    return QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex().toStdString();
}

QString GenerateExtendMimeFlag(bool encrypt, bool groupSingle)
{
    return QString(QChar(encrypt ? '1' : '0')) + QChar(groupSingle ? '1' : '0');
}
