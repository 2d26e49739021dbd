// The sentence of a filter rule in the rule dialogs.

#include "kelvane/FilterRuleData.h"

#include "kelvane/IMailFolder.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// The sentence speaks the window's language (translation context
// FilterRuleData); in Chinese it reads as the rule dialogs always wrote it.
struct RuleText {
    Q_DECLARE_TR_FUNCTIONS(FilterRuleData)
};

// The first piece of a ";"-separated text, marked when more follow; "" when
// the text has no piece (it is made of ";" only).
QString FirstPiece(const QString &patterns)
{
    const QStringList pieces = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QString();
    return pieces.size() >= 2 ? RuleText::tr("%1 and others").arg(pieces.first()) : pieces.first();
}

// The condition as one line ("\r\n" ends it); "" without a piece.
QString ConditionLine(const QString &sentence, const QString &patterns)
{
    const QString piece = FirstPiece(patterns);
    return piece.isEmpty() ? QString() : sentence.arg(piece) + QStringLiteral("\r\n");
}

} // namespace

QString FilterRuleData::description() const
{
    QString text = RuleText::tr("When a mail arrives, if ");
    QString condition;
    if (enableSender && !senderRule.isEmpty())
        condition = ConditionLine(RuleText::tr("the sender contains %1"), senderRule);
    else if (enableRecipient && !recipientRule.isEmpty())
        condition = ConditionLine(RuleText::tr("a recipient contains %1"), recipientRule);
    else if (subjectRule.isEmpty() || !enableSubject) {
        if (size != 0 && enableSize)
            condition = (sizeLess ? RuleText::tr("the mail is smaller than %1KB") : RuleText::tr("the mail is larger than %1KB"))
                            .arg(size) +
                        QStringLiteral("\r\n");
    } else
        condition = ConditionLine(RuleText::tr("the subject contains %1"), subjectRule);
    text += condition;
    if (resultType == 1)
        text += RuleText::tr("then delete it");
    else if (resultType == 0)
        text += RuleText::tr("then move it to the folder %1")
                    .arg(IMailFolder::Instance()->shownName(static_cast<int>(moveFolderId)));
    return text;
}
