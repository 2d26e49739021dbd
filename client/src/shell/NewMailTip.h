#pragma once
// The new-mail pop-up.

#include "kelvane/NotifyCodes.h"

#include <vector>

class NewMailTip {
public:
    // Announces the new mails of one account.
    static void showText(const NewMailData &data);
    // Accounts announced so far, in order.
    static const std::vector<int> &shownAccounts();
};
