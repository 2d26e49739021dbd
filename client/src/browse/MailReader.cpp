#include "browse/MailReader.h"

#include <QVariant>

MailReader::MailReader(QWidget *parent) : QLabel(tr("Reader"), parent)
{
    setObjectName(QStringLiteral("mailReader"));
    setProperty("placeholder", QVariant(true));
    setAlignment(Qt::AlignCenter);
}

void MailReader::setMailId(int mailId)
{
    m_mailId = mailId;
    ++m_loads;
    setText(tr("Mail %1").arg(mailId));
}

void MailReader::slotWorkStatus(int workId, int status)
{
    Q_UNUSED(workId);
    Q_UNUSED(status);
}
