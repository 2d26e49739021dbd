#pragma once
// Read and star marking at the user's request: for a list of mails it queues
// the matching IMAP flag command, writes the store and tells the GUI, all at
// once on the caller's thread. The mail facades mark through it only. It is a
// timer of the pop3 library whose timer is never started.

#include "kelvane/KelvaneGlobal.h"

#include <pop3/cmTimer.h>

#include <vector>

class KELVANE_EXPORT CTagMail : public cmTimer {
public:
    enum Kind { Star = 0, Read = 1 };

    // Made on the first call; never freed.
    static CTagMail *instance();

    // `clear` false stars or marks read, true unstars or marks unread.
    // Posts (3,1) {4}, then (1,15), and for read marks also (2,3) {4};
    // nothing for an empty list or an unknown kind. Always 0.
    int addTagRequest(int kind, int clear, std::vector<unsigned> mailIds);

private:
    CTagMail() = default;
};
