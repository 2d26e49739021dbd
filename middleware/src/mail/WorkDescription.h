#pragma once
// The description texts of background-work items by code, as the receive,
// numbering, older-mail and send workers set them. Sets the text only; the
// caller posts the change.

#include "base/WorkInfo.h"

#include <QSharedPointer>

// Codes: 1 and 18 empty; 2 receiving; 3 synchronising the account named by
// `first`; 4 checking for new mail; 6 receiving the folder named by
// `second`; 11 receiving failed; 12 wrong password; 13 account locked; 19
// and 20 send failed or done; 21 sending mail `first` of `second`. Any other
// code leaves an empty description. A null item is left alone.
void SetWorkDescription(QSharedPointer<WorkInfo> &work, int &code, int &first, int &second);
