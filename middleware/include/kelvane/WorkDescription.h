#pragma once
// The texts of the background-work items: every job (receive, sync, send,
// import, export) sets its item's description from a description code
// (kelvane/NotifyCodes.h).

#include "kelvane/KelvaneGlobal.h"

#include "base/WorkInfo.h"

#include <QSharedPointer>

// Sets the item's description from a description code (a and b fill the
// codes that name an account, a folder or "mail a of b"); codes without a
// text clear it. A null item is left alone.
KELVANE_EXPORT void SetWorkDescription(QSharedPointer<WorkInfo> item, int code, int a, int b);
// The same with the item's new status, set together with the text
// (WorkInfo::setTextAndStatus).
KELVANE_EXPORT void SetWorkDescription(QSharedPointer<WorkInfo> item, int code, int a, int b, int status);
