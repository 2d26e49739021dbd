// The send facade as the work facade calls it. No send runs until the sender
// is built, so there is no running transfer to stop; a queued item is marked
// cancelled.

#include "kelvane/IMailSender.h"

#include "kelvane/NotifyCodes.h"

#include "base/Notify.h"
#include "base/WorkInfo.h"

#include <QCoreApplication>

#include <mutex>

IMailSender *IMailSender::m_pInstance = nullptr;

IMailSender *IMailSender::instance()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> lock(creation);
    if (!m_pInstance)
        m_pInstance = new IMailSender;
    return m_pInstance;
}

bool IMailSender::stopCurrentSend(int workNumber)
{
    if (workNumber == 0)
        return true;
    QSharedPointer<WorkInfo> item = WorkInfoAt(workNumber);
    if (item) {
        item->setDescription(QCoreApplication::translate("IMailSender", "You canceled the task."));
        item->status = 3;
    }
    int number = workNumber;
    ExecNotify(kNotifyWorkItem, kWorkChanged, &number);
    return true;
}

int IMailSender::continueSend_u(int, int, bool)
{
    return -1;  // no send worker yet
}
