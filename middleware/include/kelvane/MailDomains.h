#pragma once
// The mail domains the new-account dialog proposes while an address is typed:
// the service's own domain first, then the public mail domains of the
// deployment ("serverconfig.ini" [General] servicedomain and
// publicmaildomains), each with its "@", blanks and repeats left out.

#include "kelvane/KelvaneGlobal.h"

#include <QStringList>

KELVANE_EXPORT QStringList SuggestedMailDomains();
