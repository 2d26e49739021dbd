#pragma once
// The send facade, as the work facade uses it: stopping a send. The sending
// itself comes with the sender; virtual so that tests can stand in a sender
// of their own.

#include "kelvane/KelvaneGlobal.h"

class KELVANE_EXPORT IMailSender {
public:
    static IMailSender *instance();

    // 0, or the work number of the send running now, stops that transfer;
    // any other number marks its item cancelled ("You canceled the task.",
    // status 3) and posts (9,37) with the number. Always true.
    virtual bool stopCurrentSend(int workNumber);
    // Hands a stored mail whose sending failed to the send worker again; 0
    // handed over, -1 no such account or the hand-over failed.
    virtual int continueSend_u(int accountId, int mailId, bool encrypted);

protected:
    IMailSender() = default;
    virtual ~IMailSender() = default;
    IMailSender(const IMailSender &) = delete;
    IMailSender &operator=(const IMailSender &) = delete;

    static IMailSender *m_pInstance;
};
