// The sentence of a filter rule in the rule dialogs.

#include "kelvane/FilterRuleData.h"

#include "kelvane/CCMIStorage.h"

#include "base/CTrans.h"

#include <QStringList>

namespace {

// "<what>" + the first piece, "等" when there are more, and the line end;
// "" when the text has no piece (it is made of ";" only).
QString ConditionLine(const char *what, const QString &patterns)
{
    const QStringList pieces = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QString();
    QString line = QString::fromUtf8(what) + pieces.first();
    if (pieces.size() >= 2)
        line += QString::fromUtf8("等");
    return line + QStringLiteral("\r\n");
}

} // namespace

QString FilterRuleData::description() const
{
    QString text = QString::fromUtf8("如果邮件到达时,如果");
    QString condition;
    if (enableSender && !senderRule.isEmpty())
        condition = ConditionLine("发件人包含", senderRule);
    else if (enableRecipient && !recipientRule.isEmpty())
        condition = ConditionLine("收件人包含", recipientRule);
    else if (subjectRule.isEmpty() || !enableSubject) {
        if (size != 0 && enableSize)
            condition = QString::fromUtf8(sizeLess ? "邮件大小小于" : "邮件大小大于") + QString::number(size) +
                        QStringLiteral("KB\r\n");
    } else
        condition = ConditionLine("标题包含", subjectRule);
    text += condition;
    if (resultType == 1)
        text += QString::fromUtf8("则 直接删除");
    else if (resultType == 0)
        text += QString::fromUtf8("则 放入") +
                CTrans::StdString2QString_local(
                    CCMIStorage::getInstance()->mailFolderName(static_cast<unsigned>(moveFolderId))) +
                QString::fromUtf8("文件夹");
    return text;
}
