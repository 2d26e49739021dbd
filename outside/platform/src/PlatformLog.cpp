/*
 * Fetches the log4cpp category by name; log4cpp creates it on first use.
 */
#include "PlatformLog.h"

#include <log4cpp/Category.hh>

log4cpp::Category &platformLog()
{
    return log4cpp::Category::getInstance("platform");
}
