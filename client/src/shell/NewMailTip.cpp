#include "shell/NewMailTip.h"

#include <QDebug>

namespace {
std::vector<int> &shown()
{
    static std::vector<int> accounts;
    return accounts;
}
} // namespace

void NewMailTip::showText(const NewMailData &data)
{
    shown().push_back(data.accountId);
    qDebug() << "NewMailTip::showText account" << data.accountId << "mails" << data.mailCount;
}

const std::vector<int> &NewMailTip::shownAccounts()
{
    return shown();
}
