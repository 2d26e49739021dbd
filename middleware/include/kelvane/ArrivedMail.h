#pragma once
// A new mail of a received batch as the filter rules get it, after the
// batch's commit and before its announcement.

#include "kelvane/CMailInfo.h"

struct ArrivedMail {
    int folderId = 0;  // where it was stored; a rule that moves the mail changes it
    const CMailInfo *mail = nullptr;
};
