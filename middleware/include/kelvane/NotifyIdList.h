#pragma once
// The record lives in the base library, beside the notification bus, so that
// the widget library below the core can read it too; callers of the core keep
// including this header.

#include "base/NotifyIdList.h"
